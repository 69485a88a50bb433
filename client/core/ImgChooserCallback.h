#pragma once

#include <QMetaType>
#include <QVariantMap>
#include <functional>

// What a caller of the image chooser gives as `func` with BTN_IMG_CHOOSER (put it in the event
// data with QVariant::fromValue). OK calls it with one record: `key`, the new selection key
// (a text to give back as `key` at the next opening), and `id`, the list of photo ids of the
// chosen pictures, newest first. The chooser may outlive the caller: a callback that reaches
// into a screen guards it (capture a QPointer).
using ImgChooserCallback = std::function<void(const QVariantMap&)>;

Q_DECLARE_METATYPE(ImgChooserCallback)
