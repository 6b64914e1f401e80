// The synthesis engine: renders an oscillator table sample by sample. The working state
// lives in the records' RenderState, so one table is rendered by one render at a time.
// Not re-entrant for one table. The program's noise generator is one state for the whole
// process (safe to call from several threads, but renders on two threads interleave its
// numbers); a caller that renders alongside others brings a NoiseGenerator of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/sound.h"

namespace kettrik {

// Computes each oscillator's RenderState and opens WAV sources. Returns MaxEnd, the number
// of samples the sound lasts. soundFolder is where the sound's file lies (empty for a sound
// never saved); relative WAV file names are looked for there first. The WAV files the reader
// refuses are added to refused, when given. A render goes through RenderSession, which pairs
// this with FinishRender; these stay for the engine's own tests.
std::int32_t PrepareRender(OscillatorTable& table, int count, std::int32_t sampleFrequency,
                           std::string_view soundFolder = {},
                           std::vector<std::string>* refused = nullptr);
// The same for a whole sound, its own rate and count.
std::int32_t PrepareRender(Sound& sound, std::string_view soundFolder = {},
                           std::vector<std::string>* refused = nullptr);

struct SampleResult {
    double Mix;
    bool AnyActive;
};

// MaxEnd as PrepareRender finds it, without preparing anything: the samples a render writes.
std::int32_t RenderLength(const OscillatorTable& table, int count, std::int32_t sampleFrequency);
std::int32_t RenderLength(const Sound& sound);

// A noise generator owned by its caller: the same sequence as the process-wide one, but a
// render that draws from it is independent of every other render in the process.
struct NoiseGenerator {
    std::uint32_t State = 1;
};

// Sample n of the sound; call with n = 0, 1, 2, ... in order after PrepareRender. The first
// form draws noise from the process-wide generator, the second from the caller's.
SampleResult RenderSample(OscillatorTable& table, int count, std::int32_t n);
SampleResult RenderSample(OscillatorTable& table, int count, std::int32_t n, NoiseGenerator& noise);

// Closes WAV sources and clears every RenderState.
void FinishRender(OscillatorTable& table, int count);

// The waveform at the oscillator's Phase, shaped by CurveShape2, between -1 and 1. A WAV-file
// oscillator without an open source gives 0.
double OscillatorValue(const Oscillator& oscillator);

// The process-wide generator: next value from 0 to 1 inclusive.
double NoiseRandom();
// The same from a generator owned by the caller.
double NoiseRandom(NoiseGenerator& noise);
// Next raw value, 0 to 32767 (temporary file names use it too).
std::int32_t NoiseRandomInt();
// The generator starts at state 1 with the process; tests put it back there.
void SetNoiseRandomState(std::uint32_t state);
std::uint32_t NoiseRandomState();

} // namespace kettrik
