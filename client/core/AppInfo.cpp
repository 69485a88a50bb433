/*
 * Answers lookups on the client's static state that need more than a getter. Header height and
 * member id come out as 0 while there is no header or user. Dictionary texts go in through newWord
 * and come out through word, in the current language unless the caller names one.
 */
#include "AppInfo.h"

#include "HeaderHandle.h"
#include "Json.h"

const QList<QPair<QString, QString>>& AppInfo::allLang() {
    static const QList<QPair<QString, QString>> langs = {
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("ua"), QStringLiteral("Українська")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
    };
    return langs;
}

double AppInfo::hdrHeight() {
    if (!_hdr)
        return 0;
    return _hdr->headerHeight();
}

int AppInfo::myId() {
    if (!_hasUser)
        return 0;
    return static_cast<int>(Json::toInt(_user.value(QStringLiteral("id")), 0));
}

void AppInfo::newWord(int id, const QJsonObject& texts) {
    _dict.insert(id, texts);
}

QString AppInfo::word(int id, const QString& lang) {
    const QString code = lang == QLatin1String("default") ? _lang : lang;
    if (_dict.isEmpty())
        return QStringLiteral("словарь не загружен");
    const auto it = _dict.constFind(id);
    if (it != _dict.constEnd()) {
        // No other language is tried: with only "ru" stored for id 7, asking for "de" falls
        // through to the placeholder ending in 7.
        const QJsonValue text = it->value(code);
        if (text.isString())
            return text.toString();
    }
    return QStringLiteral("нет перевода - ") + QString::number(id);
}

QStringList AppInfo::smileSymbols() {
    QStringList symbols;
    for (const QJsonValue& v : _allSmile)
        symbols << Json::toText(v.toObject().value(QStringLiteral("symbol")));
    return symbols;
}

void AppInfo::reset() {
    _hdr = nullptr;
    _hdrShow = false;
    clearUser();
    _cnst = {};
    _soc = {};
    // Goes through the setter so the smile generation moves on; it is never set back to 0.
    setAllSmile({});
    _lang = LANG_RU;
    _dict.clear();
}
