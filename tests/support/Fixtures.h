#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The service's replies as recorded from a fresh demo site (tests/fixtures, written by
// tools/record_fixtures): what suites answer with where they stand for real replies. The
// site's suite checks that the site still answers in these shapes.
namespace Fixtures {

// The recorded reply `name` ("first_linked", "get_q_new", ...); empty, with a warning, when
// there is no such file.
QJsonObject reply(const QString& name);
// The same as the body the service sent (compact JSON).
QByteArray replyBody(const QString& name);
// The request it answered, every parameter as sent.
QJsonObject request(const QString& name);

} // namespace Fixtures
