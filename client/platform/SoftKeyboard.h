#pragma once

#include <QObject>
#include <QRectF>

// The on-screen keyboard, as the platform's input method reports it (QInputMethod on Linux
// phones and Android): whether it shows, and where it stands in the window. The window's
// coordinates are the scene's (the view has no transform), so the rectangle is in screen
// points from the window's top left. It is empty while the keyboard is hidden and whenever
// the platform cannot tell its geometry: a keyboard that makes the compositor shrink our
// window (Phosh) is met by the resize instead, and a floating one has no place to avoid.
//
// Tests and headless runs cannot drive a real input method: simulate() takes its place,
// reports as the platform would (visibleChanged, then rectangleChanged) and stays in force
// until endSimulation().
class SoftKeyboard : public QObject {
    Q_OBJECT
public:
    static SoftKeyboard* instance();

    bool isVisible() const;
    QRectF rectangle() const;

    // Asks for the keyboard for the item that has the focus, or hides it.
    void show();
    void hide();

    void simulate(bool visible, const QRectF& rectangle = QRectF());
    void endSimulation();
    bool isSimulated() const { return _simulated; }

signals:
    void visibleChanged();
    void rectangleChanged();

private:
    SoftKeyboard();

    bool _simulated = false;
    bool _visible = false;
    QRectF _rect;
};
