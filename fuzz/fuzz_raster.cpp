// Remote pictures: bytes that claim to be a picture, through RasterDecoder whole, decoded at a
// tenth of their size, and with a smile's largest side. Whatever they claim, nothing decoded
// is larger than the decoder's limits allow.
#include "FuzzCheck.h"
#include "ui/RasterDecoder.h"

#include <QGuiApplication>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_raster";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QImage whole = RasterDecoder::decode(bytes);
    if (!whole.isNull()) {
        FUZZ_CHECK(whole.width() <= RasterDecoder::MAX_PICTURE_SIDE);
        FUZZ_CHECK(whole.height() <= RasterDecoder::MAX_PICTURE_SIDE);
        FUZZ_CHECK(qint64(whole.width()) * whole.height() * 4 <= RasterDecoder::MAX_PICTURE_BYTES);
    }
    QSize own;
    const QImage tenth = RasterDecoder::decode(
        bytes,
        [&own](const QSize& size) {
            own = size;
            return 0.1;
        },
        512);
    if (!tenth.isNull()) {
        FUZZ_CHECK(own.width() <= 512 && own.height() <= 512);
        FUZZ_CHECK(tenth.width() <= qMax(1, own.width() / 10 + 1));
        FUZZ_CHECK(tenth.height() <= qMax(1, own.height() / 10 + 1));
    }
    return 0;
}
