#pragma once

#include "BellCascade.h"
#include "Curve.h"
#include "FilterSection.h"
#include "FrequencyAxis.h"
#include "LiveBells.h"
#include "PitchTracker.h"
#include "ThinSettings.h"

#include <array>
#include <tuple>
#include <cstddef>
#include <vector>

namespace vantrel
{

/** The Live thinner: no latency, nineteen bell filters in series on every
    channel. Ten fixed bells from 60 Hz to 12 kHz (about 0.85 octave apart)
    cut bands that are dense or sit below their neighbours; a wide bell at
    260 Hz takes out body; eight narrow bells follow harmonics 2 to 9 of the
    pitch found by the tracker. Ten band-passes on the mono mix measure level,
    crest factor and energy; every 16 samples a control step turns them, the
    settings and the curve into cut depths (15 ms attack, 60 ms release).
    Its output is the removed component, input minus filtered input.

    The fixed bells cannot follow a drawn curve exactly, so the curve is
    applied smoothed: averaged around each band and interpolated back. That
    applied curve is also what the display shows in Live. */
class LiveThinner
{
public:
    static constexpr int numBands = liveBells::numBands;
    static constexpr int numHarmonicBells = liveBells::numHarmonicBells;
    static constexpr int numBells = liveBells::numBells;
    static constexpr int controlInterval = liveBells::controlInterval;
    static constexpr int curveSamples = 96;
    static constexpr int appliedPoints = FrequencyAxis::numPoints;

    using ChannelState = liveBells::ChannelState;
    using PitchTracker = vantrel::PitchTracker;

    /** What the thinner reads of a curve: its value averaged over each
        band's neighbourhood, and the smoothed curve the bells can follow,
        at the frequency axis's points. Independent of the rate. */
    struct CurveTable
    {
        std::array<double, numBands> bandCurve {};
        std::array<float, appliedPoints> appliedCurve {};
    };

    LiveThinner();
    LiveThinner (const LiveThinner&) = delete;              // it points into itself
    LiveThinner& operator= (const LiveThinner&) = delete;

    void prepare (double sampleRate, int numChannels);

    /** Evaluates a curve into a table; reads nothing that changes after
        construction, so it may run on another thread while audio runs. */
    void fillCurveTable (const Curve& newCurve, CurveTable& table) const noexcept;

    /** Reads the curve from this table from now on; it must outlive its use
        and stay as it is while in use. */
    void useCurveTable (const CurveTable& table) noexcept { curveTable = &table; }
    void reset() noexcept;

    /** Writes the component to remove, sample by sample. */
    void process (const double* const* input, double* const* output,
                  int numSamples, const ThinSettings& settings) noexcept;

    /** Copies the applied curve at the frequency axis's points. */
    void effectiveCurve (float* destination) const noexcept;

    /** The applied curve at any frequency, interpolated between its points. */
    [[nodiscard]] double effectiveAt (double freq) const noexcept;

    [[nodiscard]] double getBodyReduction() const noexcept { return bodyReduction; }
    [[nodiscard]] double getHarmonicReduction (int bell) const noexcept { return harmonicReduction[(std::size_t) bell]; }
    [[nodiscard]] double getHarmonicBellFrequency (int bell) const noexcept;
    [[nodiscard]] const FilterSection& getHarmonicBell (int bell) const noexcept { return bells[(std::size_t) (firstHarmonicBell + bell)]; }
    [[nodiscard]] double getSmoothedPitch() const noexcept { return smoothedPitch; }
    [[nodiscard]] double getSmoothedVoicing() const noexcept { return smoothedVoicing; }

private:
    /** The control step: cut depths and bell coefficients from the settings. */
    void updateControl (const ThinSettings& settings) noexcept;

    /** The applied curve at the frequency f with ln(f/20) = `logRatio`. */
    [[nodiscard]] double appliedAtLog (double logRatio) const noexcept;

    /** One sample through the band bells, the body bell and the harmonic
        bells, with the states in that order: the plain cascade, for more
        than two channels. */
    double filter (double x, double* state) const noexcept;

    /** Everything but the filtering of the channels, run by run between
        control steps; `filterRun` (first sample, count, whether a control
        step came just before) filters a run or notes its coefficients. */
    template <typename FilterRun>
    void processSamples (const double* const* input, int first, int numSamples, const ThinSettings& settings,
                         FilterRun&& filterRun) noexcept;

    /** `process` for one or two channels, through the skewed cascade. */
    template <int Channels>
    void processCascaded (const double* const* input, double* const* output,
                          int numSamples, const ThinSettings& settings) noexcept;

    /** Where the nineteen processing bells are, for the cascades. */
    [[nodiscard]] std::array<const FilterSection*, numBells> cascadeBells() const noexcept;

    double sampleRate = 48000.0;
    int numChannels = 2;
    int controlCounter = 0;
    std::array<double, numBands> bandFreq {};
    CurveTable flatCurveTable;                       // until a table is given
    const CurveTable* curveTable = &flatCurveTable;
    std::array<FilterSection, numBands> analysisBells {};
    std::array<double, 2 * numBands> analysisState {};
    std::array<double, numBands> bandPeak {}, bandMeanSquare {};
    std::array<double, numBands> peakDecay {}, meanSquareCoef {};
    std::array<double, numBands> bandReduction {};
    double bodyReduction = 0.0;
    PitchTracker pitchTracker;
    double smoothedPitch = 0.0, smoothedVoicing = 0.0, voicing = 0.0, rawPitch = 0.0;
    std::array<double, numHarmonicBells> harmonicReduction {};
    // The processing bells in cascade order: the bands', the body's, the
    // harmonics'.
    static constexpr int bodyBell = numBands, firstHarmonicBell = numBands + 1;
    std::array<FilterSection, numBells> bells {};
    std::vector<ChannelState> channelStates;          // for more than two channels, and to start the cascades
    std::tuple<BellCascade<1>, BellCascade<2>> cascades;   // mono and stereo keep their states here
    bool cascadeLoaded = false;

    // The control step's attack and release coefficients, set by `prepare`.
    double attackCoef = 0.0, releaseCoef = 0.0;
};

} // namespace vantrel
