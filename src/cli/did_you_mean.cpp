#include "cli/did_you_mean.h"

#include <algorithm>
#include <numeric>

namespace ardunel {
namespace {

std::string_view WithoutDashes(std::string_view name) {
    return name.substr(std::min(name.find_first_not_of('-'), name.size()));
}

// The option names ("-v", "--verbose") an argument given to `command` may have meant: its own and,
// as the program's options are taken after a subcommand too, those of the apps above it.
std::vector<std::string> OptionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::App* app = &command; app != nullptr; app = app->get_parent())
        for (const CLI::Option* option : app->get_options()) {
            for (const std::string& name : option->get_snames())
                names.push_back("-" + name);
            for (const std::string& name : option->get_lnames())
                names.push_back("--" + name);
        }
    return names;
}

std::vector<std::string> SubcommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(command->get_name());
    return names;
}

} // namespace

size_t EditDistance(std::string_view a, std::string_view b) {
    // Three rows of the optimal string alignment table: two before the current one for swaps.
    std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    std::iota(previous.begin(), previous.end(), size_t{0});
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t replace = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::optional<std::string> ClosestName(std::string_view typed,
                                       const std::vector<std::string>& candidates) {
    // Dashes are what every option shares; they say nothing about which one was meant.
    std::string_view bare = WithoutDashes(typed);
    if (bare.size() < 2)
        return std::nullopt;
    size_t allowed = bare.size() <= 3 ? 1 : bare.size() <= 8 ? 2 : 3;
    std::optional<std::string> best;
    size_t bestDistance = allowed + 1;
    for (const std::string& candidate : candidates) {
        size_t distance = EditDistance(bare, WithoutDashes(candidate));
        if (distance < bestDistance && distance < bare.size()) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::vector<std::string> DidYouMean(const CLI::App& app) {
    std::vector<CLI::App*> chosen = app.get_subcommands();
    const CLI::App& command = chosen.empty() ? app : *chosen.front();
    std::vector<std::string> hints;
    bool subcommandSeen = !chosen.empty();
    for (const std::string& argument : app.remaining(/*recurse=*/true)) {
        if (argument.starts_with("-")) {
            std::string name = argument.substr(0, argument.find('='));
            if (auto meant = ClosestName(name, OptionNames(command))) {
                std::string owner = chosen.empty() ? "the program" : command.get_name();
                hints.push_back("\"" + name + "\" is no option of " + owner + "; did you mean \"" +
                                *meant + "\"?");
            }
            continue;
        }
        // Only the first word that is no option's value stands where a subcommand goes.
        if (subcommandSeen)
            continue;
        subcommandSeen = true;
        if (auto meant = ClosestName(argument, SubcommandNames(app)))
            hints.push_back("\"" + argument + "\" is no subcommand; did you mean \"" + *meant +
                            "\"?");
    }
    return hints;
}

} // namespace ardunel
