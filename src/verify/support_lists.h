#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ardunel {

class MessageLog;
class UserInterface;

// std::string compares its bytes as unsigned values, the byte order the lists are kept in.
using NameSet = std::set<std::string>;

// Gives imported value names the spelling the game knows.
struct KnownValueIndex {
    // Lower-cased name to its canonical spelling.
    std::map<std::string, std::string> canonical;
    // (lower-cased pattern, pattern as written) for every known name holding a number field.
    std::vector<std::pair<std::string, std::string>> patterns;
};

struct SupportLists {
    NameSet knownValues;
    NameSet ignoreTextures;
    KnownValueIndex knownValueIndex;
};

// The file names of the two lists.
inline constexpr const char* kKnownValuesFile = "Ardunel.knownvalues.txt";
inline constexpr const char* kIgnoreTexturesFile = "Ardunel.ignoretextures.txt";

// Fills `target` from the list file at `path`; a missing file shows a message box and leaves the
// set empty.
void LoadSupportList(const std::string& path, NameSet& target, UserInterface& ui, MessageLog& log);

void BuildKnownValueIndex(const NameSet& knownValues, KnownValueIndex& index);

} // namespace ardunel
