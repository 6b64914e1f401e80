// The news client's response reader fed whatever a server might send, in pieces of every size:
// it must end Complete or Malformed within its budget, never read past what it was given, and
// never hold more than the budget.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "news/http_response.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses how the bytes are cut into the pieces a socket would deliver.
    const std::size_t piece = 1 + data[0] % 64;
    constexpr qint64 Budget = 16 * 1024;
    kettrik::HttpResponse response(Budget);
    kettrik::HttpResponse::Progress progress = kettrik::HttpResponse::Progress::NeedMore;
    for (std::size_t at = 1; at < size && progress == kettrik::HttpResponse::Progress::NeedMore;
         at += piece) {
        const std::size_t n = size - at < piece ? size - at : piece;
        progress = response.Feed(
            QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n)));
    }
    if (progress == kettrik::HttpResponse::Progress::NeedMore) {
        progress = response.End();
    }
    if (response.Body().size() > Budget || response.Received() > static_cast<qint64>(size)) {
        __builtin_trap();
    }
    return 0;
}
