#pragma once

#include "DrawnRow.h"
#include "core/HtmlLimiter.h"
#include "ui/TextBox.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <optional>

// A line of the news (drawing `newsItem`): the avatar when the line has one, the news text
// (HTML from the site) and the date. Its left part (the avatar side) and its right part each
// lead somewhere: a member's profile, a question or the feed of a tag, as the record's
// `link1_type` and `link2_type` say; any other kind leads nowhere.
//
// The record is the site's: its text is bounded to MAX_TEXT_CHARS characters and MAX_TEXT_LINES
// lines before anything parses it (HtmlLimiter), so that no record makes an absurdly large
// copy, and it loads nothing (TextBox); its other fields are cut as InputLimits says.
class NewsItem : public DrawnRow {
    Q_OBJECT
public:
    static constexpr double TEXT_SIZE = 35;
    // Where the text starts beside the avatar.
    static constexpr double TITLE_X = 130;
    static constexpr int MAX_TEXT_CHARS = 600;
    static constexpr int MAX_TEXT_LINES = 12;
    static inline const QString KIND_USER = QStringLiteral("u");
    static inline const QString KIND_QUESTION = QStringLiteral("q");
    static inline const QString KIND_TAG = QStringLiteral("t");

    explicit NewsItem(const QJsonObject& record, QGraphicsItem* parent = nullptr);

    // The row's margin on each side of the screen: 30 × scale factor, whole screen points.
    int INDENT() const { return _indent; }
    // The record's time stamp as the site gave it, sent back to ask for newer news.
    QString sqlDate() const { return _sqlDate; }
    bool hasAvatar() const { return _withAvatar; }
    const QJsonObject& record() const { return _news; }

    // Follow the left (link1) or the right (link2) target.
    void clickLeft();
    void clickRight();
    // The CHANGE_PAGE record that a target of `kind` with `id` opens; none for a kind that is
    // no target. A tag's feed is titled with `tagText`.
    static std::optional<QVariantMap> target(const QString& kind, const QJsonValue& id,
                                             const QString& tagText);

    // The news text's box; null while the row has no drawing.
    TextBox* titleBox() const { return _txtTitle; }
    // How much of the site's text a row takes.
    static HtmlLimiter::Limits textLimits();

protected:
    void fill() override;
    void changeSize(double width, const QString& orientation) override;

private:
    void follow(const QString& link, const QString& kindField);

    QJsonObject _news;
    QString _sqlDate;
    QString _dt;
    QString _tagText;
    QString _html;
    bool _withAvatar = false;
    int _indent = 0;
    QPointer<TextBox> _txtTitle;
};
