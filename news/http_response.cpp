/*
 * Parses an HTTP/1.1 response incrementally with a stage machine. Feed charges new bytes against
 * the budget and appends them to pending_, and Parse consumes whole lines or body bytes from at_
 * until it needs more, finishes or finds an error. After the status line and headers, HeadersEnded
 * picks a length-bounded, chunked or run-to-close body, or goes back to the status line after a
 * 1xx answer. Chunked bodies cycle through size line, data and the blank line after it, ending in
 * trailers. Done and Bad are final: Feed and End then only report them.
 */
#include "news/http_response.h"

#include <limits>

namespace kettrik {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A token of the header grammar: no blanks, separators or control characters.
bool IsHeaderName(const QByteArray& name) {
    if (name.isEmpty()) {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c)) {
            return false;
        }
    }
    return true;
}

// A decimal length no larger than limit, or -1.
qint64 Length(const QByteArray& text, qint64 limit) {
    if (text.isEmpty()) {
        return -1;
    }
    qint64 value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return -1;
        }
        value = value * 10 + (c - '0');
        // Checked after every digit, so a long digit run stops early: with limit 262144, "300000"
        // fails at its sixth digit.
        if (value > limit) {
            return -1;
        }
    }
    return value;
}

} // namespace

HttpResponse::Progress HttpResponse::Feed(const QByteArray& bytes) {
    if (stage_ == Stage::Done || stage_ == Stage::Bad) {
        return State();
    }
    received_ += bytes.size();
    // Counted before appending, so bytes past the budget are never stored; the Feed that crosses
    // it makes the response Bad even when the excess is body.
    if (received_ > budget_) {
        stage_ = Stage::Bad;
        return State();
    }
    pending_.append(bytes);
    const Progress progress = Parse();
    // Parsed bytes are removed only after Parse returns, so at_ stays a valid offset throughout;
    // an unfinished line stays in pending_ for the next Feed.
    pending_.remove(0, at_);
    at_ = 0;
    return progress;
}

HttpResponse::Progress HttpResponse::End() {
    if (stage_ == Stage::BodyToEnd) {
        stage_ = Stage::Done;
    } else if (stage_ != Stage::Done) {
        stage_ = Stage::Bad;
    }
    return State();
}

HttpResponse::Progress HttpResponse::State() const {
    switch (stage_) {
    case Stage::Done:
        return Progress::Complete;
    case Stage::Bad:
        return Progress::Malformed;
    default:
        return Progress::NeedMore;
    }
}

bool HttpResponse::NextLine(QByteArray& line) {
    const qsizetype end = pending_.indexOf('\n', at_);
    if (end < 0) {
        // An unfinished line already over the limit is refused now rather than left to grow.
        if (pending_.size() - at_ > MaxLineBytes) {
            stage_ = Stage::Bad;
        }
        return false;
    }
    if (end - at_ > MaxLineBytes) {
        stage_ = Stage::Bad;
        return false;
    }
    line = pending_.mid(at_, end - at_);
    at_ = end + 1;
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    return true;
}

HttpResponse::Progress HttpResponse::Parse() {
    while (stage_ != Stage::Done && stage_ != Stage::Bad) {
        const qint64 available = pending_.size() - at_;
        QByteArray line;
        switch (stage_) {
        case Stage::StatusLine:
            if (!NextLine(line)) {
                return State();
            }
            if (!StatusLine(line)) {
                stage_ = Stage::Bad;
            }
            break;
        case Stage::Headers:
        case Stage::Trailers:
            if (!NextLine(line)) {
                return State();
            }
            if (line.isEmpty()) {
                if (stage_ == Stage::Trailers) {
                    stage_ = Stage::Done;
                } else if (!HeadersEnded()) {
                    stage_ = Stage::Bad;
                }
            } else if (!HeaderLine(line)) {
                stage_ = Stage::Bad;
            }
            break;
        case Stage::LengthBody:
        case Stage::ChunkData:
        case Stage::BodyToEnd: {
            if (available == 0) {
                return State();
            }
            // A run-to-close body takes all that is available; the others stop at left_, so the
            // line break after a chunk stays for ChunkEnd.
            const qint64 count =
                stage_ == Stage::BodyToEnd ? available : std::min(available, left_);
            TakeBody(count);
            if (stage_ != Stage::BodyToEnd && left_ == 0) {
                stage_ = stage_ == Stage::LengthBody ? Stage::Done : Stage::ChunkEnd;
            }
            break;
        }
        case Stage::ChunkSize:
            if (!NextLine(line)) {
                return State();
            }
            if (!ChunkSizeLine(line)) {
                stage_ = Stage::Bad;
            }
            break;
        case Stage::ChunkEnd:
            if (!NextLine(line)) {
                return State();
            }
            stage_ = line.isEmpty() ? Stage::ChunkSize : Stage::Bad;
            break;
        case Stage::Done:
        case Stage::Bad:
            break;
        }
    }
    return State();
}

bool HttpResponse::StatusLine(const QByteArray& line) {
    // "HTTP/1.x 200 Reason"; the reason may be empty.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !IsDigit(line[7]) || line[8] != ' ' ||
        !IsDigit(line[9]) || !IsDigit(line[10]) || !IsDigit(line[11]) ||
        (line.size() > 12 && line[12] != ' ')) {
        return false;
    }
    status_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    if (status_ < 100 || status_ == 101) { // nothing here switches protocols
        return false;
    }
    // Reset for each status line because a 1xx answer comes back here, and its headers must not
    // carry over to the final answer.
    headerLines_ = 0;
    length_ = -1;
    chunked_ = false;
    location_.clear();
    stage_ = Stage::Headers;
    return true;
}

bool HttpResponse::HeaderLine(const QByteArray& line) {
    if (++headerLines_ > MaxHeaderLines) {
        return false;
    }
    if (stage_ == Stage::Trailers) {
        return true; // counted, never used
    }
    const qsizetype colon = line.indexOf(':');
    // A line folded onto the one before starts with a blank; that old form is refused.
    if (colon <= 0 || !IsHeaderName(line.left(colon))) {
        return false;
    }
    const QByteArray name = line.left(colon).toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") {
        // Bounded by the budget, so a body announced larger than the fetch may read fails while
        // the headers are still arriving.
        const qint64 length = Length(value, budget_);
        if (length < 0 || (length_ >= 0 && length != length_)) {
            return false; // unreadable, larger than the budget, or two that disagree
        }
        length_ = length;
    } else if (name == "transfer-encoding") {
        const QByteArray coding = value.toLower();
        // A single coding only: "gzip, chunked" is refused.
        if (coding == "chunked") {
            chunked_ = true;
        } else if (coding != "identity") {
            return false; // nothing was asked for that needs decoding
        }
    } else if (name == "location") {
        location_ = value;
    }
    return true;
}

bool HttpResponse::HeadersEnded() {
    if (status_ < 200) { // an interim answer; the real one follows
        stage_ = Stage::StatusLine;
        return true;
    }
    body_.clear();
    // 204 and 304 have no body whatever their headers say; chunked wins over Content-Length when
    // both are given.
    if (status_ == 204 || status_ == 304) {
        stage_ = Stage::Done;
    } else if (chunked_) {
        stage_ = Stage::ChunkSize;
    } else if (length_ >= 0) {
        left_ = length_;
        stage_ = left_ == 0 ? Stage::Done : Stage::LengthBody;
    } else {
        stage_ = Stage::BodyToEnd;
    }
    return true;
}

bool HttpResponse::ChunkSizeLine(const QByteArray& line) {
    qint64 size = 0;
    qsizetype digits = 0;
    // Reads hex digits up to the first other character: "1a;ext" gives 26 and the extension after
    // ';' is ignored. The size is checked against the budget after each digit.
    for (; digits < line.size(); ++digits) {
        const int value = HexValue(line[digits]);
        if (value < 0) {
            break;
        }
        size = size * 16 + value;
        if (size > budget_) {
            return false;
        }
    }
    if (digits == 0 || (digits < line.size() && line[digits] != ';' && line[digits] != ' ' &&
                        line[digits] != '\t')) {
        return false;
    }
    // A zero-size chunk is the last; the line count starts again so trailers get their own
    // MaxHeaderLines.
    if (size == 0) {
        stage_ = Stage::Trailers;
        headerLines_ = 0;
        return true;
    }
    left_ = size;
    stage_ = Stage::ChunkData;
    return true;
}

void HttpResponse::TakeBody(qint64 count) {
    body_.append(pending_.constData() + at_, static_cast<qsizetype>(count));
    at_ += static_cast<qsizetype>(count);
    left_ -= count;
}

} // namespace kettrik
