#include "DeviceId.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSettings>

namespace {
// Not a secret: it only makes our id differ from every other application's id derived
// from the same machine id.
const QByteArray kAppKey = QByteArrayLiteral("vopramo-client-device-id-v1");

QByteArray readMachineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray id = f.readAll().trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return {};
}
} // namespace

QString DeviceId::derive(const QByteArray& machineId) {
    const QByteArray mac =
        QMessageAuthenticationCode::hash(machineId, kAppKey, QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toHex().left(32));
}

QString DeviceId::read() {
    if (!_override.isEmpty())
        return _override;
    const QByteArray machine = readMachineId();
    if (!machine.isEmpty())
        return derive(machine);
    // No machine id (a container, say): keep a random id of our own so the device stays
    // the same device across runs.
    QSettings settings;
    QString id = settings.value(QStringLiteral("generated_device_id")).toString();
    if (id.isEmpty()) {
        QByteArray bytes(16, 0);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
        id = QString::fromLatin1(bytes.toHex());
        settings.setValue(QStringLiteral("generated_device_id"), id);
    }
    return id;
}
