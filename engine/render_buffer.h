// Rendering a whole sound into memory, for players that mix rendered sounds themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render.h"
#include "model/sound.h"

namespace kettrik {

// The sound rendered at sampleFrequency: the engine's mix clipped to -1..1, one value for each
// sample a WAV export holds, at most maxSamples of them (a longer sound is cut there). Noise
// comes from the caller's generator. WAV sources are closed and the render state cleared
// afterwards. Throws std::bad_alloc when the buffer cannot be had.
std::vector<float> RenderToBuffer(OscillatorTable& table, int count, std::int32_t sampleFrequency,
                                  NoiseGenerator& noise, std::int32_t maxSamples);

} // namespace kettrik
