#include "base/name_index.h"

#include <cstring>

namespace ardunel {

char* NameIndex::Add(char* end, std::string_view name) {
    if (views_.contains(name))
        return end;
    if (!name.empty())
        std::memcpy(end, name.data(), name.size());
    views_.insert(std::string_view(end, name.size()));
    return end + name.size();
}

} // namespace ardunel
