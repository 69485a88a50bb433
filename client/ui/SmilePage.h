#pragma once

#include "ArtPart.h"
#include "VectorPage.h"

#include <QList>
#include <QPointer>

class SimpleText;
class TextBox;
class Timer;

// The smile picker ("Ssmile"), drawn by `smilePage`: the panel `bg` and the grid `cont` with
// one picture per distinct smile picture (SmileRegistry::smileMC), 100 design points wide, that
// scrolls up and down. A tap on a picture appends " " + its symbol + " " to the text box
// given with setTF; any tap then takes the picker off the screen.
//
// While the pictures have not arrived it shows word 416 and asks again every 2000 ms.
//
// For the shell: make it with no arguments, call setTF, put it on the content layer above
// the current page (it lays itself out below the header like a page) and connect closed()
// to forget it. The picker deletes itself after closing (deleteLater): do not delete it in a
// slot of closed(). The back key calls close() as well. It is used once.
class SmilePage : public VectorPage {
    Q_OBJECT
public:
    // Milliseconds between two looks for the pictures while they have not arrived.
    static constexpr int WAIT_INTERVAL = 2000;
    // Design width of every picture in the grid.
    static constexpr double PICTURE_WIDTH = 100;
    // A smile picture with a longer side (in pixels) is no smile: it is refused as a picture
    // that does not decode (the site's are 48 pixels; one of 4000 by 4000 would take a sixth
    // of a second to decode, and a start-up reply may list hundreds).
    static constexpr int MAX_PICTURE_SIDE = 512;
    // Word shown while waiting for the pictures.
    static constexpr int WAIT_WORD = 416;

    explicit SmilePage(QGraphicsItem* parent = nullptr);
    ~SmilePage() override;

    // The text box that receives the chosen symbol; it may go away before a tap (nothing is
    // appended then).
    void setTF(TextBox* tf);
    TextBox* tf() const { return _tf; }

    // Hides the picker, emits closed() and deletes it on the next turn of the event loop.
    // Once only; later calls do nothing.
    void close();
    bool isClosed() const { return _closed; }

    // Read-only views for layout code and tests: the drawing, the grid, the pictures shown
    // (children of the grid) and the waiting text (null while the grid shows).
    ArtPart* drawing() const { return _art; }
    QGraphicsObject* grid() const { return _cont; }
    const QList<QGraphicsObject*>& smiles() const { return _smiles; }
    SimpleText* waitText() const { return _wait; }
    bool isWaiting() const;

signals:
    void closed();

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void desctructor() override;
    void makeClick(const QPointF& point) override;

private:
    void askAgain();
    void build();

    QPointer<ArtPart> _art;
    QPointer<TextBox> _tf;
    QList<QGraphicsObject*> _smiles;
    Timer* _tmr = nullptr;
    SimpleText* _wait = nullptr;
    bool _closed = false;
};
