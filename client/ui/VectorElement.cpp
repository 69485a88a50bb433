/*
 * Reapplies the current scale factor after the base class's rotation handling.
 */
#include "VectorElement.h"

#include "core/DeviceInfo.h"

void VectorElement::rotate(const AppEvent& event) {
    BasicUIElement::rotate(event);
    setScale(DeviceInfo::scaleFactor);
}
