#pragma once

#include "ui/ArtPart.h"
#include "ui/PageType.h"
#include "ui/TextBox.h"
#include "ui/VectorPage.h"

#include <QPointer>

class ImgLoader;
class ScrollController;

// Settings ("config"), drawn by `config`: the member (`block_user`: name, avatar, separator),
// the service the member signed in with and the button that unlinks this device
// (`block_soc`), the interface language and the button that opens the list of languages
// (`block_lang`), the list's panel `cont_lang` with the touch area `msk` over it, and `bg`.
//
// In the list a quick tap (TapRule) on a line picks that language: the site is told, and the
// interface is rebuilt in it from a fresh feed. Unlinking tells the site and sends the device
// back to social sign-in with no member. The list is left only by a pick or by the back key,
// which leaves the page. Titled with word 393; the page never enters the history.
class Config : public VectorPage {
    Q_OBJECT
public:
    static constexpr int WORD_TITLE = 393;
    static constexpr int WORD_SIGNED_IN_WITH = 394;
    static constexpr int WORD_UNLINK = 395;
    static constexpr int WORD_LANGUAGE = 396;
    static constexpr int WORD_CHANGE = 187;
    // The list's text: its top in the panel, size and leading in design points.
    static constexpr double LIST_TOP = 10;
    static constexpr double LIST_SIZE = 50;
    static constexpr double LIST_LEADING = 40;
    // Room between the blocks.
    static constexpr double BLOCK_GAP = 10;

    explicit Config(QGraphicsItem* parent = nullptr);
    ~Config() override;

    static PageType pageType();
    // The frame of `soc_icon` for a service code; 0 for none.
    static int iconFrame(const QString& soc);

    // What the two buttons do.
    void openLanguages();
    void unlink();
    // The language a tap at `point` (screen points below the header) picks, as an index into
    // the languages' table; -1 for none.
    int languageAt(const QPointF& point) const;
    bool isListOpen() const;

    ArtPart* drawing() const { return _art; }
    TextBox* list() const { return _txt; }
    ScrollController* listScroll() const { return _scrollLang; }

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void makeClick(const QPointF& point) override;

private:
    void fill();
    void pick(int index);
    double pageHeight() const;

    QPointer<ArtPart> _art;
    QPointer<ArtPart> _panel;
    QPointer<ArtPart> _msk;
    TextBox* _txt = nullptr;
    ScrollController* _scrollLang = nullptr;
    QPointer<ImgLoader> _avaLoader;
    bool _busy = false;
};
