// The program's one file chooser: Qt's own file dialog with a preview panel below its
// controls (the comment of the selected sound, "Play", "Auto Play"). Selecting a sound file
// renders it into a temporary WAV of the dialog's own and plays it; a WAV file plays as it is.
// The sound being edited in the main window is never touched: the preview loads its own copy.
// It opens where the last chosen file was, or in the example library until the user has
// chosen one, at the size and column widths it had when it was last closed.
#pragma once

#include <QFileDialog>
#include <QLabel>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "model/sound.h"
#include "resources/file_dialog_preview_panel_controls.h"

namespace kettrik {

class AudioPlayer;
class SettingsStore;

class CKettrikFileDialog : public QFileDialog {
    Q_OBJECT
public:
    enum Flag { HideReadOnly = 1, OverwritePrompt = 2 };

    // Filters in the form "Description (patterns)|pattern;pattern||".
    static constexpr const char* SoundFilter = "Kettrik files (*.KTU, *.KTP)|*.KTU;*.KTP||";
    static constexpr const char* WaveFilter = "Wave files (*.WAV)|*.WAV||";

    // defaultExtension (".KTU") is appended to a typed name that has none.
    CKettrikFileDialog(bool openFileDialog, const QString& defaultExtension,
                       const QString& fileName, int flags, const QString& filter, QWidget* parent,
                       SettingsStore& settings, AudioPlayer& player);
    ~CKettrikFileDialog() override; // stops a preview that is playing, deletes its file

    // The chosen file's full path, after the dialog ended with OK.
    QString PathName() const;

    // The filter shown, counted from 0 in the order of the filter text. When a filter's files
    // have another extension than the default one, a name typed without one gets the
    // filter's, in lower case.
    void SelectFilter(int index);
    int SelectedFilter() const;

    // A preview renders on a worker; the button reads "Stop" meanwhile.
    bool PreviewRendering() const;

    // The preview panel's comment box, Play button and Auto Play box.
    const Ui::FileDialogPreviewPanel& PreviewControls() const { return previewPanel_; }

    // Plays a previewed sound file elsewhere (through JACK, say): given the loaded sound and
    // its file's folder, true when it took the sound; otherwise the dialog renders and plays
    // it itself. WAV files always go to the player.
    using SoundPreviewer = std::function<bool(const Sound& sound, const std::string& folder)>;
    void SetSoundPreviewer(SoundPreviewer previewer) { previewer_ = std::move(previewer); }
    void done(int result) override; // remembers the folder, the size and the columns

    // A notice below the preview panel (that the sound device cannot be opened, say); an
    // empty text hides it. A dialog opened while the device fails shows it from the start.
    void ShowSoundNotice(const QString& text);
    QString SoundNotice() const;

protected:
    // Escape stops a preview that renders; otherwise it cancels the dialog as usual.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildPreviewPanel();
    void ConnectSignals();
    void RestoreLayout();
    void RememberLayout(bool accepted);

    void OnAutoPlayClicked(bool checked);
    void OnSelectionChanged(const QString& path);
    void OnFilterSelected(const QString& filter);
    void ShowFile(const QString& path);
    QString TypedFile() const;
    void Play(); // the "Play" button: the typed file name, else the one selected
    void PlayCurrentFile();

    SettingsStore& settings_;
    AudioPlayer& player_;
    Ui::FileDialogPreviewPanel previewPanel_;
    SoundPreviewer previewer_;
    QLabel* soundNotice_ = nullptr;
    QString defaultSuffix_; // as the caller gave it, without the dot

    struct Preview;
    std::unique_ptr<Preview> preview_;
};

} // namespace kettrik
