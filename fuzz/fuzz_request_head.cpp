// The site's front door: the head of an HTTP request, read strictly. Whatever the bytes, the
// head is taken or refused with one of the statuses the site answers, and a head it takes has
// an address that is a path (or "*").
#include "FuzzCheck.h"
#include "http/RequestHead.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char c : bytes)
        RequestHead::isHeadByte(c);
    const RequestHead head = RequestHead::parse(bytes);
    const int refusal = head.refusal();
    FUZZ_CHECK(refusal == 0 || refusal == 400 || refusal == 411 || refusal == 413 ||
               refusal == 414 || refusal == 431 || refusal == 505);
    if (refusal == 0) {
        FUZZ_CHECK(head.path().startsWith('/') || head.path() == "*");
        FUZZ_CHECK(head.contentLength() >= 0);
    }
    return 0;
}
