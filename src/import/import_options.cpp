#include "import/import_options.h"

#include "base/settings.h"
#include "ui/user_interface.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace ardunel {

namespace {

constexpr const char* kSection = "Import3ds";
constexpr const char* kOffsetKeys[3] = {"XOffset", "YOffset", "ZOffset"};
constexpr const char* kScaleKey = "Scale";
constexpr const char* kResizeTexturesKey = "ResizeTextures";
constexpr const char* kMaxColourErrorKey = "MaxColourError";
// An edit box gives at most this many characters.
constexpr size_t kMaxEditText = 255;
constexpr float kSmallestScale = 1e-8f;

// One check box of the dialog and the option it sets.
struct SwitchOption {
    bool ImportOptions::*field;
    bool ImportOptionsForm::*checkBox;
    const char* key;
    bool state = false;
};

std::vector<SwitchOption> BuildSwitchTable() {
    return {
        {&ImportOptions::replaceInstances, &ImportOptionsForm::replaceInstances,
         "ReplaceInstances"},
        {&ImportOptions::replaceMeshes, &ImportOptionsForm::replaceMeshes, "ReplaceMeshes"},
        {&ImportOptions::useStoredScale, &ImportOptionsForm::useStoredScale, "UseExtImportScale"},
        {&ImportOptions::saveScale, &ImportOptionsForm::saveScale, "AddExtImportScale"},
        {&ImportOptions::resizeTextures, &ImportOptionsForm::resizeTextures, kResizeTexturesKey},
    };
}

// The number an edit box holds: the one at the start of its text.
std::optional<float> EditBoxNumber(const std::string& text) {
    return ParseLeadingFloat(text.substr(0, kMaxEditText));
}

// The OK button's rules: every box must start with a number, read in the order X, Y, Z, scale,
// each going into its option at once; the first box without one stops the check and keeps the
// dialog open.
bool AcceptForm(UserInterface& ui, ImportOptions& options, std::vector<SwitchOption>& switches,
                const ImportOptionsForm& form) {
    const std::string* texts[3] = {&form.xOffset, &form.yOffset, &form.zOffset};
    float* targets[4] = {&options.offset[0], &options.offset[1], &options.offset[2],
                         &options.scaleFactor};
    for (size_t box = 0; box < 4; ++box) {
        auto number = EditBoxNumber(box < 3 ? *texts[box] : form.scale);
        if (!number) {
            ui.ShowMessageBox(BoxOwner::Dialog, "Ardunel", "Please enter numeric values",
                              BoxButtons::Ok);
            return false;
        }
        *targets[box] = *number;
    }
    for (SwitchOption& option : switches) {
        option.state = form.*option.checkBox;
        options.*option.field = option.state;
    }
    options.scaleFactor = UsableScaleFactor(options.scaleFactor);
    return true;
}

} // namespace

bool StoredResizeTextures(Settings& settings) {
    return settings.ReadSettingBool(kSection, kResizeTexturesKey, false);
}

double StoredMaxColourError(Settings& settings) {
    const float stored = settings.ReadSettingFloat(kSection, kMaxColourErrorKey,
                                                   static_cast<float>(kDefaultMaxColourError));
    return std::isfinite(stored) && stored >= 0.0f ? stored : kDefaultMaxColourError;
}

float UsableScaleFactor(float entered) {
    float size = std::fabs(entered);
    return std::isfinite(size) && size >= kSmallestScale ? size : 1.0f;
}

std::optional<ImportOptions> ShowImportOptions(UserInterface& ui, Settings& settings,
                                               std::optional<ModelPreview> preview) {
    std::vector<SwitchOption> switches = BuildSwitchTable();
    ImportOptions options;
    for (size_t axis = 0; axis < 3; ++axis)
        options.offset[axis] = settings.ReadSettingFloat(kSection, kOffsetKeys[axis], 0.0f);
    options.scaleFactor = settings.ReadSettingFloat(kSection, kScaleKey, 1.0f);
    options.maxColourError = StoredMaxColourError(settings);
    for (SwitchOption& option : switches)
        option.state = settings.ReadSettingBool(kSection, option.key, option.state);

    ImportOptionsForm form;
    form.xOffset = FormatFloat(options.offset[0]);
    form.yOffset = FormatFloat(options.offset[1]);
    form.zOffset = FormatFloat(options.offset[2]);
    form.scale = FormatFloat(options.scaleFactor);
    for (const SwitchOption& option : switches)
        form.*option.checkBox = option.state;
    form.preview = std::move(preview);

    bool confirmed = ui.EditImportOptions(form, [&](const ImportOptionsForm& edited) {
        return AcceptForm(ui, options, switches, edited);
    });
    if (!confirmed)
        return std::nullopt;

    for (size_t axis = 0; axis < 3; ++axis)
        settings.WriteSettingFloat(kSection, kOffsetKeys[axis], options.offset[axis]);
    settings.WriteSettingFloat(kSection, kScaleKey, options.scaleFactor);
    for (const SwitchOption& option : switches)
        settings.WriteSettingBool(kSection, option.key, options.*option.field);
    // Written so that the settings file shows the key; the dialog has no box for it.
    settings.WriteSettingFloat(kSection, kMaxColourErrorKey,
                               static_cast<float>(options.maxColourError));
    return options;
}

} // namespace ardunel
