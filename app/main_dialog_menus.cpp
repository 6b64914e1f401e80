// The main window's command layer: the menu bar, the accelerators, the context menu of the
// oscillator tab row and its Insert and Delete keys, and the dispatch of every command.
#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTabBar>

#include "app/main_dialog.h"
#include "app/web_links.h"
#include "platform/recent_sounds.h"
#include "product/web_addresses.h"
#include "resources/menu_resources.h"
#include "resources/resource_ids.h"

namespace kettrik {

namespace {

// The context menu opens this far right of the pointer, so the button's release does not
// land on its first item.
constexpr int ContextMenuOffset = 10;

// Pairs a menu command with the sample rate in hertz that it sets.
struct SampleFrequencyItem {
    int Command;
    int Hertz;
};
// BuildMenus makes each of these items checkable, CheckSampleFrequencyMenu checks the one equal to
// the sound's SampleFrequency, and ExecuteCommand turns the command into SetSampleFrequency. A
// rate outside the table leaves all three unchecked.
constexpr SampleFrequencyItem SampleFrequencyItems[] = {
    {command::SampleFrequency22050, 22050},
    {command::SampleFrequency44100, 44100},
    {command::SampleFrequency48000, 48000},
};

} // namespace

void CMainDialog::BuildMenus() {
    menuBar_ = new QMenuBar(this);
    BuildMenuBar(menuBar_, LoadMenuTemplate(ids::MainMenu));
    // The item's label is its template text followed by the maker's host name.
    QAction* homepage = MenuCommand(command::AuthorHomepage);
    homepage->setText(homepage->text() + QString::fromLatin1(web::MakerHost));
    for (const SampleFrequencyItem& item : SampleFrequencyItems) {
        MenuCommand(item.Command)->setCheckable(true);
    }
    // Looks only one level down, among the items of each top-level popup, for a submenu holding
    // the first recent-sound command. If several matched, the last one found would be kept.
    for (QAction* popup : menuBar_->actions()) {
        for (QAction* item :
             popup->menu() != nullptr ? popup->menu()->actions() : QList<QAction*>()) {
            if (item->menu() != nullptr && FindCommand(item->menu(), command::RecentSoundFirst)) {
                recentMenu_ = item->menu();
            }
        }
    }
    // Must come after the search above, since it fills recentMenu_.
    RebuildRecentSounds();
    // The accelerators belong to the window, not to the menu items: they work while a text
    // box has the focus (a text box keeps its own Copy, Cut, Paste and Undo keys).
    for (const AcceleratorTemplate& key : LoadAccelerators(ids::MainAccelerators)) {
        // Each accelerator is an action with no text that lives on the dialog. The pair in
        // accelerators_ keeps the command it stands for, and CommandActions returns these actions
        // after the menu items.
        auto* action = new QAction(this);
        action->setShortcut(key.Key);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        accelerators_.push_back({action, key.Command});
    }
}

// Searches the top-level popups in menu bar order, so the first match wins; null when no popup
// holds the command.
QAction* CMainDialog::MenuCommand(int command) const {
    for (QAction* popup : menuBar_->actions()) {
        if (popup->menu() != nullptr) {
            if (QAction* found = FindCommand(popup->menu(), command)) {
                return found;
            }
        }
    }
    return nullptr;
}

void CMainDialog::CheckSampleFrequencyMenu() {
    for (const SampleFrequencyItem& item : SampleFrequencyItems) {
        MenuCommand(item.Command)->setChecked(sound_->SampleFrequency == item.Hertz);
    }
}

// The list lives in the settings, where every window writes it: it is read again each time
// the File menu opens.
void CMainDialog::RebuildRecentSounds() {
    // Both lists start empty so that item k has data RecentSoundFirst + k and path
    // recentShown_[k]. OpenRecentSound(k) relies on that match; for example, the third path shows
    // as "&3 ..." and carries RecentSoundFirst + 2.
    recentMenu_->clear();
    recentShown_.clear();
    for (const std::string& path : RecentSounds(settings_)) {
        const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
        QAction* item =
            recentMenu_->addAction(QStringLiteral("&%1 ").arg(recentShown_.size() + 1) +
                                   QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setData(command::RecentSoundFirst + static_cast<int>(recentShown_.size()));
        recentShown_ << shown;
    }
    if (recentShown_.isEmpty()) {
        // The placeholder carries no command data and stays disabled.
        recentMenu_->addAction(QStringLiteral("(none)"))->setEnabled(false);
    }
    // Items made while a render runs wait for it like the rest of the File menu.
    if (Rendering()) {
        // Only items enabled right now are turned off and recorded in disabledActions_, so the
        // already disabled "(none)" placeholder is not recorded.
        for (QAction* item : recentMenu_->actions()) {
            if (item->isEnabled()) {
                item->setEnabled(false);
                disabledActions_.append(item);
            }
        }
    }
}

// About, the two news commands and any command with a web link address do not wait for the render.
bool CMainDialog::StaysDuringRender(int id) {
    return id == command::About || id == command::GetNewsNow || id == command::NewsSettings ||
           !WebLinkAddress(id).isEmpty();
}

// Walks the menu tree breadth-first, skipping separators. A submenu's own action is listed as well
// as its items, and the window's accelerator actions come last.
QList<QAction*> CMainDialog::CommandActions() const {
    QList<QAction*> actions;
    QList<QMenu*> menus;
    for (QAction* popup : menuBar_->actions()) {
        if (popup->menu() != nullptr) {
            menus.append(popup->menu());
        }
    }
    while (!menus.isEmpty()) {
        const QMenu* menu = menus.takeFirst();
        for (QAction* item : menu->actions()) {
            if (item->isSeparator()) {
                continue;
            }
            actions.append(item);
            if (item->menu() != nullptr) {
                menus.append(item->menu());
            }
        }
    }
    for (const auto& accelerator : accelerators_) {
        actions.append(accelerator.first);
    }
    return actions;
}

void CMainDialog::ExecuteCommand(int id) {
    // However a command arrives, none that must wait runs under a render.
    if (Rendering() && !StaysDuringRender(id)) {
        return;
    }
    // A session manager decides where the sound lives.
    if (session_ != nullptr && (id == command::FileOpen || id == command::FileSaveAs)) {
        return;
    }
    // A recent item's command maps to its index in recentShown_; OpenRecentSound checks that index
    // against the list as last shown.
    if (id >= command::RecentSoundFirst && id <= command::RecentSoundLast) {
        OpenRecentSound(id - command::RecentSoundFirst);
        return;
    }
    for (const SampleFrequencyItem& item : SampleFrequencyItems) {
        if (id == item.Command) {
            SetSampleFrequency(item.Hertz);
            return;
        }
    }
    // A command with a web link only opens its page. StaysDuringRender lets these commands through
    // during a render, so links work while a render runs.
    const QString link = WebLinkAddress(id);
    if (!link.isEmpty()) {
        OpenWebPage(link);
        return;
    }
    switch (id) {
    case command::FileNew:
        FileNew();
        break;
    case command::FileOpen:
        FileOpen();
        break;
    case command::FileSave:
        Save();
        break;
    case command::FileSaveAs:
        SaveAs();
        break;
    case command::FileExit:
        Exit();
        break;
    case command::EditUndo:
        Undo();
        break;
    case command::EditRedo:
        Redo();
        break;
    case command::EditCut:
        Cut();
        break;
    case command::EditCopy:
        Copy();
        break;
    case command::EditPaste:
        Paste();
        break;
    case command::InsertOscillator:
        OnInsertOscillator();
        break;
    case command::DeleteOscillator:
        OnDeleteOscillator();
        break;
    case command::Normalize:
        Normalize();
        break;
    case command::RegisterTuaregPlugin:
        OnRegisterTuaregPlugin();
        break;
    case command::GetNewsNow:
        OnGetNewsNow();
        break;
    case command::NewsSettings:
        OnNewsSettings();
        break;
    case command::About:
        ShowAbout();
        break;
    // Unknown commands, such as the state commands of the tab menu, do nothing here.
    default:
        break;
    }
}

bool CMainDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only events for the oscillator tab row are handled here; everything else falls through to
    // QDialog.
    if (watched == OscillatorTabs()) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            // The menu opens on the right button's release, and the event is consumed so the tab
            // bar does not also act on it.
            ShowTabContextMenu(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
        // The platform's own context-menu event would come on top of the release.
        if (event->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse) {
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Only unmodified Insert and Delete are taken; with any modifier the key goes on to
            // normal handling.
            if (key->modifiers() == Qt::NoModifier &&
                (key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete)) {
                OnOscillatorTabKey(key->key());
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CMainDialog::OnOscillatorTabKey(int key) {
    // Insert acts at once on the selected oscillator; Delete first asks, with No as the default
    // answer.
    if (key == Qt::Key_Insert) {
        OnInsertOscillator();
        return;
    }
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, Caption(true), QStringLiteral("Are you sure you want to delete this Oscillator?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        OnDeleteOscillator();
    }
}

void CMainDialog::ShowTabContextMenu(const QPoint& globalPosition) {
    QTabBar* row = OscillatorTabs();
    // tabAt gives -1 when the pointer is over no tab.
    const int n = row->tabAt(row->mapFromGlobal(globalPosition));
    if (n < 0) {
        return;
    }
    const int count = ClampCount(sound_->Count);
    // Tabs at or past the oscillator count are the "New" tab. With 3 oscillators, a right-click on
    // tab 3 selects it instead of opening a menu.
    if (n >= count) {
        row->setCurrentIndex(n); // as choosing "New": a new oscillator is appended
        return;
    }
    const MenuTemplate resource = LoadMenuTemplate(ids::OscillatorTabMenu);
    if (resource.Popups.isEmpty()) {
        return;
    }
    QMenu menu(this);
    BuildMenuItems(&menu, resource.Popups.front());
    // The state items are check marks that mirror oscillator n's Enabled value, so at most one is
    // checked.
    const std::int32_t enabled = sound_->Oscillators[n].Enabled;
    for (const auto& [id, state] : {std::pair{command::StateOn, std::int32_t{On}},
                                    std::pair{command::StateOff, std::int32_t{Off}},
                                    std::pair{command::StateInaudible, std::int32_t{Inaudible}}}) {
        QAction* item = FindCommand(&menu, id);
        item->setCheckable(true);
        item->setChecked(enabled == state);
    }
    // menu.exec blocks until an item is chosen or the menu is dismissed; dismissal returns null.
    const QAction* chosen = menu.exec(globalPosition + QPoint(ContextMenuOffset, 0));
    if (chosen == nullptr) {
        return;
    }
    const int id = chosen->data().toInt();
    switch (id) {
    case command::InsertOscillator:
        // Insert puts the new oscillator before tab n and Insert After puts it after. A
        // right-click on tab 2 followed by Insert After inserts at position 3, and the selection
        // moves there.
        OnInsertOscillator(nullptr, n);
        break;
    case command::InsertAfter:
        OnInsertOscillator(nullptr, n + 1);
        break;
    case command::DeleteOscillator:
        OnDeleteOscillator(n);
        break;
    case command::StateOn:
    case command::StateOff:
    case command::StateInaudible:
        // Not committed here: the next commit (Play, Save, any edit) takes it up.
        sound_->Oscillators[n].Enabled = id == command::StateOn    ? On
                                         : id == command::StateOff ? Off
                                                                   : Inaudible;
        // The tabs are rebuilt so the new state shows on them. The page is refreshed only when n
        // is the oscillator on display.
        RebuildOscillatorTabs();
        if (n == SelectedOscillator()) {
            ShowOscillator(n);
        }
        break;
    case command::EditCopy:
    case command::EditCut:
    case command::EditPaste:
        // These go through ExecuteCommand, so the render guard applies. Copy, Cut and Paste act on
        // the selected oscillator, which may not be tab n.
        ExecuteCommand(id);
        break;
    default:
        break;
    }
}

} // namespace kettrik
