#include "dsp/RealFft.h"
#include "dsp/SpectralThinner.h"
#include "tests/common/Seed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <vector>

namespace
{
    constexpr double eps = std::numeric_limits<double>::epsilon();

    // Rounding error of a radix-2 FFT stays within about ε·log2 N relative to
    // the signal's size; the factor 8 covers the split step and the constant.
    double roundingBound (int n, double scale) { return 8.0 * eps * std::log2 ((double) n) * scale; }

    // The same n and seed repeat the same signal within one build, but the standard leaves the
    // distribution's algorithm open, so another standard library may give other values.
    std::vector<double> randomSignal (int n, std::uint32_t seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        std::vector<double> x ((size_t) n);
        for (auto& v : x)
            v = dist (rng);
        return x;
    }

    // Holds bins 0 to n/2 inclusive, 9 of them for n = 16; the upper bins of a real signal are
    // conjugates of these. The vectors start at zero, and tests that set only a few bins rely on
    // that.
    struct Spectrum
    {
        explicit Spectrum (int n) : re ((size_t) n / 2 + 1), im ((size_t) n / 2 + 1) {}
        std::vector<double> re, im;
    };

    // Every size the spectral thinner uses at rates from 44.1 to 192 kHz, as
    // it prepares them (Restore's frame is its large one), and the smallest
    // sizes, which take their own paths through the first stages.
    const std::vector<int> sizesInUse = []
    {
        std::set<int> sizes { 4, 8 };
        for (const double rate : { 44100.0, 96000.0, 192000.0 })
        {
            vantrel::SpectralThinner thinner;
            thinner.prepare (rate, 1);
            for (int index = 0; index < vantrel::SpectralThinner::numResolutions; ++index)
                sizes.insert (thinner.getResolution (index).size);
        }
        return std::vector<int> (sizes.begin(), sizes.end());
    }();
}

TEST (RealFft, RoundTripReturnsTheInputAtEverySizeInUse)
{
    for (int n : sizesInUse)
    {
        vantrel::RealFft fft (n);
        const auto x = randomSignal (n, vantrel::test::seed() + (std::uint32_t) n);
        const auto original = x;
        Spectrum s (n);
        std::vector<double> y ((size_t) n);

        fft.forward (x.data(), s.re.data(), s.im.data());
        EXPECT_EQ (x, original) << "forward must leave its input untouched, N = " << n;
        fft.inverse (s.re.data(), s.im.data(), y.data());

        double worst = 0.0;
        for (size_t i = 0; i < (size_t) n; ++i)
            worst = std::max (worst, std::abs (y[i] - x[i]));
        EXPECT_LT (worst, roundingBound (n, 4.0)) << "N = " << n;
    }
}

TEST (RealFft, IsLinearAtEverySizeInUse)
{
    // The transform of a·x + b·y is a·X + b·Y: a transform that mixed up
    // bins, or kept anything of an earlier call, would not be.
    const double a = 0.75, b = -2.5;
    for (int n : sizesInUse)
    {
        vantrel::RealFft fft (n);
        const auto x = randomSignal (n, vantrel::test::seed() + 2u * (std::uint32_t) n);
        const auto y = randomSignal (n, vantrel::test::seed() + 2u * (std::uint32_t) n + 1u);
        std::vector<double> sum ((size_t) n);
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] = a * x[i] + b * y[i];
        Spectrum sx (n), sy (n), ss (n);
        fft.forward (x.data(), sx.re.data(), sx.im.data());
        fft.forward (y.data(), sy.re.data(), sy.im.data());
        fft.forward (sum.data(), ss.re.data(), ss.im.data());

        double worst = 0.0;
        for (size_t k = 0; k < ss.re.size(); ++k)
            worst = std::max ({ worst, std::abs (ss.re[k] - (a * sx.re[k] + b * sy.re[k])),
                                std::abs (ss.im[k] - (a * sx.im[k] + b * sy.im[k])) });
        EXPECT_LT (worst, roundingBound (n, 4.0 * std::sqrt ((double) n))) << "N = " << n;
    }
}

TEST (RealFft, MatchesTheDefiningSumOnRandomInput)
{
    // The smallest sizes take their own paths through the first stages.
    for (int n : { 4, 8, 64, 512 })
    {
        vantrel::RealFft fft (n);
        const auto x = randomSignal (n, vantrel::test::seed() + (std::uint32_t) n);
        Spectrum s (n);
        fft.forward (x.data(), s.re.data(), s.im.data());

        for (int k = 0; k <= n / 2; ++k)
        {
            double re = 0.0, im = 0.0;
            for (int t = 0; t < n; ++t)
            {
                // Evaluated left to right from a double, so k * t is never formed as an int.
                const double angle = -2.0 * std::numbers::pi * k * t / n;
                re += x[(size_t) t] * std::cos (angle);
                im += x[(size_t) t] * std::sin (angle);
            }
            EXPECT_NEAR (s.re[(size_t) k], re, 1e-11) << "N = " << n << ", bin " << k;
            EXPECT_NEAR (s.im[(size_t) k], im, 1e-11) << "N = " << n << ", bin " << k;
        }
    }
}

TEST (RealFft, KnownSpectra)
{
    for (int n : { 256, 4096, 16384 })
    {
        vantrel::RealFft fft (n);
        Spectrum s (n);
        const int half = n / 2;
        // Bins of these inputs reach N; their error bound scales with √N·N·ε.
        const double tolerance = 4.0 * eps * n * std::sqrt ((double) n);

        std::vector<double> impulse ((size_t) n, 0.0);
        impulse[0] = 1.0;
        fft.forward (impulse.data(), s.re.data(), s.im.data());
        for (int k = 0; k <= half; ++k)
        {
            // Only the sample at t = 0 is non-zero, and its phase is 0 for every k, so each bin is
            // 1 + 0i.
            ASSERT_NEAR (s.re[(size_t) k], 1.0, tolerance) << "impulse, N = " << n << ", bin " << k;
            ASSERT_NEAR (s.im[(size_t) k], 0.0, tolerance) << "impulse, N = " << n << ", bin " << k;
        }

        std::vector<double> constant ((size_t) n, 1.0);
        fft.forward (constant.data(), s.re.data(), s.im.data());
        EXPECT_NEAR (s.re[0], n, tolerance);
        for (int k = 1; k <= half; ++k)
            ASSERT_NEAR (std::hypot (s.re[(size_t) k], s.im[(size_t) k]), 0.0, tolerance) << "constant, bin " << k;

        // Gives bin 19 for n = 256 and 1027 for n = 16384, strictly between the edge bins, where a
        // cosine's sum n splits evenly between k0 and its mirror n - k0. Hence n/2 is expected
        // here, 128 for n = 256.
        const int k0 = n / 16 + 3;
        std::vector<double> cosine ((size_t) n);
        for (int t = 0; t < n; ++t)
            cosine[(size_t) t] = std::cos (2.0 * std::numbers::pi * ((k0 * t) % n) / n);  // exact phase
        fft.forward (cosine.data(), s.re.data(), s.im.data());
        for (int k = 0; k <= half; ++k)
        {
            const double expected = k == k0 ? half : 0.0;
            ASSERT_NEAR (s.re[(size_t) k], expected, tolerance) << "cosine, N = " << n << ", bin " << k;
            ASSERT_NEAR (s.im[(size_t) k], 0.0, tolerance) << "cosine, N = " << n << ", bin " << k;
        }
    }
}

TEST (RealFft, InverseFoldsInTheImaginaryPartsOfTheEdgeBins)
{
    // A spectrum whose DC and Nyquist bins carry imaginary parts is not the
    // spectrum of a real signal; the inverse must still read them, not skip
    // them, as a half-size complex transform does: they shift the even
    // samples by −(im₀ + im_N/2)/N and the odd ones by (im₀ − im_N/2)/N.
    constexpr int n = 16;
    vantrel::RealFft fft (n);
    Spectrum a (n), b (n);
    a.re[3] = b.re[3] = 1.0;
    b.im[0] = 0.5;
    b.im[n / 2] = 0.25;

    std::vector<double> ya ((size_t) n), yb ((size_t) n);
    fft.inverse (a.re.data(), a.im.data(), ya.data());
    fft.inverse (b.re.data(), b.im.data(), yb.data());
    for (int t = 0; t < n; ++t)
    {
        const double shift = t % 2 == 0 ? -(0.5 + 0.25) / n : (0.5 - 0.25) / n;
        EXPECT_NEAR (yb[(size_t) t] - ya[(size_t) t], shift, roundingBound (n, 1.0)) << "sample " << t;
    }
}

TEST (RealFft, ItsOwnInputAndABandGiveWhatTheWholeTransformsGive)
{
    // A frame built in the transform's own input transforms as one passed
    // in; a band's inverse reads only the band, as if every other bin,
    // edge bins' imaginary parts included, were zero.
    for (int n : { 4, 256, 4096 })
    {
        vantrel::RealFft fft (n);
        const int half = n / 2;
        const auto x = randomSignal (n, vantrel::test::seed() + (std::uint32_t) n);
        Spectrum passed (n), own (n);
        fft.forward (x.data(), passed.re.data(), passed.im.data());
        // forwardInput takes no samples as an argument, so all n must be written here before the
        // call.
        std::copy (x.begin(), x.end(), fft.getInput());
        fft.forwardInput (own.re.data(), own.im.data());
        EXPECT_EQ (own.re, passed.re) << "N = " << n;
        EXPECT_EQ (own.im, passed.im) << "N = " << n;

        struct Band { int first, last; };
        // Both ends are inclusive. { 3, 2 } is an empty band: the copy loop below never runs, and
        // the result must equal the inverse of an all-zero spectrum.
        for (const auto band : { Band { 0, half }, Band { 0, half / 2 }, Band { 1, half - 1 }, Band { half / 2, half }, Band { 3, 2 } })
        {
            // Bins outside the band keep their values here, so an inverseBand that read one would
            // differ from the zeroed reference.
            Spectrum noisy = passed, zeroed (n);
            noisy.im[0] = 0.5;
            noisy.im[(size_t) half] = -0.25;
            for (int k = band.first; k <= band.last; ++k)
            {
                zeroed.re[(size_t) k] = noisy.re[(size_t) k];
                zeroed.im[(size_t) k] = noisy.im[(size_t) k];
            }
            std::vector<double> fromBand ((size_t) n), fromZeroed ((size_t) n);
            fft.inverseBand (noisy.re.data(), noisy.im.data(), band.first, band.last, fromBand.data());
            fft.inverse (zeroed.re.data(), zeroed.im.data(), fromZeroed.data());
            EXPECT_EQ (fromBand, fromZeroed) << "N = " << n << ", bins " << band.first << " to " << band.last;
        }
    }
}
