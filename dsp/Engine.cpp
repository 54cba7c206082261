#include "Engine.h"
#include "VectorClones.h"
#include "SignalMath.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace vantrel
{

namespace
{
    constexpr double smoothingSeconds = 0.02;   // every user setting
    constexpr double loudnessSeconds = 0.8;     // K-weighted mean squares
    constexpr double autoGainSeconds = 0.15;    // the auto-gain factor
    constexpr double fadeSeconds = 0.005;       // fade-in after a quality switch
    constexpr double snapThreshold = 1e-9;      // smoothed values snap to target below this
    constexpr double autoGainHoldPower = 1e-9;  // below this the auto-gain factor holds
    constexpr double powerFloor = 1e-12;

    void smoothTowards (double& value, double target, double coefficient) noexcept
    {
        value += coefficient * (target - value);
        if (std::abs (target - value) < snapThreshold)
            value = target;
    }

    double flag (bool on) noexcept { return on ? 1.0 : 0.0; }

    // Beyond +60 dBFS a sample is no audio any source makes but garbage from
    // the host, like NaN or infinity: none of them may reach a filter memory,
    // where they would stay for good or ring for seconds.
    constexpr double maxInputMagnitude = 1000.0;

    double sanitised (double x) noexcept { return std::abs (x) <= maxInputMagnitude ? x : 0.0; }

    // What the loudness of the output is measured on: dry and wet mixed.
    double mixedForLoudness (double dry, double wet, double mix) noexcept
    {
        return mix < 1.0 ? dry + (wet - dry) * mix : wet;
    }

    // The dry input through its delay line, and the restored signal in
    // `wet` swapped through its own, over arrays that never overlap.
    VANTREL_VECTOR_CLONES
    void delaySamples (const double* __restrict input, double* __restrict dryLine, double* __restrict restoredLine,
                       double* __restrict dry, double* __restrict wet, int n) noexcept
    {
        for (int j = 0; j < n; ++j)
        {
            dry[j] = dryLine[j];
            dryLine[j] = input[j];
            const double restored = wet[j];
            wet[j] = restoredLine[j];
            restoredLine[j] = restored;
        }
    }

    /** Where each sample of a chunk stands on the output's ramps. */
    struct SampleRamps
    {
        std::array<double, Engine::maxChunk> mix, bypass, delta, autoGain, gain;
    };

    // One channel's output from its dry and wet signals, and its share of
    // the display's sums. Both sides of every choice are worked out and one
    // taken, over arrays that never overlap: several samples at a time.
    VANTREL_VECTOR_CLONES
    void mixChannel (const double* __restrict dry, const double* __restrict wet, const SampleRamps& r,
                     double* __restrict out, double* __restrict sumDry, double* __restrict sumWet, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const double w = dry[i], x = wet[i];
            const double m = r.mix[(size_t) i], b = r.bypass[(size_t) i], d = r.delta[(size_t) i];
            const double g = r.autoGain[(size_t) i], gain = r.gain[(size_t) i];
            const double y = m < 1.0 ? w + (x - w) * m : x;

            const double thinned = d > 0.0 ? gain * (g * y + d * ((w - x) * m - g * y))
                                            : gain * g * y;
            // Fully bypassed is exactly the delayed dry signal, not a rounding of it.
            out[i] = b >= 1.0 ? w : b > 0.0 ? thinned + (w - thinned) * b : thinned;
            sumDry[i] += w;
            sumWet[i] += b > 0.0 ? y + (w - y) * b : y;
        }
    }
}

namespace
{
    // The settings in the parameter table's order.
    using Field = std::variant<double Engine::Settings::*, bool Engine::Settings::*>;
    using S = Engine::Settings;
    constexpr std::array<Field, parameterTable.size()> settingFields {
        &S::amount, &S::shape, &S::restore, &S::mix, &S::outputDb, &S::autoGain, &S::delta, &S::character, &S::hq, &S::bypass,
    };
}

void Engine::Settings::set (size_t index, double plainValue) noexcept
{
    if (index >= settingFields.size())
        return;
    if (const auto* number = std::get_if<double Settings::*> (&settingFields[index]))
        this->*(*number) = plainValue;
    else
        this->*std::get<bool Settings::*> (settingFields[index]) = plainValue >= switchThreshold;
}

double Engine::Settings::valueOf (size_t index) const noexcept
{
    if (index >= settingFields.size())
        return 0.0;
    if (const auto* number = std::get_if<double Settings::*> (&settingFields[index]))
        return this->*(*number);
    return this->*std::get<bool Settings::*> (settingFields[index]) ? 1.0 : 0.0;
}

int Engine::latencyFor (double sampleRate, bool hq) noexcept
{
    return hq ? SpectralThinner::latencyFor (sampleRate) : 0;
}

void Engine::prepare (double newSampleRate, int newNumChannels, int maxBlock)
{
    sampleRate = newSampleRate;
    numChannels = std::max (1, newNumChannels);

    spectralThinner.prepare (sampleRate, numChannels);
    liveThinner.prepare (sampleRate, numChannels);
    restoreStage.prepare (sampleRate, numChannels);

    dryWeighting.prepare (sampleRate, numChannels);
    wetWeighting.prepare (sampleRate, numChannels);

    // The thinners are flat until tables evaluated for this rate are given.
    curve = {};

    const auto lineLength = (size_t) spectralThinner.getLatency();
    dryDelay.assign ((size_t) numChannels, std::vector<double> (lineLength, 0.0));
    restoredDelay.assign ((size_t) numChannels, std::vector<double> (lineLength, 0.0));

    for (auto* buffers : { &inputBuf, &removedBuf, &dryBuf, &wetBuf })
        buffers->assign ((size_t) numChannels, ChunkBuffer {});

    wetPointers.resize ((size_t) numChannels);
    removedPointers.resize ((size_t) numChannels);
    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        wetPointers[c] = wetBuf[c].data();
        removedPointers[c] = removedBuf[c].data();
    }

    displayDry.assign ((size_t) std::max (1, maxBlock), 0.0);
    displayWet.assign ((size_t) std::max (1, maxBlock), 0.0);

    fadeLength = std::max (1, (int) (sampleRate * fadeSeconds));
    activeHq = settings.hq;

    reset();
}

void Engine::clearSignalPath() noexcept
{
    spectralThinner.reset();
    liveThinner.reset();
    restoreStage.clear();

    for (auto* lines : { &dryDelay, &restoredDelay })
        for (auto& line : *lines)
            std::fill (line.begin(), line.end(), 0.0);

    delayPos = 0;
}

void Engine::reset() noexcept
{
    clearSignalPath();
    dryPower = wetPower = 0.0;
    autoGainFactor = 1.0;
    dryWeighting.reset();
    wetWeighting.reset();
    fadeRemaining = 0;
    primed = false;
}

void Engine::sizeCurveTables (CurveTables& tables) const
{
    spectralThinner.sizeCurveBins (tables.bins);
}

void Engine::fillCurveTables (const Curve& newCurve, CurveTables& tables) const noexcept
{
    tables.curve = newCurve;
    spectralThinner.fillCurveBins (newCurve, tables.bins);
    liveThinner.fillCurveTable (newCurve, tables.live);
}

void Engine::useCurveTables (const CurveTables& tables) noexcept
{
    curve = tables.curve;
    spectralThinner.useCurveBins (tables.bins);
    liveThinner.useCurveTable (tables.live);
}

void Engine::setGridPhase (double shareOfHop) noexcept
{
    if (shareOfHop == spectralThinner.getGridPhase())
        return;
    spectralThinner.setGridPhase (shareOfHop);
    if (! primed)
        spectralThinner.reset();
}

void Engine::process (double* const* channels, int numSamples) noexcept
{
    // Settings change between blocks, so a quality switch takes effect at
    // the block's start; then the spectral thinner, which spreads its work
    // by the host's blocks, not by chunks, learns the whole block.
    switchQualityIfNeeded();
    if (activeHq)
        spectralThinner.beginBlock (numSamples);

    for (int start = 0; start < numSamples; start += maxChunk)
        processChunk (channels, start, std::min (maxChunk, numSamples - start));
}

void Engine::processChunk (double* const* channels, int start, int n) noexcept
{
    auto ramps = smoothSettings (n);

    const auto thin = ThinSettings::fromSmoothed (smoothAmount, smoothShape, settings.character);

    for (size_t c = 0; c < (size_t) numChannels; ++c)
        for (int i = 0; i < n; ++i)
            inputBuf[c][(size_t) i] = wetBuf[c][(size_t) i] = sanitised (channels[c][start + i]);

    restoreStage.process (wetPointers.data(), n, smoothRestore, settings.character);

    if (activeHq)
        spectralThinner.process (wetPointers.data(), removedPointers.data(), n, thin);
    else
        liveThinner.process (wetPointers.data(), removedPointers.data(), n, thin);

    alignWithLatency (n);
    measureLoudness (n);
    ramps.autoGain = updateAutoGain (n, ramps.autoGain);
    writeOutput (channels, start, n, ramps);
}

void Engine::switchQualityIfNeeded() noexcept
{
    if (settings.hq == activeHq)
        return;

    // Before the first block since a reset nothing has been heard yet: the
    // quality a host set before it (LV2 hosts set their ports then) is
    // heard from the first sample, as if prepared in it.
    activeHq = settings.hq;
    clearSignalPath();
    fadeRemaining = primed ? fadeLength : 0;
}

Engine::ChunkRamps Engine::smoothSettings (int n) noexcept
{
    const bool first = ! primed;
    primed = true;

    const double mixBefore = smoothMix, gainBefore = smoothGain, bypassBefore = smoothBypass;
    const double deltaBefore = smoothDelta, autoGainBefore = smoothAutoGain;
    const double a = first ? 1.0 : onePole (n, smoothingSeconds, sampleRate);

    smoothTowards (smoothAmount, settings.amount / 100.0, a);
    smoothTowards (smoothShape, settings.shape / 100.0, a);
    smoothTowards (smoothRestore, settings.restore / 100.0, a);
    smoothTowards (smoothMix, settings.mix / 100.0, a);
    smoothTowards (smoothGain, scalar::pow (10.0, settings.outputDb / 20.0), a);
    smoothTowards (smoothBypass, flag (settings.bypass), a);
    smoothTowards (smoothAutoGain, flag (settings.autoGain), a);
    smoothTowards (smoothDelta, flag (settings.delta), a);

    // The first chunk after a reset starts where it ends: no ramp from stale values.
    auto ramp = [first] (double before, double now) { return Ramp { first ? now : before, now }; };

    return { ramp (mixBefore, smoothMix),
             ramp (gainBefore, smoothGain),
             ramp (bypassBefore, smoothBypass),
             ramp (deltaBefore, smoothDelta),
             ramp (autoGainBefore, smoothAutoGain) };
}

void Engine::alignWithLatency (int n) noexcept
{
    const int latency = activeHq ? spectralThinner.getLatency() : 0;

    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        auto& dry = dryBuf[c];
        auto& wet = wetBuf[c];
        const auto& input = inputBuf[c];

        if (latency < 1)
        {
            dry = input;
        }
        else
        {
            // Up to the lines' end, then on from their start.
            const int first = std::min (n, latency - delayPos);
            VANTREL_BEST (delaySamples, input.data(), dryDelay[c].data() + delayPos, restoredDelay[c].data() + delayPos, dry.data(), wet.data(), first);
            VANTREL_BEST (delaySamples, input.data() + first, dryDelay[c].data(), restoredDelay[c].data(), dry.data() + first, wet.data() + first, n - first);
        }

        for (size_t j = 0; j < (size_t) n; ++j)
            wet[j] -= removedBuf[c][j];
    }

    if (latency >= 1)
        delayPos = (delayPos + n) % latency;
}

void Engine::measureLoudness (int n) noexcept
{
    if (numChannels == 2)
    {
        measureStereoLoudness (n);
        return;
    }

    // The second channel's weighting runs beside the first's, sample by
    // sample, so the two recursions overlap. Its squares wait and are added
    // after the first channel's: the sums come out as from a pass over one
    // channel after the other.
    ChunkBuffer secondDry {}, secondWet {};
    double sumDry = 0.0, sumWet = 0.0;
    const bool pair = numChannels >= 2;

    auto weighSquares = [&] (int c, size_t i, double& dry2, double& wet2)
    {
        const double dry = dryBuf[(size_t) c][i];
        const double wet = wetBuf[(size_t) c][i];
        const double mixed = mixedForLoudness (dry, wet, smoothMix);
        const double weightedDry = dryWeighting.process (dry, c);
        const double weightedWet = wetWeighting.process (mixed, c);
        dry2 = weightedDry * weightedDry;
        wet2 = weightedWet * weightedWet;
    };

    auto addSquares = [&] (int c)
    {
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            double dry2, wet2;
            weighSquares (c, i, dry2, wet2);
            sumDry += dry2;
            sumWet += wet2;
            if (c == 0 && pair)
                weighSquares (1, i, secondDry[i], secondWet[i]);
        }
    };

    addSquares (0);
    for (size_t i = 0; i < (size_t) n && pair; ++i)
    {
        sumDry += secondDry[i];
        sumWet += secondWet[i];
    }
    for (int c = 2; c < numChannels; ++c)
        addSquares (c);

    followLoudness (n, sumDry, sumWet);
}

void Engine::measureStereoLoudness (int n) noexcept
{
    // Both channels of the dry and of the mixed signal weighed side by side
    // as one vector; the squares are then summed one channel after the
    // other, as the general path sums them.
    std::array<ChunkBuffer, 2> mixed, weightedDry, weightedWet;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < (size_t) n; ++i)
            mixed[c][i] = mixedForLoudness (dryBuf[c][i], wetBuf[c][i], smoothMix);

    dryWeighting.processLanes (wetWeighting, { dryBuf[0].data(), dryBuf[1].data(), mixed[0].data(), mixed[1].data() },
                               { weightedDry[0].data(), weightedDry[1].data(), weightedWet[0].data(), weightedWet[1].data() }, n);

    double sumDry = 0.0, sumWet = 0.0;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            sumDry += weightedDry[c][i] * weightedDry[c][i];
            sumWet += weightedWet[c][i] * weightedWet[c][i];
        }
    followLoudness (n, sumDry, sumWet);
}

void Engine::followLoudness (int n, double sumDry, double sumWet) noexcept
{
    const double coefficient = onePole (n, loudnessSeconds, sampleRate);
    const double count = (double) n * numChannels;
    dryPower += coefficient * (sumDry / count - dryPower);
    wetPower += coefficient * (sumWet / count - wetPower);
}

Engine::Ramp Engine::updateAutoGain (int n, const Ramp& weight) noexcept
{
    const double factorBefore = autoGainFactor;

    if (dryPower > autoGainHoldPower)
    {
        const double target = std::clamp (std::sqrt ((dryPower + powerFloor) / (wetPower + powerFloor)),
                                          minAutoGain, maxAutoGain);
        autoGainFactor += (target - autoGainFactor) * onePole (n, autoGainSeconds, sampleRate);
        if (std::abs (target - autoGainFactor) < snapThreshold)
            autoGainFactor = target;
    }

    return { 1.0 + (factorBefore - 1.0) * weight.start,
             1.0 + (autoGainFactor - 1.0) * weight.end };
}

void Engine::writeOutput (double* const* channels, int start, int n, const ChunkRamps& ramps) noexcept
{
    SampleRamps r;
    for (size_t i = 0; i < (size_t) n; ++i)
    {
        const double position = (double) (i + 1) / n;
        r.mix[i] = ramps.mix.at (position);
        r.bypass[i] = ramps.bypass.at (position);
        r.delta[i] = ramps.delta.at (position);
        r.autoGain[i] = ramps.autoGain.at (position);
        r.gain[i] = ramps.gain.at (position);

        if (fadeRemaining > 0)
        {
            r.gain[i] *= 1.0 - (double) fadeRemaining / fadeLength;
            --fadeRemaining;
        }
    }

    ChunkBuffer sumDry {}, sumWet {};
    for (size_t c = 0; c < (size_t) numChannels; ++c)
        VANTREL_BEST (mixChannel, dryBuf[c].data(), wetBuf[c].data(), r, channels[c] + start, sumDry.data(), sumWet.data(), n);

    for (size_t i = 0; i < (size_t) n; ++i)
    {
        displayDry[(size_t) start + i] = sumDry[i] / numChannels;
        displayWet[(size_t) start + i] = sumWet[i] / numChannels;
    }
}

} // namespace vantrel
