#include "ServiceDispatcher.h"

#include "Database.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"

void ServiceDispatcher::add(std::unique_ptr<ServiceMethod> method) {
    if (method) {
        const QString name = method->name();
        _methods.insert(name, std::shared_ptr<ServiceMethod>(std::move(method)));
    }
}

QJsonObject ServiceDispatcher::dispatch(const ServiceRequest& request,
                                        ServiceContext& context) const {
    const QString asked = request.method();
    const QString name = asked.left(ServiceRequest::MAX_METHOD_LENGTH);
    const auto it = asked.size() > ServiceRequest::MAX_METHOD_LENGTH ? _methods.constEnd()
                                                                     : _methods.constFind(name);
    if (name.isEmpty() || it == _methods.constEnd()) {
        return QJsonObject{{QStringLiteral("method"), name},
                           {QStringLiteral("error"), name.isEmpty()
                                                         ? QStringLiteral("missing method")
                                                         : QStringLiteral("unknown method")}};
    }
    Database& db = context.database();
    db.beginRequest();
    QJsonObject reply = it.value()->handle(request, context);
    // What the method made of a database that did not answer (empty lists, "not stored") would
    // be no true reply: the client gets an error instead, and may ask again.
    if (db.unavailableInRequest())
        reply = QJsonObject{{QStringLiteral("error"), QStringLiteral("database unavailable")}};
    reply.insert(QStringLiteral("method"), name);
    return reply;
}
