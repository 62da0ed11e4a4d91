/*
 * Holds the examples and exit codes that end the help texts, and renders them as a footer.
 * SubcommandHelp picks a table by the subcommand's name, ProgramHelp gives the table of the whole
 * program, and HelpFooter turns either into text. The tables are plain data: nothing here ties a
 * listed code to what a subcommand really returns, so a change of behaviour needs a matching
 * change of wording. Meanings that several tables share are constants, which keeps their text the
 * same everywhere.
 */
#include "cli/command_help.h"

#include "cli/exit_codes.h"

namespace ardunel {
namespace {

// The constants hold views of string literals, which last for the whole run, so they can be copied
// into any table without a question of lifetime.
constexpr ExitCodeMeaning kUsage{kExitUsage, "the command line was wrong"};
constexpr ExitCodeMeaning kOutOfSpace{kExitOutOfTextureSpace,
                                      "the textures did not fit the level's texture pages; "
                                      "nothing was saved"};
// A dry run is named here because ExitCodeFor treats it like the save it stands for.
constexpr ExitCodeMeaning kSavedWithErrors{
    kExitSavedWithErrors, "saved (or a dry run), but ERROR lines were logged before the save or "
                          "by the verification after it"};
constexpr ExitCodeMeaning kStrictRefused{kExitStrictRefused,
                                         "--strict and a WARNING or ERROR line: nothing was saved"};
// One number covers several refusals, so a script cannot tell them apart by the exit code alone.
// Restore words its own entry, as its question is about the restore and not about a save.
constexpr ExitCodeMeaning kSaveRefused{
    kExitRefused, "refused: a level file missing or read-only, the save answered --no or not "
                  "answered, a level another run is saving"};

} // namespace

// The comparison is exact, so each name here must match the one BuildCommandLine registers; a
// renamed subcommand would silently lose its footer. The tables are built anew on each call.
CommandHelp SubcommandHelp(std::string_view name) {
    // ProgramHelp lists this subcommand's ERROR lines under kExitFailed, so both texts hold only
    // while kExitVerifyErrors has the same number.
    if (name == "verify")
        return {{{"ardunel-cli verify levels/mylevel.scn", "Verify a level and print its log"},
                 {"ardunel-cli verify levels/mylevel.scn --json --ignore VERIFY-MESH-UNUSED "
                  "> report.json",
                  "Write the JSON report, leaving one problem code out"}},
                {{kExitOk, "no ERROR line (with --strict: nor WARNING line) that is not ignored"},
                 {kExitVerifyErrors, "ERROR lines (with --strict: or WARNING lines) were logged"},
                 kUsage,
                 {kExitRefused, "a file of the level is missing or cannot be read"}}};
    // The first example gives --yes and --replace-textures, which answer both of the import's
    // questions beforehand. The second passes a directory as the model argument, which --dir
    // allows.
    if (name == "import")
        return {{{"ardunel-cli import levels/mylevel.scn models/crate.3ds --yes "
                  "--replace-textures no",
                  "Import a model and save the level"},
                 {"ardunel-cli import levels/mylevel.scn models --dir --dry-run",
                  "Show what importing every model of a directory would change"}},
                {{kExitOk, "saved cleanly, nothing to change, or a dry run without ERROR lines"},
                 {kExitFailed, "the model file does not exist, the directory holds no model "
                               "file, or the level could not be read or written"},
                 kUsage,
                 kOutOfSpace,
                 kSaveRefused,
                 kSavedWithErrors,
                 kStrictRefused}};
    // The codes are those of import, as both go through a save with the same flags; only the
    // wording of kExitFailed differs.
    if (name == "update-swp")
        return {{{"ardunel-cli update-swp levels/mylevel.scn textures --yes",
                  "Add the missing textures from ./textures and save the texture store"},
                 {"ardunel-cli update-swp levels/mylevel.scn textures --resize-textures --dry-run",
                  "Show what the update would add"}},
                {{kExitOk, "saved cleanly, nothing to change, or a dry run without ERROR lines"},
                 {kExitFailed, "the texture directory does not exist, or the level could not be "
                               "read or written"},
                 kUsage,
                 kOutOfSpace,
                 kSaveRefused,
                 kSavedWithErrors,
                 kStrictRefused}};
    // No save codes are listed, because extract writes a file of its own and leaves the level
    // alone. An existing output counts as a refusal, while an output that is one of the level's
    // files counts as a failure, which --force does not lift.
    if (name == "extract")
        return {{{"ardunel-cli extract levels/mylevel.scn Crate01",
                  "Write the placed model Crate01 to Crate01.grf in the current directory"},
                 {"ardunel-cli extract levels/mylevel.scn Crate01 -o crate.glb --force",
                  "Write it as a glTF model with its textures, replacing crate.glb"}},
                {{kExitOk, "the file was written (or a dry run)"},
                 {kExitFailed, "no such model, an output that is one of the level's files, or a "
                               "file that could not be read or written"},
                 kUsage,
                 {kExitRefused, "the output file exists and --force was not given"}}};
    // The second example takes a backup name of the kind the first one lists. The texture space
    // and strict codes are absent, as this subcommand has no --strict flag and converts no
    // textures.
    if (name == "restore")
        return {{{"ardunel-cli restore levels/mylevel.scn --list", "List the level's backups"},
                 {"ardunel-cli restore levels/mylevel.scn mylevel-20261216T043154Z --yes",
                  "Put the level's files back as that backup holds them"}},
                {{kExitOk, "restored, or the backups listed"},
                 {kExitFailed, "the backup does not exist, is not one of the level's, or is "
                               "damaged"},
                 kUsage,
                 {kExitRefused, "the restore answered --no or not answered, or a level another "
                                "run is saving"}}};
    // There is no refusal code: dump asks nothing and has no output file to protect.
    if (name == "dump")
        return {{{"ardunel-cli dump levels/mylevel.grf", "Show a geometry file as text"},
                 {"ardunel-cli dump levels/mylevel-130.pid --json",
                  "Show a texture directory as JSON"}},
                {{kExitOk, "the file was read and shown"},
                 {kExitFailed, "the file could not be read"},
                 kUsage}};
    // The opacity map is a second output, so an existing file of either kind can lead to the
    // refusal.
    if (name == "convert-texture")
        return {{{"ardunel-cli convert-texture wood.png wood.bmp",
                  "Write the 8-bit bitmap the import makes of wood.png"},
                 {"ardunel-cli convert-texture wood.png wood.bmp --palette-of levels/mylevel.scn "
                  "--force",
                  "Use the level palette that keeps the image best, replacing wood.bmp"}},
                {{kExitOk, "the bitmap (and opacity map) were written"},
                 {kExitFailed, "the image or the level could not be read, or a file not written"},
                 kUsage,
                 {kExitRefused, "an output file exists and --force was not given"}}};
    // The second example puts -v before the subcommand; it would work after it as well, since
    // BuildCommandLine turns on fallthrough. With no --force flag and no question, no refusal is
    // listed.
    if (name == "resave")
        return {{{"ardunel-cli resave levels/mylevel.grf copy.grf",
                  "Read a geometry file and write it back to copy.grf"},
                 {"ardunel-cli -v resave levels/mylevel.grf copy.grf",
                  "The same, with the reader's progress lines"}},
                {{kExitOk, "the file was written"},
                 {kExitFailed, "the file could not be read or written"},
                 kUsage}};
    // A missing level file and an existing picture share the refusal code, while damaged contents
    // count as a failure.
    if (name == "pages")
        return {{{"ardunel-cli pages levels/mylevel.scn -o pages",
                  "Draw the texture pages into ./pages and print their fill"},
                 {"ardunel-cli pages levels/mylevel.scn -o pages --force --no-outline",
                  "Draw them again over the old pictures, without outlines"}},
                {{kExitOk, "the pages were drawn"},
                 {kExitFailed, "the texture directory or pages are too damaged to draw, or the "
                               "output directory cannot be made or written"},
                 kUsage,
                 {kExitRefused, "a file of the level is missing, or an output file exists and "
                                "--force was not given"}}};
    // Missing or unreadable files are refusals, and files that are read but too damaged to count
    // are failures.
    if (name == "stats")
        return {{{"ardunel-cli stats levels/mylevel.scn", "Count what the level holds"},
                 {"ardunel-cli stats levels/mylevel.scn --json", "The same counts as JSON"}},
                {{kExitOk, "the counts were printed"},
                 {kExitFailed, "the level's files are too damaged to count"},
                 kUsage,
                 {kExitRefused, "a file of the level is missing or cannot be read"}}};
    // An unknown name gives two empty lists, from which HelpFooter makes an empty text.
    return {};
}

// Each meaning here sums up that code over the subcommands, so it has to be widened when one of
// them gains a new reason for a code. The refusal is spelled out instead of using kSaveRefused,
// because it also covers existing output files.
CommandHelp ProgramHelp() {
    return {{{"ardunel-cli", "Run the interactive text console"},
             {"ardunel-cli verify levels/mylevel.scn --strict",
              "Verify a level, failing on WARNING lines too"}},
            {{kExitOk, "the action ran to its end: saved cleanly, nothing to change, or a dry run "
                       "without ERROR lines"},
             {kExitFailed, "verify found ERROR lines (with --strict: or WARNING lines), or the "
                           "action could not do its work or had nothing to work on"},
             kUsage,
             kOutOfSpace,
             {kExitRefused, "refused or cancelled: a missing or read-only file, a question "
                            "answered no or left unanswered, an existing output file without "
                            "--force, a level another run is saving"},
             kSavedWithErrors,
             kStrictRefused}};
}

std::string HelpFooter(const CommandHelp& help) {
    std::string text;
    // The heading is left out with an empty list, so no title stands over nothing.
    if (!help.examples.empty())
        text += "Examples:\n";
    // The purpose goes on a line of its own, indented by six, so that a long command does not push
    // it aside.
    for (const CommandExample& example : help.examples)
        text +=
            "  " + std::string(example.command) + "\n      " + std::string(example.purpose) + "\n";
    // The leading line break sets this part off from the examples above it.
    if (!help.exitCodes.empty())
        text += "\nExit codes:\n";
    // Entries appear in the order of the table; nothing sorts them by number.
    for (const ExitCodeMeaning& exit : help.exitCodes)
        text += "  " + std::to_string(exit.code) + "  " + std::string(exit.meaning) + "\n";
    return text;
}

} // namespace ardunel
