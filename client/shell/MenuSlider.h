#pragma once

#include <QObject>
#include <QPointer>

class DragStrip;
class Menu;
class QAbstractAnimation;
class QGraphicsObject;

// Moves the side menu in and out. Open, the menu stands at x 0 and the shell's content and
// header are pushed right by its width; closed, the menu waits off-screen at the left. It
// moves over 500 ms or at once. A finger on the drag strip pulls the menu along (each step
// catches up over 100 ms); lifted past a third of the screen (two thirds when the drag
// began with the menu open) the menu opens, otherwise it closes.
class MenuSlider : public QObject {
    Q_OBJECT
public:
    static constexpr int SLIDE_MS = 500;
    static constexpr int FOLLOW_MS = 100;

    // `content` and `header` are the shell's layers that make way for the menu.
    MenuSlider(Menu* menu, QGraphicsObject* content, QGraphicsObject* header, DragStrip* strip,
               QObject* parent = nullptr);

    bool isOpen() const { return _open; }
    void open(bool animated = true);
    // Closing also takes the keyboard from the menu's search field: keys must not keep going
    // to a field that is off the screen.
    void close(bool animated = true);

private:
    void move(double menuX, double shellX, int ms, bool moveStrip = true);
    void dragMoved(double fingerX);
    void dragEnded();

    Menu* _menu;
    QGraphicsObject* _content;
    QGraphicsObject* _header;
    DragStrip* _strip;
    bool _open = false;
    bool _dragStarted = false;
    bool _dragWasOpen = false;
    QPointer<QAbstractAnimation> _anim;
};
