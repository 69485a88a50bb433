/*
 * Places the logo and hint from their measured bounds, so where a drawing has its origin does not
 * matter.
 */
#include "SignInLayout.h"

#include "ui/ArtPart.h"
#include "ui/TextBox.h"

#include <QtGlobal>

void SignInLayout::placeLogo(ArtPart* logo, double drawnHeight, double w, double h, double limit) {
    if (!logo)
        return;
    const double top = h * LOGO_TOP;
    double fit = 1;
    // With `h` 1000 and `limit` 394, 300 remain: a logo 400 high is scaled to 0.75, one of 200
    // keeps its size.
    if (drawnHeight > 0)
        fit = qBound(0.0, (limit - LOGO_GAP - top) / drawnHeight, 1.0);
    logo->setScaleXY(fit, fit);
    const QRectF drawn = logo->mapRectToParent(logo->contentRect()).translated(-logo->pos());
    logo->setPos(w / 2 - drawn.center().x(), top - drawn.top());
}

void SignInLayout::placeHint(TextBox* hint, double w, double h, double bottomGap) {
    if (!hint)
        return;
    // Wrapping comes first, as it decides the height used below.
    hint->setWrapWidth(w * HINT_WIDTH);
    hint->setPos(w * (1 - HINT_WIDTH) / 2, h - bottomGap - hint->boundingRect().height());
}

// Measure before `placeHint` moves the hint.
double SignInLayout::bottomGap(const TextBox* hint, double drawnHeight) {
    if (!hint)
        return 0;
    return drawnHeight - hint->mapRectToParent(hint->boundingRect()).bottom();
}
