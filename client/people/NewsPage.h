#pragma once

#include "ui/PageType.h"
#include "ui/SimplePage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

class NewsItem;
class RowKeeper;
class SimpleText;
class Timer;

// The signed-in member's news ("news"): short lines about members, questions and tags. One
// request brings the whole list; the page shows NEWS_ON_PAGE rows of it at first and, each
// time the list is pulled past its end, up to BATCH more half a second later. Pulled down
// past its top it asks the site for the news newer than its top row, which go on top. A tap
// on a row's left part (the avatar side) follows its first target, elsewhere its second.
//
// Laid out in screen points. The two pull hints stand above and below the rows, outside the
// scroll range, so they show only while the list is pulled past an end.
//
// The rows are kept by a RowKeeper like the feed's: only those near the visible window are in
// the content layer with their copies and drawings, the others are their records and sizes.
//
// Replies are read defensively: a `news` that is no list counts as none, a record that is no
// object is skipped, records past MAX_RECORDS are left out, a reply for a page that has left
// the screen is ignored.
class NewsPage : public SimplePage {
    Q_OBJECT
public:
    static constexpr int NEWS_ON_PAGE = 10;
    // Rows added by one pull past the end.
    static constexpr int BATCH = NEWS_ON_PAGE + 1;
    static constexpr int BATCH_DELAY_MS = 500;
    // Records taken from one reply: the site sends its latest hundred. Each is held as long as
    // the page lives, so a reply of a million tiny records is cut here.
    static constexpr int MAX_RECORDS = 2000;
    // Records a refresh puts on top, each a row made at once: the site sends the newer news
    // oldest first and at most a hundred, so the first ones taken join the top row without a
    // gap, and the next refresh brings the rest.
    static constexpr int MAX_REFRESH = 100;
    // Design points from the screen's left edge that belong to a row's left part.
    static constexpr double LEFT_PART = 120;
    static constexpr QRgb GROUND = 0xEEEEEE;
    static constexpr int WORD_TITLE = 1;
    static constexpr int WORD_NO_NEWS = 417;
    static constexpr int WORD_LOAD_OLD = 418;
    static constexpr int WORD_LOAD_NEW = 419;

    explicit NewsPage(QGraphicsItem* parent = nullptr);

    // The news as the page manager opens it, titled with word 1.
    static PageType pageType();

    // Every record received, in the order shown; the rows show the first of them.
    const QJsonArray& allNews() const { return _allNews; }
    const QList<NewsItem*>& rows() const { return _newsList; }
    // A refresh is out or a batch of older rows is on its way.
    bool isLoading() const { return _nowLoading; }
    SimpleText* topHint() const { return _loadNew; }
    SimpleText* bottomHint() const { return _loadOld; }
    // The "no news" notice; null unless the first reply had none.
    SimpleText* emptyNotice() const { return _noNews; }
    RowKeeper* keeper() const { return _keeper; }

signals:
    // The rows have been placed (after a reply, a batch and every turn of the device).
    void laidOut();

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void desctructor() override;
    void makeClick(const QPointF& point) override;
    void getPosition(const QPointF& position) override;

private:
    void sendNews(const QString& dt = QString());
    void news(const QJsonObject& reply);
    void addRow(const QJsonObject& record, bool front);
    void showBatch();
    void layoutList();
    double viewportHeight() const;
    void manageCopies();

    QJsonArray _allNews;
    QList<NewsItem*> _newsList;
    bool _nowLoading = false;
    bool _firstDone = false;
    bool _layingOut = false;
    SimpleText* _loadNew = nullptr;
    SimpleText* _loadOld = nullptr;
    SimpleText* _noNews = nullptr;
    RowKeeper* _keeper = nullptr;
    Timer* _batch = nullptr;
    double _contentHeight = 0;
};
