#pragma once

#include "ui/PageType.h"
#include "ui/SimplePage.h"

#include <QList>
#include <QVariantMap>

class RowKeeper;
class SimpleText;
class UserItem;

// A list of members ("users_list"): those who follow member `id` (SUB_ON_ME) or those member
// `id` follows (SUB_I_AM), USER_ON_PAGE at a time as the member scrolls down. A tap on a row's
// toggle flips whether the signed-in member follows that member; a tap anywhere else on the row
// opens the member's profile.
//
// Laid out in screen points; the rows are kept by a RowKeeper like the feed's. The next rows
// are asked for once the scroll position passes the content's height less the viewport's
// height times the scale factor (at least 1): on a dense screen a little before the end, on
// others once the list is pulled past its end.
//
// Replies are read defensively: a `users` that is no list counts as none, a record that is no
// object is skipped, records past MAX_RECORDS are left out, a reply for a page that has left
// the screen is ignored.
class UserListPage : public SimplePage {
    Q_OBJECT
public:
    static constexpr int SUB_I_AM = 104;
    static constexpr int SUB_ON_ME = 105;
    static constexpr int USER_ON_PAGE = 10;
    // Records taken from one reply: a page asks for ten; twenty pages' worth is far past any
    // honest reply, and every record taken is a row that is read, measured and kept.
    static constexpr int MAX_RECORDS = 200;
    static constexpr int WORD_EMPTY = 415;
    static constexpr QRgb GROUND = 0xEEEEEE;

    explicit UserListPage(QGraphicsItem* parent = nullptr);

    // The member lists as the page manager opens them: titled with the list's word, and with
    // the member's name after ": " unless the list is the signed-in member's own.
    static PageType pageType();
    static QString headerTitle(const QVariantMap& params);

    // Takes `id` and `type` of the CHANGE_PAGE record.
    void start(const QVariantMap& params) override;
    // Fixes the member and the kind of list and asks for the first rows.
    void id(int id, int type = SUB_I_AM);

    int memberId() const { return _id; }
    int kind() const { return _type.toInt(); }
    const QList<UserItem*>& rows() const { return _userList; }
    bool isLoading() const { return _nowLoadingUser; }
    // False once a short page (or a reply without rows) ended the list.
    bool canLoadMore() const { return _loadMoreUser; }
    // The "empty list" notice; null unless the first reply had no rows.
    SimpleText* emptyNotice() const { return _empty; }
    RowKeeper* keeper() const { return _keeper; }

signals:
    void laidOut();

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void desctructor() override;
    void makeClick(const QPointF& point) override;
    void getPosition(const QPointF& position) override;

private:
    void sendUsersList();
    void usersList(const QJsonObject& reply);
    void layoutList();
    double viewportHeight() const;
    double threshold() const;
    void manageCopies();

    int _id = 0;
    bool _nowLoadingUser = false;
    bool _loadMoreUser = true;
    bool _layingOut = false;
    bool _replied = false;
    QList<UserItem*> _userList;
    SimpleText* _empty = nullptr;
    RowKeeper* _keeper = nullptr;
    double _contentHeight = 0;
};
