#pragma once

#include "ui/BasicUIElement.h"

#include <QJsonObject>
#include <QString>

// What the feed page needs of a question row: the record's ids and date, and showing the
// copy for the current orientation when the page lays itself out.
class FeedRow : public BasicUIElement {
    Q_OBJECT
public:
    explicit FeedRow(QGraphicsItem* parent = nullptr) : BasicUIElement(parent) {}

    // The row's margin on each side of the screen: 30 × scale factor, whole screen points.
    static int INDENT();

    virtual void rotateBlock() = 0;
    // What the row shows depends on something that has changed since it was laid out (the
    // smile pictures arrived): it gives back what it made and lays itself out afresh at its
    // next rotateBlock.
    virtual void refresh() {}
    virtual int id() const = 0;
    virtual int user_id() const = 0;
    virtual int answer_id() const = 0;
    virtual QString sql_date() const = 0;
};
