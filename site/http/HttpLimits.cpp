/*
 * Picks a request's body limit by exact, case-sensitive comparison of the raw path.
 */
#include "HttpLimits.h"

qint64 HttpLimits::bodyLimitFor(const QByteArray& path) const {
    if (path == SERVICE_PATH)
        return SERVICE_BODY_LIMIT;
    if (path == UPLOAD_PATH)
        return uploadLimit;
    return OTHER_BODY_LIMIT;
}
