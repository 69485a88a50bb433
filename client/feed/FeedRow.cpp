#include "FeedRow.h"

#include "shell/DeviceInfo.h"

int FeedRow::INDENT() {
    return int(30 * DeviceInfo::scaleFactor);
}
