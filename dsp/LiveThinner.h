#pragma once

#include "Curve.h"
#include "ThinSettings.h"

#include <array>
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
    static constexpr int numBands = 10;
    static constexpr int numHarmonicBells = 8;
    static constexpr int numBells = numBands + 1 + numHarmonicBells;
    static constexpr int controlInterval = 16;
    static constexpr int curveSamples = 96;
    static constexpr int appliedPoints = 256;

    /** Coefficients of one bell (peaking) filter on a trapezoidal
        state-variable section: output x + m·band; m = 0 is transparent. */
    struct BellCoef
    {
        double g = 0.0, Q = 1.0, a1 = 1.0, a2 = 0.0, a3 = 0.0, m = 0.0;

        void setFrequency (double freq, double rate) noexcept;
        void setGain (double gainDb) noexcept;

        /** One step of the section with states s[0], s[1]; returns the band
            output and leaves the low-pass output in `low`. `Sample` is a
            double, or a vector of doubles that runs one section per lane. */
        template <typename Sample>
        Sample step (Sample x, Sample* s, Sample& low) const noexcept
        {
            Sample band;
            sectionStep (a1, a2, a3, x, s[0], s[1], band, low);
            return band;
        }

        /** The same step with the coefficients given, shared by all lanes or
            one per lane. (Vectors pass by reference: their calling
            convention would depend on the instruction set.) */
        template <typename Coef, typename Sample>
        static void sectionStep (const Coef& a1, const Coef& a2, const Coef& a3, const Sample& x,
                                 Sample& s0, Sample& s1, Sample& band, Sample& low) noexcept
        {
            const Sample t = x - s1;
            band = a1 * s0 + a2 * t;
            low = s1 + a2 * s0 + a3 * t;
            s0 = 2.0 * band - s0;
            s1 = 2.0 * low - s1;
        }
    };

    /** Both states of each of the nineteen bells, in cascade order. */
    struct ChannelState
    {
        std::array<double, 2 * numBells> s {};
    };

    /** Fundamental of the mono mix, for the harmonic bells: a fourth-order
        low-pass, decimation to about 11 kHz, and every 128 decimated samples
        a cumulative-mean-normalised difference search (periods for 45 Hz to
        1 kHz) over a 512-sample window, refined by a parabola. Reports a
        frequency and an aperiodicity (0 perfectly periodic, 1 silent). */
    class PitchTracker
    {
    public:
        static constexpr int windowSize = 512;
        static constexpr int hopSize = 128;

        void prepare (double sampleRate);
        void reset() noexcept;

        /** Feeds one input-rate sample; true when it completed a new estimate. */
        bool push (double sample) noexcept;
        void estimate() noexcept;

        [[nodiscard]] double getFrequency() const noexcept { return frequency; }
        [[nodiscard]] double getAperiodicity() const noexcept { return aperiodicity; }
        [[nodiscard]] int getDecimation() const noexcept { return decimation; }

    private:
        double frequency = 0.0;
        double aperiodicity = 1.0;
        double decimatedRate = 12000.0;
        int decimation = 4;
        int decimationCounter = 0;
        int minLag = 2, maxLag = 2;
        int hopCounter = 0;
        BellCoef lowpass1, lowpass2;
        std::array<double, 4> lowpassState {};
        std::vector<double> buffer, difference;
    };

    /** What the thinner reads of a curve: its value averaged over each
        band's neighbourhood, and the smoothed curve the bells can follow,
        at 20·1000^(k/255) Hz. Independent of the rate. */
    struct CurveTable
    {
        std::array<double, numBands> bandCurve {};
        std::array<float, appliedPoints> appliedCurve {};
    };

    LiveThinner();
    LiveThinner (const LiveThinner&) = delete;              // it points into itself
    LiveThinner& operator= (const LiveThinner&) = delete;

    void prepare (double sampleRate, int numChannels);

    /** Takes a curve, evaluating it into the thinner's own curve table. */
    void setCurve (const Curve& newCurve) noexcept;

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

    /** The control step: cut depths and bell coefficients from the settings. */
    void updateControl (const ThinSettings& settings) noexcept;

    /** Copies the 256 applied-curve values at 20·1000^(k/255) Hz. */
    void effectiveCurve (float* destination) const noexcept;

    /** The applied curve at any frequency, interpolated between its points. */
    [[nodiscard]] double effectiveAt (double freq) const noexcept;

    [[nodiscard]] double getBodyReduction() const noexcept { return bodyReduction; }
    [[nodiscard]] double getHarmonicReduction (int bell) const noexcept { return harmonicReduction[(std::size_t) bell]; }
    [[nodiscard]] double getHarmonicBellFrequency (int bell) const noexcept;
    [[nodiscard]] const BellCoef& getHarmonicBell (int bell) const noexcept { return harmonicBells[(std::size_t) bell]; }
    [[nodiscard]] double getSmoothedPitch() const noexcept { return smoothedPitch; }
    [[nodiscard]] double getSmoothedVoicing() const noexcept { return smoothedVoicing; }

private:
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

    /** Where the nineteen processing bells are, in cascade order. */
    [[nodiscard]] std::array<const BellCoef*, numBells> cascadeBells() const noexcept;

    double sampleRate = 48000.0;
    int numChannels = 2;
    int controlCounter = 0;
    std::array<double, numBands> bandFreq {};
    CurveTable ownCurveTable;
    const CurveTable* curveTable = &ownCurveTable;
    std::array<BellCoef, numBands> analysisBells {};
    std::array<double, 2 * numBands> analysisState {};
    std::array<double, numBands> bandPeak {}, bandMeanSquare {};
    std::array<double, numBands> peakDecay {}, meanSquareCoef {};
    std::array<double, numBands> bandReduction {};
    double bodyReduction = 0.0;
    PitchTracker pitchTracker;
    double smoothedPitch = 0.0, smoothedVoicing = 0.0, voicing = 0.0, rawPitch = 0.0;
    std::array<double, numHarmonicBells> harmonicReduction {};
    std::array<BellCoef, numBands> bandBells {};
    BellCoef bodyBell;
    std::array<BellCoef, numHarmonicBells> harmonicBells {};
    std::vector<ChannelState> channelStates;

    // The control step's attack and release coefficients, set by `prepare`.
    double attackCoef = 0.0, releaseCoef = 0.0;
};

} // namespace vantrel
