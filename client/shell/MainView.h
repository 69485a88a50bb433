#pragma once

#include <QGraphicsView>
#include <functional>

// The window: one view on the scene, no transform, so one scene unit is one screen point,
// origin at the top left. It reports its resizes and hands every key press to the shell,
// which decides whether the key is consumed.
class MainView : public QGraphicsView {
    Q_OBJECT
public:
    explicit MainView(QGraphicsScene* scene);

    // Returns true when the key was consumed.
    std::function<bool(QKeyEvent*)> keyHandler;

signals:
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
