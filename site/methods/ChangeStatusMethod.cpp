/*
 * Cleans and shortens the text sent, then stores it as the acting member's status.
 */
#include "ChangeStatusMethod.h"

#include "ServiceContext.h"
#include "ServiceRequest.h"
#include "TextRules.h"

QJsonObject ChangeStatusMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const qint64 me = context.actingMember(request);
    if (me <= 0)
        return refused("no member");
    QString status = TextRules::withoutControls(request.text(QStringLiteral("status"))).trimmed();
    // Cut by characters, never inside a pair of surrogates.
    qsizetype end = 0;
    // `n` counts characters and `end` UTF-16 units: 100 emoji of two units each leave `end` at
    // 200.
    for (int n = 0; end < status.size() && n < MAX_STATUS_LENGTH; ++n)
        end += status.at(end).isHighSurrogate() && end + 1 < status.size() ? 2 : 1;
    // The cut can leave a space at the end.
    status = status.left(end).trimmed();
    if (!context.members().setStatus(me, status))
        return refused("not stored");
    return done();
}
