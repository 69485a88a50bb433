/*
 * Defines the logging category, which by default lets warnings through and drops debug messages.
 */
#include "Log.h"

Q_LOGGING_CATEGORY(lcVopramo, "vopramo", QtWarningMsg)
