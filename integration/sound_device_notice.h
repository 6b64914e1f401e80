// The words that tell the user Play cannot reach the sound device, shared by the main window
// and the file dialog so that both say the same, wherever the user is when it happens.
#pragma once

#include <QString>

namespace kettrik {

class AudioPlayer;

QString NoSoundDeviceNotice(const QString& device, const QString& reason);
// The notice for the player's device while it cannot be opened; empty while it can.
QString NoSoundDeviceNotice(const AudioPlayer& player);

} // namespace kettrik
