#pragma once

#include "cli/command_options.h"

#include <string>

namespace ardunel {

struct PagesOptions {
    std::string scenePath;
    std::string outputDirectory;
    bool force = false;     // replace files of the output directory that exist
    bool noOutline = false; // leave the placed images without their outline
};

// ardunel-cli pages LEVEL.scn -o DIR [--force] [--no-outline]: one PNG per texture page
// (page-000.png, ...), pages.json and index.html in DIR, and the pages' fill on standard output.
int RunPagesCommand(const CommonOptions& common, const PagesOptions& options);

} // namespace ardunel
