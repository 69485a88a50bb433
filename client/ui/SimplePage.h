#pragma once

#include "BasicUIElement.h"

class LoaderCircle;
class QGraphicsRectItem;

// Base of every page laid out in screen points: a content layer, a touch layer above it and
// a progress circle on top. The page manager asks `backButton` first when the back key is
// pressed and calls `hideProgress` when the start-up request fails.
class SimplePage : public BasicUIElement {
    Q_OBJECT
public:
    explicit SimplePage(QGraphicsItem* parent = nullptr);

    // Called by the page manager once the page is made, with the CHANGE_PAGE parameters.
    virtual void start(const QVariantMap& params) { Q_UNUSED(params) }
    // True when the page handled the back key itself.
    virtual bool backButton() { return false; }
    void hideProgress();
    LoaderCircle* progress() const { return _progress; }
    QGraphicsObject* content() const { return _cont; }

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    // Receives a tap in screen points below the header; pages decide what it hits.
    virtual void makeClick(const QPointF& point);

    // The page's background part, stretched over the page by the layout; may be null.
    QGraphicsRectItem* _bg = nullptr;
    QGraphicsObject* _cont = nullptr;
    QGraphicsRectItem* _mask = nullptr;
    LoaderCircle* _progress = nullptr;
};
