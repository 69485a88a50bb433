#pragma once

#include "ui/SimplePage.h"

#include <QList>
#include <QPointer>

class ArtPart;
class ImgLoader;
class LineInput;
class TextBox;

// The side menu that slides in from the left, made from the drawing "menu": its background
// `bg` and its content `cont` with the search row, the member's picture and rating, the
// entries that lead to the feeds, lists and pages, and the two unread badges. In portrait it
// leaves INDENT screen points uncovered at its right; in landscape it covers half the screen.
// Below the search row the content scrolls under the finger and a tap opens the entry under
// it; the search row takes touches directly.
class Menu : public SimplePage {
    Q_OBJECT
public:
    static constexpr double INDENT = 100;
    // The search field's placeholder: the word that titles the search feed.
    static constexpr int WORD_SEARCH = 255;

    struct Entry {
        QString part; // the entry's part in the drawing
        int word;     // its label
    };
    // Every entry, in the drawing's order.
    static const QList<Entry>& entries();

    explicit Menu(QGraphicsItem* parent = nullptr);
    ~Menu() override;

    // The width of the menu's background in screen points.
    double width() const;
    // Reloads the member's picture and every text in the current language.
    void changeLang();

    int unreadAnswer() const { return _unreadAnswer; }
    void setUnreadAnswer(int n);
    int unreadComment() const { return _unreadComment; }
    void setUnreadComment(int n);

    // The entry (or "ava", "btn_rate") under `point`, given in the menu's own coordinates;
    // empty when none.
    QString entryAt(const QPointF& point) const;
    // What a tap on `part` does.
    void activate(const QString& part);
    // The search button: sends the field's text, blanks included, unless it is only blanks.
    void search();
    // The search field's text box, and the one-line input that shows it.
    TextBox* searchField() const { return _search; }
    LineInput* searchInput() const { return _searchInput; }
    // The search field gives up the keyboard (the menu has closed).
    void dropFocus();
    ArtPart* art() const { return _art; }
    // The drawing's `cont`; while it scrolls it sits in a clipping frame, not in art().
    ArtPart* cont() const { return _contPart; }
    // Bottom of the search row in the menu's coordinates (the touch layer starts there).
    double searchRowBottom() const;

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void makeClick(const QPointF& point) override;

private:
    void setBadge(const QString& part, int n);
    double contScale() const;

    ArtPart* _art = nullptr;
    ArtPart* _contPart = nullptr;
    TextBox* _search = nullptr;
    LineInput* _searchInput = nullptr;
    double _designWidth = 0;
    QPointer<ImgLoader> _avaLoader;
    QPointer<QGraphicsObject> _avaPicture;
    // The visible window the scrolling was last set up for, in the touch layer's coordinates.
    QRectF _window;
    int _unreadAnswer = 0;
    int _unreadComment = 0;
};
