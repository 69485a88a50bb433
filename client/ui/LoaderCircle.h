#pragma once

#include "ArtPart.h"
#include "VectorElement.h"

#include <QPointer>

// The progress circle, drawn by `loaderCircle`: a dimming backdrop `bg` and the `circle`
// whose `bar` turns while the circle shows. Its origin is the circle's centre.
//
// The owning page sets the circle's scale and position (SimplePage, VectorPage); this
// element only sizes its backdrop so that, at whatever scale the page gives it, the
// backdrop covers the whole screen around the circle.
//
// Safe to call after the element has left the screen (its drawing is gone then): show,
// hide and the backdrop switches do nothing but change the visibility.
class LoaderCircle : public VectorElement {
    Q_OBJECT
public:
    explicit LoaderCircle(QGraphicsItem* parent = nullptr);

    // Visible, and the bar turns.
    void show();
    // Invisible, and the bar stops where it stands.
    void hide();
    void hideBg();
    void showBg();
    bool isTurning() const;

    // The drawing; null once the element has left the screen.
    ArtPart* drawing() const { return _art; }

protected:
    void rotate(const AppEvent& event = AppEvent()) override;

private:
    QPointer<ArtPart> _art;
};
