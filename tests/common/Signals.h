#pragma once

#include "dsp/RealFft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace vantrel::test
{

/** A band-limited sawtooth: every harmonic below Nyquist at 1/n. Each
    harmonic is a phasor turned by one complex multiply per sample, with the
    phase restarted exactly every 4096 samples so rounding cannot drift. */
inline std::vector<double> sawtooth (double freq, double rate, int length, double amplitude = 0.3)
{
    constexpr int restart = 4096;
    std::vector<double> x ((size_t) length, 0.0);
    for (int n = 1; n * freq < rate / 2; ++n)
    {
        const double step = 2.0 * std::numbers::pi * n * freq / rate;
        const double c = std::cos (step), s = std::sin (step), gain = amplitude / n;
        double re = 1.0, im = 0.0;
        for (int i = 0; i < length; ++i)
        {
            if (i % restart == 0)
            {
                re = std::cos (step * i);
                im = std::sin (step * i);
            }
            x[(size_t) i] += gain * im;
            const double nextRe = re * c - im * s;
            im = re * s + im * c;
            re = nextRe;
        }
    }
    return x;
}

inline std::vector<double> sine (double freq, double rate, int length, double amplitude = 0.5)
{
    std::vector<double> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = amplitude * std::sin (2.0 * std::numbers::pi * freq * i / rate);
    return x;
}

inline std::vector<double> whiteNoise (int length, std::uint32_t seed, double amplitude = 0.5)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-amplitude, amplitude);
    std::vector<double> x ((size_t) length);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

inline std::vector<double> sum (const std::vector<double>& a, const std::vector<double>& b)
{
    auto s = a;
    for (size_t i = 0; i < s.size(); ++i)
        s[i] += b[i];
    return s;
}

/** The largest sample difference of two signals of the same length. */
inline double largestDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    double largest = a.size() == b.size() ? 0.0 : INFINITY;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

/** How far two ways of doing the same arithmetic may drift apart: fused
    multiply-adds, where the processor has them, and rearranged sums round
    differently. A wrong lane, channel or moment shows orders of magnitude
    above it. */
constexpr double roundingTolerance = 1e-12;

/** Peak over RMS in dB of x from `from`: how far the peaks stand out. */
inline double crestDb (const std::vector<double>& x, size_t from)
{
    double peak = 0.0, energy = 0.0;
    for (size_t i = from; i < x.size(); ++i)
    {
        peak = std::max (peak, std::abs (x[i]));
        energy += x[i] * x[i];
    }
    return 20.0 * std::log10 (peak / std::sqrt (energy / (double) (x.size() - from)));
}

/** Power spectrum (Hann-windowed, averaged over frames) of x from `start`. */
class Spectrum
{
public:
    static constexpr int size = 16384;

    Spectrum (const std::vector<double>& x, int start, double sampleRate)
        : rate (sampleRate), power (size / 2 + 1, 0.0)
    {
        RealFft fft (size);
        std::vector<double> frame (size), re (size / 2 + 1), im (size / 2 + 1);
        for (int s = start; s + size <= (int) x.size(); s += size / 2)
        {
            for (int i = 0; i < size; ++i)
                frame[(size_t) i] = x[(size_t) (s + i)] * (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * i / size));
            fft.forward (frame.data(), re.data(), im.data());
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += re[k] * re[k] + im[k] * im[k];
        }
    }

    /** Energy in dB of the bins from `lowHz` to `highHz`. */
    double bandDb (double lowHz, double highHz) const
    {
        double e = 1e-30;
        for (int k = (int) std::ceil (lowHz / binHz()); k <= (int) std::floor (highHz / binHz()); ++k)
            e += power[(size_t) k];
        return 10.0 * std::log10 (e);
    }

    /** Peak energy in dB around a frequency (±2 bins, covering a Hann main lobe). */
    double toneDb (double freq) const { return bandDb (freq - 2 * binHz(), freq + 2 * binHz()); }

    double binHz() const { return rate / size; }

private:
    double rate;
    std::vector<double> power;
};

} // namespace vantrel::test
