#pragma once

// The root object as pages know it: a page may show or hide the header (the image viewer
// does). The shell's root object implements it.
class RootHandle {
public:
    virtual ~RootHandle() = default;
    virtual void showHeader() = 0;
    virtual void hideHeader() = 0;
};
