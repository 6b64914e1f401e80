// Live playing over JACK: a render of the sound at the server's rate kept ready for MIDI
// hits, the render view flashing on each, Play and the tempo loop through the same client,
// and the ALSA player while no server answers.
#include <QTimer>

#include "app/main_dialog.h"
#include "app/render_view.h"
#include "integration/live_render.h"
#include "platform/audio_player.h"
#include "platform/jack_audio.h"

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
    if (jack_ == nullptr) {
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
    if (jack_->Open(reason)) {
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
    if (jack_ == nullptr) {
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
