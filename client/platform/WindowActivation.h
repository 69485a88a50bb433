#pragma once

#include <QString>

class QWindow;

// Brings a window of ours forward and gives it the keyboard, as when the member taps one of
// our notifications: out of minimised state, raised, and asked to become active.
//
// Wayland lets a window take the focus only with an activation token from whoever the member
// touched: the notification server hands one over just before it reports the tap. Qt 6.4's
// Wayland plugin reads it from XDG_ACTIVATION_TOKEN when the window asks to be activated; we
// put it there for that one call and take it away again, so no program we start later
// inherits a spent token. On X11 and elsewhere the token is not needed.
class WindowActivation {
public:
    static void bringForward(QWindow* window, const QString& activationToken = {});
};
