#include "SafeTextDocument.h"

QVariant SafeTextDocument::loadResource(int, const QUrl&) {
    // Resources added with addResource are answered from the cache before this is asked.
    return {};
}
