#pragma once

#include <QMetaType>
#include <QVariantMap>
#include <functional>

// The `func` of a BTN_IMG_CHOOSER press, carried in the event's data: the image chooser calls
// it when the member confirms a choice, with a record of `key` (text: the chooser's own key
// for the choice, handed back to it with the next opening) and `id` (list: the photo ids of
// the uploaded pictures, in the chooser's order). The caller keeps whatever it needs to be
// safe from a call after it has gone (the bar guards itself with a QPointer).
using ChooserCallback = std::function<void(const QVariantMap& choice)>;
Q_DECLARE_METATYPE(ChooserCallback)
