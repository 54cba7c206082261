/*
 * Feeds a display of two spectra. push copies samples into the rings on one thread; refresh, on
 * another, moves them into the histories, measures both and lets the shown lines follow. The fifo
 * hands the samples over, while histories, work buffers and spectra belong to the refreshing side.
 * measure fills the power array that lineLevel reads, so the histories are measured one after the
 * other.
 */
#include "Analyser.h"
#include "dsp/FrequencyAxis.h"
#include "dsp/SignalMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
    constexpr double tiltDbPerOctave = 4.5, tiltPivotHz = 1000.0;
    constexpr double fallDbPerSecond = 28.0, longestFallTick = 0.1; // at most 2.8 dB a tick
    constexpr float audibleDb = -100.0f;

    // Hosts deliver blocks longer than an editor tick (2048 samples are 43 ms
    // at 48 kHz), so ticks often find nothing new while audio still runs.
    // Only this long without samples counts as the audio having stopped.
    constexpr double stoppedAfterSeconds = 0.15;
    // Silence would put 0 into the logarithm; this makes it −300 dB, which is then lifted to
    // floorDb.
    constexpr double powerFloor = 1e-30;

    // 2^20: a full-scale on-bin sine under a 4096-point Hann window reads 1.
    constexpr double powerScale = 1024.0 * 1024.0;

    // Half a line's width as a ratio: each line reaches from f/r to f·r.
    const double halfLineRatio = std::pow (vantrel::FrequencyAxis::span, 1.0 / (2.0 * Analyser::numLines));
}

Analyser::Analyser()
    : inputRing (ringCapacity, 0.0f),
      resultRing (ringCapacity, 0.0f),
      inputHistory (historySize, 0.0f),
      resultHistory (historySize, 0.0f),
      window (historySize),
      frame (historySize),
      realPart (numBins),
      imagPart (numBins),
      power (numBins)
{
    for (size_t i = 0; i < (size_t) historySize; ++i)
        window[i] = vantrel::hannWindow (i, historySize);

    // Levels fall from the value shown before, so the first tick needs one to start from.
    inputSpectrum.fill (floorDb);
    resultSpectrum.fill (floorDb);
}

double Analyser::lineFrequency (int line) noexcept
{
    return vantrel::FrequencyAxis::frequencyAt ((line + 0.5) / numLines);
}

void Analyser::push (const double* input, const double* result, int n) noexcept
{
    // Takes the first samples that fit, and none for a negative n. At ring position 32760, 16
    // samples split into 8 up to the end and 8 from the start. The scope publishes them to the
    // reader when it is destroyed, after both copies.
    const auto scope = fifo.write (std::max (0, std::min (n, fifo.getFreeSpace())));

    auto copy = [&] (int ringStart, int count, int sourceStart)
    {
        for (int i = 0; i < count; ++i)
        {
            inputRing[(size_t) (ringStart + i)] = (float) input[sourceStart + i];
            resultRing[(size_t) (ringStart + i)] = (float) result[sourceStart + i];
        }
    };

    copy (scope.startIndex1, scope.blockSize1, 0);
    copy (scope.startIndex2, scope.blockSize2, scope.blockSize1);
}

bool Analyser::drainRing (double dt) noexcept
{
    const auto scope = fifo.read (fifo.getNumReady());

    if (scope.blockSize1 + scope.blockSize2 == 0)
    {
        silentSeconds += std::max (dt, 0.0);
        // The flag makes this happen once per pause; otherwise further empty ticks would keep
        // reporting a change and have the same zeros measured again.
        if (silentSeconds > stoppedAfterSeconds && ! historyCleared)
        {
            // Audio stopped: let the display fall away.
            std::fill (inputHistory.begin(), inputHistory.end(), 0.0f);
            std::fill (resultHistory.begin(), resultHistory.end(), 0.0f);
            historyCleared = true;
            return true;
        }
        return false;
    }

    silentSeconds = 0.0;
    historyCleared = false;

    scope.forEach ([this] (int index)
    {
        inputHistory[(size_t) historyPos] = inputRing[(size_t) index];
        resultHistory[(size_t) historyPos] = resultRing[(size_t) index];
        historyPos = (historyPos + 1) % historySize;
    });
    return true;
}

float Analyser::lineLevel (int line) const noexcept
{
    const double binHz = sampleRate / historySize;
    const double f = lineFrequency (line);
    double p = 0.0;

    if (f < sampleRate / 2.0)
    {
        const double hi = f * halfLineRatio / binHz;
        const double lo = f / (halfLineRatio * binHz);

        // At 48 kHz a bin is 11.7 Hz wide, so lines below about 204 Hz interpolate: 100 Hz is bin
        // 8.53, between 8 and 9. A line at 1 kHz would span 82.9 to 87.8 and take the strongest of
        // bins 83 to 87.
        if (hi - lo < 1.0)
        {
            // Narrower than a bin: interpolate between the two neighbours.
            const int k = std::clamp ((int) std::floor (f / binHz), 0, numBins - 2);
            const double t = std::clamp (f / binHz - k, 0.0, 1.0);
            p = (1.0 - t) * power[(size_t) k] + t * power[(size_t) k + 1];
        }
        else
        {
            // A bin or wider: the strongest bin it covers, so peaks keep their height.
            const int a = std::clamp ((int) std::ceil (lo), 0, numBins - 1);
            const int b = std::clamp ((int) std::floor (hi), a, numBins - 1);
            p = std::max (0.0, *std::max_element (power.begin() + a, power.begin() + b + 1));
        }
    }

    const double v = 10.0 * std::log10 (p + powerFloor) + tiltDbPerOctave * std::log2 (f / tiltPivotHz);
    // std::max alone would let a NaN through, and the smoothing would spread it to the
    // neighbouring lines.
    return std::isnan (v) ? floorDb : (float) std::max (v, (double) floorDb);
}

void Analyser::measure (const std::vector<float>& history, Lines& out) noexcept
{
    for (size_t i = 0; i < (size_t) historySize; ++i)
        frame[i] = history[(historyPos + i) % historySize] * window[i];

    transform.forward (frame.data(), realPart.data(), imagPart.data());

    for (size_t k = 0; k < (size_t) numBins; ++k)
        power[k] = (realPart[k] * realPart[k] + imagPart[k] * imagPart[k]) / powerScale;

    Lines levels;
    for (int j = 0; j < numLines; ++j)
        levels[(size_t) j] = lineLevel (j);

    // 1-2-1 smoothing across lines, in dB, with the ends repeated.
    for (int j = 0; j < numLines; ++j)
    {
        // A lone line at −40 dB among lines at −120 dB becomes −80, with −100 on either side.
        // Reading from levels keeps smoothed values out of the next line's sum.
        const float below = levels[(size_t) std::max (j - 1, 0)];
        const float above = levels[(size_t) std::min (j + 1, numLines - 1)];
        out[(size_t) j] = 0.25f * below + 0.5f * levels[(size_t) j] + 0.25f * above;
    }
}

void Analyser::applyBallistics (Lines& shown, const Lines& measured, float fall) noexcept
{
    for (size_t j = 0; j < (size_t) numLines; ++j)
        shown[j] = std::max (std::max (shown[j] - fall, floorDb), measured[j]);
}

void Analyser::refresh (double dt) noexcept
{
    // drainRing stands first so that it runs even when the rate has changed. A new rate alone also
    // calls for a measure, since the same bins then mean other frequencies.
    if (drainRing (dt) || measuredAtRate != sampleRate)
    {
        measure (inputHistory, measuredInput);
        measure (resultHistory, measuredResult);
        measuredAtRate = sampleRate;
    }

    // A tick of 16 ms lowers the levels by 0.45 dB, a negative dt by nothing.
    const auto fall = dt < 0.0 ? 0.0f : (float) (fallDbPerSecond * std::min (dt, longestFallTick));
    applyBallistics (inputSpectrum, measuredInput, fall);
    applyBallistics (resultSpectrum, measuredResult, fall);

    // Judged by the shown input, so it stays true after the audio stops until the lines have
    // fallen to −100 dB.
    audible = std::any_of (inputSpectrum.begin(), inputSpectrum.end(), [] (float v) { return v > audibleDb; });
}
