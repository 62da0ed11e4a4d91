/*
 * Loads a scene from one geometry file and writes it to another path, warning about what was lost
 * on the way. The same LoadFailure that explains a failed load also carries the losses of a
 * successful one, so it is read in both cases. Losses do not change the exit code: a run that
 * warns still ends with kExitOk when the file is written.
 */
#include "cli/resave_command.h"

#include "cli/exit_codes.h"
#include "formats/container/container.h"

namespace ardunel {

int RunResaveCommand(const ResaveOptions& options, const Diagnostics& diagnostics, std::FILE* err) {
    Scene scene;
    LoadFailure failure;
    if (!LoadScene(scene, options.inputPath, diagnostics, &failure)) {
        std::fprintf(err, "ardunel-cli: cannot read '%s': %s\n", options.inputPath.c_str(),
                     DescribeLoadFailure(failure).c_str());
        return kExitVerifyErrors;
    }
    // What the reader could not attach is not in the scene and so not in the copy: say so.
    if (failure.losses.droppedInstances > 0)
        std::fprintf(err,
                     "ardunel-cli resave: WARNING: %u instances of '%s' name a mesh or a name the "
                     "file lacks and are not in '%s'\n",
                     failure.losses.droppedInstances, options.inputPath.c_str(),
                     options.outputPath.c_str());
    if (failure.losses.unattachedValues > 0)
        std::fprintf(err,
                     "ardunel-cli resave: WARNING: %u value groups of '%s' belong to no mesh and "
                     "are not in '%s'\n",
                     failure.losses.unattachedValues, options.inputPath.c_str(),
                     options.outputPath.c_str());
    // The warnings above are printed before this step, so the user sees them even when the write
    // then fails.
    if (!WriteGrf(scene, options.outputPath, diagnostics)) {
        std::fprintf(err, "ardunel-cli: cannot write '%s'; nothing was changed\n",
                     options.outputPath.c_str());
        return kExitVerifyErrors;
    }
    return kExitOk;
}

} // namespace ardunel
