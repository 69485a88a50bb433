/*
 * Loads the interface texts from a JSON file into a hash and answers lookups from memory. load()
 * checks the file's form once and keeps just the usable entries, so entries() and text() can read
 * the hash without checking it again. parseIdList() turns a request's id list into the clean list
 * that entries() takes.
 */
#include "Dictionary.h"

#include "SiteLog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <QStringView>

bool Dictionary::load(const QString& fileName) {
    // Cleared before anything can fail, so a failed reload does not leave the old texts behind.
    _words.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSite).noquote()
            << "dictionary" << fileName << "cannot be read:" << file.errorString();
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcSite).noquote()
            << "dictionary" << fileName << "is not a JSON object:" << error.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        bool ok = false;
        const int id = it.key().trimmed().toInt(&ok);
        if (!ok || id < 0 || !it.value().isObject())
            continue;
        QJsonObject texts;
        const QJsonObject given = it.value().toObject();
        for (auto t = given.begin(); t != given.end(); ++t) {
            if (t.value().isString())
                texts.insert(t.key(), t.value());
        }
        // An entry without any usable text is still stored, as an empty object: contains() is true
        // for it, while text() gives the fallback.
        _words.insert(id, texts);
    }
    return true;
}

QJsonObject Dictionary::entries(const QList<int>& ids) const {
    QJsonObject result;
    for (const int id : ids) {
        const auto it = _words.constFind(id);
        if (it != _words.constEnd())
            result.insert(QString::number(id), it.value());
    }
    return result;
}

QString Dictionary::text(int id, const QString& lang, const QString& fallback) const {
    // An unknown id gives an empty object, in which both lookups miss. An empty string in the
    // wanted language counts as found and is returned.
    const QJsonObject texts = _words.value(id);
    for (const QString& code : {lang, QStringLiteral("en")}) {
        const QJsonValue value = texts.value(code);
        if (value.isString())
            return value.toString();
    }
    return fallback;
}

QList<int> Dictionary::parseIdList(const QString& list) {
    QList<int> ids;
    QSet<int> seen;
    for (const QStringView part : QStringView(list).split(u',')) {
        // The limit counts accepted ids, not pieces of the list, so junk and repeats do not use it
        // up.
        if (ids.size() >= MAX_IDS)
            break;
        const QStringView trimmed = part.trimmed();
        // Digits only: toInt alone would also take "+5" or "0x1f".
        if (trimmed.isEmpty() || trimmed.size() > 9)
            continue;
        bool digits = true;
        for (const QChar c : trimmed)
            digits = digits && c >= u'0' && c <= u'9';
        if (!digits)
            continue;
        // Nine digits make at most 999999999, which fits an int, so the conversion cannot
        // overflow. "12, 7,x,12" gives 12 and 7, in the order of first appearance.
        const int id = trimmed.toInt();
        if (!seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    }
    return ids;
}
