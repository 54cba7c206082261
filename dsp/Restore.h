#pragma once

#include "RealFft.h"
#include "SharedWindows.h"

#include <array>
#include <memory>
#include <vector>

namespace vantrel
{

/** Soft-clip restoration, first in the chain, in place and with no latency.

    Detection, every half analysis frame (4096·r samples long): the loudest
    channel's recent history, normalised by an 8-second peak hold, is tried
    under nine inverse soft clips (atanh of drive k). The drive that leaves
    the spectrum least full — soft clipping fills it — is refined, weighted
    by how clearly it helps and smoothed (0.5 s) into `detectedDrive`.

    Processing, every sample: the inverse clip at drive k = detectedDrive ×
    Restore (Clean) or at least 0.9 × Restore (Character), anti-aliased by
    its first-order antiderivative, and an attack lift of up to +6 dB ×
    Restore from a fast over a slow envelope (Character always, Clean in
    proportion to what it found). At Restore 0 the audio passes untouched. */
class Restore
{
public:
    static constexpr std::array<double, 9> candidates { 0.0, 0.3, 0.5, 0.66, 0.78, 0.86, 0.92, 0.96, 0.99 };

    void prepare (double sampleRate, int numChannels);

    /** Forgets the signal history; used on reset and on every quality switch. */
    void clear() noexcept;

    /** In place; `amount` is Restore as a fraction 0..1. */
    void process (double* const* channels, int numSamples, double amount, bool character) noexcept;

    [[nodiscard]] double getDetectedDrive() const noexcept { return detectedDrive; }
    [[nodiscard]] double getLiftGain() const noexcept { return liftGain; }
    [[nodiscard]] double getPeakHold() const noexcept { return peakHold; }

private:
    /** One detection step on the loudest channel's history. */
    void measure() noexcept;

    /** Fullness in dB of `frame` after an inverse soft clip of `drive`
        (none for drive ≤ 0): 0 for a flat spectrum, lower when sparse. */
    double fullnessAfter (double drive) noexcept;

    [[gnu::always_inline]] inline void followEnvelopes (double peak, double& fast, double& slow, double& hold) const noexcept;
    /** Copies `count` samples from `start` into the history; the caller
        runs the detection when the hop is complete. */
    void keepHistory (const double* const* channels, int start, int count) noexcept;

    /** Restores `count` samples from `start` with the detection as it is. */
    void restoreRun (double* const* channels, int start, int count, double amount, bool character) noexcept;

    [[nodiscard, gnu::always_inline]] inline double peakAt (const double* const* channels, int index) const noexcept;
    [[nodiscard]] static double inverseClip (double x, double previousX, double drive, double hold) noexcept;

    double sampleRate = 48000.0;
    std::vector<double> previous;
    double fastEnvelope = 0.0, slowEnvelope = 0.0;
    double peakHold = 0.0;
    double liftGain = 1.0;
    double fastAttack = 0.0, fastRelease = 0.0;
    double slowAttack = 0.0, slowRelease = 0.0;
    double peakDecay = 0.0;
    double liftAttack = 0.0, liftRelease = 0.0;
    int fftSize = 4096;
    int fullnessLo = 2, fullnessHi = 2;
    std::unique_ptr<RealFft> fft;
    WindowTable window;
    std::vector<double> frame, re, im;
    std::vector<std::vector<double>> history;
    int writePos = 0, hopCounter = 0;
    int cursor = 0;
    std::array<double, candidates.size()> fullnessChange {};
    std::array<bool, candidates.size()> seen {};
    double detectedDrive = 0.0;
    double driveCoef = 0.0, fullnessCoef = 0.0;
};

} // namespace vantrel
