/*
 * Keeps at most one HttpGet per layer in fetches_, held through QPointer so a deleted fetch reads
 * as null. Fetch cancels the layer's earlier fetch before starting a new one. Finished checks that
 * the reporting fetch is still the one registered for its layer, so a result from a replaced fetch
 * is not emitted as Loaded.
 */
#include "news/movie_loader.h"

namespace kettrik {

MovieLoader::MovieLoader(QObject* parent) : QObject(parent) {}

MovieLoader::~MovieLoader() {
    for (auto& [layer, fetch] : fetches_) {
        if (fetch) {
            // Cut before Abort so nothing reaches this object while it is destroyed.
            fetch->disconnect(this);
            fetch->Abort();
        }
    }
}

void MovieLoader::Fetch(int layer, const QUrl& address) {
    Cancel(layer);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return;
    }
    auto* fetch = new HttpGet(address, limits_, this);
    fetches_[layer] = fetch;
    connect(fetch, &HttpGet::Finished, this, [this, layer, fetch](bool ok, const QByteArray& body) {
        Finished(layer, fetch, ok, body);
    });
    fetch->Start();
}

void MovieLoader::Cancel(int layer) {
    const auto found = fetches_.find(layer);
    if (found == fetches_.end()) {
        return;
    }
    QPointer<HttpGet> fetch = found->second;
    fetches_.erase(found);
    if (fetch) {
        fetch->disconnect(this);
        fetch->Abort();
        fetch->deleteLater();
    }
}

bool MovieLoader::IsLoading(int layer) const {
    const auto found = fetches_.find(layer);
    return found != fetches_.end() && found->second && found->second->IsRunning();
}

void MovieLoader::Finished(int layer, HttpGet* fetch, bool ok, const QByteArray& body) {
    // Deleted later, not now, because this runs inside the fetch's own Finished signal.
    fetch->deleteLater();
    const auto found = fetches_.find(layer);
    if (found == fetches_.end() || found->second != fetch) {
        return;
    }
    fetches_.erase(found);
    if (ok) {
        emit Loaded(layer, body);
    }
}

} // namespace kettrik
