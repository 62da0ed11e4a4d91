#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ardunel::test {

// The least an object needs to be indexed by name.
struct Named {
    std::string name;
};

using NamedList = std::vector<std::unique_ptr<Named>>;

inline NamedList ListOf(const std::vector<std::string>& names) {
    NamedList list;
    for (const std::string& name : names)
        list.push_back(std::make_unique<Named>(Named{name}));
    return list;
}

} // namespace ardunel::test
