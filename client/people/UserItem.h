#pragma once

#include "DrawnRow.h"

#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>

// A member in a list of followers or followed members (drawing `userItem`): the avatar, the
// name and surname, and the follow toggle at the right end, which a tap flips (the site is
// told at once, its reply is not waited for). A tap anywhere else opens the member's profile.
// The member's own row has no toggle: any tap on it opens the own profile.
//
// The drawing is scaled by the scale factor when it is rendered, so every measure of its
// layout and of its tap areas is in design points. A landscape row is laid out for its width
// cut to whole hundreds of screen points.
class UserItem : public DrawnRow {
    Q_OBJECT
public:
    // Frames of the toggle.
    static constexpr int FRAME_NOT_FOLLOWING = 1;
    static constexpr int FRAME_FOLLOWING = 2;
    static inline const QString AREA_SUB = QStringLiteral("sub");

    explicit UserItem(const QJsonObject& record, QGraphicsItem* parent = nullptr);

    int userId() const { return _id; }
    QString name() const { return _name; }
    bool isOwn() const { return _own; }
    // The toggle's frame: FRAME_FOLLOWING while the signed-in member follows this one.
    int frame() const { return _frame; }

    // A tap at `point`, relative to the row's top left corner, in screen points.
    void click(const QPointF& point);

    // A tap area recorded by the layout: its name, rectangle in design points and the
    // orientation it belongs to.
    struct Area {
        QString name;
        QRectF rect;
        QString orient;
    };
    const QList<Area>& areas() const { return _activeElement; }
    // The area `name` of `orientation`; empty when there is none.
    QRectF area(const QString& name, const QString& orientation) const;
    // The width a row of `width` screen points is laid out for in `orientation`.
    static double layoutWidth(double width, const QString& orientation);

protected:
    void fill() override;
    void changeSize(double width, const QString& orientation) override;

private:
    int _id = 0;
    QString _name;
    bool _own = false;
    int _frame = FRAME_NOT_FOLLOWING;
    QList<Area> _activeElement;
};
