#include "resources/menu_resources.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>

namespace kettrik {

namespace {

QJsonObject ReadJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

MenuItemTemplate ReadItem(const QJsonObject& o) {
    MenuItemTemplate item;
    item.Text = o.value(QLatin1String("text")).toString();
    item.Command = o.value(QLatin1String("command")).toInt();
    item.Separator = o.value(QLatin1String("separator")).toBool();
    for (const QJsonValue child : o.value(QLatin1String("items")).toArray()) {
        item.Items.push_back(ReadItem(child.toObject()));
    }
    return item;
}

// The shortcut an item shows, kept apart from the text so that its name is the text alone.
constexpr const char* ShownShortcutProperty = "kettrikShownShortcut";

void ShowShortcuts(QMenu& menu, bool shown) {
    for (QAction* action : menu.actions()) {
        const QVariant shortcut = action->property(ShownShortcutProperty);
        if (shortcut.isValid()) {
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcut(shown ? shortcut.value<QKeySequence>() : QKeySequence());
        }
    }
}

} // namespace

MenuTemplate LoadMenuTemplate(int id) {
    const QJsonObject json = ReadJson(QStringLiteral(":/menus/%1.json").arg(id));
    MenuTemplate menu;
    if (json.isEmpty()) {
        return menu;
    }
    menu.Id = json.value(QLatin1String("id")).toInt();
    for (const QJsonValue popup : json.value(QLatin1String("popups")).toArray()) {
        menu.Popups.push_back(ReadItem(popup.toObject()));
    }
    return menu;
}

void BuildMenuItems(QMenu* menu, const MenuItemTemplate& popup) {
    bool labelled = false;
    for (const MenuItemTemplate& item : popup.Items) {
        if (item.Separator) {
            menu->addSeparator();
        } else if (item.IsPopup()) {
            BuildMenuItems(menu->addMenu(item.Text), item);
        } else {
            // The shortcut goes to the action, where the menu shows it in its own column and a
            // screen reader tells it apart from the item's name. A shortcut text that is no key
            // sequence ("Ctrl-V") stays in the text as written.
            QString text = item.Text;
            QKeySequence shortcut;
            if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
                const QString keys = text.mid(tab + 1);
                const QKeySequence parsed(keys, QKeySequence::PortableText);
                if (!parsed.isEmpty() && parsed.toString(QKeySequence::PortableText) == keys) {
                    text.truncate(tab);
                    shortcut = parsed;
                }
            }
            QAction* action = menu->addAction(text);
            action->setData(item.Command);
            if (!shortcut.isEmpty()) {
                action->setProperty(ShownShortcutProperty, shortcut);
                labelled = true;
            }
        }
    }
    if (labelled) {
        // The shortcuts only label the items: the window's accelerators do the work. They are
        // set while the menu is open, when the window's own keys do not apply, so a key never
        // has two owners (Qt would then run neither).
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { ShowShortcuts(*menu, true); });
        QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] { ShowShortcuts(*menu, false); });
    }
}

void BuildMenuBar(QMenuBar* bar, const MenuTemplate& menu) {
    for (const MenuItemTemplate& popup : menu.Popups) {
        BuildMenuItems(bar->addMenu(popup.Text), popup);
    }
}

QString MenuItemText(const QAction* action) {
    const auto shortcut = action->property(ShownShortcutProperty).value<QKeySequence>();
    return shortcut.isEmpty()
               ? action->text()
               : action->text() + QLatin1Char('\t') + shortcut.toString(QKeySequence::PortableText);
}

QAction* FindCommand(const QMenu* menu, int command) {
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr) {
            if (QAction* found = FindCommand(action->menu(), command)) {
                return found;
            }
        } else if (!action->isSeparator() && action->data().toInt() == command) {
            return action;
        }
    }
    return nullptr;
}

QVector<AcceleratorTemplate> LoadAccelerators(int id) {
    const QJsonObject json = ReadJson(QStringLiteral(":/accelerators/%1.json").arg(id));
    QVector<AcceleratorTemplate> table;
    for (const QJsonValue value : json.value(QLatin1String("keys")).toArray()) {
        const QJsonObject o = value.toObject();
        table.push_back({QKeySequence::fromString(o.value(QLatin1String("key")).toString(),
                                                  QKeySequence::PortableText),
                         o.value(QLatin1String("command")).toInt()});
    }
    return table;
}

} // namespace kettrik
