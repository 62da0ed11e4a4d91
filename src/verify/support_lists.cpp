#include "verify/support_lists.h"

#include "base/message_log.h"
#include "base/paths.h"
#include "platform/file_system.h"
#include "ui/user_interface.h"

#include <cstdio>

namespace ardunel {

namespace {

// A list line without its leading blanks and trailing blanks and line breaks.
std::string TrimListLine(const char* line) {
    std::string text = line;
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t\r\n");
    // A line of blanks followed by its line break has nothing between the two ends.
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return {};
    return text.substr(begin, end - begin + 1);
}

} // namespace

void LoadSupportList(const std::string& path, NameSet& target, UserInterface& ui, MessageLog& log) {
    target.clear();
    FileHandle file = OpenFile(path, "r");
    if (!file) {
        char text[4200];
        if (std::string reason = NotAFileReason(path); !reason.empty()) {
            std::snprintf(text, sizeof text, "\"%s\" %s\n", path.c_str(), reason.c_str());
            ui.ShowMessageBox(BoxOwner::None, "Message", text, BoxButtons::Ok);
            log.WriteFileOnly("\"%s\" %s\n\n", path.c_str(), reason.c_str());
            return;
        }
        std::snprintf(text, sizeof text, "Couldn't locate file \"%s\"\n", path.c_str());
        ui.ShowMessageBox(BoxOwner::None, "Message", text, BoxButtons::Ok);
        log.WriteFileOnly("Couldn't find \"%s\"\n\n", path.c_str());
        return;
    }
    log.WriteFileOnly("Found \"%s\":\n", path.c_str());
    // Lines longer than the buffer arrive in pieces, each taken as a line of its own.
    char line[1024];
    while (std::fgets(line, sizeof line, file.get()) != nullptr) {
        std::string entry = TrimListLine(line);
        if (entry.empty() || entry.front() == '%')
            continue;
        target.insert(std::move(entry));
    }
}

void BuildKnownValueIndex(const NameSet& knownValues, KnownValueIndex& index) {
    index.canonical.clear();
    index.patterns.clear();
    for (const std::string& entry : knownValues) {
        std::string lower = ToLower(entry);
        if (index.canonical.contains(lower))
            continue;
        index.canonical.emplace(lower, entry);
        if (entry.find('%') != std::string::npos)
            index.patterns.emplace_back(lower, entry);
    }
}

} // namespace ardunel
