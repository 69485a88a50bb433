#pragma once

#include <QHash>
#include <QString>
#include <optional>

// The parameters of one service call, decoded from the form-encoded query ("+" is a blank,
// %XX a byte, texts are UTF-8). Every value is untrusted text: handlers read it through the
// typed helpers below and bind it in SQL.
class ServiceRequest {
public:
    static ServiceRequest fromQuery(const QByteArray& encodedQuery);

    // Longest method name the site takes; a longer one is unknown and echoed cut to this.
    static constexpr int MAX_METHOD_LENGTH = 64;
    // At most this many parameters are read; the rest of a query is ignored.
    static constexpr int MAX_PARAMETERS = 256;

    bool has(const QString& name) const { return _params.contains(name); }
    // The value as sent, "" when absent. A repeated name keeps its first value.
    QString text(const QString& name) const { return _params.value(name); }
    // The value cut to maxLength characters.
    QString text(const QString& name, int maxLength) const;
    // A whole number written in decimal digits (an optional leading "-"); nullopt for anything
    // else, which the handlers treat like an absent value.
    std::optional<qint64> number(const QString& name) const;

    QString method() const;
    // The device id (`imei`) when it is a valid one, else "" (no device).
    QString deviceId() const;

private:
    QHash<QString, QString> _params;
};
