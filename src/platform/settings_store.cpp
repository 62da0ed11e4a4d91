#include "platform/settings_store.h"

// Debian's SimpleIni keeps its template definitions behind SI_IMPLEMENTATION; this is the one
// file that uses the library, so the templates are instantiated here.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace ardunel {

namespace {

// The settings file holds plain bytes; it is read as such (no UTF-8 check), keeps duplicate keys
// out and tolerates lines it does not understand.
void Configure(CSimpleIniA& ini) {
    ini.SetUnicode(false);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.SetQuotes(false);
}

} // namespace

std::optional<std::string> IniSettingsStore::Read(const std::string& section,
                                                  const std::string& key) {
    CSimpleIniA ini;
    Configure(ini);
    if (ini.LoadFile(path_.c_str()) < 0)
        return std::nullopt;
    const char* value = ini.GetValue(section.c_str(), key.c_str(), nullptr);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

bool IniSettingsStore::Write(const std::string& section, const std::string& key,
                             const std::string& value) {
    CSimpleIniA ini;
    Configure(ini);
    // A missing file is fine (it is created); a damaged one is rewritten from what could be read.
    ini.LoadFile(path_.c_str());
    if (ini.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0)
        return false;
    return ini.SaveFile(path_.c_str(), false) >= 0;
}

std::optional<std::string> MemorySettingsStore::Read(const std::string& section,
                                                     const std::string& key) {
    auto found = values_.find({section, key});
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

bool MemorySettingsStore::Write(const std::string& section, const std::string& key,
                                const std::string& value) {
    values_[{section, key}] = value;
    return true;
}

} // namespace ardunel
