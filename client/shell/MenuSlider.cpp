/*
 * Moves the menu and the shell's layers together along x, so that at each target the menu's right
 * edge meets the shell's left edge. Opening, closing and dragging all go through move(), which
 * replaces whatever slide is still running. The strip's signals drive dragMoved() while the finger
 * moves and dragEnded() at the lift, which settles the menu through open() or close().
 */
#include "MenuSlider.h"

#include "DragStrip.h"
#include "Menu.h"
#include "core/DeviceInfo.h"

#include <QGraphicsObject>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

MenuSlider::MenuSlider(Menu* menu, QGraphicsObject* content, QGraphicsObject* header,
                       DragStrip* strip, QObject* parent)
    : QObject(parent), _menu(menu), _content(content), _header(header), _strip(strip) {
    connect(_strip, &DragStrip::dragMoved, this, &MenuSlider::dragMoved);
    connect(_strip, &DragStrip::dragEnded, this, &MenuSlider::dragEnded);
}

void MenuSlider::move(double menuX, double shellX, int ms, bool moveStrip) {
    const QList<QGraphicsObject*> shell = {_content, _header};
    if (_anim) {
        _anim->stop();
        delete _anim;
    }
    if (ms <= 0) {
        _menu->setX(menuX);
        for (QGraphicsObject* o : shell)
            if (o)
                o->setX(shellX);
        if (moveStrip)
            _strip->setX(shellX);
        return;
    }
    auto* group = new QParallelAnimationGroup(this);
    _anim = group;
    auto add = [&](QObject* target, double to) {
        // No start value is set, so each item sets off from where the interrupted slide left it.
        auto* a = new QPropertyAnimation(target, "x");
        a->setDuration(ms);
        a->setEndValue(to);
        group->addAnimation(a);
    };
    add(_menu, menuX);
    for (QGraphicsObject* o : shell)
        if (o)
            add(o, shellX);
    if (moveStrip)
        _strip->setX(shellX);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void MenuSlider::open(bool animated) {
    move(0, _menu->width(), animated ? SLIDE_MS : 0);
    _open = true;
}

void MenuSlider::close(bool animated) {
    move(-_menu->width(), 0, animated ? SLIDE_MS : 0);
    _open = false;
    _menu->dropFocus();
}

void MenuSlider::dragMoved(double fingerX) {
    if (!_dragStarted) {
        _dragStarted = true;
        _dragWasOpen = _open;
    }
    const double w = _menu->width();
    const double x = qBound(0.0, fingerX, w);
    // The strip takes the clamped position at once while the menu trails behind, which lets
    // dragEnded() judge by the strip's x. With a menu 540 wide, a finger at 200 sends the menu to
    // -340 and the shell to 200.
    _strip->setX(x);
    if (x < w)
        move(x - w, x, FOLLOW_MS, false);
    else
        move(0, w, FOLLOW_MS, false);
}

void MenuSlider::dragEnded() {
    if (!_dragStarted)
        return;
    _dragStarted = false;
    const double x = _strip->x();
    const double threshold = DeviceInfo::screenWidth / (_dragWasOpen ? 1.5 : 3.0);
    if (x > threshold)
        open(true);
    else
        close(true);
}
