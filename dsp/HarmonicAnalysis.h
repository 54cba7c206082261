#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel
{

/** The Harmonics side of the spectral thinner, on the frames of its large FFT.

    From the smoothed power and the level in dB of every bin (bins `binHz`
    wide, of an FFT of `fftSize` at `sampleRate`), each frame it finds up to
    three harmonic series with fundamentals from 40 to 1200 Hz (a search over
    a quarter-semitone grid, refined to a seventh of that), measures where
    their partials really are (a partial may drift sharp or flat), and from
    these tracks
    - harmonicity, 0..1: how much of the power the partials hold;
    - body emphasis, 0.7..1.3: how much low-mid weight (120 to 600 Hz) the
      signal carries;
    - the overtones to thin: every partial from the second up to 12 kHz
      (never a fundamental), where measured, else at its multiple of the
      fundamental, its strength rising with the partial's number and scaled
      by harmonicity. */
class HarmonicAnalysis
{
public:
    static constexpr int maxSeries = 3;
    static constexpr int maxOvertones = 768;  // three series of overtones 2..200 need 597

    /** One overtone to thin: where it is and how strongly, 0..1. */
    struct Overtone
    {
        double freq;
        double strength;
    };

    /** For an FFT of `fftSize` with bins `binHz` wide, read up to bin
        `lastBin`, at `sampleRate` (allocates). */
    void prepare (double binHz, int fftSize, int lastBin, double sampleRate);
    void reset() noexcept;

    /** One frame, from its smoothed power and its level in dB per bin. */
    void analyse (const double* smoothPower, const double* levelDb) noexcept;

    /** Empties the overtones (a frame that was skipped has none). */
    void clear() noexcept;

    [[nodiscard]] const std::vector<Overtone>& overtones() const noexcept { return list; }
    /** Counts every change of the overtones, so a mask drawn from them is drawn again only when they change. */
    [[nodiscard]] std::uint64_t overtonesVersion() const noexcept { return version; }
    [[nodiscard]] double harmonicity() const noexcept { return harmonicityNow; }
    [[nodiscard]] double bodyEmphasis() const noexcept { return bodyEmphasisNow; }

private:
    static constexpr int measuredHarmonics = 60;

    struct Series
    {
        double fundamental = 0.0;
        int lastHarmonic = 0;
        std::array<double, measuredHarmonics + 1> measured {};  // index = harmonic number; −1: none found
    };

    /** The bins a frame searches, and its total power there. */
    struct Searched
    {
        int kmin, kmax;
        double total;
    };

    /** A series' pitch as the search found it, and its score. */
    struct Pitch
    {
        double hz, score;
    };

    // The steps of a frame, in order.
    Searched weighBody (const double* power) noexcept;
    [[nodiscard]] Pitch findPitch (const Searched& bins) const noexcept;
    void measurePartials (Series& series, double pitch, const Searched& bins, const double* power, const double* levelDb) noexcept;
    void updateHarmonicity (double partialsShare) noexcept;
    void publishOvertones (const std::array<Series, maxSeries>& series, int found) noexcept;


    double binHz = 1.0, sampleRate = 48000.0, quietPower = 0.0;
    int searchLow = 2, searchHigh = 0, bodyLow = 0, bodyHigh = 0;   // in bins
    std::vector<double> pitchGrid;
    std::vector<double> gridPositions;   // for each grid pitch, its scored harmonics' bins
    std::vector<double> magnitude, workMagnitude;
    std::vector<std::uint8_t> claimed;
    double claimedPower = 0.0;           // of the partials measured this frame
    std::vector<Overtone> list;
    std::uint64_t version = 1;
    double harmonicityNow = 0.0, bodyEmphasisNow = 1.0;
};

} // namespace vantrel
