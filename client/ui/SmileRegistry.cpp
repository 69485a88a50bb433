/*
 * Pairs pictures with AppInfo's smile records purely by index and stamps the list with the
 * records' generation number. Readers get the list through pictures(), which compares that stamp
 * with the current one, so a newer generation hides the old pictures without anyone clearing them.
 */
#include "SmileRegistry.h"

#include "Layer.h"
#include "core/AppInfo.h"
#include "core/Json.h"

#include <QGraphicsPixmapItem>
#include <QJsonObject>

namespace {

QList<QPixmap> g_pictures;
// The records' generation the pictures were attached for.
quint64 g_generation = 0;

} // namespace

void SmileRegistry::setPictures(const QList<QPixmap>& pictures) {
    g_pictures = pictures;
    // Call this while the records the pictures belong to are still current: the stamp is taken
    // now, not when loading began.
    g_generation = AppInfo::smileGeneration();
}

const QList<QPixmap>& SmileRegistry::pictures() {
    static const QList<QPixmap> none;
    return g_generation == AppInfo::smileGeneration() ? g_pictures : none;
}

bool SmileRegistry::arrived() {
    return !AppInfo::allSmile().isEmpty() && !pictures().isEmpty();
}

QPixmap SmileRegistry::picture(const QString& symbol) {
    const QJsonArray& records = AppInfo::allSmile();
    const QList<QPixmap>& shown = pictures();
    for (int i = 0; i < records.size(); ++i) {
        // The first match decides, even if its picture is null and a later duplicate has one.
        if (Json::toText(records.at(i).toObject().value(QStringLiteral("symbol"))) == symbol)
            return i < shown.size() ? shown.at(i) : QPixmap();
    }
    return {};
}

QGraphicsObject* SmileRegistry::smile(const QString& symbol) {
    auto* part = new Layer;
    const QJsonArray& records = AppInfo::allSmile();
    const QList<QPixmap>& shown = pictures();
    for (int i = 0; i < records.size(); ++i) {
        const QJsonObject record = records.at(i).toObject();
        if (Json::toText(record.value(QStringLiteral("symbol"))) != symbol)
            continue;
        part->setProperty("symbol", symbol);
        // Without a picture the part stays childless but still carries its symbol; an unknown
        // symbol leaves both out.
        if (i < shown.size() && !shown.at(i).isNull()) {
            auto* bitmap = new QGraphicsPixmapItem(shown.at(i), part);
            bitmap->setTransformationMode(Qt::SmoothTransformation);
        }
        break;
    }
    return part;
}

QList<QGraphicsObject*> SmileRegistry::smileMC() {
    QList<QGraphicsObject*> parts;
    if (!arrived())
        return parts;
    const QJsonArray& records = AppInfo::allSmile();
    QString previous;
    for (int i = 0; i < records.size(); ++i) {
        const QJsonObject record = records.at(i).toObject();
        const QString path = Json::toText(record.value(QStringLiteral("path")));
        // Only neighbours are compared: paths a, a, b, a give three parts, for a, b and a.
        if (i == 0 || path != previous)
            parts << smile(Json::toText(record.value(QStringLiteral("symbol"))));
        previous = path;
    }
    return parts;
}
