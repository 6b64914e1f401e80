/*
 * Turns a table of oscillators into samples. PrepareRender opens each WAV source, converts start
 * and end times to sample numbers and frequencies to per-sample phase increments, and clears the
 * running state. RenderSample is then called for successive sample numbers, and FinishRender
 * closes the sources and resets that state. Within one sample the oscillators run in table order,
 * and each reads the mix of those before it. A modulator's LastOut comes from this sample if the
 * modulator is earlier in the table, and from the previous sample otherwise. Noise comes from one
 * process-wide generator or from a caller's own.
 */
#include "engine/render.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/envelope.h"
#include "engine/wav_reader.h"

namespace kettrik {

namespace {

// The constant the program has always used for 2 pi; renders depend on it to the sample.
constexpr double TwoPi = 6.2831852;

// Shared by every render that has no generator of its own; it is atomic so that concurrent renders
// each advance it.
std::atomic<std::uint32_t> noiseState{1};

// Sine increments are in radians per sample, every other waveform in cycles (or WAV frames)
// per sample. A WaveForm outside the known kinds plays as a sine.
bool UsesRadians(std::int32_t waveForm) {
    return waveForm != Sawtooth && waveForm != Square && waveForm != Triangle &&
           waveForm != WavFileWave;
}

double Increment(const Oscillator& o, double frequency, std::int32_t rate) {
    if (rate == 0) {
        return 0.0;
    }
    if (o.Filter != 0) {
        // The filter's coupling is 2f / H with H = (rate div 10000) x rate in integer
        // arithmetic. Below 10000 Hz the quotient would be 0; it counts as 1 there so that
        // filters keep working at low rates instead of dividing by zero.
        std::int64_t quotient = static_cast<std::int64_t>(rate) / 10000;
        if (quotient == 0) {
            quotient = 1;
        }
        // At 44100 Hz, H = 4 x 44100 = 176400; at 8000 Hz the quotient becomes 1 and H = 8000.
        const std::int64_t h = quotient * rate;
        return 2.0 * frequency / static_cast<double>(h);
    }
    const double perSample = frequency / static_cast<double>(rate);
    // At 44100 Hz a 440 Hz sine advances about 0.0627 radians a sample, and a sawtooth about
    // 0.00998 cycles.
    return UsesRadians(o.WaveForm) ? perSample * TwoPi : perSample;
}

// Phase -> frame index of a WAV source with at least one frame.
std::int64_t WavFrameIndex(double phase, std::int32_t frames, bool loop) {
    if (std::isnan(phase)) {
        return 0;
    }
    // With 100 frames, a phase of -3.7 truncates to -3, which gives frame 97 when looped and holds
    // at frame 0 when not; an unlooped phase of 250 holds at frame 99.
    double j = std::trunc(phase);
    if (loop) {
        j = std::fmod(j, static_cast<double>(frames)); // NaN for an infinite phase
        if (std::isnan(j)) {
            return 0;
        }
        if (j < 0) {
            j += frames; // a falling phase loops backwards through the file
        }
        return static_cast<std::int64_t>(j);
    }
    if (j <= 0) {
        return 0;
    }
    if (j >= frames - 1) {
        return frames - 1;
    }
    return static_cast<std::int64_t>(j);
}

// Odd-symmetric power that keeps the wave's sign: -0.5 with shape 2 gives -0.25. A shape of 1
// skips pow and returns x exactly.
double Shape(double x, double shape) {
    if (shape == 1.0) {
        return x;
    }
    return x > 0 ? std::pow(x, shape) : -std::pow(-x, shape);
}

// Keeps a waveform value finite and within -1..1 whatever exponent or phase produced it.
double Bounded(double x) {
    if (std::isnan(x)) {
        return 0.0;
    }
    // The infinities that a negative shape produces at x = 0 become -1 or 1 here.
    return x > 1.0 ? 1.0 : (x < -1.0 ? -1.0 : x);
}

// Either the caller's generator or, without one, the process-wide one.
double DrawNoise(NoiseGenerator* own) {
    return own != nullptr ? NoiseRandom(*own) : NoiseRandom();
}

SampleResult RenderSampleWith(OscillatorTable& table, int count, std::int32_t n,
                              NoiseGenerator* own);

} // namespace

std::int32_t NoiseRandomInt() {
    // Compare-and-swap loop: if a concurrent caller changed the state, the step is retried from
    // that caller's value, so no step is lost or repeated. The result is bits 16 to 30 of the new
    // state, 0 to 32767.
    std::uint32_t current = noiseState.load(std::memory_order_relaxed);
    std::uint32_t next;
    do {
        next = current * 214013u + 2531011u;
    } while (!noiseState.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return static_cast<std::int32_t>((next >> 16) & 0x7FFFu);
}

double NoiseRandom() {
    // Divided by 32767, so the result spans 0 to 1 inclusive.
    return NoiseRandomInt() / 32767.0;
}

double NoiseRandom(NoiseGenerator& noise) {
    // The same step applied to the caller's state without atomics, so two generators seeded alike
    // draw the same sequence.
    noise.State = noise.State * 214013u + 2531011u;
    return static_cast<std::int32_t>((noise.State >> 16) & 0x7FFFu) / 32767.0;
}

void SetNoiseRandomState(std::uint32_t state) {
    // Saving and restoring the state lets a render repeat the same noise.
    noiseState.store(state);
}

std::uint32_t NoiseRandomState() {
    return noiseState.load();
}

std::int32_t PrepareRender(OscillatorTable& table, int count, std::int32_t sampleFrequency,
                           std::string_view soundFolder, std::vector<std::string>* refused) {
    const int n = ClampCount(count);
    std::int32_t maxEnd = 0;
    for (int i = 0; i < n; ++i) {
        Oscillator& o = table[i];
        RenderState& rs = o.Render;
        if (OpenWavSource(o, soundFolder) == WavOpenResult::Refused && refused != nullptr) {
            refused->emplace_back(GetText(o.WavFile));
        }
        rs.StartSample = TimeToSample(o.StartT, sampleFrequency);
        rs.EndSample = TimeToSample(o.EndT, sampleFrequency);
        rs.Phase = 0;
        rs.LastOut = 0;
        rs.NoiseOffset = 0;
        rs.NoiseCounter = 0;
        // Off oscillators still get their sample range but do not make the render longer.
        if (o.Enabled != Off && rs.EndSample > maxEnd) {
            maxEnd = rs.EndSample;
        }
        // table[i - 1]'s EndSample is already set in this pass. When it ends exactly where this
        // oscillator starts, with the same Filter, this one takes over its phase and last output
        // at its first sample, so back-to-back segments join without a jump.
        rs.ContinuesPrevious = i > 0 && table[i - 1].Render.EndSample == rs.StartSample &&
                                       table[i - 1].Filter == o.Filter
                                   ? 1
                                   : 0;
        // May be zero or negative; RenderSample skips every sample outside StartSample to
        // EndSample before it divides, so it never divides by such a length.
        rs.LengthSamples = rs.EndSample - rs.StartSample;
        rs.AmpDelta = o.EndA - o.StartA;
        rs.FreqStart = Increment(o, o.StartF, sampleFrequency);
        // Both ends go through Increment, so the sweep runs between increments of the same unit.
        rs.FreqDelta = Increment(o, o.EndF, sampleFrequency) - rs.FreqStart;
    }
    return maxEnd;
}

std::int32_t PrepareRender(Sound& sound, std::string_view soundFolder,
                           std::vector<std::string>* refused) {
    return PrepareRender(sound.Oscillators, sound.Count, sound.SampleFrequency, soundFolder,
                         refused);
}

std::int32_t RenderLength(const Sound& sound) {
    return RenderLength(sound.Oscillators, sound.Count, sound.SampleFrequency);
}

// Gives the same end that PrepareRender returns, without opening files or touching any state.
std::int32_t RenderLength(const OscillatorTable& table, int count, std::int32_t sampleFrequency) {
    const int n = ClampCount(count);
    std::int32_t maxEnd = 0;
    for (int i = 0; i < n; ++i) {
        if (table[i].Enabled != Off) {
            maxEnd = std::max(maxEnd, TimeToSample(table[i].EndT, sampleFrequency));
        }
    }
    return maxEnd;
}

double OscillatorValue(const Oscillator& oscillator) {
    const double p = oscillator.Render.Phase;
    const double s = oscillator.CurveShape2;
    // The phase's fraction, in 0 to 1; the sine uses the raw phase in radians instead.
    const double u = p - std::floor(p);
    double x;
    switch (oscillator.WaveForm) {
    case Sawtooth:
        x = 1.0 - 2.0 * u;
        break;
    case Square: {
        // The shape skews the duty cycle: with 1 the wave is high for u above 0.5, with 2 only
        // above about 0.707. Returns before Shape and Bounded are applied.
        const double high = s == 1.0 ? u : std::pow(u, s);
        return high > 0.5 ? 1.0 : -1.0;
    }
    case Triangle:
        // Starts at 0, peaks at 1 when u = 0.25, and reaches -1 at u = 0.75.
        if (u < 0.25) {
            x = 4.0 * u;
        } else if (u > 0.75) {
            x = 4.0 * (u - 0.75) - 1.0;
        } else {
            x = 1.0 - 4.0 * (u - 0.25);
        }
        break;
    case WavFileWave: {
        const WavSource& source = oscillator.Render.Source;
        if (source.Cache == nullptr || source.FrameCount <= 0) {
            return 0.0; // no file to play: silence rather than a stand-in tone
        }
        x = ReadWavFrame(source, WavFrameIndex(p, source.FrameCount, oscillator.LoopWav != 0));
        break;
    }
    default:
        x = std::sin(p);
        break;
    }
    return Bounded(Shape(x, s));
}

SampleResult RenderSample(OscillatorTable& table, int count, std::int32_t n) {
    return RenderSampleWith(table, count, n, nullptr);
}

SampleResult RenderSample(OscillatorTable& table, int count, std::int32_t n,
                          NoiseGenerator& noise) {
    return RenderSampleWith(table, count, n, &noise);
}

namespace {

SampleResult RenderSampleWith(OscillatorTable& table, int count, std::int32_t n,
                              NoiseGenerator* own) {
    const int oscillators = ClampCount(count);
    double mix = 0.0;
    // True for any enabled oscillator not yet past its end, whether started or not, so the caller
    // can tell when the sound is over.
    bool anyActive = false;
    for (int i = 0; i < oscillators; ++i) {
        Oscillator& o = table[i];
        RenderState& rs = o.Render;
        if (o.Enabled == Off || n >= rs.EndSample) {
            continue;
        }
        anyActive = true;
        if (n < rs.StartSample) {
            continue;
        }
        if (rs.ContinuesPrevious != 0) {
            rs.ContinuesPrevious = 0;
            rs.Phase = table[i - 1].Render.Phase;
            rs.LastOut = table[i - 1].Render.LastOut;
        }
        // t runs from 0 toward 1, never reaching it.
        const double t = static_cast<double>(n - rs.StartSample) / rs.LengthSamples;
        double f = rs.FreqStart + rs.FreqDelta * CurvePower(t, o.CurveShape0) + rs.NoiseOffset;
        double a = o.StartA + rs.AmpDelta * CurvePower(t, o.CurveShape1);
        // A modulator outside the table acts as none.
        if (o.FMModBy >= 0 && o.FMModBy < oscillators) {
            const double m = table[o.FMModBy].Render.LastOut;
            // A non-negative factor scales around f, giving f(1 + m x fac). A negative factor
            // replaces f by f x m x |fac|: f 0.01, m 0.5 and fac -2 give 0.01.
            if (o.FMModFac >= 0) {
                f = f + f * m * o.FMModFac;
            } else if (o.FMModFac < 0) {
                f = -(f * m * o.FMModFac);
            }
        }
        if (o.AMModBy >= 0 && o.AMModBy < oscillators) {
            const double m = table[o.AMModBy].Render.LastOut;
            if (o.AMModFac >= 0) {
                a = a + a * m * o.AMModFac;
            } else if (o.AMModFac < 0) {
                a = -(a * m * o.AMModFac);
            }
        }
        if (o.Filter != 0) {
            // The filter takes the mix of earlier oscillators as its input; Phase holds the step
            // and LastOut accumulates it. With On, the filter's output replaces the mix instead of
            // adding to it.
            const double v = (mix - rs.LastOut) * f + a * rs.Phase;
            rs.Phase = v;
            rs.LastOut = rs.LastOut + v;
            if (o.Enabled == On) {
                mix = rs.LastOut;
            }
            continue;
        }
        rs.Phase = rs.Phase + f;
        const double value = OscillatorValue(o) * a;
        // Only On adds to the mix; any other state except Off still runs and can modulate others
        // through LastOut.
        if (o.Enabled == On) {
            mix = mix + value;
        }
        if (o.NoiseBW > 0) {
            if (o.NoiseChangeRate == 0) {
                // Rate 0 draws a new offset when the output changes sign against the last sample.
                // Any other rate draws one every NoiseChangeRate + 1 samples, so rate 3 draws on
                // the fourth. The offset lies within ±NoiseBW x f and shifts the next sample's
                // frequency.
                if (value * rs.LastOut < 0) {
                    rs.NoiseOffset = (2.0 * DrawNoise(own) - 1.0) * o.NoiseBW * f;
                }
            } else {
                // Saturates instead of overflowing.
                if (rs.NoiseCounter < INT32_MAX) {
                    ++rs.NoiseCounter;
                }
                if (rs.NoiseCounter > o.NoiseChangeRate) {
                    rs.NoiseOffset = (2.0 * DrawNoise(own) - 1.0) * o.NoiseBW * f;
                    rs.NoiseCounter = 0;
                }
            }
        }
        // The oscillator's own scaled output, stored before mixing, which modulators and a
        // continuing oscillator read.
        rs.LastOut = value;
    }
    return {mix, anyActive};
}

} // namespace

void FinishRender(OscillatorTable& table, int count) {
    const int n = ClampCount(count);
    for (int i = 0; i < n; ++i) {
        // Closes and resets every counted oscillator, enabled or not.
        CloseWavSource(table[i]);
        ResetRenderState(table[i]);
    }
}

} // namespace kettrik
