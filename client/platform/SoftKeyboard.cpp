/*
 * Answers whether the on-screen keyboard shows and where, from Qt's input method or from simulated
 * values that take its place. One flag picks the source for queries, requests and signals alike,
 * so listeners need not know which is in force.
 */
#include "SoftKeyboard.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPointer>

SoftKeyboard* SoftKeyboard::instance() {
    // Made again for a new application object (the old one took it along).
    static QPointer<SoftKeyboard> keyboard;
    if (!keyboard)
        keyboard = new SoftKeyboard;
    return keyboard;
}

SoftKeyboard::SoftKeyboard() {
    // Parented to the application, so that it goes before QGuiApplication's input method.
    if (QCoreApplication* app = QCoreApplication::instance())
        setParent(app);
    if (QInputMethod* im = QGuiApplication::inputMethod()) {
        connect(im, &QInputMethod::visibleChanged, this, [this]() {
            if (!_simulated)
                emit visibleChanged();
        });
        connect(im, &QInputMethod::keyboardRectangleChanged, this, [this]() {
            if (!_simulated)
                emit rectangleChanged();
        });
    }
}

bool SoftKeyboard::isVisible() const {
    if (_simulated)
        return _visible;
    const QInputMethod* im = QGuiApplication::inputMethod();
    return im && im->isVisible();
}

QRectF SoftKeyboard::rectangle() const {
    // _rect keeps its value while hidden, so show() can bring the simulated keyboard back in the
    // same place.
    if (_simulated)
        return _visible ? _rect : QRectF();
    const QInputMethod* im = QGuiApplication::inputMethod();
    return im && im->isVisible() ? im->keyboardRectangle() : QRectF();
}

void SoftKeyboard::show() {
    if (_simulated) {
        if (!_visible)
            simulate(true, _rect);
        return;
    }
    if (QInputMethod* im = QGuiApplication::inputMethod())
        im->show();
}

void SoftKeyboard::hide() {
    if (_simulated) {
        if (_visible)
            simulate(false, _rect);
        return;
    }
    if (QInputMethod* im = QGuiApplication::inputMethod())
        im->hide();
}

void SoftKeyboard::simulate(bool visible, const QRectF& rectangle) {
    // The old state is read before _simulated is set, because on the first call it still comes
    // from the real input method.
    const bool wasVisible = isVisible();
    const QRectF wasRect = this->rectangle();
    _simulated = true;
    _visible = visible;
    _rect = rectangle;
    if (wasVisible != visible)
        emit visibleChanged();
    // Compares what callers see, not _rect: hiding a keyboard with a non-empty rectangle changes
    // it to empty and emits, though _rect stays the same.
    if (wasRect != this->rectangle())
        emit rectangleChanged();
}

void SoftKeyboard::endSimulation() {
    if (!_simulated)
        return;
    const bool wasVisible = _visible;
    _simulated = false;
    _visible = false;
    _rect = QRectF();
    // With the flag cleared, isVisible() asks the platform again, so the signal goes out only if
    // the two differ.
    if (wasVisible != isVisible())
        emit visibleChanged();
}
