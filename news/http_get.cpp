/*
 * Runs one GET itself over a QTcpSocket, or a QSslSocket for https, and hands every byte read to
 * an HttpResponse whose budget is what the fetch has left. Start arms one single-shot deadline for
 * the whole fetch and calls Connect, which sends the request once the socket is connected or
 * encrypted. Read feeds data to the parser, and Conclude acts when the parser decides or the
 * connection ends. A redirect adds the bytes read so far to spent_ and calls Connect again under
 * the same deadline. Every outcome ends in Finish, which running_ limits to one Finished signal,
 * none after Abort.
 */
#include "news/http_get.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace kettrik {

namespace {

constexpr qint64 ReadPiece = qint64{16} * 1024;

bool IsWebAddress(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool IsHttps(const QUrl& address) {
    return address.scheme().compare("https", Qt::CaseInsensitive) == 0;
}

// The request line's target, or empty when the address holds what may not go on that line.
QByteArray Target(const QUrl& address) {
    QByteArray target = address.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) {
        target = "/";
    }
    if (address.hasQuery()) {
        target += '?' + address.query(QUrl::FullyEncoded).toLatin1();
    }
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        // A space would split the request line and a CR or LF would end it, so any control, blank
        // or non-ASCII byte makes the target empty, which Connect treats as a failed fetch.
        if (byte <= 0x20 || byte >= 0x7f) {
            return {};
        }
    }
    return target;
}

QByteArray HostHeader(const QUrl& address) {
    QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
    // A host holding a colon is an IPv6 literal, which the Host header needs in brackets: ::1 on
    // port 8080 gives [::1]:8080. port() is -1 when the address names no port, so none is added.
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    if (address.port() >= 0) {
        host += ':' + QByteArray::number(address.port());
    }
    return host;
}

} // namespace

HttpGet::HttpGet(const QUrl& address, const HttpGetLimits& limits, QObject* parent)
    : QObject(parent), address_(address), limits_(limits) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { Finish(false); });
}

HttpGet::~HttpGet() {
    DropSocket();
}

void HttpGet::Start() {
    running_ = true;
    deadline_.start(limits_.Timeout);
    Connect(address_);
}

void HttpGet::Abort() {
    running_ = false;
    deadline_.stop();
    DropSocket();
}

void HttpGet::Connect(const QUrl& address) {
    DropSocket();
    address_ = address;
    // Each response may read only what earlier ones left: with MaxBytes 262144 and a 400-byte
    // redirect response, the next parser's budget is 261744.
    response_ = HttpResponse(limits_.MaxBytes - spent_);
    if (!IsWebAddress(address) || Target(address).isEmpty()) {
        // Reported from the event loop, as every other outcome is.
        QTimer::singleShot(0, this, [this] { Finish(false); });
        return;
    }
    const bool https = IsHttps(address);
    if (https && !QSslSocket::supportsSsl()) {
        QTimer::singleShot(0, this, [this] { Finish(false); });
        return;
    }
    QTcpSocket* socket = https ? new QSslSocket(this) : new QTcpSocket(this);
    socket_ = socket;
    // Qt reads ahead of us only this far; what we take counts against the budget.
    socket->setReadBufferSize(ReadPiece * 4);
    connect(socket, &QTcpSocket::readyRead, this, &HttpGet::Read);
    connect(socket, &QTcpSocket::disconnected, this, &HttpGet::Ended);
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) {
                if (error == QAbstractSocket::RemoteHostClosedError) {
                    Ended(); // the end of a body that runs to the end of the connection
                } else {
                    Finish(false);
                }
            });
    const quint16 port =
        static_cast<quint16>(address.port(https ? 443 : 80)); // QUrl keeps ports in 0..65535
    if (https) {
        auto* ssl = static_cast<QSslSocket*>(socket);
        connect(ssl, &QSslSocket::encrypted, this, &HttpGet::SendRequest);
        ssl->connectToHostEncrypted(address.host(), port);
    } else {
        connect(socket, &QTcpSocket::connected, this, &HttpGet::SendRequest);
        socket->connectToHost(address.host(), port);
    }
}

void HttpGet::SendRequest() {
    if (socket_ == nullptr) {
        return;
    }
    socket_->write("GET " + Target(address_) + " HTTP/1.1\r\nHost: " + HostHeader(address_) +
                   "\r\nUser-Agent: Kettrik-Orvalene\r\nAccept: */*\r\nConnection: close\r\n\r\n");
}

void HttpGet::Read() {
    while (socket_ != nullptr && socket_->bytesAvailable() > 0) {
        const HttpResponse::Progress progress = response_.Feed(socket_->read(ReadPiece));
        if (progress != HttpResponse::Progress::NeedMore) {
            Conclude(progress);
            return;
        }
    }
}

void HttpGet::Ended() {
    if (socket_ == nullptr) {
        return;
    }
    Read();
    // Read may already have concluded the response and dropped the socket; without this check it
    // would be concluded twice.
    if (socket_ != nullptr) {
        Conclude(response_.End());
    }
}

void HttpGet::Conclude(HttpResponse::Progress progress) {
    if (progress != HttpResponse::Progress::Complete) {
        Finish(false);
        return;
    }
    const int status = response_.Status();
    const bool redirect =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (redirect) {
        Redirect();
    } else {
        Finish(status >= 200 && status <= 299, response_.Body());
    }
}

void HttpGet::Redirect() {
    const QUrl next = address_.resolved(QUrl::fromEncoded(response_.Location(), QUrl::StrictMode));
    // Never from an encrypted address to a plain one.
    if (response_.Location().isEmpty() || ++redirects_ > MaxRedirects || !IsWebAddress(next) ||
        (IsHttps(address_) && !IsHttps(next))) {
        Finish(false);
        return;
    }
    spent_ += response_.Received();
    Connect(next);
}

void HttpGet::Finish(bool ok, const QByteArray& body) {
    if (!running_) {
        return;
    }
    // Copied before Abort and the signal because body may refer to response_, which a receiver
    // that starts the fetch again would replace.
    const QByteArray result = ok ? body : QByteArray();
    Abort();
    emit Finished(ok, result);
}

void HttpGet::DropSocket() {
    if (socket_ == nullptr) {
        return;
    }
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    // Signals are cut first so the socket's own disconnected or error signals do not re-enter this
    // object. deleteLater is used because this can run inside one of those signal handlers.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace kettrik
