#include "VectorElement.h"

#include "shell/DeviceInfo.h"

void VectorElement::rotate(const AppEvent& event) {
    BasicUIElement::rotate(event);
    setScale(DeviceInfo::scaleFactor);
}
