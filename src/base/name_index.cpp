#include "base/name_index.h"

namespace ardunel {

void NameIndex::Add(std::string_view name) {
    size_t offset = names_->size();
    size_t size = name.size();
    names_->append(reinterpret_cast<const char*>(&size), sizeof(size));
    names_->append(name);
    if (!offsets_.insert(offset).second)
        names_->resize(offset);
}

} // namespace ardunel
