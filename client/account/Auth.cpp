#include "Auth.h"

#include "SignInLayout.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "ui/ArtLoader.h"
#include "ui/LineInput.h"
#include "ui/LoaderCircle.h"
#include "ui/TapTarget.h"

#include <QTextCursor>
#include <QTextDocument>

Auth::Auth(QGraphicsItem* parent) : VectorPage(parent) {
    setElementName(Const::PAGE_AUTH);
    _art = ArtLoader::load(QStringLiteral("auth"), this);
    if (ArtPart* logo = _art->part(QStringLiteral("logo")))
        _logoHeight = logo->height();
    _hint = _art->text(QStringLiteral("txt_hint"));
    if (_hint) {
        const ArtPart* bg = _art->part(QStringLiteral("bg"));
        _hintBottomGap =
            SignInLayout::bottomGap(_hint, bg ? bg->mapRectToParent(bg->contentRect()).bottom()
                                              : double(AppInfo::APP_HEIGHT));
        _hint->setText(AppInfo::word(WORD_HINT));
    }
    if (TextBox* box = _art->text(QStringLiteral("input_block/txt"))) {
        // The drawing's sample shows the form of a code until one is typed.
        const QString sample = box->toPlainText();
        box->setText(QString());
        _input = new LineInput(box);
        _input->setPlaceholder(sample);
        connect(_input, &LineInput::submitted, this, &Auth::confirm);
        connect(box->document(), &QTextDocument::contentsChanged, this, [this] {
            if (!_capping && code().size() > MAX_CODE_LENGTH)
                QMetaObject::invokeMethod(this, &Auth::capLength, Qt::QueuedConnection);
        });
    }
    if (TapTarget* tap = TapTarget::cover(_art->part(QStringLiteral("input_block/btn"))))
        connect(tap, &TapTarget::tapped, this, &Auth::confirm);
}

PageType Auth::pageType() {
    PageType type;
    type.name = Const::PAGE_AUTH;
    type.create = [] { return new Auth; };
    type.entersHistory = false;
    return type;
}

QString Auth::code() const {
    return _input ? _input->text() : QString();
}

void Auth::capLength() {
    TextBox* box = _input ? _input->textBox() : nullptr;
    if (!box || code().size() <= MAX_CODE_LENGTH)
        return;
    _capping = true;
    QTextCursor cursor(box->document());
    cursor.setPosition(MAX_CODE_LENGTH);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QTextCursor caret = box->textCursor();
    caret.setPosition(qMin(caret.position(), MAX_CODE_LENGTH));
    box->setTextCursor(caret);
    _capping = false;
}

void Auth::confirm() {
    // An edit that ran past the cap is cut before the code goes anywhere.
    capLength();
    if (EventDispatcher* stage = AppInfo::stage())
        stage->dispatchEvent(
            AppEvent(AppEvent::PRESS_BTN, {{QStringLiteral("btn"), Const::BTN_AUTH_OK},
                                           {QStringLiteral("code"), code()}}));
}

void Auth::init() {
    VectorPage::init();
    _progress->hide();
}

void Auth::rotate(const AppEvent& event) {
    VectorPage::rotate(event);
    if (!_art)
        return;
    const double s = DeviceInfo::scaleFactor;
    const double w = DeviceInfo::screenWidthVector();
    const double screen = DeviceInfo::screenHeightVector();
    // Below the header when it shows.
    const double h =
        (DeviceInfo::screenHeight - (AppInfo::hdrShow() ? AppInfo::hdrHeight() : 0)) / s;
    if (ArtPart* bg = _art->part(QStringLiteral("bg")))
        bg->setSize(w, h);
    double blockTop = screen * INPUT_TOP;
    if (ArtPart* block = _art->part(QStringLiteral("input_block"))) {
        const QRectF drawn = block->mapRectToParent(block->contentRect()).translated(-block->pos());
        block->setPos(w / 2 - drawn.center().x(), blockTop - drawn.top());
    }
    SignInLayout::placeLogo(_art->part(QStringLiteral("logo")), _logoHeight, w, screen, blockTop);
    SignInLayout::placeHint(_hint, w, h, _hintBottomGap);
}
