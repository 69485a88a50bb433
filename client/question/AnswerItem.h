#pragma once

#include "ThreadBlock.h"
#include "ui/ArtPart.h"
#include "ui/Layer.h"
#include "ui/TextBox.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QVariantList>

class RemotePictures;

// One answer or comment of a thread, drawn by `answerItem`: the author's avatar, name and
// date, the text with its smiles, the photos, the vote total between plus and minus, the
// comment button, the best mark and, on the member's own open question, the button that
// chooses another member's answer as the best. Shown as one bitmap copy per orientation;
// taps come from the page as points and are resolved against the tap areas of the last pass.
//
// The row never calls the service. It raises PRESS_BTN on itself: BTN_VOTE (`cid`, `value`),
// BTN_PHOTO_IN_Q (`mas`: the photos as {bitmap, address} records, `id`), BTN_BEST_ANSWER
// (`qid`, `cid`, `uid`) and BTN_COMMENT_IN_Q (`id` = arrayNum); the avatar raises CHANGE_PAGE
// to the author's profile on the stage.
//
// Votes: the member may vote once on another member's row of an open question (vote status
// 0); the total changes at once, before any reply, and the footer greys out. The member's own
// rows start at status 2 and take no vote.
//
// A row is its record first: the drawing it renders from is made when a copy is laid out and,
// for a row kept by a long list, given back with the copies' pixels when the list takes it far
// from the window. Its pictures (avatar, photos) are fetched once and kept as bitmaps. A row
// that has no drawing is measured in a drawing shared by all rows. Its height never depends on
// whether its pictures have arrived.
//
// Records are read defensively: missing or mistyped fields read as empty or 0, numbers may
// come as digit texts, `photo` that is no list means no photos.
class AnswerItem : public ThreadBlock {
    Q_OBJECT
public:
    // The footer never rises above this, however short the text.
    static constexpr double MIN_Y_FOOTER = 115;
    // The text's top.
    static constexpr double TEXT_Y = 100;
    static constexpr int WORD_COMMENT = 57;
    static constexpr int WORD_COMMENTING = 148;
    static constexpr int WORD_BEST = 86;
    static constexpr int WORD_CHOOSE_BEST = 90;

    AnswerItem(const QJsonObject& record, const QJsonValue& photo = QJsonValue(), int open = 1,
               bool isComment = false, QGraphicsItem* parent = nullptr);
    ~AnswerItem() override;

    void click(const QPointF& point) override;
    void refresh() override;
    // Shows `value` as the total, stores the status and greys the footer.
    void newVote(int value, int voteStatus);

    int id() const { return _id; }
    int arrayNum() const { return _arrayNum; }
    void setArrayNum(int n) { _arrayNum = n; }
    bool isComment() const { return _isComment; }
    bool isOpen() const { return _open; }
    bool isBest() const { return _best; }
    int vote() const { return _vote; }
    int voteStatus() const { return _voteStatus; }
    int userId() const { return _userId; }
    int questionId() const { return _qId; }
    bool commentMode() const { return _commnetMode; }
    // The choose-best button shows: the member's own open question, another member's row.
    bool canChooseBest() const;
    // The row's texts as shown.
    const QString& html() const { return _ttl; }
    const QString& authorName() const { return _name; }
    // The photos for the viewer, in arrival order: {bitmap, address} records.
    QVariantList photoMas() const;
    RemotePictures* photos() const { return _photos; }

    void releaseContent() override;
    // The drawing; null while the row has none.
    ArtPart* drawing() const { return _drawing; }
    TextBox* textBox() const { return _textBox; }

protected:
    void init() override;
    void changeSize(double width, const QString& orientation) override;

private:
    void ensureDrawing();
    void takeParts(ArtPart* drawing);
    void makeTexts();
    void borrowDrawing();
    void releaseDrawing();
    void showAvatar();
    void picturesArrived();
    void pressBtn(const QVariantMap& data);

    int _id = 0;
    QString _ttl;
    QString _dt;
    QString _name;
    QString _ava;
    int _qId = 0;
    int _userId = 0;
    int _userQId = 0;
    int _vote = 0;
    int _voteStatus = 0;
    bool _best = false;
    bool _open = true;
    bool _isComment = false;
    bool _commnetMode = false;
    int _arrayNum = -1;
    bool _borrowed = false;

    RemotePictures* _photos = nullptr;
    RemotePictures* _avatar = nullptr;
    QPointer<ArtPart> _drawing;
    QPointer<TextBox> _textBox;
    QPointer<Layer> _smileLayer;
};
