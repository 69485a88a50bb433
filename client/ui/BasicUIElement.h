#pragma once

#include "shell/EventDispatcher.h"

#include <QGraphicsObject>
#include <QPixmap>
#include <QVariant>

// Base of every screen element. Gives an element a name, a one-time `init` when it first
// comes on screen (enters the scene), `rotate` on every ROTATE of the stage, a final
// `desctructor` when it leaves the screen, and optional bitmap copies of its drawing per
// orientation. An element is not re-used once it has left the screen.
//
// Add an element to its parent after construction (setParentItem), never through the
// constructor's parent argument: `init` is virtual and must run on the whole object.
class BasicUIElement : public QGraphicsObject, public EventDispatcher {
    Q_OBJECT
public:
    explicit BasicUIElement(QGraphicsItem* parent = nullptr);
    ~BasicUIElement() override;

    QString elementName() const { return _elementName; }
    void setElementName(const QString& n) { _elementName = n; }
    // QGraphicsItem already has type(); the page-chosen kind is read as elementType.
    QVariant elementType() const { return _type; }
    void setElementType(const QVariant& t) { _type = t; }

    // The element's visible height in its parent's units; once bitmap copies exist, the
    // height of the current orientation's copy.
    virtual double height() const;

    void makeBitmap(QGraphicsItem* part, const QString& orientation);
    void showBitmap();
    void bothSizeOfContent();
    virtual void changeSize(double width, const QString& orientation);
    bool hasBitmaps() const { return !_bmpPortrait.isNull() && !_bmpLandscape.isNull(); }
    const QPixmap& bitmap(const QString& orientation) const;

    static QPointF converToVectorClick(const QPointF& p);
    static QPointF converToRastrClick(const QPointF& p);

    bool isInited() const { return _inited; }
    bool isDestroyed() const { return _destroyed; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget) override;

protected:
    virtual void init();
    virtual void rotate(const AppEvent& event = AppEvent());
    virtual void desctructor();
    // Rows whose page lays them out stop following ROTATE themselves.
    void unsubscribeRotate();

    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

    QGraphicsObject* _h = this;
    QString _elementName;
    QPixmap _bmpPortrait;
    QPixmap _bmpLandscape;
    QVariant _type = 0;

private:
    bool _inited = false;
    bool _destroyed = false;
    bool _showingBitmap = false;
    int _rotateListener = 0;
};
