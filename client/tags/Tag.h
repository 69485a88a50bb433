#pragma once

#include "TagIndex.h"
#include "ui/ArtPart.h"
#include "ui/PageType.h"
#include "ui/VectorPage.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

class LetterStrip;
class QGraphicsRectItem;
class SimpleText;
class TagRow;

// The tag browser ("tag"): all tags, the member's followed tags, one question's tags or one
// member's tags, with two strips of letter buttons above the list: the first letters of the
// tags, and the two-letter beginnings under the chosen letter. A tap on a row's mark follows
// or unfollows the tag at once; a tap elsewhere on the row opens the tag's feed. For a
// question's tags a button above the list follows or unfollows the question.
//
// In letter mode (the service sent letters instead of tags, which it does for a large
// community) the first reply builds only strip 1, and each chosen letter asks for its tags.
// Without a choice, the list shows all tags only while there are at most MAX_UNCHOSEN;
// otherwise it asks the member to choose a letter (word 403).
//
// Portrait: strips in rows above the list, scrolling sideways; landscape: strips in columns
// left of it, scrolling up and down. Laid out in design points.
//
// Long lists: rows (TagRow) exist only for the records near the visible window and are handed
// over to others as the list scrolls; the strips do the same with their buttons. Every row has
// the drawing's one height, so where each record stands is known without making it.
class Tag : public VectorPage {
    Q_OBJECT
public:
    // Page kinds; each number is also the word of the page's title.
    static constexpr int ALL = 0;
    static constexpr int FAV = 406;
    static constexpr int QUESTION = 408;
    static inline const QString USER_TAG = QStringLiteral("tag_on_id");
    static inline const QString BY_LETTER = QStringLiteral("tag_by_letter");
    // Without a choice of letter, at most this many tags show.
    static constexpr int MAX_UNCHOSEN = 50;
    // Design points strip 1 jumps on its first layout before it slides back.
    static constexpr double HINT_JUMP = 200;
    // The kind of feed a row opens (the tag's questions).
    static constexpr int FEED_TAG = 404;
    static constexpr int WORD_ALL_TAGS = 346;
    static constexpr int WORD_CHOOSE_LETTER = 403;
    static constexpr int WORD_FOLLOW_Q = 409;
    static constexpr int WORD_UNFOLLOW_Q = 410;
    static constexpr int WORD_NO_TAGS = 411;

    explicit Tag(QGraphicsItem* parent = nullptr);
    ~Tag() override;

    // The browser as the page manager opens it ("tag"), titled by headerTitle.
    static PageType pageType();
    // No `type`: word 346; "tag_on_id": word 346, ": " and the member's `name`; any other
    // kind: its word.
    static std::optional<QString> headerTitle(const QVariantMap& params);

    // Maps the CHANGE_PAGE record onto showTag: its `type` and the whole record, or nothing.
    void start(const QVariantMap& params) override;
    // Asks for the tags of `kind` (ALL, FAV, QUESTION or USER_TAG; the latter two with the
    // record's `id`).
    void showTag(const QVariant& kind = ALL, const QVariantMap& record = {});

    // Read-only views for tests and benchmarks.
    const QList<QJsonObject>& allTag() const { return _allTag; }
    const TagIndex& index() const { return _index; }
    bool isLetterMode() const { return _reloadingMode; }
    QString activeLetter() const { return _activeLetter; }
    int activeList() const { return _activeList; }
    LetterStrip* strip1() const { return _strip1; }
    LetterStrip* strip2() const { return _strip2; }
    // Positions in allTag() of the records the list shows, in list order.
    const QList<int>& shown() const { return _shown; }
    // The row that shows list entry `index` now; null when it is far from the window.
    TagRow* rowOf(int index) const;
    // Design points from one row's top to the next one's.
    double rowPitch() const;
    TagRow* questionButton() const { return _btnOfQ; }
    SimpleText* chooseSymbol() const { return _chooseSymbol; }
    SimpleText* noTags() const { return _noTags; }
    bool isLoadingLetter() const { return _loadingLetter; }
    bool isLoaded() const { return _loaded; }

signals:
    // The page has been laid out (after every reply, change of the list and turn).
    void laidOut();

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void desctructor() override;
    void makeClick(const QPointF& point) override;

private:
    void completeLoadTag(const QJsonObject& reply);
    void completeLoadTagByLetter(const QJsonObject& reply);
    void applyFirstReply();
    void buildStrip1();
    void buildStrip2();
    void updateTag();
    void makeClickLet(int strip, int index);
    void loadTagByLetter(const QString& letter);
    void qSub();
    void tagSub(int position);
    void bindRows();
    double listHeight() const;
    void setListShown(bool shown);

    QPointer<ArtPart> _art;
    QVariantMap _record;
    QList<QJsonObject> _allTag;
    TagIndex _index;
    // "" (no choice), a first letter, or a beginning; _activeLevel says which (0, 1, 2), as a
    // letter may upper-case to more than one character.
    QString _activeLetter;
    int _activeLevel = 0;
    int _activeList = 0;
    bool _reloadingMode = false;
    bool _needScrollCont = false;
    bool _firstLaunch = true;
    bool _loaded = false;
    bool _loadingLetter = false;
    QJsonObject _firstReply;
    bool _firstPending = false;
    LetterStrip* _strip1 = nullptr;
    LetterStrip* _strip2 = nullptr;
    TagRow* _btnOfQ = nullptr;
    qint64 _questionId = 0;
    bool _questionSub = false;
    bool _questionShown = false;
    SimpleText* _chooseSymbol = nullptr;
    SimpleText* _noTags = nullptr;
    QList<int> _shown;
    QList<TagRow*> _rows;
    // Spans the whole list, so the content measures as long as all its rows would be.
    QGraphicsRectItem* _spacer = nullptr;
    double _rowHeight = 0;
    double _rowWidth = 0;
    bool _layingOut = false;
};
