// One GET over HTTP/1.1 (or HTTPS), done by the program itself so that every byte the server
// sends, status line and headers included, counts against the fetch's limits: time runs over
// the whole fetch, redirects included, and the byte budget covers every response it reads.
#pragma once

#include <chrono>

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include "news/http_response.h"

class QTcpSocket;

namespace kettrik {

struct HttpGetLimits {
    std::chrono::milliseconds Timeout{15000}; // for the whole fetch, redirects included
    qint64 MaxBytes = qint64{256} * 1024;     // for everything read, headers included
};

class HttpGet : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxRedirects = 5;

    HttpGet(const QUrl& address, const HttpGetLimits& limits, QObject* parent = nullptr);
    ~HttpGet() override;

    // Starts the fetch. Finished follows once, from the event loop, unless Abort comes first.
    void Start();
    // Ends the fetch and its connection at once, without Finished.
    void Abort();
    bool IsRunning() const { return running_; }

signals:
    // ok: a 2xx answer read whole within the limits; body is its content.
    void Finished(bool ok, const QByteArray& body);

private:
    void Connect(const QUrl& address);
    void SendRequest();
    void Read();
    void Ended();
    void Conclude(HttpResponse::Progress progress);
    void Redirect();
    void Finish(bool ok, const QByteArray& body = {});
    void DropSocket();

    QUrl address_;
    HttpGetLimits limits_;
    QTimer deadline_;
    QTcpSocket* socket_ = nullptr;
    HttpResponse response_{0};
    qint64 spent_ = 0; // bytes read in earlier responses of this fetch
    int redirects_ = 0;
    bool running_ = false;
};

} // namespace kettrik
