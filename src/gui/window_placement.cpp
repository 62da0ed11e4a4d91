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
    if (!LiesOnAScreen(corner))
        return;
    // The corner is the client area's, and so is what setGeometry() places. move() would take it
    // for the frame's, whose size is not known before the window is shown: the window manager
    // and Qt then both add the title bar, and the window came back higher each time it reopened.
    const QSize size = window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint();
    window.setGeometry(QRect(corner, size));
}

void SaveWindowPosition(const QWidget& window, Settings* settings, const std::string& name) {
    if (settings == nullptr)
        return;
    QPoint corner = window.geometry().topLeft();
    settings->WriteWindowPosition(name, WindowPosition{corner.x(), corner.y()});
}

} // namespace ardunel
