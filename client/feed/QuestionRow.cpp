#include "QuestionRow.h"

#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "ui/ArtLoader.h"
#include "ui/ArtPalette.h"
#include "ui/ArtPart.h"
#include "ui/ImgLoader.h"
#include "ui/ItemRenderer.h"
#include "ui/TextBox.h"

#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QPen>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;

// A footer line is one line: a text wider than its room is shortened with "…".
void setFitted(TextBox* box, const QString& text, double room) {
    if (!box)
        return;
    const QString shown =
        QFontMetricsF(box->font()).elidedText(text, Qt::ElideRight, qMax(0.0, room));
    if (box->toPlainText() != shown)
        box->setText(shown);
}

} // namespace

QuestionRow::QuestionRow(const QJsonObject& record, const QString& drawing, QGraphicsItem* parent)
    : FeedRow(parent), _record(QuestionRecord::read(record)) {
    unsubscribeRotate();

    _drawing = ArtLoader::load(drawing, this);
    _bg = _drawing->part(QStringLiteral("bg"));
    _ava = _drawing->part(QStringLiteral("ava"));
    _footer = _drawing->part(QStringLiteral("footer"));
    if (_footer) {
        // The places the drawing gives the fields are where they start; longer texts before
        // them push them to the right.
        _answersIcon = _footer->part(QStringLiteral("icon_answers"));
        _viewsIcon = _footer->part(QStringLiteral("icon_views"));
        if (_answersIcon)
            _answersIconX = _answersIcon->x();
        if (TextBox* answers = _footer->text(QStringLiteral("txt_answers")))
            _answersX = answers->x();
        if (TextBox* name = _footer->text(QStringLiteral("txt_name")))
            _nameX = name->x();
    }
}

QuestionRow::~QuestionRow() = default;

void QuestionRow::rotateBlock() {
    // A desktop window resized: its resize is what a turn is on a phone, but the widths have
    // changed, so the copies are laid out again. A copy with pixels renders again now; a
    // released one (a row far from the window) takes only its new size, and renders when
    // the page brings it near.
    for (const QString& o : {Const::PORTRAIT, Const::LANDSCAPE}) {
        if (!isCopyStale(o))
            continue;
        if (bitmap(o).isNull())
            measureContent(o);
        else
            sizeOfContent(o);
    }
    showBitmap();
}

void QuestionRow::rotate(const AppEvent&) {
    showBitmap();
}

TextBox* QuestionRow::makeTextBox(double size, QGraphicsItem* parent) {
    auto* box = new TextBox(parent);
    box->setFormat(QStringLiteral("Myriad Pro"), size, ArtPalette::color(ArtPalette::TEXT),
                   Qt::AlignLeft);
    return box;
}

void QuestionRow::setShortHtml(TextBox* box, const QString& html) {
    if (!box)
        return;
    // Bounded before the document sees it; the cut below counts as the laid-out text does.
    box->setHtml(HtmlLimiter::limit(html, QuestionRecord::textLimits()));
    QTextDocument* doc = box->document();
    // One character a document position; paragraphs and <br> breaks count as lines.
    const QString raw = doc->toRawText();
    int cut = raw.size() > MAX_TEXT_CHARS ? MAX_TEXT_CHARS : -1;
    const int end = cut < 0 ? int(raw.size()) : cut;
    int breaks = 0;
    for (int i = 0; i < end; ++i) {
        const QChar c = raw.at(i);
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QLatin1Char('\n')) {
            if (++breaks == MAX_TEXT_LINES) {
                cut = i;
                break;
            }
        }
    }
    if (cut < 0)
        return;
    QTextCursor cursor(doc);
    cursor.setPosition(cut);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.insertText(QStringLiteral("…"));
}

void QuestionRow::fillFooterAndAvatar() {
    if (_footer) {
        _footer->setText(QStringLiteral("txt_dt"), _record.dt);
        _footer->setText(QStringLiteral("txt_name"), _record.name);
        _footer->setText(QStringLiteral("txt_views"), _record.views);
        _footer->setText(QStringLiteral("txt_answers"), _record.answers);
    }
    // No address, no picture: fetching the site's front page instead would only fail.
    ArtPart* img = _ava ? _ava->part(QStringLiteral("img")) : nullptr;
    if (!img || _record.avaAddress.isEmpty())
        return;
    // The picture is a square fitted to 100 × 100; the frame is round, so it is cut to the
    // frame's circle.
    auto* round = new QGraphicsEllipseItem(img->mapRectFromParent(_ava->contentRect()), img);
    round->setPen(Qt::NoPen);
    round->setBrush(Qt::NoBrush);
    round->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    _avaLoader = new ImgLoader(this);
    QGraphicsObject* picture =
        _avaLoader->load(_record.avaAddress, ImgLoader::ALIGN_CENTER, 100, 100);
    picture->setParentItem(round);
    _avaLoader->onLoad(ImgLoader::PartCallback([this](QGraphicsObject*) { avatarArrived(); }));
}

void QuestionRow::avatarArrived() {
    bothSizeOfContent();
    showBitmap();
}

double QuestionRow::bgWidth(double width) {
    const double s = DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
    return qMax(0.0, width / s - 2 * INDENT() / s);
}

void QuestionRow::layoutFooter(double top, double bgW) {
    if (_bg)
        _bg->setWidth(bgW);
    if (_footer) {
        placeTopLeft(_footer,
                     QPointF(_footer->mapRectToParent(_footer->contentRect()).left(), top));
        layoutFooterLine(bgW);
    }
    if (_bg) {
        const double bottom = _footer ? bottomOf(_footer) : bottomOf(_bg);
        _bg->setHeight(bottom + SAFE - _bg->mapRectToParent(_bg->contentRect()).top());
    }
}

void QuestionRow::layoutFooterLine(double bgW) {
    // In the footer's coordinates. Widths are measured, never assumed: a count of seven
    // digits is three times as wide as the drawing's sample.
    auto rightOf = [](const QGraphicsItem* item) {
        return item->mapRectToParent(ItemRenderer::visibleBounds(item)).right();
    };
    auto leftOf = [](const QGraphicsItem* item) {
        return item->mapRectToParent(ItemRenderer::visibleBounds(item)).left();
    };
    TextBox* dt = _footer->text(QStringLiteral("txt_dt"));
    TextBox* name = _footer->text(QStringLiteral("txt_name"));
    TextBox* views = _footer->text(QStringLiteral("txt_views"));
    TextBox* answers = _footer->text(QStringLiteral("txt_answers"));
    const double right = bgW - SAFE - _footer->x();
    double limit = right;
    if (dt) {
        // A date takes at most half the row, so the fields before it keep some room.
        setFitted(dt, _record.dt, bgW / 2);
        dt->setPos(right - dt->boundingRect().width(), dt->y());
        limit = dt->x() - SAFE;
    }
    // Left to right: views, answers, name. Each field keeps its place in the drawing unless
    // the one before it reaches closer than FIELD_GAP; then it follows at that distance. A
    // text is cut to what is left before the date, and a field with no room left goes.
    double edge = -std::numeric_limits<double>::infinity();
    bool room = true;
    auto fitText = [&](TextBox* box, const QString& text) {
        if (!box)
            return;
        if (room)
            setFitted(box, text, limit - box->x());
        // Not even "…" fits: the field goes, and those after it.
        room = room && rightOf(box) <= limit && !(box->toPlainText().isEmpty() && !text.isEmpty());
        box->setVisible(room);
        if (room)
            edge = rightOf(box);
    };
    if (_viewsIcon)
        edge = rightOf(_viewsIcon);
    fitText(views, _record.views);
    double shift = 0;
    if (_answersIcon) {
        _answersIcon->setX(_answersIconX);
        shift = std::max(0.0, edge + FIELD_GAP - leftOf(_answersIcon));
        _answersIcon->setX(_answersIconX + shift);
        room = room && rightOf(_answersIcon) <= limit;
        _answersIcon->setVisible(room);
        if (room)
            edge = rightOf(_answersIcon);
    }
    if (answers) {
        answers->setX(_answersX + shift);
        fitText(answers, _record.answers);
    }
    if (name) {
        name->setX(std::max(_nameX, edge + FIELD_GAP));
        fitText(name, _record.name);
    }
}

void QuestionRow::placeTopLeft(QGraphicsItem* part, const QPointF& topLeft) {
    if (!part)
        return;
    const QRectF shown = part->mapRectToParent(ItemRenderer::visibleBounds(part));
    part->setPos(part->pos() + topLeft - shown.topLeft());
}

double QuestionRow::bottomOf(const QGraphicsItem* item) {
    return item ? item->mapRectToParent(ItemRenderer::visibleBounds(item)).bottom() : 0;
}
