#pragma once

namespace vantrel
{

/** Coefficients of one trapezoidal state-variable filter section. Set up
    as a bell (peaking) filter by `setFrequency` and `setGain`: output
    x + m·band, so m = 0 is transparent. Or as a low-pass by `lowPass`: its
    low-pass output, as the pitch tracker's anti-aliasing filter takes it. */
struct FilterSection
{
    double g = 0.0, Q = 1.0, a1 = 1.0, a2 = 0.0, a3 = 0.0, m = 0.0;

    /** A low-pass section with cutoff `cutoff` and damping k = 1/Q (a
        Butterworth filter's sections each have their own). */
    [[nodiscard]] static FilterSection lowPass (double damping, double cutoff, double sampleRate) noexcept;

    void setFrequency (double freq, double rate) noexcept;
    void setGain (double gainDb) noexcept;

    /** The most bells `setFrequencies` and `setGains` take at once. */
    static constexpr int maxBatch = 24;

    /** `setFrequency` and `setGain` of `count` bells at once, each with its
        own value: their tangents and exponentials run as vectors. */
    static void setFrequencies (FilterSection* bells, const double* freqs, int count, double rate) noexcept;
    static void setGains (FilterSection* bells, const double* gainsDb, int count) noexcept;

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

} // namespace vantrel
