/*
 * Turns the store's text values into strings, floats, booleans and window positions, and back
 * again. Each call goes straight to the one store_ object with a section and a key, and nothing is
 * cached here, so a read sees what the store returns at that moment. Text that is missing or
 * cannot be used becomes the caller's default, false, an empty string or nothing, depending on the
 * type, and the reader does not say which case it met. A window position also carries a check
 * number, which its writer and reader must compute alike.
 */
#include "base/settings.h"

#include "base/strings.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ardunel {

namespace {

constexpr const char* kWindowSection = "WindowPosition";
constexpr const char* kGameSection = "Game";
constexpr size_t kMaxGameSettingLength = 260;

// Window positions are stored as "left,top,check" where the check is the two numbers' sum plus a
// fixed seed, so a value that was edited by hand or cut short reads as missing.
constexpr uint32_t kPositionCheckSeed = 0x41524455; // "ARDU"

// Unsigned arithmetic wraps, so negative corners are well defined here. The factor 31 tells the
// two numbers apart: 10,20 adds 330 to the seed and 20,10 adds 630. A change to the formula makes
// every position already stored read as missing.
uint32_t PositionCheck(int32_t left, int32_t top) {
    return kPositionCheckSeed + static_cast<uint32_t>(left) * 31u + static_cast<uint32_t>(top);
}

} // namespace

std::optional<float> ParseLeadingFloat(const std::string& text) {
    // A stored or typed "nan", "inf" or "0x10" would otherwise be kept and repeated by every
    // later import.
    if (StartsWithHexPrefix(text))
        return std::nullopt;
    float value = 0;
    // The scan stops at the first character that does not fit, so "1.5abc" gives 1.5, while empty
    // text converts nothing and fails.
    if (std::sscanf(text.c_str(), "%f", &value) != 1 || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string FormatFloat(float value) {
    // "%g" keeps six significant digits: 1234567 is stored as 1.23457e+06 and reads back as
    // 1234570.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

std::string Settings::ReadSettingString(const std::string& section, const std::string& key,
                                        const std::string& defaultValue) {
    std::string value = store_->Read(section, key).value_or(defaultValue);
    // The limit counts bytes and applies to the default too.
    if (value.size() > kMaxStringLength)
        value.resize(kMaxStringLength);
    return value;
}

void Settings::WriteSettingString(const std::string& section, const std::string& key,
                                  const std::string& value) {
    store_->Write(section, key, value);
}

float Settings::ReadSettingFloat(const std::string& section, const std::string& key,
                                 float defaultValue) {
    auto text = store_->Read(section, key);
    if (!text)
        return defaultValue;
    return ParseLeadingFloat(*text).value_or(defaultValue);
}

void Settings::WriteSettingFloat(const std::string& section, const std::string& key, float value) {
    store_->Write(section, key, FormatFloat(value));
}

bool Settings::ReadSettingBool(const std::string& section, const std::string& key,
                               bool defaultValue) {
    auto text = store_->Read(section, key);
    if (!text)
        return defaultValue;
    // Read as an integer: leading digits count, text without any reads as 0.
    long long number = 0;
    // The default serves only a missing key. "12abc" reads as true, while "0.9" stops at the 0 and
    // "true" has no digits, so both read as false.
    if (std::sscanf(text->c_str(), "%lld", &number) != 1)
        return false;
    return number != 0;
}

void Settings::WriteSettingBool(const std::string& section, const std::string& key, bool value) {
    store_->Write(section, key, value ? "1" : "0");
}

std::optional<WindowPosition> Settings::ReadWindowPosition(const std::string& name) {
    auto text = store_->Read(kWindowSection, name);
    if (!text)
        return std::nullopt;
    int32_t left = 0;
    int32_t top = 0;
    uint32_t check = 0;
    const char* at = text->data();
    const char* end = at + text->size();
    // Each call moves `at` past one number. A number that is not the last must be followed by a
    // comma and the last must reach the end of the text, so "10,20" fails at its second number.
    // from_chars skips no blanks and takes no plus sign.
    auto parse = [&](auto& number, bool last) {
        auto [next, error] = std::from_chars(at, end, number);
        if (error != std::errc() || (last ? next != end : (next == end || *next != ',')))
            return false;
        at = last ? next : next + 1;
        return true;
    };
    // The calls must stay in this order, as each starts where the one before it stopped.
    if (!parse(left, false) || !parse(top, false) || !parse(check, true) ||
        check != PositionCheck(left, top))
        return std::nullopt;
    return WindowPosition{left, top};
}

void Settings::WriteWindowPosition(const std::string& name, WindowPosition position) {
    // The longest text is 11 + 1 + 11 + 1 + 10 characters and a terminator, 35 bytes.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%" PRId32 ",%" PRId32 ",%" PRIu32, position.left,
                  position.top, PositionCheck(position.left, position.top));
    store_->Write(kWindowSection, name, buffer);
}

std::string Settings::ReadGameSetting(const std::string& valueName) {
    std::string value = store_->Read(kGameSection, valueName).value_or("");
    if (value.size() > kMaxGameSettingLength)
        value.resize(kMaxGameSettingLength);
    return value;
}

} // namespace ardunel
