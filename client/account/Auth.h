#pragma once

#include "ui/ArtPart.h"
#include "ui/PageType.h"
#include "ui/TextBox.h"
#include "ui/VectorPage.h"

#include <QPointer>

class LineInput;

// Code sign-in ("auth"), drawn by `auth`: the ground `bg`, the `logo`, and `input_block`
// with the code's input `txt` and the confirm button `btn`, and the hint `txt_hint` near the
// bottom. A tap on the button (or Return in the input) hands the code, as typed, to the
// shell (PRESS_BTN "bao"), which asks the site to confirm it; the page itself stays as it is
// whatever the answer. No screen leads here: only a CHANGE_PAGE that names it. The page has
// no progress circle and never enters the history.
class Auth : public VectorPage {
    Q_OBJECT
public:
    static constexpr int WORD_HINT = 385;
    // The block's top, as a share of the screen's height.
    static constexpr double INPUT_TOP = 0.4;
    // Codes are nine characters; the input takes no more than the site reads of one, so a
    // pasted page of text neither lengthens the request nor slows the field.
    static constexpr int MAX_CODE_LENGTH = 64;

    explicit Auth(QGraphicsItem* parent = nullptr);

    static PageType pageType();

    QString code() const;
    // What a tap on the button does.
    void confirm();

    ArtPart* drawing() const { return _art; }
    LineInput* input() const { return _input; }

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;

private:
    void capLength();

    QPointer<ArtPart> _art;
    QPointer<TextBox> _hint;
    LineInput* _input = nullptr;
    double _logoHeight = 0;
    double _hintBottomGap = 0;
    bool _capping = false;
};
