#include "TestEnv.h"

#include "api/Api.h"
#include "shell/AppInfo.h"
#include "shell/DeviceInfo.h"

void resetClientState() {
    Api::instance()->clear();
    AppInfo::reset();
    AppInfo::DEBUG = false;
    DeviceInfo::reset();
}
