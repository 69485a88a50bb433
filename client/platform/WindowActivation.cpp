#include "WindowActivation.h"

#include <QGuiApplication>
#include <QWindow>

void WindowActivation::bringForward(QWindow* window, const QString& activationToken) {
    if (!window)
        return;
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->raise();
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    const bool handOver = wayland && !activationToken.isEmpty();
    if (handOver)
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    window->requestActivate();
    // The plugin takes the token synchronously (and unsets it itself when it uses it); one it
    // did not use, for want of the compositor's support, must not linger.
    if (handOver)
        qunsetenv("XDG_ACTIVATION_TOKEN");
}
