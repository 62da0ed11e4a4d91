#include "cli/model_dump_command.h"

#include "base/paths.h"
#include "cli/command_run.h"
#include "cli/dump_command.h"
#include "cli/exit_codes.h"
#include "import/import_sources.h"

#include <cstdio>

namespace ardunel {

bool IsModelDumpFile(const std::string& path) {
    return EndsWithIgnoringCase(path, ".3ds") || EndsWithIgnoringCase(path, ".tpm");
}

int RunModelDump(const CommonOptions& common, const DumpOptions& options) {
    CommandRun run(common, "dump");
    AppContext& ctx = run.Context();
    // The loaders' messages are collected from the message window instead of standard output,
    // so that they can be shown apart from the model (and inside the JSON).
    ctx.log.AttachStream(nullptr);
    ctx.log.SetWindowOpen(true);
    run.LoadSupportLists();

    ImportSet set;
    ImportSources sources(ctx.report, ctx.diagnostics, set);
    const bool loaded = EndsWithIgnoringCase(options.path, ".tpm")
                            ? sources.ImportTpmFile(options.path)
                            : sources.Import3dsFile(options.path);

    Scene gathered;
    for (auto& [name, mesh] : set.meshesByName)
        gathered.meshes.push_back(std::move(mesh));
    for (auto& instance : set.instances)
        gathered.instances.push_back(std::move(instance));
    std::string messages = run.Ui().WindowTextPlain();

    if (options.json) {
        nlohmann::json document = SceneToJson(gathered, options.path, true);
        document["messages"] = messages;
        std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        std::fprintf(stdout, "%s\n", text.c_str());
    } else {
        PrintScene(stdout, gathered, options.path, true);
        std::fprintf(stdout, "Messages:\n%s", messages.c_str());
    }
    // What was gathered is printed either way; a model that could not be loaded is a failure.
    return loaded ? kExitOk : kExitFailed;
}

} // namespace ardunel
