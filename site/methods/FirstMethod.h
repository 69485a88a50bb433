#pragma once

#include "ServiceMethod.h"

// `first`, the client's start-up call: the device's member (or an empty record with id 0),
// the language, the dictionary entries asked for in `trans`, the site's constants, a login
// address per social service with a fresh one-time token for this device, and the smiles.
//
// my_id is not checked here: the client does not know its member yet when it asks, and the
// record it gets is the one of the device it holds.
class FirstMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("first"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;

    // The `trans` list is cut to this many characters before it is read (room for ~1500 ids).
    static constexpr int MAX_TRANS_LENGTH = 8192;
};
