#include "LiveThinner.h"
#include "BodyBand.h"
#include "CharacterLimits.h"
#include "LevelTilt.h"
#include "SignalMath.h"
#include "VectorClones.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantrel
{

namespace
{
    constexpr double lowestBandHz = 60.0, bandSpan = 200.0;    // 60 Hz .. 12 kHz
    constexpr double tinyWeightSum = 1e-9;

    // 10·log10(x) = 10/ln(10) · ln(x): the natural logarithm costs about half
    // of log10, which goes through it.
    constexpr double powerDbPerNeper = 10.0 / std::numbers::ln10;

    constexpr double analysisQ = 1.4, bandQ = 1.1, bodyQ = 0.6, harmonicQ = 8.0;
    constexpr double bodyHz = bodyBand::centreHz, harmonicStartHz = 1000.0;
    constexpr double bodyLowHz = bodyBand::lowHz, bodyHighHz = bodyBand::highHz;
    constexpr double peakPeriods = 4.0, shortestPeak = 0.025;          // peak follower decay
    constexpr double meanSquarePeriods = 12.0, shortestMeanSquare = 0.12;
    constexpr double attackSeconds = 0.015, releaseSeconds = 0.06;
    constexpr double snapReductionDb = 1e-6, silentMeanSquare = 1e-30, quietEnergy = 1e-9;
    constexpr double bandBellShare = 0.75;    // band bells cut three quarters of their reduction
    constexpr double highestHarmonicShare = 0.45;

    // The applied curve at 260 Hz, between its points 94 and 95.
    constexpr std::size_t bodyCurvePoint = 94;
    constexpr double bodyCurveLow = 0.31481505391887765, bodyCurveHigh = 0.6851849460811223;

    /** Clean and Character differ only in these. */
    struct ModeConstants
    {
        CharacterLimits limits;
        double contrastCap, contrastScale, densityDb;
    };

    constexpr ModeConstants clean { .limits = cleanLimits, .contrastCap = 14.0, .contrastScale = 0.7, .densityDb = 5.0 };
    constexpr ModeConstants character { .limits = characterLimits, .contrastCap = 32.0, .contrastScale = 1.6, .densityDb = 12.0 };

    // The control step's measures of the bands.
    constexpr double powerFloor = 1e-20, amplitudeFloor = 1e-10;
    constexpr double lowestLevelDb = -200.0;
    constexpr int neighbourReach = 2;
    constexpr double farNeighbourFalloffDb = 3.0;   // a band two away counts 3 dB less
    constexpr double contrastMarginDb = 3.0;
    constexpr double denseCrestDb = 14.0;           // density counts below this crest factor...
    constexpr double onsetCrestDb = 12.0;           // ...and the onset guard above this one,
    constexpr double crestRangeDb = 8.0;            // each reaching full effect this much further on

    // How much of the body cut the low mids' share of the energy calls for.
    constexpr double bodyShareScale = 1.2, bodyShareBase = 0.7, bodyShareMost = 1.3;

    // Per control step: voicing rises slowly and falls fast, the pitch glides.
    constexpr double voicingRise = 0.02, voicingFall = 0.08, pitchGlide = 0.3;
    constexpr double leastVoicing = 0.01;           // below it no harmonic bell follows

    double logSpaced (int index, int count, double low, double span)
    {
        return low * std::pow (span, (double) index / (count - 1));
    }

    // A Gaussian in log frequency with half an octave of standard deviation.
    double halfOctaveWeight (double freq, double centre)
    {
        const double x = 2.0 * std::log2 (freq / centre);
        return std::exp (-0.5 * x * x);
    }

    // Values the control step reads that never change, worked out once when
    // the library loads rather than every 16 samples.
    template <size_t count, typename Value>
    std::array<double, count> tableOf (Value value)
    {
        std::array<double, count> table {};
        for (size_t i = 0; i < count; ++i)
            table[i] = value ((int) i);
        return table;
    }

    // ln n for the harmonics the bells follow (n = bell + 2): a harmonic's
    // place on the applied curve is the pitch's place plus this.
    const auto harmonicLogs = tableOf<LiveThinner::numHarmonicBells> ([] (int bell) { return std::log (bell + 2.0); });

    const auto bandTiltDb = tableOf<LiveThinner::numBands> ([] (int b)
    {
        return levelTilt::dbAt (logSpaced (b, LiveThinner::numBands, lowestBandHz, bandSpan));
    });

    // Runs x through `count` bells in series, each with its two states; the
    // signal stays in a register from bell to bell.
    inline double cascade (const FilterSection* bells, int count, double x, double* state) noexcept
    {
        for (int b = 0; b < count; ++b, state += 2)
        {
            double low;
            x += bells[b].m * bells[b].step (x, state, low);
        }
        return x;
    }

    using Quad = double __attribute__ ((vector_size (32)));
    constexpr int bankVectors = (LiveThinner::numBands + 3) / 4;

    /** The ten analysis band-passes with their peak and mean-square
        followers, four bands to a vector (two lanes spare). Each lane does
        exactly the arithmetic of its band. */
    struct AnalysisLanes
    {
        std::array<Quad, bankVectors> a1 {}, a2 {}, a3 {}, q {}, s0 {}, s1 {};
        std::array<Quad, bankVectors> peak {}, meanSquare {}, peakDecay {}, meanSquareCoef {};
    };

    // Band b's value, value (b), into lane b; the spare lanes get `spare`.
    template <typename Value>
    void toLanes (std::array<Quad, bankVectors>& lanes, Value value, double spare = 0.0) noexcept
    {
        for (size_t b = 0; b < 4 * bankVectors; ++b)
            lanes[b / 4][b % 4] = b < (size_t) LiveThinner::numBands ? value (b) : spare;
    }

    // Lane b back to band b, through store (b, value).
    template <typename Store>
    void fromLanes (const std::array<Quad, bankVectors>& lanes, Store store) noexcept
    {
        for (size_t b = 0; b < (size_t) LiveThinner::numBands; ++b)
            store (b, lanes[b / 4][b % 4]);
    }

    // A run of mono samples through the bank: band = section step / Q (unity
    // gain at the centre); the peak decays and is raised to |band|; the mean
    // square follows band², and is snapped to 0 when negligible.
    VANTREL_VECTOR_CLONES
    void analyse (AnalysisLanes& lanes, const double* mono, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            for (int v = 0; v < bankVectors; ++v)
            {
                Quad band, low;
                const Quad x = Quad {} + mono[i];
                FilterSection::sectionStep (lanes.a1[v], lanes.a2[v], lanes.a3[v], x,
                                                    lanes.s0[v], lanes.s1[v], band, low);
                const Quad bp = band / lanes.q[v];
                const Quad magnitude = bp < 0.0 ? -bp : bp;
                const Quad decayed = lanes.peak[v] * lanes.peakDecay[v];
                lanes.peak[v] = decayed < magnitude ? magnitude : decayed;
                Quad& ms = lanes.meanSquare[v];
                ms += (bp * bp - ms) * lanes.meanSquareCoef[v];
                ms = ms < silentMeanSquare ? Quad {} : ms;
            }
    }

    // A cut moves toward its target, quickly when it deepens, slowly when it
    // eases, and snaps to 0 when negligible.
    [[gnu::always_inline]] inline double smoothedReduction (double reduction, double target, double attackCoef, double releaseCoef) noexcept
    {
        const double next = reduction + (target - reduction) * (reduction < target ? attackCoef : releaseCoef);
        return next < snapReductionDb ? 0.0 : next;
    }

    /** What the control step reads and writes of the ten bands, as arrays
        it works through side by side. */
    struct BandStep
    {
        std::array<double, LiveThinner::numBands> meanSquare, peak, curve, reduction;
        std::array<double, 2 * LiveThinner::numBands> logs;   // ln of each band's power, then of its crest ratio
    };

    // What the bands' logarithms are taken of: their power, and the ratio of
    // their peak to their RMS.
    VANTREL_VECTOR_CLONES
    void bandLogArguments (BandStep& step) noexcept
    {
        for (size_t b = 0; b < (size_t) LiveThinner::numBands; ++b)
        {
            step.logs[b] = step.meanSquare[b] + powerFloor;
            step.logs[LiveThinner::numBands + b] = (step.peak[b] + amplitudeFloor) / (std::sqrt (step.meanSquare[b]) + amplitudeFloor);
        }
    }

    // Each band's cut: deeper the further the band sits below its
    // neighbours (contrast) and the lower its crest factor (density), held
    // back on onsets, scaled by Amount and the curve, then smoothed.
    VANTREL_VECTOR_CLONES
    void stepBandReductions (BandStep& step, const ModeConstants& mode, double strength, double attackCoef, double releaseCoef) noexcept
    {
        constexpr int n = LiveThinner::numBands, reach = neighbourReach;
        static_assert (reach == 2, "the near and far neighbours below are one and two bands away");

        // Levels with room on both sides, so every band has four neighbours;
        // the ones beyond the ends never win.
        constexpr double nowhere = -1e300;
        std::array<double, n + 2 * reach> level {};
        std::array<double, n> crest {};
        for (size_t b = 0; b < (size_t) reach; ++b)
            level[b] = level[(size_t) (n + reach) + b] = nowhere;
        for (size_t b = 0; b < (size_t) n; ++b)
        {
            level[b + reach] = powerDbPerNeper * step.logs[b] + bandTiltDb[b];
            crest[b] = 2.0 * powerDbPerNeper * step.logs[(size_t) n + b];
        }

        for (size_t b = 0; b < (size_t) n; ++b)
        {
            const double own = level[b + reach];
            const double near = std::max (level[b + reach - 1], level[b + reach + 1]);
            const double far = std::max (level[b], level[b + 2 * reach]) - farNeighbourFalloffDb;
            const double neighbour = std::max (std::max (lowestLevelDb, near), far);

            const double intensity = strength * step.curve[b];
            const double contrast = std::min (mode.contrastCap, mode.contrastScale * std::max (neighbour - own - contrastMarginDb, 0.0));
            const double density = mode.densityDb * std::clamp ((denseCrestDb - crest[b]) / crestRangeDb, 0.0, 1.0);
            const double guard = 1.0 - mode.limits.onsetGuard * std::clamp ((crest[b] - onsetCrestDb) / crestRangeDb, 0.0, 1.0);
            const double d = step.meanSquare[b] > quietEnergy ? guard * (contrast + density) * intensity : 0.0;

            step.reduction[b] = smoothedReduction (step.reduction[b], std::min (intensity * mode.limits.maxDb, d), attackCoef, releaseCoef);
        }
    }

    FilterSection makeBell (double q, double freq, double sampleRate)
    {
        FilterSection bell;
        bell.Q = q;
        bell.setFrequency (freq, sampleRate);
        bell.setGain (0.0);
        return bell;
    }
}

//==============================================================================
LiveThinner::LiveThinner()
{
    for (int b = 0; b < numBands; ++b)
        bandFreq[(size_t) b] = logSpaced (b, numBands, lowestBandHz, bandSpan);

    flatCurveTable.bandCurve.fill (1.0);
    flatCurveTable.appliedCurve.fill (1.0f);
    attackCoef = onePole (controlInterval, attackSeconds, sampleRate);
    releaseCoef = onePole (controlInterval, releaseSeconds, sampleRate);
}

void LiveThinner::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = newSampleRate;
    numChannels = newNumChannels;
    attackCoef = onePole (controlInterval, attackSeconds, sampleRate);
    releaseCoef = onePole (controlInterval, releaseSeconds, sampleRate);
    channelStates.assign ((size_t) numChannels, ChannelState {});

    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        const double f = bandFreq[b];
        analysisBells[b] = makeBell (analysisQ, f, sampleRate);
        bells[b] = makeBell (bandQ, f, sampleRate);
        peakDecay[b] = decayOver (1.0, std::max (peakPeriods / f, shortestPeak), sampleRate);
        meanSquareCoef[b] = onePole (1.0, std::max (meanSquarePeriods / f, shortestMeanSquare), sampleRate);
    }

    bells[bodyBell] = makeBell (bodyQ, bodyHz, sampleRate);
    for (size_t h = firstHarmonicBell; h < bells.size(); ++h)
        bells[h] = makeBell (harmonicQ, harmonicStartHz, sampleRate);

    pitchTracker.prepare (sampleRate);
    reset();
}

void LiveThinner::fillCurveTable (const Curve& curve, CurveTable& table) const noexcept
{
    auto& bandCurve = table.bandCurve;
    std::array<double, curveSamples> freqs {}, values {};
    for (int i = 0; i < curveSamples; ++i)
    {
        freqs[(size_t) i] = FrequencyAxis::pointFrequency (i, curveSamples);
        values[(size_t) i] = curve.valueAt (freqs[(size_t) i]);
    }

    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        double sum = 0.0, weights = 0.0;
        for (size_t i = 0; i < (size_t) curveSamples; ++i)
        {
            const double w = halfOctaveWeight (freqs[i], bandFreq[b]);
            sum += w * values[i];
            weights += w;
        }
        bandCurve[b] = weights > 0.0 ? sum / weights : 1.0;
    }

    for (int k = 0; k < appliedPoints; ++k)
    {
        const double f = FrequencyAxis::pointFrequency (k);
        double sum = 0.0, weights = 0.0;
        for (size_t b = 0; b < (size_t) numBands; ++b)
        {
            const double u = halfOctaveWeight (f, bandFreq[b]);
            sum += u * bandCurve[b];
            weights += u;
        }

        const double value = weights < tinyWeightSum ? (f < bandFreq.front() ? bandCurve.front() : bandCurve.back())
                                                     : sum / weights;
        table.appliedCurve[(size_t) k] = (float) std::clamp (value, CurvePoint::minAmount, CurvePoint::maxAmount);
    }
}

void LiveThinner::reset() noexcept
{
    for (auto& state : channelStates)
        state = ChannelState {};
    cascadeLoaded = false;

    analysisState.fill (0.0);
    bandPeak.fill (0.0);
    bandMeanSquare.fill (0.0);
    bandReduction.fill (0.0);
    bodyReduction = 0.0;
    harmonicReduction.fill (0.0);
    controlCounter = 0;
    smoothedPitch = smoothedVoicing = voicing = rawPitch = 0.0;
    pitchTracker.reset();
}

//==============================================================================
double LiveThinner::filter (double x, double* state) const noexcept
{
    return cascade (bells.data(), numBells, x, state);
}

template <typename FilterRun>
void LiveThinner::processSamples (const double* const* input, int first, int numSamples, const ThinSettings& settings,
                                  FilterRun&& filterRun) noexcept
{
    constexpr double fullVoicing = 0.1, noVoicing = 0.3;

    AnalysisLanes lanes;
    toLanes (lanes.a1, [&] (size_t b) { return analysisBells[b].a1; });
    toLanes (lanes.a2, [&] (size_t b) { return analysisBells[b].a2; });
    toLanes (lanes.a3, [&] (size_t b) { return analysisBells[b].a3; });
    toLanes (lanes.q, [&] (size_t b) { return analysisBells[b].Q; }, 1.0);
    toLanes (lanes.s0, [&] (size_t b) { return analysisState[2 * b]; });
    toLanes (lanes.s1, [&] (size_t b) { return analysisState[2 * b + 1]; });
    toLanes (lanes.peak, [&] (size_t b) { return bandPeak[b]; });
    toLanes (lanes.meanSquare, [&] (size_t b) { return bandMeanSquare[b]; });
    toLanes (lanes.peakDecay, [&] (size_t b) { return peakDecay[b]; });
    toLanes (lanes.meanSquareCoef, [&] (size_t b) { return meanSquareCoef[b]; });

    // The followers as the control step sees them.
    auto publishFollowers = [&]
    {
        fromLanes (lanes.peak, [&] (size_t b, double v) { bandPeak[b] = v; });
        fromLanes (lanes.meanSquare, [&] (size_t b, double v) { bandMeanSquare[b] = v; });
    };

    // Run by run between control steps: the measurements of a run never
    // reach its filtering, only the next control step.
    for (int i = first; i < first + numSamples;)
    {
        const bool controlStep = controlCounter == 0;
        if (controlStep)
        {
            publishFollowers();
            updateControl (settings);
        }

        const int run = std::min (controlInterval - controlCounter, first + numSamples - i);
        std::array<double, controlInterval> mono {};
        for (int j = 0; j < run; ++j)
        {
            for (int c = 0; c < numChannels; ++c)
                mono[(size_t) j] += input[c][i + j];
            mono[(size_t) j] /= numChannels;
        }
        VANTREL_BEST (analyse, lanes, mono.data(), run);

        for (int j = 0; j < run; ++j)
            if (pitchTracker.push (mono[(size_t) j]))
            {
                rawPitch = pitchTracker.getFrequency();
                voicing = rawPitch > 0.0
                    ? std::clamp ((noVoicing - pitchTracker.getAperiodicity()) / (noVoicing - fullVoicing), 0.0, 1.0)
                    : 0.0;
            }

        filterRun (i, run, controlStep);
        i += run;
        controlCounter = (controlCounter + run) % controlInterval;
    }

    publishFollowers();
    fromLanes (lanes.s0, [&] (size_t b, double v) { analysisState[2 * b] = v; });
    fromLanes (lanes.s1, [&] (size_t b, double v) { analysisState[2 * b + 1] = v; });
}

void LiveThinner::process (const double* const* input, double* const* output,
                           int numSamples, const ThinSettings& settings) noexcept
{
    if (numChannels == 1)
        processCascaded<1> (input, output, numSamples, settings);
    else if (numChannels == 2)
        processCascaded<2> (input, output, numSamples, settings);
    else
        processSamples (input, 0, numSamples, settings, [&] (int first, int count, bool)
        {
            for (int i = first; i < first + count; ++i)
                for (int c = 0; c < numChannels; ++c)
                    output[c][i] = input[c][i] - filter (input[c][i], channelStates[(size_t) c].s.data());
        });
}

template <int Channels>
void LiveThinner::processCascaded (const double* const* input, double* const* output,
                                   int numSamples, const ThinSettings& settings) noexcept
{
    // The measurements and control steps of a chunk first, noting where the
    // coefficients change; then the channels' cascades over it.
    const auto where = cascadeBells();
    auto& cascade = std::get<BellCascade<Channels>> (cascades);
    if (! cascadeLoaded)
    {
        cascade.load (channelStates.data(), where);
        cascadeLoaded = true;
    }
    for (int start = 0; start < numSamples; start += BellCascade<Channels>::maxChunk)
    {
        const int n = std::min (BellCascade<Channels>::maxChunk, numSamples - start);
        processSamples (input, start, n, settings, [&] (int first, int, bool controlStep)
        {
            if (controlStep)
                cascade.changeAt (first - start, where);
        });

        const double* in[Channels];
        double* removed[Channels];
        for (int c = 0; c < Channels; ++c)
        {
            in[c] = input[c] + start;
            removed[c] = output[c] + start;
        }
        cascade.run (in, removed, n);
    }
}

std::array<const FilterSection*, LiveThinner::numBells> LiveThinner::cascadeBells() const noexcept
{
    std::array<const FilterSection*, numBells> where {};
    for (size_t b = 0; b < where.size(); ++b)
        where[b] = &bells[b];
    return where;
}

void LiveThinner::updateControl (const ThinSettings& settings) noexcept
{
    const auto& mode = settings.character ? character : clean;

    auto smoothTowards = [this] (double& reduction, double target)
    {
        reduction = smoothedReduction (reduction, target, attackCoef, releaseCoef);
    };

    BandStep step;
    step.meanSquare = bandMeanSquare;
    step.peak = bandPeak;
    step.curve = curveTable->bandCurve;
    step.reduction = bandReduction;
    VANTREL_BEST (bandLogArguments, step);
    vectorMath::log (step.logs.data(), step.logs.data(), (int) step.logs.size());
    VANTREL_BEST (stepBandReductions, step, mode, settings.strength, attackCoef, releaseCoef);
    bandReduction = step.reduction;

    // Every bell's gain, set for all of them at once at the end.
    std::array<double, numBells> gainsDb {};
    for (size_t b = 0; b < (size_t) numBands; ++b)
        gainsDb[b] = -bandBellShare * bandReduction[b];

    double total = 0.0, bodyEnergy = 0.0;
    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        total += bandMeanSquare[b];
        if (bandFreq[b] > bodyLowHz && bandFreq[b] < bodyHighHz)
            bodyEnergy += bandMeanSquare[b];
    }

    double bodyTarget = 0.0;
    if (total > quietEnergy)
    {
        const auto& applied = curveTable->appliedCurve;
        const double intensity = settings.strength * (bodyCurveLow * applied[bodyCurvePoint] + bodyCurveHigh * applied[bodyCurvePoint + 1]);
        const double share = std::clamp (bodyEnergy / (total + powerFloor) * bodyShareScale + bodyShareBase, bodyShareBase, bodyShareMost);
        bodyTarget = std::min (intensity * mode.limits.maxDb, share * settings.body * intensity * mode.limits.bodyDb);
    }
    smoothTowards (bodyReduction, bodyTarget);
    gainsDb[bodyBell] = -bodyReduction;

    smoothedVoicing += (voicing - smoothedVoicing) * (voicing > smoothedVoicing ? voicingRise : voicingFall);
    if (rawPitch > 0.0)
        smoothedPitch = smoothedPitch <= 0.0 ? rawPitch : smoothedPitch + (rawPitch - smoothedPitch) * pitchGlide;
    const double pitchLog = smoothedPitch > 0.0 ? scalar::log (smoothedPitch / FrequencyAxis::lowestHz) : 0.0;

    // The harmonics rise with the bell, so the bells that follow one come
    // first; they move to it.
    std::array<double, numHarmonicBells> harmonicHz {};
    int numFollowing = 0;
    for (int i = 0; i < numHarmonicBells; ++i)
    {
        const auto ii = (size_t) i;
        harmonicHz[ii] = (i + 2) * smoothedPitch;
        double target = 0.0;
        const bool following = smoothedPitch > 0.0 && harmonicHz[ii] < highestHarmonicShare * sampleRate && smoothedVoicing > leastVoicing;

        if (following)
        {
            const double c = settings.strength * appliedAtLog (pitchLog + harmonicLogs[ii]);
            target = std::min (mode.limits.maxDb * c, c * settings.harmonics * mode.limits.harmonicDb * overtoneRise (i + 2) * smoothedVoicing);
            ++numFollowing;
        }

        smoothTowards (harmonicReduction[ii], target);
        gainsDb[firstHarmonicBell + ii] = -harmonicReduction[ii];
    }

    FilterSection::setFrequencies (&bells[firstHarmonicBell], harmonicHz.data(), numFollowing, sampleRate);
    FilterSection::setGains (bells.data(), gainsDb.data(), numBells);
}

void LiveThinner::effectiveCurve (float* destination) const noexcept
{
    std::copy (curveTable->appliedCurve.begin(), curveTable->appliedCurve.end(), destination);
}

double LiveThinner::effectiveAt (double freq) const noexcept
{
    return appliedAtLog (std::log (freq / FrequencyAxis::lowestHz));
}

double LiveThinner::appliedAtLog (double logRatio) const noexcept
{
    const double x = std::clamp (logRatio / std::log (FrequencyAxis::span), 0.0, 1.0) * (appliedPoints - 1);
    const int i = std::min ((int) x, appliedPoints - 2);
    const double t = x - i;
    const auto& applied = curveTable->appliedCurve;
    return (1.0 - t) * applied[(size_t) i] + t * applied[(size_t) i + 1];
}

double LiveThinner::getHarmonicBellFrequency (int bell) const noexcept
{
    return std::atan (getHarmonicBell (bell).g) * sampleRate / std::numbers::pi;
}

} // namespace vantrel
