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
// own layout.
//
// A row is its record first. The drawing it renders from (the art, its text boxes, the avatar
// and its fetch) is made when a copy is to be laid out, and a row kept by a long list
// (RowKeeper) gives it back with its pixels when the list takes it off the screen
// (releaseContent), keeping the record and the sizes of its copies: a far row costs little
// more than its texts. Measuring a row that has no drawing makes one for the while and lets
// it go again, without fetching anything.
//
// A row on its own (not kept) makes both copies when it first comes on screen and shows the
// current one, and renders both again when its avatar arrives. A kept row leaves its copies to
// its list; on its avatar's arrival it renders the copy on screen again and gives up the
// other one, which the list makes again when it comes to it.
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
    void refresh() override;
    int id() const override { return _record.id; }
    int user_id() const override { return _record.userId; }
    int answer_id() const override { return _record.answerId; }
    QString sql_date() const override { return _record.sqlDate; }

    // Frees the drawing, its texts and the avatar's fetch along with the copies' pixels; the
    // record and the sizes stay.
    void releaseContent() override;

    // The drawing the copies are rendered from; null while the row has none (before its first
    // layout, after releaseContent, once it has left the screen for good).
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

signals:
    // The avatar is in the row's copies (made again for it, or drawn in from the start).
    void avatarShown();

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;

    // Makes the drawing when the row has none: the art and its parts, the texts of the
    // subclass (makeTexts), the footer and, unless the row is only being measured, the
    // avatar. Subclasses call it first in changeSize.
    void ensureDrawing();
    // Makes the subclass's text boxes (and whatever else it adds) in the new drawing.
    virtual void makeTexts() = 0;
    // Called once the avatar has arrived: redraws unless the copies show it already.
    virtual void avatarArrived();
    // Renders the copies again for what came since (see the class comment).
    void redraw();
    // True when the copies were made with the avatar from the start.
    bool avatarAtOnce() const { return _avatarAtOnce; }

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
    void takeParts(ArtPart* drawing);
    // Measures in the shared drawing of the row's kind (see rotateBlock).
    void borrowDrawing();
    void releaseDrawing();
    // Fills the footer texts and, `withAvatar`, starts fetching the avatar.
    void fillFooterAndAvatar(bool withAvatar);
    // The footer's line for a row bgW wide: the date right-aligned, the counts with their
    // icons and the name from the left, by their measured widths, none over another.
    void layoutFooterLine(double bgW);

    QuestionRecord _record;
    QString _drawingName;
    bool _layOutAgain = false;
    bool _borrowed = false;
    // The avatar was in the drawing from its making (it was known already): the copies
    // made from it show it, its arrival changes nothing.
    bool _avatarAtOnce = false;

    QPointer<ArtPart> _viewsIcon;
    QPointer<ArtPart> _answersIcon;
    // Where the drawing puts the fields that move.
    double _answersIconX = 0;
    double _answersX = 0;
    double _nameX = 0;
    QPointer<ImgLoader> _avaLoader;
};
