/*
 * Turns an encoded query into a hash of decoded names and values, filled once by fromQuery() and
 * only read afterwards. The readers below go through text(), so they see an absent name as an
 * empty string. Numbers and device ids are checked when read, not when decoded.
 */
#include "ServiceRequest.h"

#include "MemberStore.h"

namespace {

QString formDecode(QByteArray part) {
    // Blanks come before the percent step: "a%2Bb+c" gives "a+b c", while the other order would
    // turn the escaped plus into a blank too.
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

} // namespace

ServiceRequest ServiceRequest::fromQuery(const QByteArray& encodedQuery) {
    ServiceRequest request;
    int count = 0;
    for (const QByteArray& pair : encodedQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        if (++count > MAX_PARAMETERS)
            break;
        const int eq = pair.indexOf('=');
        const QString name = formDecode(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : formDecode(pair.mid(eq + 1));
        if (!request._params.contains(name))
            request._params.insert(name, value);
    }
    return request;
}

QString ServiceRequest::text(const QString& name, int maxLength) const {
    return text(name).left(maxLength);
}

std::optional<qint64> ServiceRequest::number(const QString& name) const {
    const QString value = text(name);
    if (value.isEmpty() || value.size() > 19)
        return std::nullopt;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (!(c >= u'0' && c <= u'9') && !(i == 0 && c == u'-' && value.size() > 1))
            return std::nullopt;
    }
    bool ok = false;
    // Nineteen digits can still overflow: "9999999999999999999" passes the checks above and is
    // refused here through ok.
    const qint64 n = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

QString ServiceRequest::method() const {
    return text(QStringLiteral("method"));
}

QString ServiceRequest::deviceId() const {
    const QString id = text(QStringLiteral("imei"));
    return MemberStore::isValidDeviceId(id) ? id : QString();
}
