#include "gui/loopback_http_server.h"

#include <memory>

#include <QTcpSocket>

namespace kettrik::test {

LoopbackHttpServer::LoopbackHttpServer() {
    // Port 0 lets the system choose a free port, and Url reads it back, so tests running side by
    // side never collide; failing to listen ends the program at once.
    if (!server_.listen(QHostAddress::LocalHost, 0)) {
        qFatal("the loopback server could not listen");
    }
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::Accept);
}

QString LoopbackHttpServer::Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void LoopbackHttpServer::Serve(const QString& path, const QByteArray& body, int status) {
    Behaviour behaviour;
    // Content-Length is the body's size in bytes, so a body of "hello" is sent with
    // "Content-Length: 5". The reason phrase is "Fixed" whatever the status.
    behaviour.Response = "HTTP/1.1 " + QByteArray::number(status) +
                         " Fixed\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // insert replaces any earlier behaviour for the same path, so the last call for a path wins.
    paths_.insert(path, behaviour);
}

void LoopbackHttpServer::Silent(const QString& path) {
    Behaviour behaviour;
    behaviour.Kind = Behaviour::Silence;
    paths_.insert(path, behaviour);
}

void LoopbackHttpServer::Flood(const QString& path, qint64 bytes) {
    Behaviour behaviour;
    behaviour.Kind = Behaviour::Flood;
    behaviour.Bytes = bytes;
    paths_.insert(path, behaviour);
}

void LoopbackHttpServer::Raw(const QString& path, const QByteArray& response) {
    Behaviour behaviour;
    behaviour.Response = response;
    paths_.insert(path, behaviour);
}

void LoopbackHttpServer::Endless(const QString& path, const QByteArray& head,
                                 const QByteArray& repeat) {
    Behaviour behaviour;
    behaviour.Kind = Behaviour::Endless;
    behaviour.Response = head;
    behaviour.Repeat = repeat;
    paths_.insert(path, behaviour);
}

void LoopbackHttpServer::Accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Parenting the socket to the server deletes it with the server, which is what ends
        // connections that are still open.
        socket->setParent(this);
        ++open_;
        // disconnected fires whichever side closes, so OpenConnections drops for a client that
        // gives up as well as for a server that closes.
        connect(socket, &QTcpSocket::disconnected, this, [this] { --open_; });
        // Shared so the buffer outlives Accept and accumulates across every readyRead of this one
        // socket.
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            // Completeness is checked before the new bytes are appended, so Respond runs exactly
            // once: on the read that first brings the blank line. Bytes arriving later, such as a
            // body, never trigger a second answer.
            const bool complete = request->contains("\r\n\r\n");
            request->append(socket->readAll());
            if (!complete && request->contains("\r\n\r\n")) {
                Respond(socket, *request);
            }
        });
    }
}

void LoopbackHttpServer::Respond(QTcpSocket* socket, const QByteArray& request) {
    // The path is the second blank-separated token of the request line, so "GET /news?x=1
    // HTTP/1.1" gives "/news?x=1", query included. A line without a blank gives an empty path.
    const QString path = QString::fromLatin1(request.split(' ').value(1));
    requests_ << path;
    // Any path without a registered behaviour is answered 404 with an empty body and the
    // connection is closed, and it is still recorded in requests_.
    const Behaviour behaviour =
        paths_.value(path, Behaviour{Behaviour::Answer,
                                     "HTTP/1.1 404 Not Found\r\nContent-"
                                     "Length: 0\r\nConnection: close\r\n\r\n",
                                     0,
                                     {}});
    switch (behaviour.Kind) {
    case Behaviour::Silence:
        // The socket stays open and unanswered, so the client has to give up on its own.
        return;
    case Behaviour::Answer:
        socket->write(behaviour.Response);
        // disconnectFromHost closes only after the pending bytes are written, so the whole
        // response reaches the client first.
        socket->disconnectFromHost();
        return;
    case Behaviour::Flood: {
        // With no Content-Length, the body can only end when the connection ends.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
        // Shared so the count of bytes still to send survives between bytesWritten signals.
        auto left = std::make_shared<qint64>(behaviour.Bytes);
        const auto more = [socket, left] {
            // Each call adds at most one 16384-byte chunk, and only while under 65536 bytes are
            // queued, so memory stays bounded. For 40000 bytes the chunks are 16384, 16384 and
            // 7232.
            if (*left > 0 && socket->bytesToWrite() < 65536) {
                const qint64 chunk = std::min<qint64>(*left, 16384);
                socket->write(QByteArray(static_cast<qsizetype>(chunk), 'x'));
                *left -= chunk;
            }
        };
        // Using the socket as the context ties this connection to the socket's life.
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        // The first chunk is written here; from then on each bytesWritten adds the next one.
        more();
        return;
    }
    case Behaviour::Endless: {
        socket->write(behaviour.Response);
        const QByteArray repeat = behaviour.Repeat;
        const auto more = [socket, repeat] {
            // Refills the queue up to 64 KiB on every bytesWritten and stops writing once the
            // client has disconnected.
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 65536) {
                socket->write(repeat);
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
        return;
    }
    }
}

} // namespace kettrik::test
