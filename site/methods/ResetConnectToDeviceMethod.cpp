#include "ResetConnectToDeviceMethod.h"

#include "LoginTokens.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"

QJsonObject ResetConnectToDeviceMethod::handle(const ServiceRequest& request,
                                               ServiceContext& context) {
    if (context.actingMember(request) <= 0)
        return refused("no member");
    if (!context.members().unlinkDevice(request.deviceId()))
        return refused("not stored");
    // The login addresses the device got with `first` carry tokens it may have used up by
    // signing in; a device that signs out must be able to sign in again in the same run, so
    // it gets fresh ones (the client takes them in place of those of `first`).
    QJsonObject reply = done();
    reply.insert(QStringLiteral("soc"),
                 context.loginTokens().loginAddresses(context.publicUrl(), request.deviceId()));
    return reply;
}
