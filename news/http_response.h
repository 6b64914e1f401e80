// Reads one HTTP/1.1 response as it arrives, trusting none of it: the status line, every
// header line and the body count against one byte budget, and lines, header counts and chunk
// sizes have bounds of their own, so a server that never stops talking is refused early.
#pragma once

#include <QByteArray>

namespace kettrik {

class HttpResponse {
public:
    enum class Progress { NeedMore, Complete, Malformed };

    // The longest status, header or chunk-size line, and the most header lines (trailers
    // included) a response may have.
    static constexpr qsizetype MaxLineBytes = 8192;
    static constexpr int MaxHeaderLines = 100;

    explicit HttpResponse(qint64 maxBytes) : budget_(maxBytes) {}

    // Takes the next bytes from the connection.
    Progress Feed(const QByteArray& bytes);
    // The connection has ended: complete only if the body ran to the end of the connection.
    Progress End();

    int Status() const { return status_; }
    const QByteArray& Location() const { return location_; }
    const QByteArray& Body() const { return body_; }
    // Bytes taken so far (all of them, headers included).
    qint64 Received() const { return received_; }

private:
    enum class Stage {
        StatusLine,
        Headers,
        LengthBody,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailers,
        BodyToEnd,
        Done,
        Bad
    };

    Progress Parse();
    // The next line without its line break, or false when it has not arrived yet (or is too
    // long, which makes the response malformed).
    bool NextLine(QByteArray& line);
    bool StatusLine(const QByteArray& line);
    bool HeaderLine(const QByteArray& line);
    bool HeadersEnded();
    bool ChunkSizeLine(const QByteArray& line);
    void TakeBody(qint64 count);
    Progress State() const;

    qint64 budget_;
    qint64 received_ = 0;
    QByteArray pending_; // bytes not parsed yet
    qsizetype at_ = 0;   // where parsing goes on in pending_
    Stage stage_ = Stage::StatusLine;
    int status_ = 0;
    int headerLines_ = 0;
    qint64 length_ = -1; // Content-Length, -1 when none was given
    bool chunked_ = false;
    qint64 left_ = 0; // body or chunk bytes still to come
    QByteArray location_;
    QByteArray body_;
};

} // namespace kettrik
