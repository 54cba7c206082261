#include "SpectralThinner.h"

#include "BodyBand.h"
#include "SignalMath.h"

#include "FastLog.h"
#include "VectorClones.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace vantrel
{

namespace
{
    constexpr double lowCrossoverHz = 2500.0, highCrossoverHz = 8000.0;
    constexpr int largeFftSize = 4096, mediumFftSize = 1024, smallFftSize = 256;

    // Neighbourhoods reach a sixth (Clean) or a third (Character) of an
    // octave above the bin: 2^(1/6) − 1 and 2^(1/3) − 1 bins per bin.
    constexpr double cleanWidthPerBin = 0.12246204830937302;
    constexpr double characterWidthPerBin = 0.2599210498948732;
    constexpr int minCleanWidth = 3, minCharacterWidth = 4;

    constexpr double powerSmoothingSeconds = 0.05;
    constexpr double attackSeconds = 0.025, releaseSeconds = 0.08, holdSeconds = 0.04;

    constexpr double onsetStartDb = 6.0, onsetRangeDb = 12.0;  // onsets count from 6 dB, full at 18 dB
    constexpr double silentPower = 1e-30;

    // Hann analysis times Hann synthesis at a hop of N/4 sums to 3/2.
    constexpr double overlapAddGain = 2.0 / 3.0;

    // Share of the upper side of a one-octave crossover centred on `centreHz`.
    double upperShare (double f, double centreHz) noexcept
    {
        return f <= 0.0 ? 0.0 : smoothstep (std::clamp (std::log2 (f / centreHz) + 0.5, 0.0, 1.0));
    }

    double crossoverShare (int resolutionIndex, double f) noexcept
    {
        const double low = upperShare (f, lowCrossoverHz), high = upperShare (f, highCrossoverHz);
        switch (resolutionIndex)
        {
            case 0:  return 1.0 - low;
            case 1:  return low * (1.0 - high);
            default: return low * high;
        }
    }

    int nearestInteger (double x) noexcept { return (int) std::lround (x); }

    struct Range
    {
        int lo, hi;
    };

    Range neighbourhood (const SpectralThinner::Resolution& res, int j, bool characterWidths) noexcept
    {
        const int w = characterWidths ? res.halfWidthCharacter[(size_t) j] : res.halfWidthClean[(size_t) j];
        return { std::max (j - w, res.analysisStart), std::min (j + w, res.analysisEnd) };
    }

    // The highest bin that the neighbourhood of a bin in the band reaches.
    // Onsets and envelope are only read over the band's neighbourhoods, so
    // they are computed up to here; levels and powers, which the harmonic
    // and contrast analyses read, still cover the whole analysis range.
    int bandReach (const SpectralThinner::Resolution& res, bool characterWidths) noexcept
    {
        return res.bandEnd < res.bandStart ? res.analysisStart - 1
                                           : neighbourhood (res, res.bandEnd, characterWidths).hi;
    }

    // prefixSum[k] − prefixSum[start] is the sum of values over start..k−1.
    void buildPrefixSum (std::vector<double>& prefixSum, const std::vector<double>& values, int start, int end) noexcept
    {
        prefixSum[(size_t) start] = 0.0;
        for (int k = start; k <= end; ++k)
            prefixSum[(size_t) k + 1] = prefixSum[(size_t) k] + values[(size_t) k];
    }

    // out[i] = a[i]·b[i]: a stretch of the history under the window.
    VANTREL_VECTOR_CLONES
    void multiply (const double* __restrict a, const double* __restrict b, double* __restrict out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = a[i] * b[i];
    }

    // power[j] = re[j]² + im[j]², or power[j] += ... to `add` it: one
    // channel's share of each bin's power.
    VANTREL_VECTOR_CLONES
    void addPower (const double* __restrict re, const double* __restrict im, bool add, double* __restrict power, int n) noexcept
    {
        if (add)
            for (int j = 0; j < n; ++j)
                power[j] += re[j] * re[j] + im[j] * im[j];
        else
            for (int j = 0; j < n; ++j)
                power[j] = re[j] * re[j] + im[j] * im[j];
    }

    // re[i]·fraction[i], im[i]·fraction[i]: what is taken from each bin.
    VANTREL_VECTOR_CLONES
    void scaleBins (double* __restrict re, double* __restrict im, const double* __restrict fraction, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            re[i] *= fraction[i];
            im[i] *= fraction[i];
        }
    }

    // sum[i] += a[i]·b[i]·gain: a windowed frame added into the overlap.
    VANTREL_VECTOR_CLONES
    void addWindowed (const double* __restrict a, const double* __restrict b, double gain,
                      double* __restrict sum, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            sum[i] += a[i] * b[i] * gain;
    }

    // How far each bin's power jumped above its smoothed level, as a share
    // from 0 (up to 6 dB) to 1 (18 dB or more); bins at the floor count 0.
    VANTREL_VECTOR_CLONES
    void onsetStrengths (const double* __restrict power, const double* __restrict smoothPower, double floor,
                         double* __restrict transient, int n) noexcept
    {
        for (int j = 0; j < n; ++j)
        {
            const double p = power[j];
            const double strength = std::clamp ((fastPowerDb (p / (smoothPower[j] + floor)) - onsetStartDb) / onsetRangeDb, 0.0, 1.0);
            transient[j] = p > floor ? strength : 0.0;
        }
    }

    // Smoothed power per bin, snapped to 0 when silent, and its level in dB.
    VANTREL_VECTOR_CLONES
    void smoothPowers (const double* __restrict power, double coef, double* __restrict smoothPower,
                       double* __restrict levelDb, int n) noexcept
    {
        for (int j = 0; j < n; ++j)
        {
            const double moved = smoothPower[j] + (power[j] - smoothPower[j]) * coef;

            // Snap to 0 below silence by masking the bits: a select the
            // compiler keeps in the vector lanes instead of a branch.
            const auto keep = (std::uint64_t) 0 - (std::uint64_t) ! (moved < silentPower);
            const double s = std::bit_cast<double> (std::bit_cast<std::uint64_t> (moved) & keep);
            smoothPower[j] = s;
            levelDb[j] = fastPowerDb (s + silentPower);
        }
    }

    double meanOver (const std::vector<double>& prefixSum, Range range) noexcept
    {
        return (prefixSum[(size_t) range.hi + 1] - prefixSum[(size_t) range.lo]) / (range.hi - range.lo + 1);
    }
}

//==============================================================================
SpectralThinner::Resolution::Resolution (double sampleRate, int fftSize, int latency)
    : size (fftSize),
      hop (fftSize / 4),
      bins (fftSize / 2 + 1),
      fft (fftSize),
      window (sharedHannWindow (fftSize)),
      binHz (sampleRate / fftSize),
      preDelay ((latency - fftSize) / 2),
      postDelay (latency - fftSize - (latency - fftSize) / 2),
      slack (std::min (preDelay, fftSize / 2)),
      historyLength (fftSize + preDelay + slack),
      accumulatorLength (fftSize + postDelay)
{
    const double frameSeconds = hop / sampleRate;
    smoothCoef = onePole (frameSeconds, powerSmoothingSeconds);
    attackCoef = onePole (frameSeconds, attackSeconds);
    releaseCoef = onePole (frameSeconds, releaseSeconds);
    holdDecay = decayOver (frameSeconds, holdSeconds);

    for (auto* v : { &crossover, &bodyWeight, &bandPosition, &power, &smoothPower, &levelDb,
                     &peakDb, &envelopeDb, &transient, &transientHold, &harmonicMask, &reductionDb, &removeFraction })
        v->assign ((size_t) bins, 0.0);

    dequeScratch.assign ((size_t) bins, 0);
    prefixSum.assign ((size_t) bins + 1, 0.0);
    halfWidthClean.resize ((size_t) bins);
    halfWidthCharacter.resize ((size_t) bins);

    for (int k = 0; k < bins; ++k)
    {
        halfWidthClean[(size_t) k] = std::max (nearestInteger (k * cleanWidthPerBin), minCleanWidth);
        halfWidthCharacter[(size_t) k] = std::max (nearestInteger (k * characterWidthPerBin), minCharacterWidth);
    }
}

int SpectralThinner::latencyFor (double rate) noexcept
{
    return baseLatency * rateFactor (rate);
}

std::unique_ptr<SpectralThinner::Resolution> SpectralThinner::makeResolution (int index, double sampleRate, int latency, int numChannels)
{
    const int fftSize = (index == 0 ? largeFftSize : index == 1 ? mediumFftSize : smallFftSize) * rateFactor (sampleRate);
    auto res = std::make_unique<Resolution> (sampleRate, fftSize, latency);

    for (int k = 0; k < res->bins; ++k)
    {
        const double f = k * res->binHz;
        const double share = crossoverShare (index, f);
        res->crossover[(size_t) k] = share;
        if (share > 0.0)
        {
            if (res->bandEnd < res->bandStart)
                res->bandStart = k;
            res->bandEnd = k;
        }

        res->bodyWeight[(size_t) k] = bodyBand::weightAt (f);
        res->bandPosition[(size_t) k] = ContrastAnalysis::bandPositionAt (f);
    }

    if (res->bandStart < 2)
        res->bandStart = 1;

    if (index == 0)
    {
        res->analysisStart = 1;
        res->analysisEnd = res->bins - 2;
    }
    else
    {
        // At low rates the small FFT's crossover share may be zero in
        // every bin: its band is then empty and its frames change nothing.
        const int reach = 2 * res->halfWidthCharacter[(size_t) std::max (res->bandEnd, 0)] + 2;
        res->analysisStart = res->bandStart - reach < 2 ? 1 : res->bandStart - reach;
        res->analysisEnd = std::min (res->bandEnd + reach, res->bins - 2);
    }

    // The band never reaches past the statistics: the Nyquist bin of the
    // small FFT has no level of its own and is left alone like any bin
    // outside a band.
    res->bandEnd = std::min (res->bandEnd, res->analysisEnd);

    res->channels.resize ((size_t) numChannels);
    for (auto& ch : res->channels)
    {
        ch.history.assign ((size_t) res->historyLength, 0.0);
        ch.accumulator.assign ((size_t) res->accumulatorLength, 0.0);
        ch.re.assign ((size_t) res->bins, 0.0);
        ch.im.assign ((size_t) res->bins, 0.0);
    }
    return res;
}

void SpectralThinner::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = newSampleRate;
    numChannels = newNumChannels;
    latency = latencyFor (sampleRate);
    resolutions.clear();
    for (int index = 0; index < numResolutions; ++index)
        resolutions.push_back (makeResolution (index, sampleRate, latency, numChannels));

    const auto& large = *resolutions[0];
    synthesisFrame.assign ((size_t) large.size, 0.0);
    harmonics.prepare (large.binHz, large.size, large.analysisEnd, sampleRate);
    contrast.prepare (large.binHz, large.bins - 2, sampleRate);

    flatCurve.assign ((size_t) large.bins, 1.0);
    for (auto& res : resolutions)
        res->curveValue = flatCurve.data();

    FrameScheduler::Layout layout;
    for (size_t index = 0; index < resolutions.size(); ++index)
    {
        layout.hop[index] = resolutions[index]->hop;
        layout.slack[index] = resolutions[index]->slack;
    }
    layout.grace = large.size / largeGraceDivisor;
    scheduler.setGridStart (gridStartFor (gridPhase));
    scheduler.prepare (layout);
    reset();
}

void SpectralThinner::setGridPhase (double shareOfHop) noexcept
{
    gridPhase = shareOfHop >= 0.0 && shareOfHop < 1.0 ? shareOfHop : 0.0;
    scheduler.setGridStart (gridStartFor (gridPhase));
}

std::int64_t SpectralThinner::gridStartFor (double shareOfHop) const noexcept
{
    if (resolutions.empty())
        return 0;   // set again at prepare, when the hop is known

    // In whole graces: in the shortest blocks, which divide the grace, a
    // large frame then still falls due at a block's boundary and its steps
    // go one to a block. Blocks longer than the grace finish a frame in the
    // block it falls due in, so a finer start would spread nothing more.
    const int grace = resolutions[0]->size / largeGraceDivisor;
    const int starts = resolutions[0]->hop / grace;
    return (std::int64_t) std::min (starts - 1, (int) (shareOfHop * starts)) * grace;
}

void SpectralThinner::reset() noexcept
{
    for (auto& res : resolutions)
    {
        for (auto* v : { &res->power, &res->smoothPower, &res->transientHold, &res->reductionDb, &res->removeFraction })
            std::fill (v->begin(), v->end(), 0.0);

        for (auto& ch : res->channels)
            for (auto* v : { &ch.history, &ch.accumulator })
                std::fill (v->begin(), v->end(), 0.0);

        res->historyPos = res->outputPos = 0;
        res->idle = true;
    }

    scheduler.reset();

    harmonics.reset();
    contrast.reset();
}

void SpectralThinner::sizeCurveBins (CurveBins& bins) const
{
    bins.resize (resolutions.size());
    for (size_t index = 0; index < resolutions.size(); ++index)
        bins[index].assign ((size_t) resolutions[index]->bins, 1.0);
}

void SpectralThinner::fillCurveBins (const Curve& newCurve, CurveBins& bins) const noexcept
{
    constexpr double lowestEvaluatedHz = 10.0;  // bin 0 has no frequency of its own

    // Bins not sized for this rate (none before the first prepare) are left.
    if (bins.size() != resolutions.size())
        return;

    // Only a resolution's band reads the curve (the rest keep the flat value
    // they were sized with): at high rates most bins of the large FFT lie
    // above its band, and evaluating them would cost the editing thread a
    // millisecond per edit for nothing.
    for (size_t index = 0; index < resolutions.size(); ++index)
    {
        const auto& res = *resolutions[index];
        for (int k = res.bandStart; k <= res.bandEnd; ++k)
            bins[index][(size_t) k] = newCurve.count <= 0 ? 1.0 : newCurve.valueAt (std::max (k * res.binHz, lowestEvaluatedHz));
    }
}

void SpectralThinner::useCurveBins (const CurveBins& bins) noexcept
{
    for (size_t index = 0; index < resolutions.size(); ++index)
        resolutions[index]->curveValue = bins[index].data();
}

//==============================================================================
void SpectralThinner::beginBlock (int numSamples) noexcept
{
    scheduler.beginBlock (numSamples, *this);
}

void SpectralThinner::process (const double* const* input, double* const* output,
                               int numSamples, const ThinSettings& settings) noexcept
{
    scheduler.beginPiece (numSamples, *this);

    for (int c = 0; c < numChannels; ++c)
        std::fill_n (output[c], numSamples, 0.0);

    // Between two frames every resolution only streams, so the piece is cut
    // where any frame falls due and streamed run by run; frames then fall due
    // in the same order, with the same data, as sample by sample.
    for (int done = 0; done < numSamples;)
    {
        const int n = scheduler.runLength (numSamples - done);
        for (auto& res : resolutions)
            stream (*res, input, output, done, n);
        scheduler.advance (n, settings, *this);
        done += n;
    }
}

void SpectralThinner::stream (Resolution& res, const double* const* input, double* const* output,
                              int offset, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        // A run ends where the history or the accumulator wraps around.
        const int n = std::min ({ numSamples - done, res.historyLength - res.historyPos,
                                  res.accumulatorLength - res.outputPos });

        for (size_t c = 0; c < res.channels.size(); ++c)
        {
            auto& ch = res.channels[c];
            std::copy_n (input[c] + offset + done, n, ch.history.data() + res.historyPos);

            // Each accumulator slot is emptied as it goes out.
            double* out = output[c] + offset + done;
            double* slot = ch.accumulator.data() + res.outputPos;
            for (int k = 0; k < n; ++k)
            {
                out[k] += slot[k];
                slot[k] = 0.0;
            }
        }

        if ((res.historyPos += n) == res.historyLength)
            res.historyPos = 0;
        if ((res.outputPos += n) == res.accumulatorLength)
            res.outputPos = 0;
        done += n;
    }
}

FrameStep SpectralThinner::runStep (int resolution, const FrameDue& frame, FrameStep step, int samplesGoneOut) noexcept
{
    auto& res = *resolutions[(size_t) resolution];
    const bool isLargest = resolution == 0;
    const auto& settings = frame.settings;

    // The stream's positions started at 0 with the time, so where a frame's
    // samples sit follows from when it fell due.
    switch (step)
    {
        case spectrumStep:
            if (settings.strength <= 0.0 && res.idle)
            {
                if (isLargest)
                    harmonics.clear();
                return numFrameSteps;
            }
            res.resuming = res.idle;
            res.idle = false;
            VANTREL_BEST (analyseSpectrum, res, (int) (frame.time % res.historyLength));
            return decisionStep;

        case decisionStep:
            // Resuming must not look like an onset.
            if (res.resuming)
                std::copy (res.power.begin() + res.analysisStart, res.power.begin() + res.analysisEnd + 1,
                           res.smoothPower.begin() + res.analysisStart);

            measureOnsets (res, settings.character);
            smoothLevels (res);

            if (isLargest)
            {
                harmonics.analyse (res.smoothPower.data(), res.levelDb.data());
                contrast.analyse (res.smoothPower.data());
            }

            buildEnvelope (res, settings.character);
            applyHarmonicMask (res);

            if (updateReductions (res, settings))
                return synthesisStep;
            if (settings.strength <= 0.0)
                res.idle = res.bandEnd < res.bandStart
                        || std::all_of (res.reductionDb.begin() + res.bandStart, res.reductionDb.begin() + res.bandEnd + 1,
                                        [] (double x) { return x == 0.0; });
            return numFrameSteps;

        case synthesisStep:
            synthesise (res, (int) (frame.time % res.accumulatorLength), std::max (0, samplesGoneOut - res.postDelay));
            return numFrameSteps;

        default:
            return numFrameSteps;
    }
}

VANTREL_VECTOR_CLONES
void SpectralThinner::analyseSpectrum (Resolution& res, int historyPos) noexcept
{
    // The frame ends `preDelay` samples before where the input was written
    // when it fell due; it may wrap around the end of the history.
    int start = historyPos - res.preDelay - res.size;
    if (start < 0)
        start += res.historyLength;
    const int beforeWrap = std::min (res.size, res.historyLength - start);

    for (auto& ch : res.channels)
    {
        const double* history = ch.history.data();
        const double* window = res.window->data();
        double* frame = res.fft.getInput();

        multiply (history + start, window, frame, beforeWrap);
        multiply (history, window + beforeWrap, frame + beforeWrap, res.size - beforeWrap);

        res.fft.forwardInput (ch.re.data(), ch.im.data());
    }

    // The first channel's power is written, the others' added to it.
    const int from = res.analysisStart, count = res.analysisEnd - res.analysisStart + 1;
    for (size_t c = 0; c < res.channels.size(); ++c)
        addPower (res.channels[c].re.data() + from, res.channels[c].im.data() + from, c > 0,
                  res.power.data() + from, count);
}

void SpectralThinner::measureOnsets (Resolution& res, bool characterWidths) noexcept
{
    const double floor = (res.size * 1e-6) * (res.size * 1e-6);
    const int from = res.analysisStart, reach = bandReach (res, characterWidths);
    VANTREL_BEST (onsetStrengths, res.power.data() + from, res.smoothPower.data() + from, floor, res.transient.data() + from, reach - from + 1);

    buildPrefixSum (res.prefixSum, res.transient, res.analysisStart, reach);

    for (int j = res.bandStart; j <= res.bandEnd; ++j)
    {
        const double m = meanOver (res.prefixSum, neighbourhood (res, j, characterWidths));
        res.transientHold[(size_t) j] = std::max (res.transientHold[(size_t) j] * res.holdDecay, m);
    }
}

void SpectralThinner::smoothLevels (Resolution& res) noexcept
{
    const int from = res.analysisStart, count = res.analysisEnd - res.analysisStart + 1;
    VANTREL_BEST (smoothPowers, res.power.data() + from, res.smoothCoef, res.smoothPower.data() + from, res.levelDb.data() + from, count);
}

void SpectralThinner::buildEnvelope (Resolution& res, bool characterWidths) noexcept
{
    // Sliding maximum with a monotonic queue of bin indices: both ends of the
    // neighbourhood only ever move up as j does. Each queued level is kept
    // beside its index (in the prefix-sum buffer, free until the sums below)
    // so the comparisons read it directly.
    int* queue = res.dequeScratch.data();
    double* queuedLevel = res.prefixSum.data();
    const double* level = res.levelDb.data();
    int front = 0, back = 0;
    int nextToPush = res.analysisStart;
    const int reach = bandReach (res, characterWidths);

    for (int j = res.analysisStart; j <= reach; ++j)
    {
        const auto range = neighbourhood (res, j, characterWidths);

        for (; nextToPush <= range.hi; ++nextToPush)
        {
            const double incoming = level[nextToPush];
            while (back > front && queuedLevel[back - 1] <= incoming)
                --back;
            queue[back] = nextToPush;
            queuedLevel[back] = incoming;
            ++back;
        }
        while (queue[front] < range.lo)
            ++front;

        res.peakDb[(size_t) j] = queuedLevel[front];
    }

    buildPrefixSum (res.prefixSum, res.peakDb, res.analysisStart, reach);

    for (int j = res.bandStart; j <= res.bandEnd; ++j)
        res.envelopeDb[(size_t) j] = meanOver (res.prefixSum, neighbourhood (res, j, characterWidths));
}

void SpectralThinner::synthesise (Resolution& res, int outputPos, int skipped) noexcept
{
    const int start = (outputPos + res.postDelay + skipped) % res.accumulatorLength;
    const int count = res.size - skipped;
    const int beforeWrap = std::min (count, res.accumulatorLength - start);

    for (auto& ch : res.channels)
    {
        // Only the band is resynthesised: every other bin counts as zero.
        const auto band = (size_t) res.bandStart;
        VANTREL_BEST (scaleBins, ch.re.data() + band, ch.im.data() + band, res.removeFraction.data() + band,
                      res.bandEnd - res.bandStart + 1);

        res.fft.inverseBand (ch.re.data(), ch.im.data(), res.bandStart, res.bandEnd, synthesisFrame.data());

        double* accumulator = ch.accumulator.data();
        const double* frame = synthesisFrame.data() + skipped;
        const double* window = res.window->data() + skipped;

        VANTREL_BEST (addWindowed, frame, window, overlapAddGain, accumulator + start, beforeWrap);
        VANTREL_BEST (addWindowed, frame + beforeWrap, window + beforeWrap, overlapAddGain, accumulator, count - beforeWrap);
    }
}

void SpectralThinner::applyHarmonicMask (Resolution& res) const noexcept
{
    // The mask depends on the overtones alone, so it is drawn again only
    // when they have changed (on the large FFT's frames), not on every
    // frame of the smaller ones.
    if (res.harmonicMaskVersion == harmonics.overtonesVersion())
        return;
    res.harmonicMaskVersion = harmonics.overtonesVersion();

    // (At the lowest rates a band can be empty.)
    for (int j = res.bandStart; j <= res.bandEnd; ++j)
        res.harmonicMask[(size_t) j] = 0.0;

    // A bump reaches 1.75 bins either side of its overtone; overtones more
    // than three bins outside the band are passed over before the division.
    constexpr double maskHalfWidthBins = 1.75;
    const double lowestHz = (res.bandStart - 3) * res.binHz, highestHz = (res.bandEnd + 3) * res.binHz;

    for (const auto& entry : harmonics.overtones())
    {
        if (entry.freq < lowestHz || entry.freq > highestHz)
            continue;

        const double pos = entry.freq / res.binHz;
        const int from = std::max ((int) std::ceil (pos - maskHalfWidthBins), res.bandStart);
        const int to = std::min ((int) std::floor (pos + maskHalfWidthBins), res.bandEnd);
        for (int j = from; j <= to; ++j)
        {
            const double d = (j - pos) / maskHalfWidthBins;
            const double bump = (1.0 - d * d) * (1.0 - d * d);
            res.harmonicMask[(size_t) j] = std::max (res.harmonicMask[(size_t) j], entry.strength * bump);
        }
    }
}

} // namespace vantrel
