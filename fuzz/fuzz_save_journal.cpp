// Save journals: the next run reads whatever a killed save, a crash or a damaged disk left. A
// journal is either refused or read whole, and one that is read writes back to the same bytes
// (nothing of it is lost or made up on the way). Seeds: fuzz/corpus/fuzz_save_journal, written by
//   write_fuzz_seeds fuzz/corpus
#include "level/save_journal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ardunel;
    const std::span<const uint8_t> bytes(data, size);
    // Paths are stored relative to the journal's folder; any folder will do.
    const std::string folder = "/levels";
    std::optional<SaveJournal> journal = DecodeSaveJournal(bytes, folder);
    if (!journal)
        return 0;
    std::vector<uint8_t> again = EncodeSaveJournal(*journal, folder);
    if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()))
        throw std::logic_error("a journal does not write back to the bytes it was read from");
    return 0;
}
