// What the user is told of a WAV file the reader refuses: the same box wherever it happens,
// whether a file was just chosen for an oscillator or a render came across one.
#pragma once

#include <QMessageBox>
#include <QString>

#include "engine/wav_reader.h"

namespace kettrik {

inline void TellWavFileRefused(QWidget* parent) {
    QMessageBox::critical(parent,
                          QString::fromUtf8(CompressedWavTitle.data(),
                                            static_cast<qsizetype>(CompressedWavTitle.size())),
                          QString::fromUtf8(CompressedWavMessage.data(),
                                            static_cast<qsizetype>(CompressedWavMessage.size())));
}

} // namespace kettrik
