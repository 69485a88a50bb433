#pragma once

#include "ArtPart.h"
#include "TextBox.h"

#include <QObject>
#include <QPointer>
#include <QString>

// A labelled button drawn in a drawing: a part holding a background `bg` and a label `txt`
// (button.svg, style.svg's btn_* and any copy of them in a screen's drawing).
//
// Attach one with Button::wrap(part) once the drawing is made. From then on the button
// watches its label until code first gives it a different text. If that text runs over two
// lines or more, the label moves up to 5 points above the top of `bg`, so that two lines sit
// on the button; a label changed again later is left alone. Three lines are treated like
// two: the label is not shrunk, and a text box cannot be cut to a height, so a third line
// shows below the button. Labels that may wrap are written for two lines. Checks run once per turn
// of the event loop, like a frame: setting a label and then putting its old text back in the same
// turn is no change.
//
// Ownership: the Button is a QObject child of the part and goes with it.
class Button : public QObject {
    Q_OBJECT
public:
    // The Button of `part`, made on the first call; null when `part` is null.
    static Button* wrap(ArtPart* part);

    ArtPart* part() const { return _part; }
    // The label and the background; null when the drawing lacks them.
    TextBox* txt() const { return _label; }
    ArtPart* bg() const { return _bg; }
    // The height of `bg` alone, in the button's units, whatever the label does.
    double height() const;
    // Whether the label is still watched (no change of its text seen yet).
    bool isWatching() const { return _watching; }

private:
    explicit Button(ArtPart* part);
    void queueCheck();
    void check();
    int labelLines() const;

    QPointer<ArtPart> _part;
    QPointer<ArtPart> _bg;
    QPointer<TextBox> _label;
    // The label's text when the button was made.
    QString _txt;
    bool _watching = true;
    bool _checkQueued = false;
};
