#pragma once

#include "FeedRow.h"
#include "QuestionRecord.h"
#include "core/AppInfo.h"
#include "ui/ArtPart.h"
#include "ui/ImgLoader.h"
#include "ui/TextBox.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>

// What the two question rows of the feed share: the question record read once, the drawing
// with its background, avatar frame and footer, the avatar fetch, and showing the copy of
// the current orientation. QuestionItem and QuestionItemWA add their texts and layouts.
//
// The row stops following ROTATE at construction: the feed page calls rotateBlock from its
// own layout. The drawing is made at construction (so height() answers before the row is
// on screen); the texts, the footer and the avatar fetch start in init, when the row first
// comes on screen, and end with both copies made and the current one shown.
//
// The record is read once, defensively (QuestionRecord), so that the row holds no more of any
// field than it can show. Texts are cut to MAX_TEXT_CHARS characters and MAX_TEXT_LINES
// paragraphs or line breaks, and footer texts to the room of their line, so that no record
// makes an absurdly large copy.
class QuestionRow : public FeedRow {
    Q_OBJECT
public:
    // The footer never rises above this, whatever the title (QuestionItem).
    static constexpr double MIN_Y_FOOTER = 115;
    // The most a row shows of one text; the question page shows it whole.
    static constexpr int MAX_TEXT_CHARS = QuestionRecord::MAX_TEXT_CHARS;
    static constexpr int MAX_TEXT_LINES = QuestionRecord::MAX_TEXT_LINES;
    // The least room between two fields of the footer (a count and the next icon, the
    // answers' count and the name), in design points; the name ends SAFE_ZONE before the
    // date.
    static constexpr double FIELD_GAP = 2 * AppInfo::SAFE_ZONE;

    QuestionRow(const QJsonObject& record, const QString& drawing, QGraphicsItem* parent = nullptr);
    ~QuestionRow() override;

    void rotateBlock() override;
    int id() const override { return _record.id; }
    int user_id() const override { return _record.userId; }
    int answer_id() const override { return _record.answerId; }
    QString sql_date() const override { return _record.sqlDate; }

    // The drawing the copies are rendered from (null once the row has left the screen).
    ArtPart* drawing() const { return _drawing; }
    // The record as the row shows it.
    const QString& title() const { return _record.title; }
    const QString& authorName() const { return _record.name; }
    const QuestionRecord& record() const { return _record; }

    // Sets `html` into `box` and cuts what lies beyond MAX_TEXT_CHARS characters or the
    // MAX_TEXT_LINES-th paragraph or line break, ending the text with "…" where it was cut.
    static void setShortHtml(TextBox* box, const QString& html);
    // A text box in the main format of the rows at `size`: "Myriad Pro", left, 0x333333,
    // wrapping (its width is given by the layout), growing downwards from its top left.
    static TextBox* makeTextBox(double size, QGraphicsItem* parent);

protected:
    void rotate(const AppEvent& event = AppEvent()) override;

    // Fills the footer texts and starts fetching the avatar: the part of init both rows do
    // alike, after they have made their text boxes.
    void fillFooterAndAvatar();
    // Called once the avatar has arrived; both copies are made again and the current shown.
    virtual void avatarArrived();

    // The background's width for a row `width` screen points wide, in design points.
    static double bgWidth(double width);
    // Stretches bg to `bgW`, puts the footer's top at `top`, lays its line out and makes bg
    // reach SAFE_ZONE below the footer.
    void layoutFooter(double top, double bgW);
    // Moves `part` so that the top left of what it shows lands on `topLeft` (in the
    // drawing's coordinates), whatever origin the drawing gave it.
    static void placeTopLeft(QGraphicsItem* part, const QPointF& topLeft);
    // The bottom of what `item` shows, in its parent's coordinates.
    static double bottomOf(const QGraphicsItem* item);

    QPointer<ArtPart> _drawing;
    QPointer<ArtPart> _bg;
    QPointer<ArtPart> _ava;
    QPointer<ArtPart> _footer;

private:
    // The footer's line for a row bgW wide: the date right-aligned, the counts with their
    // icons and the name from the left, by their measured widths, none over another.
    void layoutFooterLine(double bgW);

    QPointer<ArtPart> _viewsIcon;
    QPointer<ArtPart> _answersIcon;
    // Where the drawing puts the fields that move.
    double _answersIconX = 0;
    double _answersX = 0;
    double _nameX = 0;
    QuestionRecord _record;
    QPointer<ImgLoader> _avaLoader;
};
