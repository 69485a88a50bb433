#include "ResetConnectToDeviceMethod.h"

#include "ServiceContext.h"
#include "ServiceRequest.h"

QJsonObject ResetConnectToDeviceMethod::handle(const ServiceRequest& request,
                                               ServiceContext& context) {
    if (context.actingMember(request) <= 0)
        return refused("no member");
    if (!context.members().unlinkDevice(request.deviceId()))
        return refused("not stored");
    return done();
}
