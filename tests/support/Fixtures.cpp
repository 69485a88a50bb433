/*
 * Loads recorded exchanges from JSON files and hands out the request or the reply half; the public
 * functions all go through the cached fixture().
 */
#include "Fixtures.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QtDebug>

namespace {

QJsonObject fixture(const QString& name) {
    // Read once per run: suites ask for the same few files over and over.
    static QHash<QString, QJsonObject> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QFile file(QDir(QStringLiteral(VOPRAMO_FIXTURES_DIR)).filePath(name + QStringLiteral(".json")));
    QJsonObject object;
    if (file.open(QIODevice::ReadOnly))
        object = QJsonDocument::fromJson(file.readAll()).object();
    if (object.isEmpty())
        qWarning() << "no recorded reply" << file.fileName();
    // An empty object is cached too, so a missing or unparsable file warns once per name and then
    // keeps giving empty objects.
    cache.insert(name, object);
    return object;
}

} // namespace

namespace Fixtures {

QJsonObject reply(const QString& name) {
    return fixture(name).value(QStringLiteral("reply")).toObject();
}

// The reply is serialised anew, so spacing and key order may differ from the file.
QByteArray replyBody(const QString& name) {
    return QJsonDocument(reply(name)).toJson(QJsonDocument::Compact);
}

QJsonObject request(const QString& name) {
    return fixture(name).value(QStringLiteral("request")).toObject();
}

} // namespace Fixtures
