// Asynchronous playback of WAV files, as a desktop program's "play this sound" service:
// Play returns at once, a new Play replaces the sound that is playing, Stop silences it.
// The file is read into memory when Play is called, so it may be deleted or rewritten
// right after; a worker thread feeds the ALSA device. The device is "default", or the one
// named by the environment variable KETTRIK_AUDIO_DEVICE.
//
// Without a usable device, or for a file that is not a playable WAV, playback fails
// silently apart from one line on stderr; nothing else is affected. A device that cannot be
// opened is reported once (stderr and the failure handler); later Plays retry silently until
// one opens it, and a later failure is reported again.
//
// Threading: Play and Stop are called from one thread (the user interface); they never wait
// for the device.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kettrik {

class AudioPlayer {
public:
    AudioPlayer();
    // Stops playback and ends the worker; waits a short while at most, so a device that no
    // longer takes data never keeps the program from ending.
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // False when the file could not be read as a WAV file (nothing plays then).
    bool Play(const std::string& wavPath);
    void Stop();
    // True while a sound is being sent to the device.
    bool IsPlaying() const;
    // The file most recently handed to Play, or empty after Stop or when that Play failed.
    std::string CurrentPath() const;
    // Blocks until the current sound has been handed to the device completely, or the
    // timeout passes (tests).
    bool WaitUntilIdle(int timeoutMs) const;

    // Called on the player's own thread when the device cannot be opened, with the device's
    // name and the system's reason. Replacing or clearing the handler waits for a call in
    // progress, so whatever the old handler refers to may go right after.
    using DeviceFailureHandler =
        std::function<void(const std::string& device, const std::string& reason)>;
    void SetDeviceFailureHandler(DeviceFailureHandler handler);
    // Called on the player's own thread when the device opens again after a reported failure,
    // so a notice about it can go. Replaced and cleared as the failure handler is.
    using DeviceRecoveryHandler = std::function<void()>;
    void SetDeviceRecoveryHandler(DeviceRecoveryHandler handler);
    // Why the device could not be opened, while that is so: from the reported failure until
    // an open succeeds. Empty otherwise.
    std::string DeviceFailure() const;
    // The device Play sends to.
    const std::string& DeviceName() const;

private:
    struct Worker;
    std::shared_ptr<Worker> worker_;
};

} // namespace kettrik
