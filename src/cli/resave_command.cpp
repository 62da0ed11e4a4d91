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
    if (!WriteGrf(scene, options.outputPath, diagnostics)) {
        std::fprintf(err, "ardunel-cli: cannot write '%s'; nothing was changed\n",
                     options.outputPath.c_str());
        return kExitVerifyErrors;
    }
    return kExitOk;
}

} // namespace ardunel
