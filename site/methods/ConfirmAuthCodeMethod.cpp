#include "ConfirmAuthCodeMethod.h"

#include "AuthCodes.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"
#include "SqlTransaction.h"

QJsonObject ConfirmAuthCodeMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    // The envelope's device id; the client sends the same as a parameter of its own.
    const QString device = request.deviceId();
    SqlTransaction transaction(context.database());
    const qint64 member =
        AuthCodes(context.database()).redeem(device, request.text(QStringLiteral("code"), 64));
    const bool linked = member > 0 && context.members().linkDevice(device, member);
    // The failed try is kept as well: it counts.
    transaction.commit();
    return QJsonObject{{QStringLiteral("code"), linked ? 1 : 0}};
}
