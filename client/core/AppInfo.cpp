#include "AppInfo.h"

#include "Json.h"

#include "ui/BasicUIElement.h"
#include "ui/Layer.h"

#include <QGraphicsPixmapItem>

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
    return _hdr->height();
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
        const QJsonValue text = it->value(code);
        if (text.isString())
            return text.toString();
    }
    return QStringLiteral("нет перевода - ") + QString::number(id);
}

QGraphicsObject* AppInfo::smile(const QString& symbol) {
    auto* part = new Layer;
    for (int i = 0; i < _allSmile.size(); ++i) {
        const QJsonObject record = _allSmile.at(i).toObject();
        if (Json::toText(record.value(QStringLiteral("symbol"))) != symbol)
            continue;
        part->setProperty("symbol", symbol);
        if (i < _smilePictures.size() && !_smilePictures.at(i).isNull()) {
            auto* bitmap = new QGraphicsPixmapItem(_smilePictures.at(i), part);
            bitmap->setTransformationMode(Qt::SmoothTransformation);
        }
        break;
    }
    return part;
}

QStringList AppInfo::smileSymbols() {
    QStringList symbols;
    for (const QJsonValue& v : _allSmile)
        symbols << Json::toText(v.toObject().value(QStringLiteral("symbol")));
    return symbols;
}

QList<QGraphicsObject*> AppInfo::smileMC() {
    QList<QGraphicsObject*> parts;
    if (!smilesArrived())
        return parts;
    QString previous;
    for (int i = 0; i < _allSmile.size(); ++i) {
        const QJsonObject record = _allSmile.at(i).toObject();
        const QString path = Json::toText(record.value(QStringLiteral("path")));
        if (i == 0 || path != previous)
            parts << smile(Json::toText(record.value(QStringLiteral("symbol"))));
        previous = path;
    }
    return parts;
}

void AppInfo::reset() {
    _hdr = nullptr;
    _hdrShow = false;
    clearUser();
    _cnst = {};
    _soc = {};
    _allSmile = {};
    _smilePictures.clear();
    _lang = LANG_RU;
    _dict.clear();
}
