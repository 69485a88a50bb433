/*
 * Checks the whole form before storing anything: `handle` stops at the first field that fails, and
 * one `setProfile` call writes all three. `isEmail` only judges its text, while `birthDate` may
 * change the date, so its result is what gets stored.
 */
#include "AddDataMethod.h"

#include "ServiceContext.h"
#include "ServiceRequest.h"

#include <QDate>
#include <QRegularExpression>

bool AddDataMethod::isEmail(const QString& text) {
    static const QRegularExpression rule(QStringLiteral("[a-z0-9._-]+@[a-z0-9.-]+\\.[a-z]{2,4}"));
    if (text.isEmpty() || text.size() > MAX_EMAIL_LENGTH)
        return false;
    // The pattern below has no anchors and finds an address anywhere in the text, so it would not
    // notice a line break beside one.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return rule.match(text).hasMatch();
}

QString AddDataMethod::birthDate(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    // The month must be in range before its days are counted. 2023-02-31 passes here, February
    // 2023 has 28 days, and the result is 2023-02-28.
    if (year < 1900 || year > QDate::currentDate().year() || month < 1 || month > 12 || day < 1 ||
        day > 31)
        return {};
    const QDate date(year, month, qMin(day, QDate(year, month, 1).daysInMonth()));
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QJsonObject AddDataMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const qint64 me = context.actingMember(request);
    if (me <= 0)
        return refused("no member");
    const QString email = request.text(QStringLiteral("email"), 1024).trimmed();
    if (!isEmail(email))
        return refused("not an e-mail address");
    const std::optional<qint64> sex = request.number(QStringLiteral("pol"));
    // An empty optional differs from both numbers and is refused here, so `*sex` below has a
    // value.
    if (sex != 1 && sex != 2)
        return refused("pol is 1 or 2");
    const QString bd = birthDate(request.text(QStringLiteral("bd"), 16));
    if (bd.isEmpty())
        return refused("not a birth date");
    if (!context.members().setProfile(me, email, int(*sex), bd))
        return refused("not stored");
    return done();
}
