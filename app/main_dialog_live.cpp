// Live playing over JACK: a render of the sound at the server's rate kept ready for MIDI
// hits, the render view flashing on each, Play, the tempo loop and File Open's preview
// through the same client, and the ALSA player while no server answers. Also the session
// manager's requests, which decide when the client opens and where the sound lives.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "app/main_dialog.h"
#include "app/render_view.h"
#include "integration/kettrik_file_dialog.h"
#include "integration/live_render.h"
#include "model/sound_file.h"
#include "platform/audio_player.h"
#include "platform/jack_audio.h"
#include "platform/nsm_client.h"
#include "resources/local_path.h"
#include "resources/resource_ids.h"

namespace kettrik {

namespace {

// How often the window looks for hits to show and for a server that went or came back.
constexpr int LivePollMs = 20;
// Polls between attempts to reach a server: about one a second.
constexpr int ReconnectPolls = 1000 / LivePollMs;

const QString ServerLostNotice =
    QStringLiteral("The JACK server went away: playing through ALSA until it is back.");

} // namespace

void CMainDialog::SetLiveOutput(JackAudio* jack) {
    jack_ = jack;
    if (session_ != nullptr) {
        // The session manager decides where the sound lives.
        for (const int command : {command::FileOpen, command::FileSaveAs}) {
            if (QAction* action = MenuCommand(command)) {
                action->setEnabled(false);
            }
        }
    }
    if (jack_ == nullptr && session_ == nullptr) {
        return;
    }
    liveRender_ = new LiveRender(
        [this](std::vector<float> samples) {
            if (jack_ == nullptr || !jack_->Connected()) {
                return;
            }
            jack_->Publish(std::move(samples));
            if (playWhenLiveReady_) {
                playWhenLiveReady_ = false;
                jack_->Trigger();
            }
        },
        this);
    liveTimer_ = new QTimer(this);
    connect(liveTimer_, &QTimer::timeout, this, &CMainDialog::PollLive);
    liveTimer_->start(LivePollMs);
    std::string reason;
    if (jack_ != nullptr && LiveAllowed() && jack_->Open(reason)) {
        LiveSoundChanged();
    }
}

void CMainDialog::SoundChanged() {
    needsRender_ = true;
    LiveSoundChanged();
}

void CMainDialog::LiveSoundChanged() {
    if (liveRender_ != nullptr && jack_ != nullptr && jack_->Connected()) {
        liveRender_->Changed(*sound_, SoundFolder(), jack_->SampleRate());
    }
}

void CMainDialog::PollLive() {
    PollSession();
    if (jack_ == nullptr || !LiveAllowed()) {
        return;
    }
    if (jack_->ServerLost()) {
        jack_->Close();
        liveRender_->Stop();
        playWhenLiveReady_ = false;
        hitsSeen_ = 0;
        reconnectTicks_ = 0;
        renderView_->ShowNotice(ServerLostNotice);
    }
    if (!jack_->Connected()) {
        if (++reconnectTicks_ < ReconnectPolls) {
            return;
        }
        reconnectTicks_ = 0;
        std::string reason;
        if (!jack_->Open(reason)) {
            return;
        }
        if (renderView_->Notice() == ServerLostNotice) {
            renderView_->ShowNotice({});
        }
        // The new server may run at another rate.
        LiveSoundChanged();
    }
    const std::uint32_t hits = jack_->Hits();
    if (hits != hitsSeen_) {
        hitsSeen_ = hits;
        renderView_->Flash();
    }
}

// A session manager's open replaces the sound with the session's (a new one when the
// session has none yet) without asking, and the JACK client opens under the id the manager
// gives; its save saves there. Requests wait while a render runs.
void CMainDialog::PollSession() {
    if (session_ == nullptr || Rendering()) {
        return;
    }
    for (const NsmClient::Request& request : session_->Poll()) {
        if (request.What == NsmClient::Request::Kind::Open) {
            const QString folder = QString::fromStdString(request.Path);
            // The session keeps the client's files under its path, here in a folder.
            if (!QDir().mkpath(folder)) {
                session_->Fail(request, -10, "Cannot create the folder " + request.Path);
                continue;
            }
            sessionSoundPath_ = QDir(folder).filePath(QStringLiteral("sound.ktu"));
            if (QFileInfo::exists(sessionSoundPath_)) {
                OpenSoundFile(sessionSoundPath_);
            } else {
                ResetToNewSound();
            }
            reportedDirty_ = false;
            if (jack_ != nullptr && !request.ClientId.empty()) {
                jack_->SetClientName(request.ClientId);
                std::string reason;
                if (jack_->Open(reason)) {
                    LiveSoundChanged();
                }
            }
            session_->Reply(request, "Opened.");
            continue;
        }
        if (sessionSoundPath_.isEmpty()) {
            session_->Fail(request, -6, "No session is open.");
            continue;
        }
        CommitChanges();
        std::string reason;
        if (!SaveSound(LocalPath(sessionSoundPath_), *sound_, &reason)) {
            session_->Fail(request, -1,
                           "Cannot save " + LocalPath(sessionSoundPath_) + ": " + reason);
            continue;
        }
        modified_ = false;
        UpdateTitle();
        session_->Reply(request, "Saved.");
    }
    if (!sessionSoundPath_.isEmpty() && modified_ != reportedDirty_) {
        reportedDirty_ = modified_;
        session_->ReportDirty(modified_);
    }
}

void CMainDialog::PreviewLive(CKettrikFileDialog& dialog) {
    dialog.SetSoundPreviewer([this](const Sound& sound, const std::string& folder) {
        if (jack_ == nullptr || !jack_->Connected() || liveRender_ == nullptr) {
            return false;
        }
        previewingLive_ = true;
        playWhenLiveReady_ = true;
        liveRender_->Changed(sound, folder, jack_->SampleRate());
        return true;
    });
}

void CMainDialog::EndPreviewLive() {
    if (previewingLive_) {
        previewingLive_ = false;
        playWhenLiveReady_ = false;
        LiveSoundChanged();
    }
}

// The sound Play has just brought up to date is heard through JACK when a server runs (the
// live render, at the server's rate), otherwise through the ALSA player.
void CMainDialog::PlayRendered() {
    if (jack_ != nullptr && jack_->Connected()) {
        if (liveRender_->Busy()) {
            playWhenLiveReady_ = true;
        } else {
            jack_->Trigger();
        }
        return;
    }
    player_.Play(tempWavFile_.CurrentName());
}

} // namespace kettrik
