// The main window's sound commands: Play, the tempo loop, writing WAV and FLAC files (also
// the plug-in's "Save WAV and Return"), the file a drag out of the window offers, Normalize
// and the sample frequency.
#include <algorithm>
#include <iterator>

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
#include "engine/render.h"
#include "engine/wav_writer.h"
#include "integration/kettrik_file_dialog.h"
#include "integration/render_run.h"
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

// The classic 16-bit format goes to the engine's own writer, byte for byte.
ExportOutcome CMainDialog::RenderSoundTo(const std::string& path, ExportFormat format, bool drawn) {
    ExportOutcome outcome =
        RenderWithProgress(this, ui_.Play, drawn ? renderView_->BeginRender(*sound_) : SampleHook(),
                           [&](const SampleHook* hook) {
                               return RenderToFile(path, *sound_, format, hook, SoundFolder());
                           });
    if (drawn) {
        renderView_->update();
    }
    return outcome;
}

// Brings the temporary WAV file up to date with the sound; false when it could not be
// written or the render was stopped, and then the next attempt renders again.
bool CMainDialog::RenderIfNeeded() {
    CommitChanges();
    if (!needsRender_) {
        return true;
    }
    const QString unplayable = UnplayableReason(*sound_);
    if (!unplayable.isEmpty()) {
        QMessageBox::warning(this, Caption(false), unplayable);
        return false;
    }
    const std::string path = tempWavFile_.NewName(".wav");
    if (path.empty()) {
        return false;
    }
    // A file that could not be written, or a cancelled render, is never played and never
    // kept.
    if (!RenderSoundTo(path, ExportFormat::Wav16, true).Written) {
        tempWavFile_.Discard();
        return false;
    }
    needsRender_ = false;
    return true;
}

void CMainDialog::Play() {
    // While a render runs, the button reads "Stop" and ends it.
    if (RenderRun* running = RenderRun::Active()) {
        running->Cancel();
        return;
    }
    if (RenderIfNeeded()) {
        player_.Play(tempWavFile_.CurrentName());
    }
}

QString CMainDialog::WriteDragFile() {
    if (!RenderIfNeeded()) {
        return {};
    }
    const QString name = documentPath_.isEmpty() ? QStringLiteral("untitled")
                                                 : QFileInfo(documentPath_).completeBaseName();
    return QFile::decodeName(
        QByteArray::fromStdString(dragFile_.Write(tempWavFile_.Name(), LocalPath(name))));
}

void CMainDialog::OnTempoTick() {
    // The loop waits for a long render instead of cancelling it.
    if (RenderRun::Active() == nullptr) {
        Play();
    }
}

// Play goes on working without sound (renders, exports), so this is a note where the
// waveform appears, not a box to dismiss; the device is retried silently at every Play.
void CMainDialog::ShowNoSoundDevice(const QString& device, const QString& reason) {
    if (noSoundDeviceShown_) {
        return;
    }
    noSoundDeviceShown_ = true;
    renderView_->ShowNotice(
        QStringLiteral("No sound: cannot open the audio device \"%1\" (%2). Set "
                       "KETTRIK_AUDIO_DEVICE to another ALSA device, or install pipewire-alsa.")
            .arg(device, reason));
}

void CMainDialog::TempoChanged() {
    const double longestEndT = LongestSoundingEndT(*sound_);
    const QString text = ui_.TempoBox->text();
    const double tempo = ParseReal(text.toStdString());
    envelopePage_->StartTimeEdit()->Tempo = tempo;
    envelopePage_->EndTimeEdit()->Tempo = tempo;
    tempoTimer_.stop();
    const std::optional<int> period = TempoLoopPeriod(tempo, longestEndT);
    const bool loopOn = ui_.TempoLoop->isChecked();
    if (loopOn && !text.isEmpty() && period) {
        tempoTimer_.start(*period);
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
    const ExportFormat format = chosen >= 0 && chosen < static_cast<int>(std::size(ExportFormats))
                                    ? ExportFormats[chosen]
                                    : ExportFormat::Wav16;
    settings_.WriteString(settings::Export, settings::ExportFormat, ExportFormatName(format));
    CommitChanges();
    const ExportOutcome outcome = RenderSoundTo(LocalPath(path), format, true);
    if (!outcome.Written && !outcome.Cancelled) {
        ShowWriteFailure({WriteFailureLine(path, outcome.Error)}, false);
    }
}

void CMainDialog::SaveWavAndReturn() {
    CommitChanges();
    std::string soundError;
    const bool soundSaved = SaveSound(LocalPath(pluginSoundPath_), *sound_, &soundError);
    const ExportOutcome outcome =
        RenderSoundTo(LocalPath(pluginWavPath_), ExportFormat::Wav16, true);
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
    const std::string path = tempWavFile_.NewName(".wav");
    if (path.empty()) {
        return;
    }
    const ExportOutcome outcome = RenderSoundTo(path, ExportFormat::Wav16, false);
    if (!outcome.Written) {
        // The playback file is gone with the render: the next Play makes it again.
        tempWavFile_.Discard();
        needsRender_ = true;
    }
    if (outcome.Written && outcome.Peak > 0.0) {
        for (int i = 0; i < ClampCount(sound_->Count); ++i) {
            Oscillator& oscillator = sound_->Oscillators[i];
            if (oscillator.Enabled == On && oscillator.Filter == 0) {
                oscillator.StartA /= outcome.Peak;
                oscillator.EndA /= outcome.Peak;
            }
        }
    }
    ShowOscillator(SelectedOscillator());
}

void CMainDialog::SetSampleFrequency(int hertz) {
    sound_->SampleFrequency = hertz;
    CheckSampleFrequencyMenu();
    CommitChanges();
}

} // namespace kettrik
