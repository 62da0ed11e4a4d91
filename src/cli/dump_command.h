#pragma once

#include "cli/command_options.h"
#include "model/scene.h"
#include "platform/diagnostics.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace ardunel {

// `ardunel-cli dump FILE [--json]` for geometry files: every mesh (name, geometry format,
// counts, materials, value tree) and every instance (name, mesh, placement) as read, as text
// or JSON on `out`. A file that does not load: a message naming it and the reason on `err`,
// exit code 1.
// Writes a scene as the dump shows it; `importFields` adds the import-side scale and centre of
// each mesh.
void PrintScene(std::FILE* out, const Scene& scene, const std::string& path, bool importFields);
nlohmann::json SceneToJson(const Scene& scene, const std::string& path, bool importFields);

int RunDumpCommand(const DumpOptions& options, const Diagnostics& diagnostics, std::FILE* out,
                   std::FILE* err);

} // namespace ardunel
