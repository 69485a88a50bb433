/*
 * Finds the method a request names, runs it and returns its JSON. reply() first lets the method
 * write the text itself and falls back to handle(), which dispatch() also uses. Both entry points
 * call beginRequest() before the method runs, and unavailableInRequest() is asked only afterwards,
 * so a database failure during the call replaces whatever the method produced.
 */
#include "ServiceDispatcher.h"

#include "Database.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"

#include <QJsonDocument>

void ServiceDispatcher::add(std::unique_ptr<ServiceMethod> method) {
    if (method) {
        // The name is read before the pointer is moved from, as the order in which insert()'s
        // arguments are evaluated is not fixed.
        const QString name = method->name();
        _methods.insert(name, std::shared_ptr<ServiceMethod>(std::move(method)));
    }
}

namespace {

QJsonObject unavailable() {
    return QJsonObject{{QStringLiteral("error"), QStringLiteral("database unavailable")}};
}

} // namespace

QByteArray ServiceDispatcher::reply(const ServiceRequest& request, ServiceContext& context) const {
    Database& db = context.database();
    db.beginRequest();
    const auto it = _methods.constFind(request.method());
    if (it != _methods.constEnd() && request.method().size() <= ServiceRequest::MAX_METHOD_LENGTH) {
        QByteArray written;
        if (it.value()->write(request, context, &written)) {
            if (!db.unavailableInRequest())
                return written;
            QJsonObject error = unavailable();
            error.insert(QStringLiteral("method"), it.key());
            return QJsonDocument(error).toJson(QJsonDocument::Compact);
        }
    }
    // Reached for names that were not found and for methods whose write() returned false; handle()
    // does the lookup again but starts no second request.
    return QJsonDocument(handle(request, context)).toJson(QJsonDocument::Compact);
}

QJsonObject ServiceDispatcher::dispatch(const ServiceRequest& request,
                                        ServiceContext& context) const {
    context.database().beginRequest();
    return handle(request, context);
}

QJsonObject ServiceDispatcher::handle(const ServiceRequest& request,
                                      ServiceContext& context) const {
    const QString asked = request.method();
    // At most MAX_METHOD_LENGTH characters are echoed back. A longer name counts as unknown even
    // if its first part matches a method, because the cut name is not looked up.
    const QString name = asked.left(ServiceRequest::MAX_METHOD_LENGTH);
    const auto it = asked.size() > ServiceRequest::MAX_METHOD_LENGTH ? _methods.constEnd()
                                                                     : _methods.constFind(name);
    if (name.isEmpty() || it == _methods.constEnd()) {
        return QJsonObject{{QStringLiteral("method"), name},
                           {QStringLiteral("error"), name.isEmpty()
                                                         ? QStringLiteral("missing method")
                                                         : QStringLiteral("unknown method")}};
    }
    QJsonObject reply = it.value()->handle(request, context);
    // What the method made of a database that did not answer (empty lists, "not stored") would
    // be no true reply: the client gets an error instead, and may ask again.
    if (context.database().unavailableInRequest())
        reply = unavailable();
    reply.insert(QStringLiteral("method"), name);
    return reply;
}
