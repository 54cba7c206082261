#include "Restore.h"
#include "SignalMath.h"

#include "FastLog.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantrel
{

namespace
{
    constexpr double fastAttackSeconds = 0.0003, fastReleaseSeconds = 0.008;
    constexpr double slowAttackSeconds = 0.03, slowReleaseSeconds = 0.15;
    constexpr double liftAttackSeconds = 0.0005, liftReleaseSeconds = 0.005;
    constexpr double peakHoldSeconds = 8.0;
    constexpr int baseFftSize = 4096;           // at up to 50 kHz; scaled with the rate above
    constexpr double driveSeconds = 0.5, fullnessSeconds = 1.2;
    constexpr double lowestFullnessHz = 60.0, highestFullnessHz = 16000.0;

    constexpr double detectionFloor = 1e-4;      // quieter peaks stop detection
    constexpr double clipFloor = 1e-6;           // quieter peaks get no inverse clip
    constexpr double envelopeFloor = 1e-20;
    constexpr double smallestDrive = 0.001, largestDrive = 0.98;
    constexpr double characterDrive = 0.9;
    constexpr double maxLiftDb = 6.0, characterLift = 0.8;
    constexpr double nearlyEqual = 1e-5;         // closer samples take the midpoint formula
    constexpr double ln2Over2 = 0.34657359027997264;
    constexpr double tiny = 1e-300;
    constexpr int historyStride = 8;

    // The frame through an inverse soft clip of `drive`, windowed: atanh(k·x)/k
    // through the fast logarithm, ½·ln((1 + kx)/(1 − kx)). Over arrays that
    // never overlap, so that it runs several samples at a time.
    VANTREL_VECTOR_CLONES
    void expandWindowed (const double* __restrict frame, const double* __restrict window, double drive,
                         double* __restrict expanded, int size) noexcept
    {
        for (int i = 0; i < size; ++i)
        {
            const double x = frame[i];
            expanded[i] = window[i] * ((fastLog2 (1.0 + drive * x) - fastLog2 (1.0 - drive * x)) * ln2Over2 / drive);
        }
    }

    // A stretch of the history, divided by the peak hold and clamped to ±1;
    // returns the largest magnitude in it.
    VANTREL_VECTOR_CLONES
    double normalised (const double* __restrict h, double hold, double* __restrict out, int n) noexcept
    {
        double largest = 0.0;
        for (int j = 0; j < n; ++j)
        {
            const double v = std::clamp (h[j] / hold, -1.0, 1.0);
            out[j] = v;
            largest = std::max (largest, std::abs (v));
        }
        return largest;
    }

    VANTREL_VECTOR_CLONES
    void windowed (const double* __restrict frame, const double* __restrict window, double* __restrict out, int size) noexcept
    {
        for (int i = 0; i < size; ++i)
            out[i] = window[i] * frame[i];
    }

    // Antiderivative of atanh: ∫ atanh(z) dz = z·atanh(z) + ½·ln(1 − z²).
    double atanhIntegral (double z) noexcept
    {
        return z * std::atanh (z) + 0.5 * std::log (1.0 - z * z);
    }
}

void Restore::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;
    previous.assign ((size_t) numChannels, 0.0);

    fastAttack = onePole (1.0, fastAttackSeconds, sampleRate);
    fastRelease = onePole (1.0, fastReleaseSeconds, sampleRate);
    slowAttack = onePole (1.0, slowAttackSeconds, sampleRate);
    slowRelease = onePole (1.0, slowReleaseSeconds, sampleRate);
    peakDecay = decayOver (1.0, peakHoldSeconds, sampleRate);
    liftAttack = onePole (1.0, liftAttackSeconds, sampleRate);
    liftRelease = onePole (1.0, liftReleaseSeconds, sampleRate);

    fftSize = baseFftSize * rateFactor (sampleRate);
    const double binHz = sampleRate / fftSize;
    fullnessLo = std::max ((int) (lowestFullnessHz / binHz), 2);
    fullnessHi = std::min (fftSize / 2 - 1, (int) (highestFullnessHz / binHz));

    fft = std::make_unique<RealFft> (fftSize);
    window = sharedHannWindow (fftSize);

    frame.assign ((size_t) fftSize, 0.0);
    re.assign ((size_t) fftSize / 2 + 1, 0.0);
    im.assign ((size_t) fftSize / 2 + 1, 0.0);
    history.assign ((size_t) numChannels, std::vector<double> ((size_t) fftSize, 0.0));

    // One detection step every N/2 samples: a 0.5 s time constant for the
    // drive; each slot's fullness change, updated every second step, 1.2 s.
    driveCoef = onePole (fftSize / 2.0, driveSeconds, sampleRate);
    fullnessCoef = onePole (fftSize, fullnessSeconds, sampleRate);

    clear();
}

void Restore::clear() noexcept
{
    std::fill (previous.begin(), previous.end(), 0.0);
    for (auto& h : history)
        std::fill (h.begin(), h.end(), 0.0);

    fastEnvelope = slowEnvelope = peakHold = 0.0;
    liftGain = 1.0;
    cursor = writePos = hopCounter = 0;
    fullnessChange.fill (0.0);
    seen.fill (false);
    detectedDrive = 0.0;
}

//==============================================================================
double Restore::fullnessAfter (double drive) noexcept
{
    if (drive > 0.0)
        VANTREL_BEST (expandWindowed, frame.data(), window->data(), drive, fft->getInput(), fftSize);
    else
        VANTREL_BEST (windowed, frame.data(), window->data(), fft->getInput(), fftSize);

    fft->forwardInput (re.data(), im.data());

    double sum = 0.0, power = 0.0;
    for (int k = fullnessLo; k <= fullnessHi; ++k)
    {
        const double p = re[(size_t) k] * re[(size_t) k] + im[(size_t) k] * im[(size_t) k];
        sum += std::sqrt (p);
        power += p;
    }

    const double bins = fullnessHi - fullnessLo + 1;
    return dbPerOctaveOfPower * fastLog2 (sum * sum / (bins * power + tiny) + tiny);
}

void Restore::measure() noexcept
{
    if (peakHold < detectionFloor)
        return;

    size_t loudest = 0;
    double loudestEnergy = -1.0;
    for (size_t c = 0; c < history.size(); ++c)
    {
        double energy = 0.0;
        for (size_t i = 0; i < (size_t) fftSize; i += historyStride)
            energy += history[c][i] * history[c][i];
        if (energy > loudestEnergy)
        {
            loudestEnergy = energy;
            loudest = c;
        }
    }

    // The ring from its oldest sample on: its tail, then its head.
    const double* h = history[loudest].data();
    const int tail = fftSize - writePos;
    const double largest = std::max (VANTREL_BEST (normalised, h + writePos, peakHold, frame.data(), tail),
                                     VANTREL_BEST (normalised, h, peakHold, frame.data() + tail, writePos));
    if (largest < 0.5)
        return;

    const double unclipped = fullnessAfter (0.0);

    // Half of the eight candidates per step, alternating.
    constexpr int slotsPerStep = 4, lastSlot = (int) candidates.size() - 1;
    for (int i = 0; i < slotsPerStep; ++i)
    {
        const int slot = cursor % lastSlot + 1;
        cursor = slot;
        const double d = fullnessAfter (candidates[(size_t) slot]) - unclipped;
        auto& change = fullnessChange[(size_t) slot];
        change = seen[(size_t) slot] ? change + (d - change) * fullnessCoef : d;
        seen[(size_t) slot] = true;
    }

    seen[0] = true;
    fullnessChange[0] = 0.0;
    if (! std::all_of (seen.begin(), seen.end(), [] (bool s) { return s; }))
        return;

    const auto best = (size_t) (std::min_element (fullnessChange.begin(), fullnessChange.end()) - fullnessChange.begin());
    double drive = candidates[best];
    const double b = fullnessChange[best];

    if (best >= 1 && best + 1 < candidates.size())
    {
        // The candidates are not evenly spaced: the vertex is taken that
        // share of the way to the neighbour on its side.
        constexpr double flatTroughDb = 1e-9;
        if (const double D = parabolicVertex (fullnessChange[best - 1], b, fullnessChange[best + 1], Turn::lowest, flatTroughDb); D != 0.0)
        {
            const double towards = D > 0.0 ? candidates[best + 1] : candidates[best - 1];
            drive += (towards - drive) * std::abs (D);
        }
    }

    // A drive counts only when it lowers fullness by more than 0.05 dB, and
    // fully from 0.15 dB.
    const double confidence = std::clamp ((-0.05 - b) / 0.1, 0.0, 1.0);
    const double target = smoothstep (confidence) * drive;
    detectedDrive += (target - detectedDrive) * driveCoef;
    if (detectedDrive < detectionFloor)
        detectedDrive = 0.0;
}

//==============================================================================
void Restore::followEnvelopes (double peak, double& fast, double& slow, double& hold) const noexcept
{
    auto follow = [peak] (double& envelope, double attack, double release)
    {
        envelope += (peak - envelope) * (peak > envelope ? attack : release);
        if (envelope < envelopeFloor)
            envelope = 0.0;
    };

    follow (fast, fastAttack, fastRelease);
    follow (slow, slowAttack, slowRelease);
    hold = std::max (hold * peakDecay, peak);
    if (hold < envelopeFloor)
        hold = 0.0;
}

double Restore::peakAt (const double* const* channels, int index) const noexcept
{
    double p = 0.0;
    for (size_t c = 0; c < previous.size(); ++c)
        p = std::max (p, std::abs (channels[c][index]));
    return p;
}

void Restore::keepHistory (const double* const* channels, int start, int count) noexcept
{
    for (size_t c = 0; c < history.size(); ++c)
        for (int i = 0, at = writePos; i < count; ++i, at = at + 1 == fftSize ? 0 : at + 1)
            history[c][(size_t) at] = channels[c][start + i];

    writePos = (writePos + count) % fftSize;
    hopCounter += count;
}

double Restore::inverseClip (double x, double previousX, double drive, double hold) noexcept
{
    const double u = std::clamp (x / hold, -1.0, 1.0);
    const double v = std::clamp (previousX / hold, -1.0, 1.0);
    const double mid = 0.5 * (u + v);

    // The mean of atanh(k·w)/k over the segment from v to u: aliasing of the
    // expansion is suppressed by integrating between samples.
    const double mean = std::abs (u - v) > nearlyEqual
        ? (atanhIntegral (drive * u) - atanhIntegral (drive * v)) / (drive * drive * (u - v))
        : std::atanh (drive * mid) / drive;

    return x + (mean - mid) * hold;
}

void Restore::process (double* const* channels, int numSamples, double amount, bool character) noexcept
{
    const auto numChannels = previous.size();

    if (amount <= 0.0)
    {
        // Only the envelopes move, so that they are ready when Restore is
        // turned up; in locals, which no store to the audio can touch.
        double fast = fastEnvelope, slow = slowEnvelope, hold = peakHold;
        for (int i = 0; i < numSamples; ++i)
            followEnvelopes (peakAt (channels, i), fast, slow, hold);
        fastEnvelope = fast;
        slowEnvelope = slow;
        peakHold = hold;

        for (size_t c = 0; c < numChannels && numSamples > 0; ++c)
            previous[c] = channels[c][numSamples - 1];
        liftGain = 1.0;
        return;
    }

    // Run by run between detection steps: a step sees the history up to
    // and including the sample that completes its hop, and the envelopes up
    // to the sample before, and what it finds applies from that sample on.
    const int hop = fftSize / 2;
    for (int i = 0; i < numSamples;)
    {
        const int run = std::min (numSamples - i, hop - hopCounter);
        keepHistory (channels, i, run);
        if (hopCounter < hop)
        {
            restoreRun (channels, i, run, amount, character);
        }
        else
        {
            restoreRun (channels, i, run - 1, amount, character);
            hopCounter = 0;
            measure();
            restoreRun (channels, i + run - 1, 1, amount, character);
        }
        i += run;
    }
}

void Restore::restoreRun (double* const* channels, int start, int count, double amount, bool character) noexcept
{
    // What the detection found holds for the whole run.
    const double maxLift = scalar::pow (10.0, maxLiftDb * amount / 20.0);
    const double liftExponent = character ? characterLift * amount
                                          : std::min (2.0 * detectedDrive, 1.0) * 0.5 * amount;
    const double drive = std::min ((character ? std::max (detectedDrive, characterDrive) : detectedDrive) * amount, largestDrive);

    // The running state in locals, which no store to the audio can touch.
    double fast = fastEnvelope, slow = slowEnvelope, hold = peakHold, lift = liftGain;
    for (int i = start; i < start + count; ++i)
    {
        followEnvelopes (peakAt (channels, i), fast, slow, hold);

        const bool attack = liftExponent > 0.0 && slow < fast && slow > clipFloor;
        const double target = attack ? std::min (scalar::pow (fast / slow, liftExponent), maxLift) : 1.0;
        lift += (target - lift) * (target > lift ? liftAttack : liftRelease);

        const bool expand = drive > smallestDrive && hold > clipFloor;
        for (size_t c = 0; c < previous.size(); ++c)
        {
            const double x = channels[c][i];
            channels[c][i] = (expand ? inverseClip (x, previous[c], drive, hold) : x) * lift;
            previous[c] = x;
        }
    }
    fastEnvelope = fast;
    slowEnvelope = slow;
    peakHold = hold;
    liftGain = lift;
}

} // namespace vantrel
