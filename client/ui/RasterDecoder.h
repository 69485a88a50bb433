#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>

// Turns bytes that came from the network into a picture, as a raster format only: PNG, JPEG,
// GIF, WebP or BMP, told by the bytes' own signature, whatever the address or the Content-Type
// claim. Everything else is refused, SVG above all: the SVG reader follows references to other
// files while it parses, so a picture could make us open (or hang on) a local file. Our own
// drawings are SVG, but they come from the resources and never pass through here.
//
// The reader is given the format and may not guess another, neither from the content nor from
// a name. The declared size and the number of frames are checked before a single pixel is
// decoded, and a picture shown smaller than it is gets decoded at the size it is shown.
class RasterDecoder {
public:
    // Largest decoded picture we accept, at 4 bytes a pixel.
    static constexpr qint64 MAX_PICTURE_BYTES = 64 * 1024 * 1024;
    // Longest side we accept: four times a phone's screen, and the site stores none longer
    // than 2048. A strip of 1 by 16 million pixels passes the area check, not this one.
    static constexpr int MAX_PICTURE_SIDE = 8192;
    // Most frames we accept (an animated smile has a few dozen). Only the first is shown, but
    // a picture that claims a million is no picture of ours.
    static constexpr int MAX_FRAMES = 1000;

    // The format of `bytes` by its signature ("png", "jpeg", "gif", "webp", "bmp"); empty for
    // anything else.
    static QByteArray formatOf(const QByteArray& bytes);

    // `pixelsFor` gets the picture's own size (upright) and answers how many device pixels each
    // picture pixel will cover on screen; the picture is decoded that much smaller when the
    // answer is below 1. The result's device pixel ratio makes up for that, so its
    // deviceIndependentSize() is always the picture's own size. Null when the bytes are not an
    // accepted picture, claim an absurd size (past MAX_PICTURE_BYTES or MAX_PICTURE_SIDE) or
    // more than MAX_FRAMES frames, or do not decode.
    // `largestSide`, when above 0, refuses pictures with a longer side too, for uses whose
    // pictures are small by nature.
    static QImage decode(const QByteArray& bytes,
                         const std::function<double(const QSize&)>& pixelsFor = {},
                         int largestSide = 0);
};
