#pragma once

#include "VectorElement.h"

#include <QString>

class TextBox;

// The centred, wrapping status line of the list pages: empty-list notices, pull hints and the
// section headings of the feed. Its text is HTML from the dictionary or the service, in
// "Myriad Pro" at 30 design points, spanning the screen's width.
//
// In a design-size page (one already scaled by the scale factor) pass `vector` true, so that
// the letters are not scaled twice; elsewhere false. Either way they show 30 design points
// high. Add it to its parent after construction, like every element.
class SimpleText : public VectorElement {
    Q_OBJECT
public:
    // The x at which list pages place it.
    static constexpr int INDENT = 0;
    // The background colour that means "no background".
    static constexpr uint NO_BACKGROUND = 1;

    explicit SimpleText(const QString& text, bool vector = false, uint color = 0x333333,
                        uint background = NO_BACKGROUND);

    // Replaces the shown text, interpreted as HTML.
    void setText(const QString& text);
    QString text() const { return _text; }
    // The text box, a child of this element, for layout code that needs its size.
    TextBox* textBox() const { return _txtTitle; }

protected:
    void rotate(const AppEvent& event = AppEvent()) override;

private:
    bool vector = false;
    QString _text;
    TextBox* _txtTitle = nullptr;
};
