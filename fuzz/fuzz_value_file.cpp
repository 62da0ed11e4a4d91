// Value files: the KScript text language, its error report and the known-name normalisation.
#include "actions/context.h"
#include "formats/values/value_file.h"
#include "platform/text_file.h"
#include "ui/scripted_user_interface.h"
#include "verify/known_value_names.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Turns the input bytes into text, reads that into a value table, then normalises the names of
// each value in it against a small index.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ardunel;
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    ValueTable table;
    std::string text = ToTextMode(std::string_view(reinterpret_cast<const char*>(data), size));
    // The outcome is not looked at, so whatever the table holds after malformed text is normalised
    // too.
    ReadValueFile(ctx.report, table, text, "fuzz.values.txt");

    KnownValueIndex index;
    BuildKnownValueIndex({"Class", "Anim%02d", "A%d", "AI Command", "MFlash %d"}, index);
    for (const auto& [name, value] : table)
        NormaliseValueNames(index, *value);
    return 0;
}
