#pragma once

#include <QMetaType>
#include <QVariantMap>
#include <functional>

// What a caller of the image chooser gives as `func` of BTN_IMG_CHOOSER: the chooser calls it
// once the member confirms a choice, with a record of `key` (text: the selection key to hand
// back at the next opening) and `id` (list: the site's ids of the chosen photos, in the
// chooser's order). It travels in the event's data as QVariant::fromValue(callback). A caller
// that may go away before the chooser answers guards what it captures (a QPointer).
using ChooserCallback = std::function<void(const QVariantMap& choice)>;

Q_DECLARE_METATYPE(ChooserCallback)
