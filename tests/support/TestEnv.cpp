/*
 * Resets the client's shared state between tests and steps its request queue by hand.
 */
#include "TestEnv.h"

#include "api/Api.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/DeviceInfo.h"

#include <QTest>

void resetClientState() {
    Api::instance()->clear();
    AppInfo::reset();
    AppInfo::DEBUG = false;
    DeviceInfo::reset();
}

bool pumpQueue(const std::function<bool()>& done, int ticks) {
    for (int i = 0; i < ticks; ++i) {
        if (done())
            return true;
        Clock::advance(Api::TICK);
        QTest::qWait(5);
    }
    // Checks once more, as the last tick may have brought the awaited result.
    return done();
}
