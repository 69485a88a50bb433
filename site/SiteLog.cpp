/*
 * Defines the site's log category, which passes info messages and above by default.
 */
#include "SiteLog.h"

Q_LOGGING_CATEGORY(lcSite, "vopramo.site", QtInfoMsg)
