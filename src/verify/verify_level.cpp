/*
 * Runs the verification of one level from loading to the closing summary. The scene is loaded
 * first, then a VerificationState built on it receives what the checks find and passes it to the
 * reporter, plain lines by one function and problems by another. The file checks lead, since a
 * missing geometry file ends the run; names, instances, meshes, values, texture directory and
 * texture pages follow in that order. The instance, mesh and value checks share one UsedMeshes
 * object. A stop between groups returns an empty summary, not a partial count.
 */
#include "verify/verify_level.h"

#include "base/report.h"
#include "formats/container/container.h"
#include "formats/textures/pid_reader.h"
#include "level/level_files.h"
#include "level/level_locator.h"
#include "platform/file_system.h"
#include "verify/level_checks.h"
#include "verify/texture_checks.h"
#include "verify/verification_state.h"

namespace ardunel {

namespace {

void ReportPaths(VerificationState& state, const LevelFiles& files) {
    state.Log("\nVerifying level...\n");
    state.Log("    Name: \"%s\"\n", files.name.c_str());
    state.Log("    SCN: \"%s\"\n", files.scnPath.c_str());
    state.Log("    GRF: \"%s\"\n", files.grfPath.c_str());
    state.Log("    PID: \"%s\"\n", files.pidPath.c_str());
    state.Log("    SWP: \"%s\"\n", files.swpPath.c_str());
    state.Log("    SPZ: \"%s\"\n", files.spzPath.c_str());
}

// The level file that holds the object a finding is about.
std::string_view FileOfFinding(const LevelFiles& files, ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Mesh:
    case ObjectKind::Instance:
    case ObjectKind::Value:
        return files.grfPath;
    case ObjectKind::Texture:
        return files.pidPath;
    case ObjectKind::None:
    case ObjectKind::File:
        break;
    }
    // A finding about a file gets nothing from here; those of CheckFiles carry the path as the
    // object's name instead.
    return {};
}

// An empty path does not count as missing: it means that no file was given, and VerifyLevel deals
// with that itself for the texture pages.
bool Missing(const std::string& path) {
    return !path.empty() && !CanOpen(path, "r");
}

// Reports the level files that cannot be opened, and a geometry file that could not be read.
// False when the geometry file is missing: nothing else can be checked then.
bool CheckFiles(VerificationState& state, const LevelFiles& files, bool loaded,
                const LoadFailure& failure) {
    if (Missing(files.scnPath))
        state.Report({ProblemCode::VerifyFileMissing, ObjectKind::File, files.scnPath},
                     "ERROR: SCN not found at \"%s\"\n", files.scnPath.c_str());
    if (Missing(files.grfPath)) {
        state.Report({ProblemCode::VerifyFileMissing, ObjectKind::File, files.grfPath},
                     "ERROR: GRF not found at \"%s\"\n", files.grfPath.c_str());
        return false;
    }
    // Reached only when the geometry file is not missing, so a run never reports it both as
    // missing and as unreadable.
    if (!loaded)
        state.Report({ProblemCode::LevelGrfUnreadable, ObjectKind::File, files.grfPath},
                     "ERROR: Could not load GRF \"%s\": %s\n", files.grfPath.c_str(),
                     DescribeLoadFailure(failure).c_str());
    if (Missing(files.pidPath))
        state.Report({ProblemCode::VerifyFileMissing, ObjectKind::File, files.pidPath},
                     "ERROR: PID not found at \"%s\"\n", files.pidPath.c_str());
    if (Missing(files.swpPath))
        state.Report({ProblemCode::VerifyFileMissing, ObjectKind::File, files.swpPath},
                     "ERROR: SWP not found at \"%s\"\n", files.swpPath.c_str());
    return true;
}

void CheckNames(VerificationState& state, const LevelFiles& files) {
    std::string swpName = LevelNameOf(files.swpPath);
    // An empty SWP name is left out of the comparison, while the GRF and PID names always take
    // part. One message covers any mix of differences.
    bool differ = LevelNameOf(files.grfPath) != files.name ||
                  (!swpName.empty() && swpName != files.name) ||
                  LevelNameOf(files.pidPath) != files.name;
    if (differ)
        state.Report(ProblemCode::VerifyNamesDiffer,
                     "ERROR: GRF, PID and SWP names don't match.\n");
}

// Reads the texture directory for the checks that need it.
void UseTextureDirectory(VerificationState& state, const LevelFiles& files, PidDirectory& pid) {
    // When the read fails, Pid() stays null and levelName empty; VerifyLevel uses the null later
    // to report the unreadable directory.
    if (ReadPid(pid, files.pidPath)) {
        state.SetPid(&pid);
        state.levelName = files.name;
    }
}

} // namespace

VerificationSummary VerifyLevel(const LevelFiles& files, const SupportLists& lists,
                                Reporter& report, const Diagnostics& diagnostics) {
    report.Log("\nLoading level for verification...");
    Scene scene;
    LoadFailure failure;
    bool loaded = LoadSceneToRead(scene, files.grfPath, diagnostics, &failure);
    // A stop during the load returns before the state exists, so an incomplete scene is neither
    // checked nor reported as a load failure.
    if (report.Stopped())
        return {};
    // A cancel stops the checks between two groups; what was found so far stays logged.
    report.BeginStep("Verifying the level", 5);
    // The finished text goes through "%s", so a percent sign in a level's name is not taken for a
    // format.
    VerificationState state(scene,
                            [&report](const std::string& text) { report.Log("%s", text.c_str()); });
    state.SetProblemFunction([&report, &files](const ProblemInfo& info, const std::string& text) {
        ProblemInfo located = info;
        // A file named by the check itself wins. Otherwise the kind decides: a mesh finding gets
        // the GRF path, a texture finding the PID path.
        if (located.file.empty())
            located.file = FileOfFinding(files, info.kind);
        report.Finding(located, "%s", text.c_str());
    });
    state.UseSupportLists(lists);

    ReportPaths(state, files);
    // Unlike a stop, this early end keeps the error count; only the figures stay empty.
    if (!CheckFiles(state, files, loaded, failure))
        return {state.ErrorLines(), {}};
    CheckNames(state, files);

    // Declared at this level because the state holds a pointer to it until the last check.
    PidDirectory pid;
    UseTextureDirectory(state, files, pid);
    // Without the geometry the instance, mesh and value checks would only report that the
    // level is empty; the error above says why.
    if (loaded) {
        UsedMeshes used;
        CheckInstances(state, used);
        if (!report.Proceed())
            return {};
        CheckMeshes(state, used);
        if (!report.Proceed())
            return {};
        CheckValues(state, used);
    }
    if (!report.Proceed())
        return {};
    // Pid() is null for a missing file too, but CheckFiles has already reported that one, so only
    // a file that opens and cannot be read is reported here.
    if (state.Pid() != nullptr)
        CheckPid(state, pid);
    else if (!Missing(files.pidPath))
        state.Report({ProblemCode::VerifyPidUnreadable, ObjectKind::File, files.pidPath},
                     "ERROR: PID \"%s\" cannot be read as a texture directory; the level's "
                     "textures were not checked.\n",
                     files.pidPath.c_str());
    if (!report.Proceed())
        return {};
    // The pages are checked even without a texture directory; the check then receives null.
    // Without an SWP path, a known SPZ path decides which of the two explanations is given.
    if (!files.swpPath.empty())
        CheckTexturePages(state, files, state.Pid());
    else if (!files.spzPath.empty())
        state.Report(ProblemCode::VerifySwpNotGiven,
                     "ERROR: The level's texture pages (SWP) are in the game's installation "
                     "directory, which was not given: use --installed-dir on the command line, or "
                     "set \"Installed Directory\" in section [Game] of Ardunel.ini; the texture "
                     "pages were not checked.\n");
    else
        state.Report(ProblemCode::VerifyFileMissing,
                     "ERROR: SWP not found beside \"%s\"; the texture pages were not checked.\n",
                     files.pidPath.c_str());

    state.Log("Finished verification.\n");
    return {state.ErrorLines(), FiguresOf(loaded ? &scene : nullptr, state.Pid())};
}

} // namespace ardunel
