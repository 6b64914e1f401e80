#include "editors/page_controls.h"

#include <QLineEdit>
#include <QWidget>

namespace kettrik {

QHash<int, QWidget*> BuildPage(QWidget* page, const DialogTemplate& layout,
                               const CustomControlFactory& factory) {
    page->setFont(DialogFont());
    const DialogUnits units(page->font());
    page->setFixedSize(units.X(layout.Width), units.Y(layout.Height));
    return BuildDialogControls(page, layout, factory);
}

void ShowTextFromStart(QLineEdit* box, const QString& text) {
    box->setText(text);
    box->setCursorPosition(0);
}

} // namespace kettrik
