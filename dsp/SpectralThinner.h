#pragma once

#include "CharacterLimits.h"
#include "ContrastAnalysis.h"
#include "Curve.h"
#include "FrameScheduler.h"
#include "HarmonicAnalysis.h"
#include "RealFft.h"
#include "SharedWindows.h"
#include "ThinSettings.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel
{

/** The HQ thinner. Three short-time spectra of the same signal run side by
    side — a large FFT (4096·r) for the lows and low mids, a medium one
    (1024·r) for the upper mids, a small one (256·r) for the top — split by
    one-octave crossovers at 2.5 and 8 kHz; r = 1, 2 or 4 for rates up to
    50 kHz, up to 100 kHz and above. Each uses a Hann window, 75 % overlap
    and Hann-windowed overlap-add.

    Per frame and bin it measures levels, a local peak envelope and onsets,
    finds harmonic series (on the large FFT) and third-octave contrast, and
    decides how many dB to take away: a valley term for the fill between
    partials, a contrast term for bands below their neighbours, a harmonics
    term for overtones and a body term around 260 Hz, scaled by Amount and
    the curve, held back on onsets, smoothed with 25 ms attack and 80 ms
    release. Only what is taken away is resynthesised: the output is the
    removed component, late by exactly L = 4096·r samples, which the engine
    subtracts from an equally delayed copy of its input. While nothing is
    removed and Amount is 0, frames are skipped entirely. When each frame is
    computed is the `FrameScheduler`'s to decide. */
class SpectralThinner : private FrameWork
{
public:
    static constexpr int baseLatency = 4096;
    static constexpr int numResolutions = FrameScheduler::numResolutions;

    /** In host blocks of at most a 128th of the large frame, that frame's
        work is spread over a few blocks, and its contribution to the first
        128th of its output, already gone out by then, is left out. What is
        left out is bounded by the synthesis window there: sin²(π/128), about
        6.0e-4 (−64 dB) of the largest sample that frame removes, where its
        gains change sharply from bin to bin. Measured on clipped drums with
        everything at its strongest (Amount and Restore 100, Character,
        Delta) at 48, 96 and 192 kHz: at most −100 dB of the removed peak,
        −122 dB of its energy. Blocks longer than that give exactly what
        computing every frame whole gives. */
    static constexpr int largeGraceDivisor = 128;

    /** Clean and Character differ only in these. */
    struct ModeConstants
    {
        CharacterLimits limits;
        double valleyScale, valleyLimit;
        double contrastScale, contrastLimit;
    };

    static constexpr ModeConstants clean { .limits = cleanLimits, .valleyScale = 1.5, .valleyLimit = 24.0,
                                           .contrastScale = 0.5, .contrastLimit = 12.0 };
    static constexpr ModeConstants character { .limits = characterLimits, .valleyScale = 3.0, .valleyLimit = 48.0,
                                               .contrastScale = 1.2, .contrastLimit = 30.0 };

    /** What the reduction law reads for one bin of one frame. */
    struct BinFacts
    {
        double curveValue;
        double envelopeDb, levelDb;
        double contrastExcess;   // interpolated band excess, dB
        double bodyWeight, bodyEmphasis;
        double harmonicMask;
        double transientHold;
    };

    /** One FFT size with its own streaming, statistics and synthesis.

        The input goes into a history that reaches `preDelay + slack`
        samples further back than the frame, and frames are added into an
        accumulator `postDelay` samples ahead of the output: so a frame may be
        computed up to `slack` samples after it falls due with the same
        output, sample for sample. Only the medium and small resolutions have
        slack (half their size: a few short blocks, which is all a frame
        waits, at little cost in memory). The large one has none: the
        latency is its size, so its frame's output is wanted the moment it
        falls due. */
    struct Resolution
    {
        struct Channel
        {
            std::vector<double> history, accumulator, re, im;
        };

        Resolution (double sampleRate, int fftSize, int latency);

        int size, hop, bins;
        RealFft fft;
        WindowTable window;
        bool idle = true;
        bool resuming = false;   // the frame in progress follows idle ones
        double binHz;
        int preDelay, postDelay, slack;
        int historyLength, accumulatorLength;
        int bandStart = 0, bandEnd = -1;
        int analysisStart = 1, analysisEnd = 0;
        double smoothCoef, attackCoef, releaseCoef, holdDecay;
        const double* curveValue = nullptr;   // per bin, from the curve bins in use
        std::vector<double> crossover, bodyWeight, bandPosition;
        std::vector<double> power, smoothPower, levelDb, peakDb, envelopeDb;
        std::vector<double> transient, transientHold, harmonicMask, reductionDb, removeFraction;
        std::vector<int> halfWidthClean, halfWidthCharacter, dequeScratch;
        std::vector<double> prefixSum;
        std::uint64_t harmonicMaskVersion = 0;    // of the overtone list the mask was drawn from
        std::vector<Channel> channels;
        int historyPos = 0, outputPos = 0;   // where the next sample streams
    };

    using BlockWork = FrameScheduler::BlockWork;

    /** The latency the thinner has at a rate: 4096 · rateFactor. */
    [[nodiscard]] static int latencyFor (double sampleRate) noexcept;

    /** The reduction, in dB, that one bin aims for in this frame. */
    [[nodiscard]] static double targetReductionDb (const BinFacts& bin, const ThinSettings& settings) noexcept;

    /** One step of a bin's reduction toward its target: attack when rising,
        release when falling, released faster after an onset. */
    [[nodiscard]] static double smoothReductionDb (double current, double target, double transientHold,
                                                   double attackCoef, double releaseCoef) noexcept;

    SpectralThinner() = default;
    ~SpectralThinner() = default;

    void prepare (double sampleRate, int numChannels);
    void reset() noexcept;

    /** Where the frame grid starts, as a share of the large frame's hop (0
        to below 1; 0 until set), taken in whole graces of the large frame:
        every frame falls that far after where it would. Changes where
        frames fall and so the output's detail, never the latency. Takes
        effect at the next reset or prepare. */
    void setGridPhase (double shareOfHop) noexcept;
    [[nodiscard]] double getGridPhase() const noexcept { return gridPhase; }

    /** The curve's value at every bin of every resolution, for one rate. */
    using CurveBins = std::vector<std::vector<double>>;

    /** Sizes curve bins for the prepared rate (allocates). */
    void sizeCurveBins (CurveBins& bins) const;

    /** Evaluates a curve into bins sized by `sizeCurveBins`, over each
        resolution's band, the only bins that read it (other bins, and bins
        sized for another rate, are left as they are). Reads only what
        `prepare` set, so it may run on another thread while audio runs. */
    void fillCurveBins (const Curve& newCurve, CurveBins& bins) const noexcept;

    /** Reads the curve from these bins from now on; they must outlive their
        use and stay as they are while in use. */
    void useCurveBins (const CurveBins& bins) noexcept;

    /** Says that a host block of `numSamples` samples begins, which the
        next calls to `process` stream a piece at a time. Knowing the block,
        the thinner keeps heavy work apart: medium and small frames wait
        (within their slack, to the same output) for a block without large
        work, and in blocks no longer than a large frame's grace (a 128th
        of its size) the large frame's steps go one to a block over that
        grace, its output for the samples already gone out left out (bounded
        by the synthesis window there, see `largeGraceDivisor`); the
        `FrameScheduler` decides it. Without this call, each call to
        `process` is a block of its own. A reset inside a block keeps the
        block announced. */
    void beginBlock (int numSamples) noexcept;

    /** Writes the component to remove for `numSamples` samples of every
        channel into `output`, which must not alias `input`. */
    void process (const double* const* input, double* const* output,
                  int numSamples, const ThinSettings& settings) noexcept;

    /** What the block announced last has computed so far. */
    [[nodiscard]] BlockWork getBlockWork() const noexcept { return scheduler.getBlockWork(); }

    [[nodiscard]] int getLatency() const noexcept { return latency; }
    [[nodiscard]] const Resolution& getResolution (int index) const noexcept { return *resolutions[(size_t) index]; }
    [[nodiscard]] const std::vector<HarmonicAnalysis::Overtone>& getHarmonicList() const noexcept { return harmonics.overtones(); }
    [[nodiscard]] double getHarmonicity() const noexcept { return harmonics.harmonicity(); }

private:
    FrameStep runStep (int resolution, const FrameDue& frame, FrameStep step, int samplesGoneOut) noexcept override;
    static void stream (Resolution& res, const double* const* input, double* const* output,
                        int offset, int numSamples) noexcept;

    // Steps of a frame, in order.
    static void analyseSpectrum (Resolution& res, int historyPos) noexcept;
    static void measureOnsets (Resolution& res, bool characterWidths) noexcept;
    static void smoothLevels (Resolution& res) noexcept;
    static void buildEnvelope (Resolution& res, bool characterWidths) noexcept;
    void applyHarmonicMask (Resolution& res) const noexcept;
    bool updateReductions (Resolution& res, const ThinSettings& settings) const noexcept;
    /** Adds the frame into the accumulator from the output position it fell
        due at, leaving out its first `skipped` samples, already gone out. */
    void synthesise (Resolution& res, int outputPos, int skipped) noexcept;

    [[nodiscard]] std::int64_t gridStartFor (double shareOfHop) const noexcept;
    /** Resolution `index` (0 large, 1 medium, 2 small) at a rate: its bins'
        crossover shares, body weights and band positions, the band it
        writes and the bins it analyses, and its streams. */
    [[nodiscard]] static std::unique_ptr<Resolution> makeResolution (int index, double sampleRate, int latency, int numChannels);

    double sampleRate = 48000.0;
    int numChannels = 2;
    int latency = 0;
    double gridPhase = 0.0;
    std::vector<double> flatCurve;   // 1 at every bin of any size, until bins are given
    std::vector<std::unique_ptr<Resolution>> resolutions;
    FrameScheduler scheduler;
    HarmonicAnalysis harmonics;   // on the large resolution's frames
    ContrastAnalysis contrast;    // likewise
    std::vector<double> synthesisFrame;   // one frame at a time, so one for all sizes
};

} // namespace vantrel
