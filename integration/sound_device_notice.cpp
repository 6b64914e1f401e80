/*
 * Builds the notice shown when the audio device cannot be opened, either from a device name and
 * reason or from a player's reported failure.
 */
#include "integration/sound_device_notice.h"

#include "platform/audio_player.h"

namespace kettrik {

QString NoSoundDeviceNotice(const QString& device, const QString& reason) {
    return QStringLiteral("No sound: cannot open the audio device \"%1\" (%2). Set "
                          "KETTRIK_AUDIO_DEVICE to another ALSA device, or install pipewire-alsa.")
        .arg(device, reason);
}

QString NoSoundDeviceNotice(const AudioPlayer& player) {
    const std::string reason = player.DeviceFailure();
    // No failure reason means the device opened, so callers get an empty notice and show nothing.
    if (reason.empty()) {
        return {};
    }
    return NoSoundDeviceNotice(QString::fromLocal8Bit(player.DeviceName().c_str()),
                               QString::fromLocal8Bit(reason.c_str()));
}

} // namespace kettrik
