/*
 * Sets a box's text and moves its cursor to position 0.
 */
#include "editors/page_controls.h"

#include <QLineEdit>

namespace kettrik {

void ShowTextFromStart(QLineEdit* box, const QString& text) {
    box->setText(text);
    box->setCursorPosition(0);
}

} // namespace kettrik
