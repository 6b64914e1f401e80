// Paths cross from the windows to the core here. Qt holds file names as text; the core and
// the operating system take them as the bytes the file system stores, in the local 8-bit
// encoding, so a name that is not valid UTF-8 still reaches its file.
#pragma once

#include <string>

#include <QFile>
#include <QString>

namespace kettrik {

inline std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace kettrik
