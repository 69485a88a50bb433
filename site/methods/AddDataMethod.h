#pragma once

#include "ServiceMethod.h"

// `add_data`: completes the acting member's profile: `email` (trimmed; it must hold an
// address by the form's rule: lower-case letters, digits, ".", "_" or "-", an at sign, the
// same without "_", a dot and two to four lower-case letters), `pol` (1 or 2) and `bd`
// (YYYY-MM-DD, a year from 1900 to this one, a month, a day from 1 to 31; a day past the end
// of its month, which the form lets through, becomes the month's last). All three or nothing:
// one that fails answers `error` and stores none.
class AddDataMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("add_data"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;

    static bool isEmail(const QString& text);
    // The date as stored, or "" when it is none by the rule above.
    static QString birthDate(const QString& text);

    static constexpr int MAX_EMAIL_LENGTH = 254;
};
