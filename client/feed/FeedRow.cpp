/*
 * Scales the row margin on each call, dropping fractions: 1.25 gives 37.
 */
#include "FeedRow.h"

#include "core/DeviceInfo.h"

int FeedRow::INDENT() {
    return int(30 * DeviceInfo::scaleFactor);
}
