// A tiny HTTP server on 127.0.0.1 for the tests that fetch news: each path has a fixed
// behaviour (an answer, silence, or a body larger than anyone should read), and the paths
// asked for are recorded. Connections end with the server.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

namespace kettrik::test {

class LoopbackHttpServer : public QObject {
public:
    LoopbackHttpServer();

    // The address of a path on this server.
    QString Url(const QString& path) const;
    void Serve(const QString& path, const QByteArray& body, int status = 200);
    // Accepts the connection and reads the request, then says nothing.
    void Silent(const QString& path);
    // Answers 200 without a length and sends this many bytes.
    void Flood(const QString& path, qint64 bytes);
    // Sends these bytes as they are, then closes the connection.
    void Raw(const QString& path, const QByteArray& response);
    // Sends head, then repeat again and again for as long as the client reads: endless
    // header lines, or one header field that never ends.
    void Endless(const QString& path, const QByteArray& head, const QByteArray& repeat);
    const QStringList& Requests() const { return requests_; }
    // Connections accepted and not yet closed by either side.
    int OpenConnections() const { return open_; }

private:
    struct Behaviour {
        enum Kind { Answer, Silence, Flood, Endless } Kind = Answer;
        QByteArray Response;
        qint64 Bytes = 0;
        QByteArray Repeat;
    };
    void Accept();
    void Respond(class QTcpSocket* socket, const QByteArray& request);

    QTcpServer server_;
    QHash<QString, Behaviour> paths_;
    QStringList requests_;
    int open_ = 0;
};

} // namespace kettrik::test
