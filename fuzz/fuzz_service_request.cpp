// A service call's query, decoded into its parameters, and read through every typed helper the
// methods use. Whatever the bytes, a device id is a valid one and a cut text keeps its limit.
#include "FuzzCheck.h"
#include "ServiceRequest.h"
#include "SiteConstants.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray query(reinterpret_cast<const char*>(data), qsizetype(size));
    const ServiceRequest request = ServiceRequest::fromQuery(query);
    request.method();
    FUZZ_CHECK(request.deviceId().size() <= SiteConstants::MAX_DEVICE_ID_LENGTH);
    for (const char* name : {"id", "from", "to", "type", "my_id", "qid", "cid", "value", "lang",
                             "text", "title", "search", "sqldate", "code", "imei"}) {
        const QString n = QString::fromLatin1(name);
        if (request.has(n))
            FUZZ_CHECK(request.text(n, 10).size() <= 10);
        request.number(n);
    }
    return 0;
}
