/*
 * Places the title, then the footer beneath it, and renders the drawing as the orientation's copy;
 * changeSize measures the title box that makeTexts fills.
 */
#include "QuestionItem.h"

#include "core/AppInfo.h"
#include "ui/ArtPart.h"
#include "ui/TextBox.h"

namespace {
constexpr double SAFE = AppInfo::SAFE_ZONE;
}

QuestionItem::QuestionItem(const QJsonObject& record, QGraphicsItem* parent)
    : QuestionRow(record, QStringLiteral("questionItem"), parent) {}

void QuestionItem::makeTexts() {
    _titleBox = makeTextBox(35, _drawing);
    setShortHtml(_titleBox, title());
}

void QuestionItem::changeSize(double width, const QString& orientation) {
    ensureDrawing();
    if (!_drawing)
        return;
    const double bgW = bgWidth(width);
    double footerTop = MIN_Y_FOOTER;
    if (_titleBox) {
        _titleBox->setPos(TITLE_X, SAFE);
        // Wrapped before bottomOf measures it, since the width decides the title's height; never
        // below 1, however narrow the row.
        _titleBox->setWrapWidth(qMax(1.0, bgW - TITLE_X - SAFE));
        footerTop = qMax(footerTop, bottomOf(_titleBox) + SAFE);
    }
    layoutFooter(footerTop, bgW);
    makeBitmap(_drawing, orientation);
}
