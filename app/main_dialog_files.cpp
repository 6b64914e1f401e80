// The main window's file commands and the ways it ends: New, Open, Save, Save As, the recent
// sounds, sound files dropped on the window, Exit, the close box and Escape, each asking
// before unsaved work is thrown away; the About box and the web pages.
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include "app/about_dialog.h"
#include "app/main_dialog.h"
#include "app/web_links.h"
#include "editors/dropped_file.h"
#include "integration/kettrik_file_dialog.h"
#include "model/sound_file.h"
#include "platform/recent_sounds.h"
#include "platform/settings_store.h"
#include "platform/user_sounds_folder.h"
#include "platform/web_opener.h"
#include "resources/local_path.h"

namespace kettrik {

namespace {

// Appended to a typed name without an extension. Lower case, as Linux tools expect: a *.ktu
// glob or a sampler's browser misses "kick.KTU". Reading never looks at the extension.
constexpr const char* SoundExtension = ".ktu";
constexpr std::int32_t DefaultNewsConnection = 1;
const QStringList SoundExtensions = {QStringLiteral("ktu"), QStringLiteral("ktp")};

} // namespace

bool CMainDialog::QuerySaveChanges() {
    // The waveform page's edits wait for the next commit; without this one, leaving right
    // after them would throw them away without a question.
    CommitChanges();
    if (!modified_) {
        return true;
    }
    QMessageBox box(QMessageBox::NoIcon, Caption(false) + QStringLiteral(" wonders..."),
                    QStringLiteral("Save changes to ") +
                        (documentPath_.isEmpty() ? QStringLiteral("(untitled)") : documentPath_),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    switch (box.exec()) {
    case QMessageBox::Yes:
        // The user picks or confirms the file again. A failed save keeps the sound.
        return SaveAs();
    case QMessageBox::No:
        modified_ = false;
        return true;
    default:
        return false;
    }
}

void CMainDialog::FileNew() {
    if (QuerySaveChanges()) {
        ResetToNewSound();
    }
}

// The file is chosen first and the question comes after: cancelling the file dialog then
// leaves the sound, its "*" and its history exactly as they were.
void CMainDialog::FileOpen() {
    CKettrikFileDialog dialog(
        true, QString::fromLatin1(SoundExtension), QString(), CKettrikFileDialog::HideReadOnly,
        QString::fromLatin1(CKettrikFileDialog::SoundFilter), this, settings_, player_);
    PreviewLive(dialog);
    const int answer = dialog.exec();
    EndPreviewLive();
    if (answer != QDialog::Accepted) {
        return;
    }
    const QString path = dialog.PathName();
    if (QuerySaveChanges()) {
        OpenSoundFile(path);
    }
}

// A sound opened from a folder the user may not write (the installed examples) is a
// template: it is saved under a new name, never over the original.
bool CMainDialog::DocumentIsTemplate() const {
    return !documentPath_.isEmpty() &&
           !FolderIsWritable(LocalPath(QFileInfo(documentPath_).absolutePath()));
}

bool CMainDialog::Save() {
    if (documentPath_.isEmpty() || DocumentIsTemplate()) {
        return SaveAs();
    }
    CommitChanges();
    std::string reason;
    if (!SaveSound(LocalPath(documentPath_), *sound_, &reason)) {
        ShowWriteFailure({WriteFailureLine(documentPath_, reason)}, false);
        return false;
    }
    modified_ = false;
    UpdateTitle();
    NoteRecentSound(documentPath_);
    return true;
}

bool CMainDialog::SaveAs() {
    // A template's copy starts in the user's own sounds folder, under the template's name.
    QString suggested;
    if (DocumentIsTemplate()) {
        if (const std::string own = MakeUserSoundsFolder(); !own.empty()) {
            suggested = QDir(QFile::decodeName(own.c_str()))
                            .absoluteFilePath(QFileInfo(documentPath_).fileName());
        }
    }
    CKettrikFileDialog dialog(
        false, QString::fromLatin1(SoundExtension), suggested,
        CKettrikFileDialog::HideReadOnly | CKettrikFileDialog::OverwritePrompt,
        QString::fromLatin1(CKettrikFileDialog::SoundFilter), this, settings_, player_);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const QString path = dialog.PathName();
    CommitChanges();
    // The sound keeps its old file until the new one has really been written.
    std::string reason;
    if (!SaveSound(LocalPath(path), *sound_, &reason)) {
        ShowWriteFailure({WriteFailureLine(path, reason)}, false);
        return false;
    }
    documentPath_ = path;
    modified_ = false;
    UpdateTitle();
    NoteRecentSound(documentPath_);
    return true;
}

void CMainDialog::NoteRecentSound(const QString& path) {
    const QFileInfo info(path);
    if (info.isFile()) {
        AddRecentSound(settings_, LocalPath(info.absoluteFilePath()));
        // Later: the item chosen from the list may be the one that asked for this.
        QMetaObject::invokeMethod(this, &CMainDialog::RebuildRecentSounds, Qt::QueuedConnection);
    }
}

void CMainDialog::OpenRecentSound(int index) {
    if (index < 0 || index >= recentShown_.size()) {
        return;
    }
    const QString path = recentShown_[index];
    if (!QFileInfo(path).isFile()) {
        RemoveRecentSound(settings_, LocalPath(path));
        QMetaObject::invokeMethod(this, &CMainDialog::RebuildRecentSounds, Qt::QueuedConnection);
        QMessageBox::warning(this, Caption(false),
                             QStringLiteral("The sound file\n\n%1\n\nno longer exists. It has "
                                            "been taken off the list of recent sounds.")
                                 .arg(path));
        return;
    }
    if (QuerySaveChanges()) {
        OpenSoundFile(path);
    }
}

// A sound file dropped anywhere on the window opens as File Open opens it. Everything else is
// refused here, so the pointer shows that it cannot be dropped (a WAV file is taken by the
// waveform page, where it lands on that page).
void CMainDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!Rendering() && !DraggedFile(event->mimeData(), SoundExtensions).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CMainDialog::dragMoveEvent(QDragMoveEvent* event) {
    if (!Rendering() && !DraggedFile(event->mimeData(), SoundExtensions).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CMainDialog::dropEvent(QDropEvent* event) {
    const QString path = DraggedFile(event->mimeData(), SoundExtensions);
    if (path.isEmpty() || Rendering()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The save question waits until the drop is over: the program the file came from is not
    // kept waiting for the user's answer.
    QMetaObject::invokeMethod(
        this, [this, path] { OpenDroppedSound(path); }, Qt::QueuedConnection);
}

void CMainDialog::OpenDroppedSound(const QString& path) {
    if (QuerySaveChanges()) {
        OpenSoundFile(path);
    }
}

void CMainDialog::Exit() {
    if (QuerySaveChanges()) {
        accept();
    }
}

// The close box asks; the platform's close then ends the window through reject(), which
// finds the question settled and does not ask again.
void CMainDialog::closeEvent(QCloseEvent* event) {
    // Closing during a render stops the render; the window stays, and a second close asks
    // as usual.
    if (Rendering()) {
        CancelRender();
        event->ignore();
        return;
    }
    if (!QuerySaveChanges()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CMainDialog::reject() {
    if (Rendering()) {
        CancelRender(); // Escape stops the render
        return;
    }
    if (QuerySaveChanges()) {
        QDialog::reject();
    }
}

void CMainDialog::ShowAbout() {
    CAboutDialog about(*this, Caption(true));
    about.exec();
}

void CMainDialog::OpenWebPage(const QString& address) {
    const std::int32_t connection =
        settings_.GetInt(settings::Kettrik, settings::NewsConnection, DefaultNewsConnection);
    OpenAddress(WebPageAddress(address, buildText_, connection).toStdString());
}

} // namespace kettrik
