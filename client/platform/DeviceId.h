#pragma once

#include <QString>

// The device id the client presents to the site (the phone's "IMEI" elsewhere). On Linux it
// is derived from the machine id with a key of this application's own, so the raw machine
// id never leaves the device and other applications cannot correlate it with ours.
class DeviceId {
public:
    // The override when one is set (a setting), else the derived id.
    static QString read();
    static void setOverride(const QString& id) { _override = id; }
    // The derivation itself, exposed for tests.
    static QString derive(const QByteArray& machineId);

private:
    static inline QString _override;
};
