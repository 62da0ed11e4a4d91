#pragma once

#include <string>

class QWidget;

namespace ardunel {

class Settings;

// The two windows that remember where the user put them.
inline constexpr const char* kMessageWindowPlace = "MainWindow";
inline constexpr const char* kActionChooserPlace = "StartupWindow";

// Moves the top-left corner of a window's client area (its frame left out, as the frame's size is
// known only once the window is shown) to the remembered place, keeping its size. A place that
// lies on no screen any more, as after a monitor was unplugged, is not used: the window would
// open where nobody can see or reach it.
void RestoreWindowPosition(QWidget& window, Settings* settings, const std::string& name);

// Remembers the top-left corner of the window's client area.
void SaveWindowPosition(const QWidget& window, Settings* settings, const std::string& name);

} // namespace ardunel
