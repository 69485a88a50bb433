#pragma once

#include "core/HeaderHandle.h"

// A header of a given height for pages tested without the shell.
class FixedHeader : public HeaderHandle {
public:
    explicit FixedHeader(double height) : _height(height) {}
    double headerHeight() const override { return _height; }

private:
    double _height;
};
