#pragma once

#include "ui/PageType.h"
#include "ui/SimplePage.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

class FeedReply;
class FeedRow;
class RowKeeper;
class SimpleText;

// The question feed: the home screen and the list behind most menu entries. It shows one
// feed kind for its whole life, ten questions a request: `get_q` when opened and again when
// the list is pulled up past its end, `get_new_q` when it is pulled down past its top. A tap
// on a row opens the question, a tap in the avatar column the author's profile (through
// CHANGE_PAGE on the stage).
//
// Entries are the rows (FeedRow: QuestionItem, or QuestionItemWA in the answer feeds) and,
// in kind MY_A_UNREAD, section headings (SimpleText), in screen order. Everything is laid
// out in screen points; the two pull hints sit above and below the entries, outside the
// scroll range, so they show only while the list is pulled past an end.
//
// Replies are read defensively (FeedReply): a `questions` that is no list adds nothing (the
// feed keeps paging), a record that is no object is skipped, records past the
// FeedReply::MAX_RECORDS of one reply are left out (the debug trace says how many), a reply
// for a page that has left the screen is ignored.
//
// Rows are kept by a RowKeeper: only those near the visible window are in the content layer,
// with their copies and drawings; the others are their records and the sizes of their copies
// (a row is measured, not rendered, when it arrives far from the window). The content layer's
// extent is that of all the rows, so the scroll range, the pulls and the thumb follow the
// whole list. Heights stay as they were, so the list never jumps.
class MainPage : public SimplePage {
    Q_OBJECT
public:
    // Feed kinds: each number is both the `type` sent and the word id of the feed's name.
    static constexpr int NEW = 28;
    static constexpr int OPROS = 29;
    static constexpr int POPULAR = 30;
    static constexpr int WITHOUT_ANSWER = 31;
    static constexpr int ARCHIVED = 32;
    static constexpr int SEARCH = 255;
    static constexpr int MY_Q = 401;
    static constexpr int MY_Q_UNREAD = 412;
    static constexpr int MY_A = 402;
    static constexpr int MY_A_UNREAD = 431;
    static constexpr int TAG = 404;
    static constexpr int FAV_Q = 407;
    static constexpr int VIEWED = 290;
    static inline const QString USER_Q = QStringLiteral("user_q_on_id");
    static inline const QString USER_A = QStringLiteral("user_a_on_id");
    // Questions per request.
    static constexpr int Q_ON_PAGE = 10;
    // The grey ground under the rows.
    static constexpr QRgb GROUND = 0xEEEEEE;
    // Design points from the screen's left edge that belong to the avatar column.
    static constexpr double AVATAR_COLUMN = 120;

    // Word ids of the page's texts.
    static constexpr int WORD_NO_QUESTIONS = 390;
    static constexpr int WORD_LOAD_OLD = 391;
    static constexpr int WORD_LOAD_NEW = 392;
    static constexpr int WORD_SECTION_BEST = 90;
    static constexpr int WORD_SECTION_COMMENT = 432;
    static constexpr int WORD_SECTION_VOTE = 433;
    static constexpr int WORD_SECTION_END = 434;
    // The titles of one member's questions and answers (USER_Q, USER_A).
    static constexpr int WORD_USER_Q = 107;
    static constexpr int WORD_USER_A = 11;

    explicit MainPage(QGraphicsItem* parent = nullptr);

    // The feed as the page manager opens it ("main"): it shows the header first.
    static PageType pageType();
    // The header title of the feed the CHANGE_PAGE record opens: the kind's word, with the
    // tag's or search's `text` or the member's `name` after ": " where the kind has one.
    static QString headerTitle(const QVariantMap& params);

    // Maps the CHANGE_PAGE record onto showOnMain: no `type` gives the new questions; a tag
    // feed searches by the tag's `id`, a search by `text`, a member's questions or answers by
    // the member's `id`; any other kind by `text`, "none" when the record has none.
    void start(const QVariantMap& params) override;
    // Fixes the feed's kind and search value and asks for the first page.
    void showOnMain(const QVariant& kind = NEW, const QVariant& search = QStringLiteral("none"));

    // A numeric kind (a number or a text of digits) as an int, anything else as a text.
    static QVariant normalKind(const QVariant& kind);
    // The answer feeds, whose rows show the member's answer (QuestionItemWA).
    static bool isAnswerKind(const QVariant& kind);

    QVariant kind() const { return _type; }
    QVariant search() const { return _search; }
    // A request of this page is under way; pulls are ignored meanwhile.
    bool isLoading() const { return _nowLoadingQ; }
    // The rows and section headings, in screen order.
    const QList<BasicUIElement*>& entries() const { return _questionList; }
    // The hint above the first row (word 392) and below the last (word 391).
    SimpleText* topHint() const { return _loadNew; }
    SimpleText* bottomHint() const { return _loadOld; }
    // The "no questions" notice (word 390); null unless the first reply had none.
    SimpleText* emptyNotice() const { return _noQuestions; }
    // False once a reply without `questions` ended the paging for good.
    bool canPage() const { return !_pagingEnded; }
    // Which rows are in the content layer, and with what.
    RowKeeper* keeper() const { return _keeper; }

signals:
    // The entries have been placed (after every reply and every turn of the device).
    void laidOut();

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void desctructor() override;
    void makeClick(const QPointF& point) override;
    void getPosition(const QPointF& position) override;

    // Makes the row for one question record. The page owns it from here.
    virtual FeedRow* makeRow(const QJsonObject& record, bool withAnswer);

private:
    void sendGetQ();
    void sendGetNewQ();
    void getQ(const QJsonObject& reply);
    void getNewQ(const QJsonObject& reply);
    static FeedReply readReply(const QJsonObject& reply, bool sections);
    void addRecords(const QList<QJsonObject>& records, bool front);
    void addHeading(int wordId);
    void addEntry(BasicUIElement* entry, double x, bool front);
    void layoutList();
    void layoutLater();
    double viewportHeight() const;
    void manageCopies();
    void smilesArrived();

    QVariant _search = QStringLiteral("none");
    bool _nowLoadingQ = false;
    bool _pagingEnded = false;
    bool _layingOut = false;
    QList<BasicUIElement*> _questionList;
    SimpleText* _loadNew = nullptr;
    SimpleText* _loadOld = nullptr;
    SimpleText* _noQuestions = nullptr;
    // The content's height as of the last layout (hints included, hidden or not).
    double _contentHeight = 0;
    RowKeeper* _keeper = nullptr;
    bool _layoutPending = false;
};
