#pragma once

#include <QLoggingCategory>

// One category for the whole site, so "vopramo.site.debug=true" shows everything it does.
// Device ids and login tokens are credentials: they never go into this log.
Q_DECLARE_LOGGING_CATEGORY(lcSite)
