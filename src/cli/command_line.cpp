/*
 * Declares the command line with CLI11 and binds its flags to the fields of one
 * CommandLineOptions. BuildCommandLine only registers them: the fields are filled when the caller
 * parses the returned app, and ResolveAnswers must run after that to turn the raw yes and no flags
 * into the answers the actions read. The options object must outlive the app, which keeps
 * references into it. Several subcommands write to the same shared fields, which works because one
 * run takes at most one subcommand.
 */
#include "cli/command_line.h"

#include "base/problem_codes.h"
#include "base/version.h"
#include "cli/command_help.h"

#include <optional>
#include <string>

namespace ardunel {
namespace {

// "yes" or "no", for the flags that answer a question.
std::optional<bool> ParseYesNo(const std::string& text) {
    // The match is exact and in lower case; other text, the empty string included, counts as no
    // answer.
    if (text == "yes")
        return true;
    if (text == "no")
        return false;
    return std::nullopt;
}

// Accepts the codes of docs/problems.md. It adds no name to the help: --ignore's value is called
// CODE already.
const CLI::Validator kProblemCodeValidator(
    [](const std::string& id) {
        // To CLI11 an empty result means the value is accepted, and other text is the error
        // message it shows.
        return ProblemCodeNamed(id) ? std::string()
                                    : "\"" + id + "\" is no problem code (see docs/problems.md)";
    },
    "");

// Accepts CODE=error|warning|note|off for a code of docs/problems.md.
const CLI::Validator kSeverityValidator(
    [](const std::string& text) {
        // The split is at the first equals sign. Without one the level stays empty and the test
        // below stops before it looks up a code.
        const size_t equals = text.find('=');
        const std::string level = equals == std::string::npos ? "" : text.substr(equals + 1);
        if (equals == std::string::npos || !ProblemCodeNamed(text.substr(0, equals)))
            return "\"" + text + "\" is no CODE=LEVEL of a problem code (see docs/problems.md)";
        // The code was checked first, so a value wrong in both parts is reported for its code.
        if (level != "error" && level != "warning" && level != "note" && level != "off")
            return "\"" + text + "\": the level is error, warning, note or off";
        // Spelled as a std::string because the lambda's returns must all deduce the same type.
        return std::string();
    },
    "");

} // namespace

CommandLine BuildCommandLine(CommandLineOptions& options) {
    // The app lives on the heap, so the subcommand pointers collected in the result stay valid
    // when the result is handed to the caller.
    CommandLine result;
    result.app = std::make_unique<CLI::App>(
        "Ardunel: import models into Kestrune levels, add their textures, verify levels and "
        "extract models.\nWithout a subcommand it runs the interactive text console.",
        "ardunel-cli");
    CLI::App& app = *result.app;
    // None is allowed, for the interactive console; a second one is refused.
    app.require_subcommand(0, 1);
    // The options of the whole program are taken after the subcommand too.
    app.fallthrough();
    app.set_version_flag("--version", kVersionLine, "Print the program's version and exit");
    // This and the names like it below must be references. CLI11 writes through them during the
    // parse, and a copy would be gone by then.
    CommonOptions& common = options.common;
    // The pointer is kept so that --quiet can exclude this flag. CLI11 applies an exclusion in
    // both directions, so one call is enough here and for the pairs below.
    auto* verboseFlag = app.add_flag("-v,--verbose", common.verbose,
                                     "Print the file readers' progress lines on standard error");
    app.add_flag("-q,--quiet", common.quiet,
                 "Print only the problem lines of the message log on standard output (the "
                 "summary still goes to standard error)")
        ->excludes(verboseFlag);
    app.add_option("--log", common.logPath,
                   "Also write the message log to FILE, keeping the one there before as "
                   "FILE's name with .1 before its ending")
        ->type_name("FILE");

    // The subcommands that report problems take a validator's flags for them.
    auto addReportFlags = [&common](CLI::App* command) {
        // Each call creates new option objects on its own subcommand, all bound to the same shared
        // fields.
        command
            ->add_option("--report", common.report.reportPath,
                         "Also write the report to this file: SARIF 2.1.0 for a .sarif file, "
                         "JUnit XML for a .xml file, else the JSON report "
                         "(docs/report.schema.json)")
            ->type_name("FILE");
        // No default is set here, so without the flag the field keeps the value it had before the
        // parse.
        command
            ->add_option("--fail-on", common.report.failOn,
                         "The least severity that fails the run: error (the default), warning "
                         "(as --strict) or note")
            ->type_name("LEVEL")
            ->check(CLI::IsMember({"error", "warning", "note"}));
        // With allow_extra_args(false) each flag takes a single value. Otherwise a list option
        // could also swallow a positional behind it, such as LEVEL.scn.
        command
            ->add_option("--severity", common.report.severity,
                         "Count the problems of CODE as LEVEL (error, warning or note), or not at "
                         "all (off); their log lines stay (repeat it for several codes)")
            ->type_name("CODE=LEVEL")
            ->allow_extra_args(false)
            ->check(kSeverityValidator);
        // Zero passes the check, and a negative number is refused at the parse.
        command
            ->add_option("--max-problems", common.report.maxProblems,
                         "List at most N problems in the log and the report; the rest are "
                         "still counted")
            ->type_name("N")
            ->check(CLI::NonNegativeNumber);
        // CLI11 splits at the commas before it validates, so in "A,B" each code is checked by
        // itself and one wrong code refuses the command line.
        command
            ->add_option("--ignore", common.report.ignore,
                         "Neither list nor count the problems of this code (repeat it, or give "
                         "several separated by commas); their log lines stay")
            ->type_name("CODE")
            ->allow_extra_args(false)
            ->delimiter(',')
            ->check(kProblemCodeValidator);
    };

    // Every subcommand that opens a level may be told where the game is installed.
    auto addInstalledDirectory = [&common](CLI::App* command) {
        command
            ->add_option("--installed-dir", common.installedDirectory,
                         "The game's installation directory, which holds the texture pages "
                         "(-130.swp) of levels that come with an SPZ")
            ->type_name("DIR");
    };

    // Every subcommand that can write a level takes the same flags for its save.
    auto addSaveFlags = [&common](CLI::App* command, bool dryRun) {
        // Restore declares its own two backup flags with other wording instead of calling this, so
        // a change to these options has to be made there as well.
        command
            ->add_option("--backup-dir", common.save.backupDir,
                         "Keep the backup of the level's files in this directory instead of "
                         ".ardunel-backups beside the level")
            ->type_name("DIR");
        command->add_flag("--no-backup", common.save.noBackup,
                          "Save without keeping a backup of the level's files");
        command->add_flag("--strict", common.save.strict,
                          "Do not save when any WARNING or ERROR was logged");
        // Passing false leaves the flag out, for a subcommand that saves but cannot run dry.
        if (dryRun)
            command->add_flag("--dry-run", common.save.dryRun,
                              "Do everything up to the save, print what would change, write "
                              "nothing");
    };

    VerifyOptions& verify = options.verify;
    auto* verifyCommand = app.add_subcommand("verify", "Verify a level and print the report");
    verifyCommand->add_option("LEVEL.scn", verify.scenePath, "The level's scene file")
        ->type_name("FILE")
        ->required();
    // Kept for --format below: both choose what goes to standard output, so only one of them may
    // be given.
    auto* jsonFlag =
        verifyCommand->add_flag("--json", common.report.json,
                                "Print the JSON report on standard output instead of the log");
    // ResolveAnswers later sets the JSON flag's field for any format but text, so that field then
    // means that a report replaces the log, whatever its format.
    verifyCommand
        ->add_option("--format", common.report.format,
                     "What goes to standard output: the log (text), or instead the report as "
                     "JSON, SARIF 2.1.0 or JUnit XML")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"text", "json", "sarif", "junit"}))
        ->excludes(jsonFlag);
    // It shares the field of the save's --strict, but here it decides the exit code and not
    // whether a save happens. Calling addSaveFlags for verify would add the name a second time.
    verifyCommand->add_flag("--strict", common.save.strict,
                            "Fail (exit code 1) on WARNING lines too, not only on ERROR lines");

    ImportCommandOptions& import = options.import;
    // Kept as text until ResolveAnswers, because not answering must stay distinct from answering
    // no.
    std::string& replaceTextures = options.replaceTextures;
    auto* importCommand =
        app.add_subcommand("import", "Import a model file (or its directory) into a level");
    // A name without dashes makes a positional argument. CLI11 fills these in the order they are
    // added, so the level must be declared before the model file.
    importCommand->add_option("LEVEL.scn", import.scenePath, "The level's scene file")
        ->type_name("FILE")
        ->required();
    importCommand
        ->add_option("MODEL_FILE", import.modelPath,
                     "A .3ds, .gltf, .glb, .obj, .fbx, .dae, .tpm or .grf model file")
        ->type_name("FILE")
        ->required();
    importCommand->add_flag("--dir", import.wholeDirectory,
                            "Import every model file of MODEL_FILE's directory, or of MODEL_FILE "
                            "itself when it names a directory");
    importCommand->add_flag("--replace-meshes", import.replaceMeshes, "Replace existing meshes");
    importCommand->add_flag("--replace-instances", import.replaceInstances,
                            "Replace existing instances");
    importCommand->add_flag("--use-stored-scale", import.useStoredScale,
                            "When replacing objects, use the stored scale factor if it exists");
    importCommand->add_flag("--save-scale", import.saveScale,
                            "Save the scale factor to new objects' KScript (ext_ImportScale)");
    // It has the same meaning as the flag of that name on update-swp and convert-texture, but each
    // subcommand has its own field for it.
    importCommand->add_flag("--resize-textures", import.resizeTextures,
                            "Resize true-colour textures whose sides are not powers of two up "
                            "to 256");
    // Zero is accepted and a negative limit is refused. The field belongs to import alone;
    // update-swp has its own.
    importCommand
        ->add_option("--max-colour-error", import.maxColourError,
                     "When all 98 palettes are used, the most colour error (mean squared error "
                     "per channel) a converted texture may take on in the level's palette that "
                     "keeps it best; past it nothing is saved")
        ->type_name("E")
        ->check(CLI::NonNegativeNumber);
    importCommand
        ->add_option("--offset", import.offset,
                     "Amount to offset imported object positions by, as X,Y,Z")
        ->type_name("X,Y,Z");
    importCommand->add_option("--scale", import.scale, "Scale factor")->type_name("F");
    importCommand->add_flag("--accept-losses", import.acceptLosses,
                            "Go on when the level's geometry file is damaged and the save would "
                            "drop the instances and value groups that could not be read");
    // The check lets only the two words through that ParseYesNo knows, so a given value always
    // becomes an answer.
    importCommand
        ->add_option("--replace-textures", replaceTextures,
                     "Answer to the question whether textures already in the level are replaced")
        ->check(CLI::IsMember({"yes", "no"}));
    // Two flags instead of one give three states: --yes, --no, or neither, which leaves the
    // question open.
    bool& importYes = options.importYes;
    bool& importNo = options.importNo;
    auto* importYesFlag = importCommand->add_flag("--yes", importYes, "Save the level");
    importCommand->add_flag("--no", importNo, "Do not save the level")->excludes(importYesFlag);

    // It follows the pattern of import, with its own paths and answers and the save flags added
    // further down.
    UpdateSwpOptions& updateSwp = options.updateSwp;
    auto* updateSwpCommand = app.add_subcommand(
        "update-swp", "Add the textures a level names but lacks to its texture store");
    updateSwpCommand->add_option("LEVEL.scn", updateSwp.scenePath, "The level's scene file")
        ->type_name("FILE")
        ->required();
    // The directory is the second positional, so it must be declared after the level.
    updateSwpCommand->add_option("TEXTURE_DIR", updateSwp.textureDirectory, "Where the bitmaps are")
        ->type_name("DIR")
        ->required();
    updateSwpCommand->add_flag("--resize-textures", updateSwp.resizeTextures,
                               "Resize true-colour textures whose sides are not powers of two "
                               "up to 256");
    updateSwpCommand
        ->add_option("--max-colour-error", updateSwp.maxColourError,
                     "When all 98 palettes are used, the most colour error a converted texture "
                     "may take on in the level's palette that keeps it best")
        ->type_name("E")
        ->check(CLI::NonNegativeNumber);
    bool& swpYes = options.swpYes;
    bool& swpNo = options.swpNo;
    // The exclusion makes swpYes alone enough to tell the answer once either flag was given.
    auto* swpYesFlag = updateSwpCommand->add_flag("--yes", swpYes, "Save the texture store");
    updateSwpCommand->add_flag("--no", swpNo, "Do not save")->excludes(swpYesFlag);

    ExtractOptions& extract = options.extract;
    auto* extractCommand =
        app.add_subcommand("extract", "Extract a placed model into a geometry file of its own");
    extractCommand->add_option("LEVEL.scn", extract.scenePath, "The level's scene file")
        ->type_name("FILE")
        ->required();
    extractCommand->add_option("MODEL_NAME", extract.modelName, "The instance to extract")
        ->type_name("NAME")
        ->required();
    // The default named in the help is not set here: without -o outputPath keeps its initial
    // value, and the code that runs extract has to form the name.
    extractCommand
        ->add_option("-o", extract.outputPath,
                     "The output file: a geometry file (default: MODEL_NAME.grf here), "
                     "or a .glb, .gltf or .obj model with its textures as PNG")
        ->type_name("FILE");
    extractCommand->add_flag("--force", extract.force,
                             "Replace the output file if it exists (never one of the level's "
                             "files)");

    RestoreOptions& restore = options.restore;
    auto* restoreCommand = app.add_subcommand(
        "restore", "List a level's backups, or put the level's files back as a backup holds them");
    restoreCommand->add_option("LEVEL.scn", restore.scenePath, "The level's scene file")
        ->type_name("FILE")
        ->required();
    // Not required, since --list needs no backup name. The parse also accepts a command line with
    // neither of the two, so the code that runs restore has to deal with that case.
    auto* backupArgument =
        restoreCommand
            ->add_option("BACKUP", restore.backup,
                         "The backup to put back: its name as --list shows it, or its path")
            ->type_name("NAME|DIR");
    restoreCommand->add_flag("--list", restore.list, "List the level's backups, oldest first")
        ->excludes(backupArgument);
    // The two backup flags are declared here because the directory has a double role in a restore:
    // it is where backups are looked up and where the present state is kept.
    restoreCommand
        ->add_option("--backup-dir", common.save.backupDir,
                     "The directory that holds the level's backups (and the backup of "
                     "the level as it is now) instead of .ardunel-backups beside the "
                     "level")
        ->type_name("DIR");
    restoreCommand->add_flag("--no-backup", common.save.noBackup,
                             "Restore without keeping a backup of the level as it is now");
    bool& restoreYes = options.restoreYes;
    bool& restoreNo = options.restoreNo;
    // The same pair as for import, here answering the question about the restore.
    auto* restoreYesFlag = restoreCommand->add_flag("--yes", restoreYes, "Restore the backup");
    restoreCommand->add_flag("--no", restoreNo, "Do not restore")->excludes(restoreYesFlag);

    DumpOptions& dump = options.dump;
    auto* dumpCommand = app.add_subcommand(
        "dump", "Show a geometry, model or texture directory file as the program reads it");
    dumpCommand->add_option("FILE", dump.path, "A .grf, .3ds, .tpm or -130.pid file")
        ->type_name("FILE")
        ->required();
    // Bound to a field of its own and not to the shared report field, so it does not touch what
    // ResolveAnswers does with report formats. The same goes for --json of stats.
    dumpCommand->add_flag("--json", dump.json, "Write JSON instead of text");

    ConvertTextureOptions& convert = options.convert;
    auto* convertCommand = app.add_subcommand(
        "convert-texture",
        "Write the 8-bit bitmap (and opacity map) the import makes of a true-colour image");
    // Input before output: swapping the two declarations would swap what the user's arguments
    // mean.
    convertCommand->add_option("IN", convert.inputPath, "A PNG, TGA, JPEG or BMP image")
        ->type_name("FILE")
        ->required();
    convertCommand->add_option("OUT.bmp", convert.outputPath, "The 8-bit bitmap to write")
        ->type_name("FILE")
        ->required();
    convertCommand->add_flag("--resize-textures", convert.resize,
                             "Resize an image whose sides are not powers of two up to 256");
    // One flag covers both the bitmap and the opacity map.
    convertCommand->add_flag("--force", convert.force, "Replace output files that exist");
    convertCommand
        ->add_option("--palette-of", convert.paletteOf,
                     "Use the palette of this level (its scene file) that keeps the "
                     "image's colours best, so that the texture takes no new palette")
        ->type_name("FILE");

    // None of the shared flag helpers is applied to this subcommand, so it takes just its two
    // paths and the options of the whole program.
    ResaveOptions& resave = options.resave;
    auto* resaveCommand =
        app.add_subcommand("resave", "Load a geometry file and write it back to another file");
    resaveCommand->add_option("IN.grf", resave.inputPath, "The file to read")
        ->type_name("FILE")
        ->required();
    resaveCommand->add_option("OUT.grf", resave.outputPath, "The file to write")
        ->type_name("FILE")
        ->required();

    PagesOptions& pages = options.pages;
    auto* pagesCommand = app.add_subcommand(
        "pages", "Draw the level's texture pages as PNG pictures with an index (pages.json, "
                 "index.html) and print how full each page is");
    pagesCommand->add_option("LEVEL.scn", pages.scenePath, "The level's scene file")
        ->type_name("FILE")
        ->required();
    // Required here, unlike the -o of extract, so a run cannot scatter pictures over a directory
    // nobody named.
    pagesCommand
        ->add_option("-o", pages.outputDirectory,
                     "The directory for page-000.png, ..., pages.json and index.html (made when "
                     "missing)")
        ->type_name("DIR")
        ->required();
    pagesCommand->add_flag("--force", pages.force, "Replace files of the directory that exist");
    pagesCommand->add_flag("--no-outline", pages.noOutline,
                           "Draw the placed images without their outline");
    // Pages and stats add this flag themselves and must stay out of the loop below.
    addInstalledDirectory(pagesCommand);

    StatsOptions& stats = options.stats;
    auto* statsCommand = app.add_subcommand(
        "stats", "Count a level's meshes, instances, faces, materials, textures, palettes, "
                 "texture space and value classes");
    statsCommand->add_option("LEVEL.scn", stats.scenePath, "The level's scene file")
        ->type_name("FILE")
        ->required();
    statsCommand->add_flag("--json", stats.json, "Write JSON instead of text");
    addInstalledDirectory(statsCommand);

    // A subcommand may be given the flag once only, as CLI11 throws when the same option name is
    // added again. Dump and resave are left out because they open a single file and no level.
    for (CLI::App* command : {verifyCommand, importCommand, updateSwpCommand, extractCommand,
                              restoreCommand, convertCommand})
        addInstalledDirectory(command);
    // Only these two take the full set of save flags.
    for (CLI::App* command : {importCommand, updateSwpCommand})
        addSaveFlags(command, /*dryRun=*/true);
    // Restore is absent because it takes no report options.
    for (CLI::App* command : {verifyCommand, importCommand, updateSwpCommand, extractCommand})
        addReportFlags(command);
    // Extract needs this one flag of the save group and none of the others, so it is added
    // directly.
    extractCommand->add_flag("--dry-run", common.save.dryRun,
                             "Do everything up to writing the file, say what would be written, "
                             "write nothing");

    // The filter that accepts everything is needed: called without one, get_subcommands returns
    // only the subcommands met in a parse, and none has happened yet. The loop must stay behind
    // the last add_subcommand, or later ones would get no footer.
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
        command->footer(HelpFooter(SubcommandHelp(command->get_name())));
    app.footer(HelpFooter(ProgramHelp()));
    // The app owns these objects, so the pointers are good only as long as it lives. A new
    // subcommand has to be added to this list by hand.
    result.commands = {verifyCommand,  importCommand, updateSwpCommand, extractCommand,
                       restoreCommand, dumpCommand,   convertCommand,   resaveCommand,
                       pagesCommand,   statsCommand};
    return result;
}

// Call this once after a successful parse and before an action reads its options; earlier, the
// flags still hold their initial values.
void ResolveAnswers(CommandLineOptions& options) {
    // A report on standard output takes the log's place there.
    if (options.common.report.format != "text")
        options.common.report.json = true;
    // Text that is neither yes nor no leaves the answer empty, so the question stays open.
    options.import.replaceTextures = ParseYesNo(options.replaceTextures);
    // The answer is set only when one of the flags was given: --yes makes it true and --no makes
    // it false, as importYes is then still false. With neither, the value from before the parse
    // stays.
    if (options.importYes || options.importNo)
        options.import.save = options.importYes;
    // The outer test matters here too: without it a run with no flag would count as a no.
    if (options.swpYes || options.swpNo)
        options.updateSwp.save = options.swpYes;
    // The same rule for the restore, whose answer is held in a field named restore.
    if (options.restoreYes || options.restoreNo)
        options.restore.restore = options.restoreYes;
}

} // namespace ardunel
