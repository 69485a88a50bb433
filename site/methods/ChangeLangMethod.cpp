/*
 * Stores a language for the acting member once it is found in a fixed list of codes.
 */
#include "ChangeLangMethod.h"

#include "ServiceContext.h"
#include "ServiceRequest.h"

QJsonObject ChangeLangMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const qint64 me = context.actingMember(request);
    if (me <= 0)
        return refused("no member");
    const QString lang = request.text(QStringLiteral("lang"), 8);
    static const QStringList codes = {QStringLiteral("ru"), QStringLiteral("ua"),
                                      QStringLiteral("en"), QStringLiteral("es"),
                                      QStringLiteral("de")};
    // The comparison is exact, so "RU" or an empty `lang` is refused and the stored language stays
    // as it was.
    if (!codes.contains(lang))
        return refused("no such language");
    if (!context.members().setLang(me, lang))
        return refused("not stored");
    return done();
}
