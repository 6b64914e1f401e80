// Files dragged onto the window from a file manager or another program.
#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace kettrik {

// The local file the drag carries when it carries exactly one whose extension is one of
// `extensions` (without the dot, in any case); empty otherwise. Several files at once are
// refused: only one can be opened or taken.
QString DraggedFile(const QMimeData* data, const QStringList& extensions);

} // namespace kettrik
