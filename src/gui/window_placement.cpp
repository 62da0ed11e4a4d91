#include "gui/window_placement.h"

#include "base/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ardunel {

namespace {

bool LiesOnAScreen(QPoint point) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        if (screen->availableGeometry().contains(point))
            return true;
    }
    return false;
}

} // namespace

void RestoreWindowPosition(QWidget& window, Settings* settings, const std::string& name) {
    if (settings == nullptr)
        return;
    std::optional<WindowPosition> place = settings->ReadWindowPosition(name);
    if (!place)
        return;
    QPoint corner(place->left, place->top);
    if (LiesOnAScreen(corner))
        window.move(corner);
}

void SaveWindowPosition(const QWidget& window, Settings* settings, const std::string& name) {
    if (settings == nullptr)
        return;
    QPoint corner = window.pos();
    settings->WriteWindowPosition(name, WindowPosition{corner.x(), corner.y()});
}

} // namespace ardunel
