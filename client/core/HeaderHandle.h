#pragma once

// The header as the pages under it know it: its height, which they lay themselves out
// below. The shell's header implements it, so state can refer to the header without the
// ground floor knowing any graphics.
class HeaderHandle {
public:
    virtual ~HeaderHandle() = default;
    // The header's height on screen, in screen points.
    virtual double headerHeight() const = 0;
};
