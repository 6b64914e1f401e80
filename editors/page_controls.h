// What the two parameter pages share: building a page from its layout, and how they show a
// value in a box.
#pragma once

#include <QHash>

#include "resources/resource_loader.h"

class QLineEdit;
class QString;
class QWidget;

namespace kettrik {

// Sizes the page to its layout and creates its controls in the dialog font.
QHash<int, QWidget*> BuildPage(QWidget* page, const DialogTemplate& layout,
                               const CustomControlFactory& factory);

// Sets a box's text the way the program writes values: the reader sees its beginning, not
// the tail that a narrow box scrolls to ("1.0255", not ".0255").
void ShowTextFromStart(QLineEdit* box, const QString& text);

} // namespace kettrik
