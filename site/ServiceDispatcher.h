#pragma once

#include "ServiceMethod.h"

#include <QHash>
#include <memory>

// Routes a service call to its method by the `method` parameter. Every reply is a JSON object
// that names the requested method, also when no such method exists.
class ServiceDispatcher {
public:
    ServiceDispatcher() = default;
    ServiceDispatcher(const ServiceDispatcher&) = delete;
    ServiceDispatcher& operator=(const ServiceDispatcher&) = delete;

    // Takes ownership; a later method of the same name replaces the earlier one.
    void add(std::unique_ptr<ServiceMethod> method);
    bool has(const QString& name) const { return _methods.contains(name); }

    QJsonObject dispatch(const ServiceRequest& request, ServiceContext& context) const;
    // The reply as the JSON text that goes out: written by the method itself where it can
    // (ServiceMethod::write), else dispatch()'s object written out.
    QByteArray reply(const ServiceRequest& request, ServiceContext& context) const;

private:
    // dispatch() once the database knows a request has begun.
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) const;

    QHash<QString, std::shared_ptr<ServiceMethod>> _methods;
};
