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
    // The same reply written as JSON text straight away, `method` included, for the methods
    // asked most (JsonWriter); false (the default) for a method that only builds a
    // QJsonObject. A method that writes implements handle() by reading what it wrote.
    virtual bool write(const ServiceRequest& request, ServiceContext& context, QByteArray* reply) {
        Q_UNUSED(request);
        Q_UNUSED(context);
        Q_UNUSED(reply);
        return false;
    }

protected:
    // What a method that changes something answers: `ok` 1 when it did, or `error` saying
    // why it did nothing. The client reads neither; they are for people and tests.
    static QJsonObject done(QJsonObject more = {}) {
        more.insert(QStringLiteral("ok"), 1);
        return more;
    }
    static QJsonObject refused(const char* why) {
        return QJsonObject{{QStringLiteral("error"), QString::fromLatin1(why)}};
    }
};
