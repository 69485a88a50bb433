#pragma once

#include "images/ImgViewer.h"
#include "ui/PageType.h"
#include "ui/SimplePage.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

class AnswerInput;
class QuestionHeader;
class RowKeeper;
class SimpleText;
class ThreadBlock;

// One question with everything under it: the question block, then either the poll's options
// or the answers with their comments (depth first, all levels alike), and the answer bar
// fixed at the bottom. The rows and the bar never call the service: they raise PRESS_BTN on
// themselves and the page, which listens to each, sends the requests (answers and comments,
// votes, poll votes, the best answer) and opens the photo viewer.
//
// Laid out in screen points; the blocks scale themselves. Above the question block, outside
// the scroll range, lies the hint (word 405) that shows while the list is pulled down;
// pulled past −100 × scale factor (not in comment mode) the page opens the question's tags.
//
// Comment mode: a row's comment button puts the page into it with that row alone at the top
// and the soft keyboard up; the bar's text then goes as a comment on that row. The same button
// (or any row's) leaves it.
//
// Rows are kept by a RowKeeper like the feed's: a thread of a thousand rows keeps only those
// near the window in the content layer with their copies and drawings; the others are their
// records and the sizes of their copies.
//
// After a poll vote, a best-answer choice or a comment, the page asks the page manager to
// open it again (CHANGE_PAGE with this question's id), which swaps in a freshly loaded one.
//
// A post that gets no reply (the queue gives up on it and the shell steps back) leaves what
// was sent as the draft of that question or commented row (AnswerDrafts): the next page of the
// question puts it back into the bar.
class QuestionPage : public SimplePage {
    Q_OBJECT
public:
    static constexpr int WORD_TITLE = 179;
    static constexpr int WORD_PULL_HINT = 405;
    // The grey ground under the rows.
    static constexpr QRgb GROUND = 0xEEEEEE;

    explicit QuestionPage(QGraphicsItem* parent = nullptr);
    ~QuestionPage() override;

    static PageType pageType();

    // The page manager's parameters: `id` is the question.
    void start(const QVariantMap& params) override;
    // Stores the question id and asks for the thread.
    void setId(int id);
    int id() const { return _id; }
    // Closes an open viewer (true: the key is used up); comment mode stays.
    bool backButton() override;

    QuestionHeader* header() const { return _qHeader; }
    // The rows under the question block in display order.
    const QList<ThreadBlock*>& rows() const { return _answerList; }
    AnswerInput* answerInput() const { return _answerInput; }
    ImgViewer* viewer() const { return _imgViewer; }
    SimpleText* hint() const { return _subText; }
    // -1, or the list index of the row being commented.
    int commentMode() const { return _commnetMode; }
    RowKeeper* keeper() const { return _keeper; }
    // The thread has come and been laid out.
    bool isShown() const { return _shown; }

signals:
    // The page has placed its blocks (after the reply, a post, a turn, a picture).
    void laidOut();

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void desctructor() override;
    void makeClick(const QPointF& point) override;
    void getPosition(const QPointF& position) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void getOneQ(const QJsonObject& reply);
    void addRow(ThreadBlock* row);
    void layout();
    void layoutLater();
    void manageCopies();
    void smilesArrived();
    double viewportHeight() const;
    void onPress(const QVariantMap& data);
    void newAnswer(const QVariantMap& data);
    void posted(const QJsonObject& reply);
    void enterCommentMode(int index);
    void leaveCommentMode();
    void openViewer(const QVariantMap& data);
    void closeViewer();
    void reload();
    void putDraftBack(int commentId);
    int commentedId() const;

    int _id = 0;
    SimpleText* _subText = nullptr;
    QuestionHeader* _qHeader = nullptr;
    QList<ThreadBlock*> _answerList;
    int _commnetMode = -1;
    bool _scrollToBottom = false;
    QPointer<ImgViewer> _imgViewer;
    AnswerInput* _answerInput = nullptr;
    RowKeeper* _keeper = nullptr;
    bool _poll = false;
    bool _shown = false;
    bool _layingOut = false;
    bool _layoutPending = false;
    bool _leaving = false;
    double _contentHeight = 0;
    // The scroll position when comment mode began.
    QPointF _threadScrollPos;
};
