#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class ArtPart;
class QGraphicsItem;

// Makes instances of the drawings in the resources (":/art/<name>.svg", see
// client/art/STYLE.md). Each drawing is read once and shared; making 200 rows from one
// drawing only creates their items.
//
// Never null: a drawing that is missing or cannot be read gives an empty part (no children,
// draws nothing, isEmpty() true) and is traced once. The caller owns the returned part (or
// passes `parent`, which then owns it).
class ArtLoader {
public:
    static ArtPart* load(const QString& name, QGraphicsItem* parent = nullptr);
    // An instance of a drawing given as bytes, read afresh each time (not cached): for
    // drawings that do not come from the resources.
    static ArtPart* fromData(const QByteArray& svg, const QString& name,
                             QGraphicsItem* parent = nullptr);
    // Whether `name` is a drawing in the resources that reads without error.
    static bool exists(const QString& name);
    // The names of all drawings in the resources, sorted.
    static QStringList drawings();
};
