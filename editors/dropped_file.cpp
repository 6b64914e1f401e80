/*
 * Accepts a drag only when it carries exactly one local file, not a folder, whose suffix matches
 * one of the listed extensions, compared case-insensitively; anything else yields an empty string.
 */
#include "editors/dropped_file.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace kettrik {

QString DraggedFile(const QMimeData* data, const QStringList& extensions) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return {};
    }
    QString path = urls.front().toLocalFile();
    const QFileInfo info(path);
    if (info.isDir() || !extensions.contains(info.suffix(), Qt::CaseInsensitive)) {
        return {};
    }
    return path;
}

} // namespace kettrik
