#pragma once

#include <QLoggingCategory>

// The developer trace. Quiet unless enabled, e.g. QT_LOGGING_RULES="vopramo.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcVopramo)
