#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ardunel {

// Names kept in the order added, all in one buffer: a list of a hundred thousand names is two
// allocations, not one per name, and reading it walks memory in order.
class NameList {
public:
    NameList() = default;
    NameList(std::initializer_list<std::string_view> names) {
        for (std::string_view name : names)
            push_back(name);
    }

    void push_back(std::string_view name) {
        bytes_.append(name);
        ends_.push_back(bytes_.size());
    }
    // Room for `count` names of `bytes` in all, so that the list is not copied as it grows.
    void reserve(size_t count, size_t bytes = 0) {
        ends_.reserve(count);
        bytes_.reserve(bytes);
    }

    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](size_t index) const {
        size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(bytes_).substr(begin, ends_[index] - begin);
    }

    bool operator==(const NameList&) const = default;

private:
    std::string bytes_;
    std::vector<size_t> ends_;
};

} // namespace ardunel
