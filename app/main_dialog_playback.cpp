// The main window's sound commands: Play, the tempo loop, writing WAV and FLAC files (also
// the plug-in's "Save WAV and Return"), the file a drag out of the window offers, Normalize
// and the sample frequency. Every render runs on a worker (RenderJob) from a copy of the
// sound, while the window stays in one clear state until it ends.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/main_dialog.h"
#include "app/render_view.h"
#include "app/tempo_loop.h"
#include "editors/envelope_page.h"
#include "editors/time_edit.h"
#include "editors/wav_refusal.h"
#include "engine/render.h"
#include "engine/wav_reader.h"
#include "engine/wav_writer.h"
#include "integration/kettrik_file_dialog.h"
#include "integration/render_job.h"
#include "integration/sound_device_notice.h"
#include "model/number_text.h"
#include "model/sound_file.h"
#include "platform/audio_player.h"
#include "platform/settings_store.h"
#include "platform/sound_export.h"
#include "platform/wav_clip.h"
#include "resources/local_path.h"

namespace kettrik {

namespace {

// The filters after the classic "Wave files (*.WAV)" one, in the order of ExportFormats.
constexpr const char* ExportFilters = "Wave files, 24-bit (*.WAV)|*.WAV|"
                                      "Wave files, 32-bit float (*.WAV)|*.WAV|"
                                      "FLAC files, 16-bit (*.FLAC)|*.FLAC|"
                                      "FLAC files, 24-bit (*.FLAC)|*.FLAC||";

QString Megabytes(std::uint64_t bytes) {
    constexpr std::uint64_t Megabyte = std::uint64_t{1024} * 1024;
    return QString::number((bytes + Megabyte - 1) / Megabyte);
}

// Why the player would refuse this sound's WAV file, or empty when it would take it.
QString UnplayableReason(const Sound& sound) {
    const std::int32_t samples = RenderLength(sound);
    const std::uint64_t bytes = 44 + 2 * static_cast<std::uint64_t>(samples);
    if (WavClipFits(bytes, sound.SampleFrequency)) {
        return {};
    }
    if (sound.SampleFrequency <= 0 ||
        static_cast<std::uint32_t>(sound.SampleFrequency) > MaxWavClipSampleRate) {
        return QStringLiteral("This sound cannot be played at a sample frequency of %1 Hz; "
                              "playback takes 1 to %2 Hz.\n\n\"Write WAV file...\" can still "
                              "export it.")
            .arg(sound.SampleFrequency)
            .arg(MaxWavClipSampleRate);
    }
    return QStringLiteral("This sound is too long to play: its WAV file would take %1 MB, "
                          "and playback takes at most %2 MB.\n\nShorten the sound or lower "
                          "its sample frequency. \"Write WAV file...\" can still export it.")
        .arg(Megabytes(bytes), Megabytes(MaxWavClipBytes));
}

} // namespace

void CMainDialog::StartRender(const std::string& path, std::optional<ExportFormat> format,
                              bool drawn, std::function<void(const RenderResult&)> then) {
    std::shared_ptr<RenderSink> progress;
    if (drawn) {
        progress = renderView_->BeginRender(*sound_);
    }
    const RenderJob::SinkMaker makeSink =
        [&path, format](const std::atomic<bool>* cancel) -> std::unique_ptr<RenderSink> {
        if (!format) {
            return std::make_unique<DiscardSink>();
        }
        if (*format == ExportFormat::Wav16) {
            return std::make_unique<WavFileSink>(path, cancel);
        }
        return std::make_unique<SndfileSink>(path, *format, cancel);
    };
    render_ = new RenderJob(
        *sound_, SoundFolder(), makeSink, std::move(progress),
        [this, drawn, then = std::move(then)](const RenderResult& result) {
            render_ = nullptr;
            if (drawn) {
                renderView_->EndRender();
            }
            SetRendering(false);
            // Each WAV file the reader refused played silent; the user hears why, once for
            // each such file in each render.
            for (std::size_t i = 0; i < result.RefusedWavFiles.size(); ++i) {
                TellWavFileRefused(this);
            }
            then(result);
        },
        this);
    SetRendering(true);
}

// While a render runs, everything that would change the sound, open or save a file or start
// another render is disabled: the menus and keys of those commands, the tab rows, the pages
// and the buttons. Play stays, reading "Stop"; the tempo controls, the web links and the help
// stay too, for they touch none of that. Everything comes back as it was.
void CMainDialog::SetRendering(bool on) {
    if (on) {
        focusBeforeRender_ = QApplication::focusWidget();
        playText_ = ui_.Play->text();
        ui_.Play->setText(QStringLiteral("Stop"));
        const auto keep = [this](QWidget* widget) {
            return widget == ui_.Play || widget == renderView_ || widget == banner_ ||
                   widget == ui_.TempoBox || widget == ui_.TempoLoop;
        };
        for (QWidget* child : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!keep(child) && child->isEnabled()) {
                child->setEnabled(false);
                disabledForRender_.append(child);
            }
        }
        for (QAction* action : CommandActions()) {
            if (!StaysDuringRender(action->data().toInt()) && action->isEnabled()) {
                action->setEnabled(false);
                disabledActions_.append(action);
            }
        }
        return;
    }
    ui_.Play->setText(playText_);
    for (const QPointer<QWidget>& widget : std::as_const(disabledForRender_)) {
        if (widget != nullptr) {
            widget->setEnabled(true);
        }
    }
    for (const QPointer<QAction>& action : std::as_const(disabledActions_)) {
        if (action != nullptr) {
            action->setEnabled(true);
        }
    }
    disabledForRender_.clear();
    disabledActions_.clear();
    if (focusBeforeRender_ != nullptr && focusBeforeRender_->isEnabled() &&
        focusBeforeRender_->window() == this) {
        focusBeforeRender_->setFocus(Qt::OtherFocusReason);
    }
    focusBeforeRender_ = nullptr;
}

void CMainDialog::CancelRender() {
    if (render_ != nullptr) {
        render_->Cancel();
    }
}

// Brings the temporary WAV file up to date with the sound, then calls ready; ready is not
// called when the file could not be written or the render was stopped, and the next attempt
// then renders again, nor when the player would refuse the sound (the user is told).
void CMainDialog::RenderThen(std::function<void()> ready) {
    CommitChanges();
    if (!needsRender_) {
        ready();
        return;
    }
    const QString unplayable = UnplayableReason(*sound_);
    if (!unplayable.isEmpty()) {
        // The loop would only bring the same refusal back at every beat.
        if (ui_.TempoLoop->isChecked()) {
            ui_.TempoLoop->setChecked(false);
            TempoChanged();
        }
        QMessageBox::warning(this, Caption(false), unplayable);
        return;
    }
    const std::string path = tempWavFile_.NewName(".wav");
    if (path.empty()) {
        return;
    }
    StartRender(path, ExportFormat::Wav16, true,
                [this, ready = std::move(ready)](const RenderResult& result) {
                    // A file that could not be written, or a cancelled render, is never played
                    // and never kept.
                    if (!result.Written) {
                        tempWavFile_.Discard();
                        return;
                    }
                    needsRender_ = false;
                    ready();
                });
}

void CMainDialog::Play() {
    // While a render runs, the button reads "Stop" and ends it.
    if (Rendering()) {
        CancelRender();
        return;
    }
    RenderThen([this] { PlayRendered(); });
}

// A drag needs its file while the button is held, so a sound that changed is rendered here
// and waited for; drum sounds render in moments. During another render nothing is dragged.
QString CMainDialog::WriteDragFile() {
    if (Rendering()) {
        return {};
    }
    bool ready = false;
    RenderThen([&ready] { ready = true; });
    if (render_ != nullptr) {
        render_->Wait();
    }
    if (!ready) {
        return {};
    }
    const QString name = documentPath_.isEmpty() ? QStringLiteral("untitled")
                                                 : QFileInfo(documentPath_).completeBaseName();
    return QFile::decodeName(
        QByteArray::fromStdString(dragFile_.Write(tempWavFile_.Name(), LocalPath(name))));
}

void CMainDialog::OnTempoTick() {
    // The loop waits for a long render instead of cancelling it.
    if (!Rendering()) {
        Play();
    }
}

// Play goes on working without sound (renders, exports), so this is a note where the
// waveform appears, not a box to dismiss. It stays there until a Play reaches the device, and
// shows in an open file dialog too, since its Auto Play is often the first Play of all.
void CMainDialog::ShowNoSoundDevice(const QString& device, const QString& reason) {
    ShowSoundNotice(NoSoundDeviceNotice(device, reason));
}

void CMainDialog::ShowSoundNotice(const QString& text) {
    renderView_->ShowNotice(text);
    for (CKettrikFileDialog* dialog : findChildren<CKettrikFileDialog*>()) {
        dialog->ShowSoundNotice(text);
    }
}

void CMainDialog::TempoChanged() {
    const double longestEndT = LongestSoundingEndT(*sound_);
    const QString text = ui_.TempoBox->text();
    const double tempo = ParseReal(text.toStdString());
    envelopePage_->StartTimeEdit()->Tempo = tempo;
    envelopePage_->EndTimeEdit()->Tempo = tempo;
    tempoClock_.Stop();
    const std::optional<int> period = TempoLoopPeriod(tempo, longestEndT);
    const bool loopOn = ui_.TempoLoop->isChecked();
    if (loopOn && !text.isEmpty() && period) {
        tempoClock_.Start(*period);
    }
}

void CMainDialog::WriteWavFile() {
    if (pluginMode_) {
        SaveWavAndReturn();
    } else {
        ExportWav();
    }
}

// The classic 16-bit filter comes first and is the default; the further formats follow in
// the order of ExportFormats.
void CMainDialog::ExportWav() {
    const QString filter = QString::fromLatin1(CKettrikFileDialog::WaveFilter).chopped(1) +
                           QString::fromLatin1(ExportFilters);
    // Lower case, so *.wav globs and samplers' browsers find the exported file.
    CKettrikFileDialog dialog(false, QStringLiteral(".wav"), QString(),
                              CKettrikFileDialog::HideReadOnly |
                                  CKettrikFileDialog::OverwritePrompt,
                              filter, this, settings_, player_);
    const auto remembered = ExportFormatFromName(
        settings_.GetString(settings::Export, settings::ExportFormat, "wav16"));
    const auto first = std::begin(ExportFormats);
    dialog.SelectFilter(static_cast<int>(
        std::find(first, std::end(ExportFormats), remembered.value_or(ExportFormat::Wav16)) -
        first));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QString path = dialog.PathName();
    const int chosen = dialog.SelectedFilter();
    const ExportFormat listed = chosen >= 0 && chosen < static_cast<int>(std::size(ExportFormats))
                                    ? ExportFormats[chosen]
                                    : ExportFormat::Wav16;
    // A name typed with .flac while a WAV type is chosen (or .wav with FLAC) is what the user
    // means: the file becomes what its name says.
    const ExportFormat format = FormatForName(LocalPath(path), listed);
    settings_.WriteString(settings::Export, settings::ExportFormat, ExportFormatName(format));
    CommitChanges();
    StartRender(LocalPath(path), format, true, [this, path](const RenderResult& result) {
        if (!result.Written && !result.Cancelled) {
            ShowWriteFailure({WriteFailureLine(path, result.Error)}, false);
        }
    });
}

void CMainDialog::SaveWavAndReturn() {
    CommitChanges();
    std::string soundError;
    const bool soundSaved = SaveSound(LocalPath(pluginSoundPath_), *sound_, &soundError);
    StartRender(LocalPath(pluginWavPath_), ExportFormat::Wav16, true,
                [this, soundSaved, soundError](const RenderResult& result) {
                    SavedWavAndReturn(soundSaved, soundError, result);
                });
}

void CMainDialog::SavedWavAndReturn(bool soundSaved, const std::string& soundError,
                                    const RenderResult& outcome) {
    if (soundSaved && outcome.Written) {
        modified_ = false;
        needsRender_ = false;
        reject();
        return;
    }
    // Ending now would lose the user's sound: stay open so they can retry or leave.
    if (soundSaved && modified_) {
        modified_ = false;
        UpdateTitle();
    }
    QStringList failed;
    if (!soundSaved) {
        failed << WriteFailureLine(pluginSoundPath_, soundError);
    }
    if (!outcome.Written && !outcome.Cancelled) {
        failed << WriteFailureLine(pluginWavPath_, outcome.Error);
    }
    if (!failed.isEmpty()) {
        ShowWriteFailure(failed, true);
    }
}

QString CMainDialog::WriteFailureLine(const QString& path, const std::string& reason) {
    if (reason.empty()) {
        return path;
    }
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(reason);
}

void CMainDialog::ShowWriteFailure(const QStringList& failures, bool staysOpen) {
    QString text = failures.size() == 1 ? QStringLiteral("Could not write the file\n\n")
                                        : QStringLiteral("Could not write the files\n\n");
    text += failures.join(QLatin1Char('\n'));
    if (staysOpen) {
        text += QStringLiteral("\n\nKettrik Orvalene stays open, so you can try again.");
    }
    QMessageBox::warning(this, Caption(false), text);
}

void CMainDialog::Normalize() {
    CommitChanges();
    // Only the peak is wanted: the render keeps no file.
    StartRender({}, std::nullopt, false, [this](const RenderResult& result) {
        // An oscillator that modulates itself hard can peak at infinity; dividing by it would
        // silence the sound, so such a peak changes nothing.
        if (result.Written && result.Peak > 0.0 && std::isfinite(result.Peak)) {
            for (int i = 0; i < ClampCount(sound_->Count); ++i) {
                Oscillator& oscillator = sound_->Oscillators[i];
                if (oscillator.Enabled == On && oscillator.Filter == 0) {
                    oscillator.StartA /= result.Peak;
                    oscillator.EndA /= result.Peak;
                }
            }
        }
        ShowOscillator(SelectedOscillator());
    });
}

void CMainDialog::SetSampleFrequency(int hertz) {
    sound_->SampleFrequency = hertz;
    CheckSampleFrequencyMenu();
    CommitChanges();
}

} // namespace kettrik
