#pragma once

#include "ui/ArtPart.h"
#include "ui/PageType.h"
#include "ui/TapTarget.h"
#include "ui/TextBox.h"
#include "ui/VectorPage.h"

#include <QPointer>

// The start screen ("pre"), drawn by `preloader`: the blue ground `bg`, the `logo` near the
// top, the turning progress circle without its backdrop, and near the bottom the site's
// short address `txt_site`, which opens in the system's browser on a tap. It stays hidden
// behind the first real page for the rest of the run.
class Preloader : public VectorPage {
    Q_OBJECT
public:
    // The logo's top, as a share of the screen's height.
    static constexpr double LOGO_TOP = 0.07;
    // The address's width, as a share of the screen's width.
    static constexpr double ADDRESS_WIDTH = 0.9;

    explicit Preloader(QGraphicsItem* parent = nullptr);

    // The start screen ("pre") as the page manager opens it: it keeps the header's title
    // and never enters the history.
    static PageType pageType();

    // The drawing and its address text; null once the page has left the screen.
    ArtPart* drawing() const { return _art; }
    TextBox* addressText() const { return _address; }

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;

private:
    void openAddress();

    QPointer<ArtPart> _art;
    QPointer<TextBox> _address;
    QPointer<TapTarget> _addressTap;
    // Design points between the address's bottom and the screen's bottom, as drawn.
    double _addressBottomGap = 0;
    // The logo's height as drawn, before any fitting.
    double _logoHeight = 0;
};
