#include "NewsItem.h"

#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "core/Json.h"
#include "ui/ArtPalette.h"
#include "ui/TextBox.h"

#include <QTextCursor>
#include <QTextDocument>
#include <limits>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;
// The feed kind of one tag's questions.
constexpr int FEED_TAG = 404;

// Cuts what lies beyond `chars` characters or the `lines`-th paragraph or line break, ending
// the text with "…" where it was cut.
void shorten(QTextDocument* doc, int chars, int lines) {
    const QString raw = doc->toRawText();
    int cut = raw.size() > chars ? chars : -1;
    const int end = cut < 0 ? int(raw.size()) : cut;
    int breaks = 0;
    for (int i = 0; i < end; ++i) {
        const QChar c = raw.at(i);
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QLatin1Char('\n')) {
            if (++breaks == lines) {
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

} // namespace

NewsItem::NewsItem(const QJsonObject& record, QGraphicsItem* parent)
    : DrawnRow(QStringLiteral("newsItem"), Json::toText(record.value(QStringLiteral("ava"))),
               parent),
      _news(record) {
    _sqlDate = Json::toText(record.value(QStringLiteral("sql_dt")));
    // Absent or null means no avatar; so does an address of nothing but blanks, which would
    // fetch the site's front page instead.
    _withAvatar = !avatarAddress().isEmpty();
    _indent = int(30 * DeviceInfo::scaleFactor);
}

void NewsItem::fill() {
    _txtTitle = new TextBox(_drawing);
    _txtTitle->setFormat(QStringLiteral("Myriad Pro"), TEXT_SIZE,
                         ArtPalette::color(ArtPalette::TEXT), Qt::AlignLeft);
    _txtTitle->setHtml(Json::toText(_news.value(QStringLiteral("txt"))).left(MAX_HTML_CHARS));
    shorten(_txtTitle->document(), MAX_TEXT_CHARS, MAX_TEXT_LINES);
    _drawing->setText(QStringLiteral("footer/txt_dt"),
                      Json::toText(_news.value(QStringLiteral("dt"))));
    _drawing->showPart(QStringLiteral("ava"), _withAvatar);
}

void NewsItem::changeSize(double width, const QString& orientation) {
    ensureDrawing();
    if (!_drawing)
        return;
    const double s = DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
    const double bgW = qMax(0.0, width / s - 2 * _indent / s);
    ArtPart* bg = _drawing->part(QStringLiteral("bg"));
    if (bg)
        bg->setWidth(bgW);
    ArtPart* ava = _withAvatar ? _drawing->part(QStringLiteral("ava")) : nullptr;
    double footerTop = SAFE;
    if (_txtTitle) {
        const double x = ava ? TITLE_X : SAFE;
        _txtTitle->setPos(x, SAFE);
        _txtTitle->setWrapWidth(qMax(1.0, bgW - x - SAFE));
        footerTop = bottomOf(_txtTitle) + SAFE;
    }
    if (ava)
        footerTop = qMax(footerTop, ava->y() + ava->height() / 2 + SAFE);
    ArtPart* footer = _drawing->part(QStringLiteral("footer"));
    if (footer) {
        placeTopLeft(footer,
                     QPointF(footer->mapRectToParent(footer->contentRect()).left(), footerTop));
        if (TextBox* dt = footer->text(QStringLiteral("txt_dt"))) {
            // A date takes at most half the row; it ends SAFE_ZONE inside the card.
            setFitted(dt, Json::toText(_news.value(QStringLiteral("dt"))), bgW / 2);
            dt->setPos(bgW - SAFE - footer->x() - dt->boundingRect().width(), dt->y());
        }
    }
    if (bg) {
        const double bottom = footer ? bottomOf(footer) : footerTop;
        bg->setHeight(bottom + SAFE - bg->mapRectToParent(bg->contentRect()).top());
    }
    makeBitmap(_drawing, orientation);
}

std::optional<QVariantMap> NewsItem::target(const QString& kind, const QJsonValue& id,
                                            const QString& tagText) {
    // Ids are ints in the client; anything else names nothing, as 0.
    const qint64 n = Json::toInt(id);
    const QVariant value =
        n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? int(n) : 0;
    if (kind == KIND_USER)
        return QVariantMap{{QStringLiteral("page"), Const::PAGE_USER},
                           {QStringLiteral("id"), value}};
    if (kind == KIND_QUESTION)
        return QVariantMap{{QStringLiteral("page"), Const::PAGE_QUESTION},
                           {QStringLiteral("id"), value}};
    if (kind == KIND_TAG)
        return QVariantMap{{QStringLiteral("page"), Const::PAGE_MAIN},
                           {QStringLiteral("type"), FEED_TAG},
                           {QStringLiteral("id"), value},
                           {QStringLiteral("text"), tagText}};
    return std::nullopt;
}

void NewsItem::follow(const QString& link, const QString& kindField) {
    const auto data = target(Json::toText(_news.value(kindField)), _news.value(link),
                             Json::toText(_news.value(QStringLiteral("l2_text"))));
    if (!data)
        return;
    if (EventDispatcher* stage = AppInfo::stage())
        stage->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE, *data));
}

void NewsItem::clickLeft() {
    follow(QStringLiteral("link1"), QStringLiteral("link1_type"));
}

void NewsItem::clickRight() {
    follow(QStringLiteral("link2"), QStringLiteral("link2_type"));
}
