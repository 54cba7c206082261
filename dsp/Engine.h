#pragma once

#include "Curve.h"
#include "KWeighting.h"
#include "LiveThinner.h"
#include "Parameters.h"
#include "Restore.h"
#include "SpectralThinner.h"

#include <array>
#include <vector>

namespace vantrel
{

/** The signal chain between the plug-in and its stages, in place on 64-bit
    channel arrays, in chunks of at most `maxChunk` samples.

    Per chunk: smooth the settings (20 ms), restore soft clipping, let the
    active thinner produce the component to remove, delay the dry and the
    restored signal by the thinner's latency (4096·r samples in HQ, none in
    Live), subtract, measure K-weighted loudness for auto gain, and mix dry,
    thinned, delta and bypass with per-sample ramps so no change clicks.
    Bypass crossfades to the dry signal delayed by the same latency, so the
    latency never depends on it. A quality switch restarts the thinner and
    fades the processed output in over 5 ms. */
class Engine
{
public:
    /** The control values, one per parameter, written by the plug-in
        before every block. */
    struct Settings
    {
        double amount = defaultOf (ids::amount);       // 0..100 %
        double shape = defaultOf (ids::shape);         // 0..100 %, 0 = Harmonics, 100 = Body
        double restore = defaultOf (ids::restore);     // 0..100 %
        double mix = defaultOf (ids::mix);             // 0..100 %
        double outputDb = defaultOf (ids::output);     // −24..36 dB
        bool autoGain = defaultIsOn (ids::autoGain);
        bool delta = defaultIsOn (ids::delta);
        bool character = defaultIsOn (ids::character); // false = Clean
        bool hq = defaultIsOn (ids::quality);          // false = Live
        bool bypass = defaultIsOn (ids::bypass);

        /** Sets what the parameter at `index` of the parameter table stands
            for from its plain value (a switch or choice is on from
            `switchThreshold`), so that every parameter is written by one
            loop over the table. */
        void set (size_t index, double plainValue) noexcept;

        /** What the parameter at `index` of the table set: a number, or 1 for on and 0 for off. */
        [[nodiscard]] double valueOf (size_t index) const noexcept;
    };

    /** Everything the thinners read of one curve at the prepared rate. Built
        away from the audio thread, so that taking over a new curve there
        costs only a few pointer writes. */
    struct CurveTables
    {
        Curve curve;
        SpectralThinner::CurveBins bins;
        LiveThinner::CurveTable live;
    };

    static constexpr int maxChunk = 32;
    static constexpr double minAutoGain = 0.5, maxAutoGain = 16.0;

    /** The latency the engine has at a rate and quality: 0 in Live, the
        spectral thinner's 4096, 8192 or 16384 samples in HQ. */
    [[nodiscard]] static int latencyFor (double sampleRate, bool hq) noexcept;

    /** Allocates everything for these sizes and resets. The curve is then
        flat until tables evaluated for this rate are given. */
    void prepare (double sampleRate, int numChannels, int maxBlock);

    /** Clears all running state; the next chunk applies the settings at once. */
    void reset() noexcept;

    /** Sizes tables for the prepared rate (allocates). Call after `prepare`. */
    void sizeCurveTables (CurveTables& tables) const;

    /** Evaluates a curve (already clamped) into tables sized by
        `sizeCurveTables`. Reads only what `prepare` set, so it may run on
        another thread while audio runs. */
    void fillCurveTables (const Curve& newCurve, CurveTables& tables) const noexcept;

    /** Takes over a curve evaluated into tables, without evaluating it. The
        tables must outlive their use, unchanged, until other tables are
        taken over or the engine is prepared again. */
    void useCurveTables (const CurveTables& tables) noexcept;

    /** Where HQ's frame grid starts, a share of its large frame's hop (see
        `SpectralThinner::setGridPhase`). Heard at once where nothing was
        processed since the last reset, as if prepared with it; else from
        the next reset or quality switch, so that it never breaks the sound. */
    void setGridPhase (double shareOfHop) noexcept;
    [[nodiscard]] double getGridPhase() const noexcept { return spectralThinner.getGridPhase(); }

    /** Processes `numSamples` (at most the prepared block) of every channel in place. */
    void process (double* const* channels, int numSamples) noexcept;

    /** Per-sample channel means of the last `process` call, for the analyser:
        the dry signal aligned with the latency, and the mixed signal before
        output gain, auto gain and delta (moved toward dry while bypassed). */
    [[nodiscard]] const double* getDisplayDry() const noexcept { return displayDry.data(); }
    [[nodiscard]] const double* getDisplayWet() const noexcept { return displayWet.data(); }

    [[nodiscard]] double getAutoGainFactor() const noexcept { return autoGainFactor; }
    [[nodiscard]] const Curve& getCurve() const noexcept { return curve; }

private:
    /** A value moving linearly across one chunk; the last sample gets `end`. */
    struct Ramp
    {
        double start, end;
        [[nodiscard]] double at (double position) const noexcept { return start + (end - start) * position; }
    };

    /** Where the chunk's output ramps start and end. `autoGain` first carries
        the smoothed auto-gain weight, then the effective auto gain. */
    struct ChunkRamps
    {
        Ramp mix, gain, bypass, delta, autoGain;
    };

    using ChunkBuffer = std::array<double, maxChunk>;
    using ChunkBuffers = std::vector<ChunkBuffer>;

    void processChunk (double* const* channels, int start, int n) noexcept;
    void switchQualityIfNeeded() noexcept;
    ChunkRamps smoothSettings (int n) noexcept;
    void alignWithLatency (int n) noexcept;
    void measureLoudness (int n) noexcept;
    void measureStereoLoudness (int n) noexcept;
    void followLoudness (int n, double sumDry, double sumWet) noexcept;
    Ramp updateAutoGain (int n, const Ramp& weight) noexcept;
    void writeOutput (double* const* channels, int start, int n, const ChunkRamps& ramps) noexcept;
    void clearSignalPath() noexcept;

    double sampleRate = 48000.0;
    int numChannels = 2;

public:
    Settings settings;

private:
    Curve curve;
    SpectralThinner spectralThinner;
    LiveThinner liveThinner;
    Restore restoreStage;
    bool activeHq = true;
    int fadeRemaining = 0;
    int fadeLength = 1;
    double smoothAmount = 0.0, smoothShape = 0.0;
    double smoothRestore = 0.0, smoothMix = 0.0;
    double smoothGain = 1.0;
    double smoothBypass = 0.0;
    double smoothAutoGain = 0.0;
    double smoothDelta = 0.0;
    bool primed = false;
    double dryPower = 0.0, wetPower = 0.0;
    double autoGainFactor = 1.0;
    KWeighting dryWeighting, wetWeighting;
    std::vector<std::vector<double>> dryDelay, restoredDelay;
    int delayPos = 0;
    ChunkBuffers inputBuf, removedBuf, dryBuf, wetBuf;
    std::vector<double> displayDry, displayWet;

    // Channel pointer tables into the work buffers, for the stages' calls.
    std::vector<double*> wetPointers, removedPointers;
};

} // namespace vantrel
