#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ardunel {

// A store of text values by section and key. Every write reaches the store at once, so a value
// written is the value the next read sees, also across program runs.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> Read(const std::string& section, const std::string& key) = 0;
    // Returns false when the value could not be stored; callers may ignore it.
    virtual bool Write(const std::string& section, const std::string& key,
                       const std::string& value) = 0;
};

// The settings file: an INI file read afresh for every value and rewritten for every change, so
// that another program editing it between two operations is not overruled by a stale copy.
class IniSettingsStore final : public SettingsStore {
public:
    explicit IniSettingsStore(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> Read(const std::string& section, const std::string& key) override;
    bool Write(const std::string& section, const std::string& key,
               const std::string& value) override;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Settings held in memory, for tests and for runs that must not touch the settings file.
class MemorySettingsStore final : public SettingsStore {
public:
    std::optional<std::string> Read(const std::string& section, const std::string& key) override;
    bool Write(const std::string& section, const std::string& key,
               const std::string& value) override;
    const std::map<std::pair<std::string, std::string>, std::string>& Values() const {
        return values_;
    }

private:
    std::map<std::pair<std::string, std::string>, std::string> values_;
};

} // namespace ardunel
