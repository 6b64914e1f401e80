// The main window's sound commands: Play, the tempo loop, writing WAV files (also the
// plug-in's "Save WAV and Return"), Normalize and the sample frequency.
#include <QFile>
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
#include "platform/wav_clip.h"

namespace kettrik {

namespace {

constexpr int PlayButton = 1009;
constexpr int TempoBox = 1058;
constexpr int TempoLoopButton = 1060;

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString Megabytes(std::uint64_t bytes) {
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

// Why the player would refuse this sound's WAV file, or empty when it would take it.
QString UnplayableReason(const Sound& sound) {
    const std::int32_t samples =
        RenderLength(sound.Oscillators, sound.Count, sound.SampleFrequency);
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

RenderOutcome CMainDialog::RenderWithProgress(const std::string& path, bool drawn) {
    RenderRun run(this, static_cast<QPushButton*>(Control(PlayButton)));
    const SampleHook hook = run.Hook(drawn ? renderView_->BeginRender(*sound_) : SampleHook());
    const RenderOutcome outcome =
        RenderToWav(path, sound_->Oscillators, sound_->SampleFrequency, sound_->Count, &hook);
    if (drawn) {
        renderView_->update();
    }
    return outcome;
}

void CMainDialog::Play() {
    // While a render runs, the button reads "Stop" and ends it.
    if (RenderRun* running = RenderRun::Active()) {
        running->Cancel();
        return;
    }
    CommitChanges();
    if (needsRender_) {
        const QString unplayable = UnplayableReason(*sound_);
        if (!unplayable.isEmpty()) {
            QMessageBox::warning(this, ProductTitle(false), unplayable);
            return;
        }
        const std::string path = tempWavFile_.NewName(".wav");
        if (path.empty()) {
            return;
        }
        // A file that could not be written, or a cancelled render, is never played and
        // never kept; the next Play renders again.
        if (!RenderWithProgress(path, true).Written) {
            tempWavFile_.Discard();
            return;
        }
        needsRender_ = false;
    }
    player_.Play(tempWavFile_.CurrentName());
}

void CMainDialog::OnTempoTick() {
    // The loop waits for a long render instead of cancelling it.
    if (RenderRun::Active() == nullptr) {
        Play();
    }
}

void CMainDialog::TempoChanged() {
    const double longestEndT = LongestSoundingEndT(*sound_);
    const QString text = static_cast<QLineEdit*>(Control(TempoBox))->text();
    const double tempo = ParseReal(text.toStdString());
    envelopePage_->StartTimeEdit()->Tempo = tempo;
    envelopePage_->EndTimeEdit()->Tempo = tempo;
    tempoTimer_.stop();
    const std::optional<int> period = kettrik::TempoLoopPeriod(tempo, longestEndT);
    const bool loopOn = static_cast<QPushButton*>(Control(TempoLoopButton))->isChecked();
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

void CMainDialog::ExportWav() {
    CKettrikFileDialog dialog(
        false, QStringLiteral(".WAV"), QString(),
        CKettrikFileDialog::HideReadOnly | CKettrikFileDialog::OverwritePrompt,
        QString::fromLatin1(CKettrikFileDialog::WaveFilter), this, settings_, player_);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QString path = dialog.PathName();
    CommitChanges();
    const RenderOutcome outcome = RenderWithProgress(LocalPath(path), true);
    if (!outcome.Written && !outcome.Cancelled) {
        ShowWriteFailure({path}, false);
    }
}

void CMainDialog::SaveWavAndReturn() {
    CommitChanges();
    const bool soundSaved = SaveSound(LocalPath(pluginSoundPath_), *sound_);
    const RenderOutcome outcome = RenderWithProgress(LocalPath(pluginWavPath_), true);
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
        failed << pluginSoundPath_;
    }
    if (!outcome.Written && !outcome.Cancelled) {
        failed << pluginWavPath_;
    }
    if (!failed.isEmpty()) {
        ShowWriteFailure(failed, true);
    }
}

void CMainDialog::ShowWriteFailure(const QStringList& paths, bool staysOpen) {
    QString text = paths.size() == 1 ? QStringLiteral("Could not write the file\n\n")
                                     : QStringLiteral("Could not write the files\n\n");
    text += paths.join(QLatin1Char('\n'));
    if (staysOpen) {
        text += QStringLiteral("\n\nKettrik Orvalene stays open, so you can try again.");
    }
    QMessageBox::warning(this, ProductTitle(false), text);
}

void CMainDialog::Normalize() {
    CommitChanges();
    const std::string path = tempWavFile_.NewName(".wav");
    if (path.empty()) {
        return;
    }
    const RenderOutcome outcome = RenderWithProgress(path, false);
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
