#include "resources/dialog_builder.h"

#include <QtGlobal>

namespace kettrik {

QHash<int, QWidget*> BuildFromTemplate(QWidget* surface, const DialogTemplate& layout,
                                       const CustomControlFactory& factory) {
    surface->setFont(DialogFont());
    const DialogUnits units(surface->font());
    surface->setFixedSize(units.X(layout.Width), units.Y(layout.Height));
    if (surface->isWindow() && !layout.Caption.isEmpty()) {
        surface->setWindowTitle(layout.Caption);
    }
    return BuildDialogControls(surface, layout, factory);
}

// A template and the code built on it disagree: no later line could work with the control.
void ControlLookupFailed(int templateId, int controlId, const char* name,
                         const char* expectedClass) {
    qFatal("Dialog template %d: control %s (%d) is missing or not a %s", templateId, name,
           controlId, expectedClass);
}

} // namespace kettrik
