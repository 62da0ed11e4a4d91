#pragma once

#include "platform/settings_store.h"

#include <memory>
#include <optional>
#include <string>

namespace ardunel {

// A window's top-left corner on the screen.
struct WindowPosition {
    int32_t left = 0;
    int32_t top = 0;
};

// Typed access to the settings file. Reads fall back to the caller's default; writes go to the
// store at once and their failure is ignored, as losing a remembered path is no reason to stop.
class Settings {
public:
    // Strings longer than this are cut when read.
    static constexpr size_t kMaxStringLength = 259;

    Settings() : store_(std::make_unique<MemorySettingsStore>()) {}
    explicit Settings(std::unique_ptr<SettingsStore> store) : store_(std::move(store)) {}

    void SetStore(std::unique_ptr<SettingsStore> store) { store_ = std::move(store); }
    SettingsStore& Store() { return *store_; }

    std::string ReadSettingString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue);
    void WriteSettingString(const std::string& section, const std::string& key,
                            const std::string& value);

    // Written with "%g", read by parsing the text with "%f"; a value that is not a finite decimal
    // number reads as the default.
    float ReadSettingFloat(const std::string& section, const std::string& key, float defaultValue);
    void WriteSettingFloat(const std::string& section, const std::string& key, float value);

    // Written as "1" or "0"; any integer other than 0 reads as true.
    bool ReadSettingBool(const std::string& section, const std::string& key, bool defaultValue);
    void WriteSettingBool(const std::string& section, const std::string& key, bool value);

    // Window positions live in section "WindowPosition"; a damaged value counts as missing.
    std::optional<WindowPosition> ReadWindowPosition(const std::string& name);
    void WriteWindowPosition(const std::string& name, WindowPosition position);

    // The game's own settings ("Data Drive", "Installed Directory", "Patch Dir") from section
    // "Game", at most 260 bytes; empty when missing.
    std::string ReadGameSetting(const std::string& valueName);

private:
    std::unique_ptr<SettingsStore> store_;
};

// Parses the number at the start of `text` as "%f" does; nothing when there is none, when it is
// not finite (NaN, infinity, or too large for a float) or when it is written in hexadecimal.
std::optional<float> ParseLeadingFloat(const std::string& text);

// Formats a number as "%g" does.
std::string FormatFloat(float value);

} // namespace ardunel
