/*
 * Copies the start-up reply part by part into a bounded FirstReply, leaving out or shortening what
 * does not fit instead of rejecting the whole reply. The member record is read first, because its
 * id decides where the language comes from. Nothing is stored in AppInfo here; the caller gets a
 * plain value.
 */
#include "FirstReply.h"

#include "InputLimits.h"
#include "Json.h"
#include "UserRecord.h"

namespace {

QString langCode(const QJsonValue& v) {
    if (!v.isString())
        return {};
    return InputLimits::within(v.toString(), InputLimits::MAX_LANG_CODE_CHARS);
}

// Strings are cut to the field limit and nested arrays and objects are dropped; numbers, booleans
// and null pass unchanged.
QJsonObject constants(const QJsonValue& v) {
    QJsonObject out;
    const QJsonObject in = Json::toObject(v);
    for (auto it = in.constBegin(); it != in.constEnd(); ++it) {
        // The limit counts the fields kept, so dropped ones take up no room.
        if (out.size() >= InputLimits::MAX_RECORD_FIELDS)
            break;
        const QJsonValue value = it.value();
        if (value.isString())
            out.insert(it.key(), InputLimits::cut(value.toString(), InputLimits::MAX_FIELD_CHARS));
        else if (!value.isArray() && !value.isObject())
            out.insert(it.key(), value);
    }
    return out;
}

QJsonObject addresses(const QJsonValue& v) {
    QJsonObject out;
    const QJsonObject in = Json::toObject(v);
    for (auto it = in.constBegin(); it != in.constEnd(); ++it) {
        if (out.size() >= InputLimits::MAX_RECORD_FIELDS)
            break;
        const QString address = Json::toText(it.value());
        // An address that is too long is left out, not cut, since a shortened one would point
        // elsewhere.
        if (!address.isEmpty() && address.size() <= InputLimits::MAX_ADDRESS_CHARS)
            out.insert(it.key(), address);
    }
    return out;
}

} // namespace

FirstReply FirstReply::read(const QJsonObject& reply) {
    FirstReply r;
    r.user = UserRecord::read(reply.value(QStringLiteral("user")));
    // As AppInfo::myId() reads it from the stored record.
    r.userId = static_cast<int>(Json::toInt(r.user.value(QStringLiteral("id")), 0));
    // A linked member whose record has no usable language gets an empty one; the reply's own
    // `lang` is not tried instead.
    r.lang = langCode(r.userId == 0 ? reply.value(QStringLiteral("lang"))
                                    : r.user.value(QStringLiteral("lang")));
    r.cnst = constants(reply.value(QStringLiteral("const")));
    r.soc = addresses(reply.value(QStringLiteral("soc")));

    const QJsonArray smiles = Json::toArray(reply.value(QStringLiteral("smile")));
    for (const QJsonValue& s : smiles) {
        const QJsonObject record = s.toObject();
        const QString symbol = Json::toText(record.value(QStringLiteral("symbol")));
        const QString path = Json::toText(record.value(QStringLiteral("path")));
        if (r.smile.size() >= InputLimits::MAX_SMILES ||
            symbol.size() > InputLimits::MAX_SMILE_SYMBOL_CHARS ||
            path.size() > InputLimits::MAX_ADDRESS_CHARS) {
            // The loop runs on when the list is full so that the count is complete: five fitting
            // smiles beyond the limit add 5.
            ++r.ignoredSmiles;
            continue;
        }
        r.smile.append(s);
    }

    const QJsonObject trans = Json::toObject(reply.value(QStringLiteral("trans")));
    for (auto it = trans.constBegin(); it != trans.constEnd(); ++it) {
        bool ok = false;
        const int wordId = it.key().toInt(&ok);
        // Malformed entries are skipped before the limit is checked and are not counted as
        // ignored: key "12" gives 12, while "12a" is passed over.
        if (!ok || !it.value().isObject())
            continue;
        if (r.words.size() >= InputLimits::MAX_WORDS) {
            ++r.ignoredWords;
            continue;
        }
        QJsonObject texts;
        const QJsonObject in = it.value().toObject();
        for (auto t = in.constBegin(); t != in.constEnd(); ++t) {
            if (texts.size() >= InputLimits::MAX_WORD_LANGUAGES)
                break;
            if (t.value().isString() && t.key().size() <= InputLimits::MAX_LANG_CODE_CHARS)
                texts.insert(t.key(),
                             InputLimits::cut(t.value().toString(), InputLimits::MAX_WORD_CHARS));
        }
        // A word is added even if none of its texts passed; once stored with newWord, such an id
        // yields the missing-translation placeholder.
        r.words.append({wordId, texts});
    }
    return r;
}
