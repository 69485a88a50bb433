#pragma once

#include <QString>

class QGraphicsItem;
class TextBox;

// Replaces a text box placed in a drawing by an equal one in another font (or in the same
// font, to get a fresh wrapping box). The new box takes the old one's format, place, width,
// transform, text (plain) and name, so lookups by name (such as "txt") find the new box; it
// stands at the old box's depth among its siblings. Its height follows its text, like every
// text box: with the same font it equals the old box's.
//
// The old box leaves the container at once and is deleted later (deleteLater): a pointer
// kept to it stays valid until the event loop runs, but no longer reaches what is shown.
class ChangeTF {
public:
    // `container` is the old box's parent (null: whatever parent it has). `font` empty keeps
    // the old box's font family. Returns the new box, a child of the container; null when
    // `oldBox` is null.
    static TextBox* change(TextBox* oldBox, QGraphicsItem* container, const QString& font = {});
};
