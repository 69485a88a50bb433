#pragma once

// The root object as pages know it: a page may show or hide the header (the image viewer
// does), and an overlay that takes every touch (the image viewer) may put the strip at the
// left edge that drags the side menu open to sleep while it is shown. The shell's root object
// implements it.
class RootHandle {
public:
    virtual ~RootHandle() = default;
    virtual void showHeader() = 0;
    virtual void hideHeader() = 0;
    virtual void setMenuDragEnabled(bool on) = 0;
};
