// Building a window or page from its dialog template, in one place for every window.
//
// BuildUi<Ui::X>(surface) loads template X, sizes the surface to it in the dialog font, creates
// its controls and returns the struct generated from the template (resources/*_controls.h), with a
// typed pointer per named control. The lookup is checked: a control whose widget is not of the
// class the struct declares ends the program with its name, rather than being cast blindly.
#pragma once

#include <QHash>
#include <QWidget>

#include "resources/resource_loader.h"

namespace kettrik {

// Gives surface the dialog font and the template's size (and caption, when it is a window),
// then creates the template's controls on it. Returns the controls by id.
QHash<int, QWidget*> BuildFromTemplate(QWidget* surface, const DialogTemplate& layout,
                                       const CustomControlFactory& factory = {});

[[noreturn]] void ControlLookupFailed(int templateId, int controlId, const char* name,
                                      const char* expectedClass);

template <class Widget>
Widget* CheckedControl(const QHash<int, QWidget*>& controls, int templateId, int controlId,
                       const char* name) {
    auto* control = qobject_cast<Widget*>(controls.value(controlId));
    if (control == nullptr) {
        ControlLookupFailed(templateId, controlId, name, Widget::staticMetaObject.className());
    }
    return control;
}

template <class Ui> Ui BuildUi(QWidget* surface, const CustomControlFactory& factory = {}) {
    Ui ui;
    ui.Setup(BuildFromTemplate(surface, LoadDialogTemplate(Ui::TemplateId), factory));
    return ui;
}

} // namespace kettrik
