#pragma once

#include "textures/colour_error.h"
#include "ui/user_interface.h"

#include <array>
#include <optional>

namespace ardunel {

class Settings;

// How imported objects enter the level: whether they replace level objects of the same name,
// and how far they are moved and how much they are scaled. Kept in section "Import3ds" of the
// settings file between runs.
struct ImportOptions {
    bool replaceInstances = false;
    bool replaceMeshes = false;
    // When replacing objects, use the scale stored in the object's KScript if it has one.
    bool useStoredScale = false;
    // Store the scale in the KScript of new objects (ext_ImportScale).
    bool saveScale = false;
    std::array<float, 3> offset{};
    // At least 1e-8 after the dialog.
    float scaleFactor = 1.0f;
    // True-colour textures whose sides are not powers of two up to a page are resized.
    bool resizeTextures = false;
    // When no palette is free, the most colour error a converted texture may take on in the
    // level's palette that keeps it best.
    double maxColourError = kDefaultMaxColourError;
};

// Loads the import options from the settings and lets the user confirm them in the "Import
// Options" dialog, which shows `preview` of the model when there is one. On OK the confirmed
// options are stored and returned; on Cancel nothing is stored, nothing is returned and the
// import run ends.
std::optional<ImportOptions> ShowImportOptions(UserInterface& ui, Settings& settings,
                                               std::optional<ModelPreview> preview = std::nullopt);

// The stored choice of the dialog's check box that resizes true-colour textures, for the
// Update SWP action, which shows no dialog.
bool StoredResizeTextures(Settings& settings);

// The most colour error a converted texture may take on when no palette is free: key
// "MaxColourError" of section "Import3ds", a number of at least 0; kDefaultMaxColourError when
// the key is missing or holds no such number. The import reads it, and so does Update SWP.
double StoredMaxColourError(Settings& settings);

// The scale factor an entered one stands for: its size, and 1.0 for a size below 1e-8 (or NaN),
// so that an import never scales an object to nothing.
float UsableScaleFactor(float entered);

} // namespace ardunel
