#pragma once

#include "textures/colour_error.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ardunel {

// What the subcommands of ardunel-cli were given. Each question an action may ask is answered by
// one of these; an answer left unset means nobody answered it.
// How a subcommand that can write a level saves it.
struct SaveFlags {
    std::string backupDir; // --backup-dir: where backups go instead of beside the level
    bool noBackup = false; // --no-backup
    bool dryRun = false;   // --dry-run: everything up to the save, then the summary only
    bool strict = false;   // --strict: no save after any WARNING or ERROR (verify: they fail)
};

// How the problems of a run are reported, as a validator offers it.
struct ReportFlags {
    bool json = false;                 // verify --json or --format other than text: the report
                                       // on standard output instead of the log
    std::string format = "text";       // verify --format text|json|sarif|junit
    std::string reportPath;            // --report FILE.json: the JSON report into a file too
    std::optional<size_t> maxProblems; // --max-problems N: list at most N problems
    std::vector<std::string> ignore;   // --ignore CODE: neither list nor count these
    std::string failOn;                // --fail-on error|warning|note; empty: error (or --strict)
    std::vector<std::string> severity; // --severity CODE=error|warning|note|off
};

struct CommonOptions {
    bool verbose = false; // -v: the readers' progress lines on standard error
    bool quiet = false;   // -q: only problem lines on standard output
    std::string logPath;  // --log FILE: the message log into a file too
    SaveFlags save;
    ReportFlags report;
    // The game's installation directory, where the texture pages of a level with an SPZ lie.
    std::string installedDirectory;
};

struct VerifyOptions {
    std::string scenePath;
};

struct ImportCommandOptions {
    std::string scenePath;
    std::string modelPath;
    bool wholeDirectory = false;
    bool replaceMeshes = false;
    bool replaceInstances = false;
    bool useStoredScale = false;
    bool saveScale = false;
    bool resizeTextures = false;
    double maxColourError = kDefaultMaxColourError;
    std::string offset = "0,0,0"; // X,Y,Z
    std::string scale = "1";
    std::optional<bool> replaceTextures; // --replace-textures yes|no
    std::optional<bool> save;            // --yes / --no
    bool acceptLosses = false;           // --accept-losses
};

struct UpdateSwpOptions {
    std::string scenePath;
    std::string textureDirectory;
    bool resizeTextures = false;
    double maxColourError = kDefaultMaxColourError;
    std::optional<bool> save;
};

struct RestoreOptions {
    std::string scenePath;
    std::string backup;          // a backup's name from the list, or a backup directory's path
    bool list = false;           // --list: show the backups instead
    std::optional<bool> restore; // --yes / --no
};

struct ExtractOptions {
    std::string scenePath;
    std::string modelName;
    std::string outputPath; // empty: the start directory, named after the model
    bool force = false;     // replace an existing output file
};

struct DumpOptions {
    std::string path;
    bool json = false;
};

struct ConvertTextureOptions {
    std::string inputPath;
    std::string outputPath;
    bool resize = false; // --resize-textures
    bool force = false;  // replace existing output files
    // --palette-of: the scene file of a level whose palettes the bitmap is to use.
    std::string paletteOf;
};

struct ResaveOptions {
    std::string inputPath;
    std::string outputPath;
};

} // namespace ardunel
