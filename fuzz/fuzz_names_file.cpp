// ".names.txt" name mappings of 3DS models.
#include "import/name_mapping.h"
#include "platform/text_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Parses the input as a name mapping, then looks each exact name up again and traps if the lookup
// disagrees with the parsed table.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ardunel;
    std::string text = ToTextMode(std::string_view(reinterpret_cast<const char*>(data), size));
    NameMapping mapping;
    ParseNameMapping(text, mapping);
    for (const auto& [key, value] : mapping.exactNames) {
        if (key.empty() || value.empty() || MapName(mapping, key) != value)
            __builtin_trap();
        // The texture lookup is held only to a non-empty result, not to value.
        if (MapTextureName(mapping, key).empty())
            __builtin_trap();
    }
    return 0;
}
