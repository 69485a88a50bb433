#pragma once

#include <QList>
#include <QPixmap>
#include <QString>

class QGraphicsObject;

// The pictures of the smile records that AppInfo keeps: one per record, in record order,
// attached once all of them have arrived. Pictures belong to the records they were attached
// for: new records (or none) leave the registry without pictures until the next attach.
class SmileRegistry {
public:
    // Attaches `pictures` to the current records (one per record, in record order).
    static void setPictures(const QList<QPixmap>& pictures);
    // The records' pictures; empty until they have arrived for the current records.
    static const QList<QPixmap>& pictures();
    // There are records, and their pictures have arrived.
    static bool arrived();
    // The picture of the first record with `symbol`; null when there is none yet.
    static QPixmap picture(const QString& symbol);
    // A new part showing the picture of the first record with `symbol` (its first child is
    // the bitmap; the part carries the property "symbol"); empty when there is none yet.
    // The caller owns it.
    static QGraphicsObject* smile(const QString& symbol);
    // One new part per distinct picture run: a record whose path equals the one before it
    // adds nothing. Empty until the pictures have arrived. The caller owns the parts.
    static QList<QGraphicsObject*> smileMC();
};
