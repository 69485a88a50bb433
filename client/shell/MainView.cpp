#include "MainView.h"

#include <QKeyEvent>
#include <QResizeEvent>

MainView::MainView(QGraphicsScene* scene) : QGraphicsView(scene) {
    setWindowTitle(QStringLiteral("Vopramo"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                   QPainter::SmoothPixmapTransform);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setBackgroundBrush(Qt::white);
    // Touches are the viewport's (Main lets it take them): a view that took them too would
    // own every touch sequence after its first event, and the viewport, where the scene's
    // pinch gestures are recognised, would never see a second finger move.
}

void MainView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    setSceneRect(0, 0, viewport()->width(), viewport()->height());
    emit resized();
}

void MainView::keyPressEvent(QKeyEvent* event) {
    const bool consumed = keyHandler && keyHandler(event);
    // "Consumed" suppresses the system's own action for a key. A desktop has none for
    // ordinary keys, and text inputs must still get them, so only the back keys stop here.
    const bool back = event->key() == Qt::Key_Back || event->key() == Qt::Key_Escape ||
                      (event->key() == Qt::Key_Left && (event->modifiers() & Qt::AltModifier));
    if (consumed && back) {
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}
