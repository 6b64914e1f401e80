// Fetches movies for the banner's layers over HTTP. What comes back is untrusted: every fetch
// is bounded in time and size, headers included, and a fetch that fails in any way simply
// delivers nothing.
#pragma once

#include <map>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include "news/http_get.h"

namespace kettrik {

using MovieLoadLimits = HttpGetLimits;

class MovieLoader : public QObject {
    Q_OBJECT
public:
    explicit MovieLoader(QObject* parent = nullptr);
    ~MovieLoader() override;

    void SetLimits(const MovieLoadLimits& limits) { limits_ = limits; }
    // Starts fetching an http or https address for a layer, ending that layer's earlier fetch.
    void Fetch(int layer, const QUrl& address);
    void Cancel(int layer);
    bool IsLoading(int layer) const;

signals:
    // The body of a successful fetch (a 2xx answer within the limits).
    void Loaded(int layer, const QByteArray& body);

private:
    void Finished(int layer, HttpGet* fetch, bool ok, const QByteArray& body);

    MovieLoadLimits limits_;
    std::map<int, QPointer<HttpGet>> fetches_;
};

} // namespace kettrik
