// The heaviest sound a user can make: 128 On generators with curved envelopes and waveshapes,
// noise and a chain of FM, 1 s at 48000 Hz. Shared by the engine's and the window's benchmarks.
#pragma once

#include <memory>

#include "model/sound.h"

namespace kettrik::bench {

inline std::unique_ptr<Sound> WorstCaseSound() {
    auto sound = std::make_unique<Sound>();
    NewSound(*sound);
    sound->SampleFrequency = 48000;
    sound->Count = MaxOscillators;
    for (int i = 0; i < MaxOscillators; ++i) {
        Oscillator& o = sound->Oscillators[i];
        NewOscillator(o);
        o.Enabled = On;
        o.WaveForm = i % 4;
        o.EndT = 1000;
        o.StartF = 200.0 + 37 * i;
        o.EndF = 50;
        o.StartA = 0.01;
        o.CurveShape0 = 0.3;
        o.CurveShape1 = 2.5;
        o.CurveShape2 = 1.5;
        o.NoiseBW = 0.2;
        o.NoiseChangeRate = i % 3;
        o.FMModBy = (i + MaxOscillators - 1) % MaxOscillators;
        o.FMModFac = 0.3;
    }
    return sound;
}

} // namespace kettrik::bench
