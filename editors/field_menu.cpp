/*
 * Builds the value and time boxes' context menus from the oscillator tab menu resource and
 * connects items found by command id. The edit items act on the box itself, and the other items
 * are set up by callers through SetUpFieldMenuItem.
 */
#include "editors/field_menu.h"

#include <QLineEdit>
#include <QMenu>

#include "resources/menu_resources.h"

namespace kettrik {

std::unique_ptr<QMenu> CreateFieldMenu(FieldMenu which, QLineEdit& field) {
    auto menu = std::make_unique<QMenu>(&field);
    const MenuTemplate resource = LoadMenuTemplate(ids::OscillatorTabMenu);
    const int popup = static_cast<int>(which);
    // A popup index the resource lacks leaves the menu empty.
    if (popup < resource.Popups.size()) {
        BuildMenuItems(menu.get(), resource.Popups[popup]);
    }
    // The shortcuts themselves belong to the window's accelerators; here they act on the box.
    const auto connectItem = [&menu](int command, auto&& action) {
        if (QAction* item = FindCommand(menu.get(), command)) {
            // The item is the context object, so the connection lasts only as long as the item.
            QObject::connect(item, &QAction::triggered, item, action);
        }
    };
    connectItem(field_command::Copy, [&field] { field.copy(); });
    connectItem(field_command::Cut, [&field] { field.cut(); });
    connectItem(field_command::Paste, [&field] { field.paste(); });
    return menu;
}

void SetUpFieldMenuItem(const QMenu& menu, int command, bool checked, bool enabled,
                        std::function<void()> action) {
    QAction* item = FindCommand(&menu, command);
    if (item == nullptr) {
        return;
    }
    // An item must be made checkable before its check mark can be set.
    item->setCheckable(true);
    item->setChecked(checked);
    item->setEnabled(enabled);
    QObject::connect(item, &QAction::triggered, item, std::move(action));
}

} // namespace kettrik
