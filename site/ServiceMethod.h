#pragma once

#include <QJsonObject>
#include <QString>

class ServiceContext;
class ServiceRequest;

// One method of the service. Implementations live in methods/, one a file; the dispatcher
// adds the `method` field to whatever handle() returns.
class ServiceMethod {
public:
    virtual ~ServiceMethod() = default;

    virtual QString name() const = 0;
    // The reply's fields for this request. Must answer every request, however odd its
    // parameters: fields the request cannot have get their "nothing" value.
    virtual QJsonObject handle(const ServiceRequest& request, ServiceContext& context) = 0;
};
