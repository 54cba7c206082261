// How much the spectral thinner takes away: the per-bin reduction law with
// its valley, contrast, harmonics and body terms, the onset guard, attack and
// release, and the removal fractions that the synthesis applies.

#include "SpectralThinner.h"
#include "VectorClones.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel
{

namespace
{
    constexpr double valleyMarginDb = 4.0;
    constexpr double snapReductionDb = 1e-7, silentFractionDb = 1e-6;
    constexpr double dbToNeperOfAmplitude = 0.11512925464970229;  // ln(10) / 20

    const SpectralThinner::ModeConstants& constantsFor (bool character) noexcept
    {
        return character ? SpectralThinner::character : SpectralThinner::clean;
    }

    // The reduction law's two per-bin steps, written once here and inlined
    // into the frame's loop over the bins.
    [[gnu::always_inline]] inline double reductionTarget (const SpectralThinner::BinFacts& bin, const ThinSettings& settings,
                                                          const SpectralThinner::ModeConstants& mode) noexcept
    {
        const double drive = settings.strength * bin.curveValue;

        const double valley = std::min (mode.valleyLimit, mode.valleyScale * std::max (bin.envelopeDb - bin.levelDb - valleyMarginDb, 0.0));
        const double contrast = std::min (mode.contrastLimit, mode.contrastScale * bin.contrastExcess);
        const double body = settings.body * mode.limits.bodyDb * bin.bodyWeight * bin.bodyEmphasis;
        const double harmonics = settings.harmonics * mode.limits.harmonicDb * bin.harmonicMask;

        const double sum = (body + harmonics + contrast + valley) * drive;
        return (1.0 - mode.limits.onsetGuard * bin.transientHold) * std::min (sum, drive * mode.limits.maxDb);
    }

    [[gnu::always_inline]] inline double reductionStep (double current, double target, double transientHold,
                                                        double attackCoef, double releaseCoef) noexcept
    {
        // Both coefficients are worked out, then one chosen: a select the
        // bin loop can run four lanes wide.
        const double release = (1.0 - releaseCoef) * transientHold + releaseCoef;
        const double coefficient = target > current ? attackCoef : release;
        const double next = current + (target - current) * coefficient;
        return next < snapReductionDb ? 0.0 : next;
    }

    // The applied reduction of bins from..to (each averaged with its
    // neighbours, the band's ends with themselves, and capped) as the
    // exponent of what stays of the bin. A bin too quiet to matter keeps
    // exponent 0, so nothing of it is removed. The ends apart, the bins run
    // several at a time.
    VANTREL_VECTOR_CLONES
    void stayingExponents (const double* __restrict reductionDb, const double* __restrict curveValue, double cap,
                           double* __restrict exponent, int from, int to) noexcept
    {
        auto one = [&] (int j, double above, double below)
        {
            const double m = 0.25 * above + 0.25 * below + 0.5 * reductionDb[j];
            const double a = std::min (m, cap * curveValue[j]);
            exponent[j] = a > silentFractionDb ? -a * dbToNeperOfAmplitude : 0.0;
        };

        if (to < from)
            return;
        one (from, reductionDb[std::min (from + 1, to)], reductionDb[from]);
        for (int j = from + 1; j < to; ++j)
            one (j, reductionDb[j + 1], reductionDb[j - 1]);
        if (to > from)
            one (to, reductionDb[to], reductionDb[to - 1]);
    }

    // What stays of each bin becomes what is removed of it, within its
    // crossover's share; true when anything is removed at all.
    VANTREL_VECTOR_CLONES
    bool removedFractions (double* __restrict fraction, const double* __restrict crossover, int count) noexcept
    {
        bool removing = false;
        for (int j = 0; j < count; ++j)
        {
            fraction[j] = (1.0 - fraction[j]) * crossover[j];
            removing = removing || fraction[j] > 0.0;
        }
        return removing;
    }

    /** Per-bin arrays of one resolution that the reduction law reads. */
    struct BinArrays
    {
        const double* curveValue;
        const double* envelopeDb;
        const double* levelDb;
        const double* bandPosition;
        const double* bodyWeight;
        const double* harmonicMask;
        const double* transientHold;
    };

    // Targets and smoothing for bins from..to, over arrays that never
    // overlap the reductions it writes, so the loop runs several bins at a
    // time.
    VANTREL_VECTOR_CLONES
    void stepReductions (BinArrays bins, const double* __restrict bandExcess, double bodyEmphasis,
                         const ThinSettings settings, double attackCoef, double releaseCoef,
                         double* __restrict reductionDb, int from, int to) noexcept
    {
        const double* __restrict curveValue = bins.curveValue;
        const double* __restrict envelopeDb = bins.envelopeDb;
        const double* __restrict levelDb = bins.levelDb;
        const double* __restrict bandPosition = bins.bandPosition;
        const double* __restrict bodyWeight = bins.bodyWeight;
        const double* __restrict harmonicMask = bins.harmonicMask;
        const double* __restrict transientHold = bins.transientHold;

        const SpectralThinner::ModeConstants mode = constantsFor (settings.character);
        for (int j = from; j <= to; ++j)
        {
            const double position = bandPosition[j];
            const int i = std::min ((int) position, ContrastAnalysis::numBands - 2);
            const double excess = bandExcess[i] + (bandExcess[i + 1] - bandExcess[i]) * (position - i);

            const SpectralThinner::BinFacts bin { curveValue[j], envelopeDb[j], levelDb[j], excess,
                                                  bodyWeight[j], bodyEmphasis, harmonicMask[j], transientHold[j] };

            reductionDb[j] = reductionStep (reductionDb[j], reductionTarget (bin, settings, mode),
                                            transientHold[j], attackCoef, releaseCoef);
        }
    }
}

double SpectralThinner::targetReductionDb (const BinFacts& bin, const ThinSettings& settings) noexcept
{
    return reductionTarget (bin, settings, constantsFor (settings.character));
}

double SpectralThinner::smoothReductionDb (double current, double target, double transientHold,
                                           double attackCoef, double releaseCoef) noexcept
{
    return reductionStep (current, target, transientHold, attackCoef, releaseCoef);
}

bool SpectralThinner::updateReductions (Resolution& res, const ThinSettings& settings) const noexcept
{
    const BinArrays bins { res.curveValue, res.envelopeDb.data(), res.levelDb.data(), res.bandPosition.data(),
                           res.bodyWeight.data(), res.harmonicMask.data(), res.transientHold.data() };
    VANTREL_BEST (stepReductions, bins, contrast.excess().data(), harmonics.bodyEmphasis(), settings, res.attackCoef, res.releaseCoef,
                  res.reductionDb.data(), res.bandStart, res.bandEnd);

    const double maxDb = constantsFor (settings.character).limits.maxDb;
    VANTREL_BEST (stayingExponents, res.reductionDb.data(), res.curveValue, settings.strength * maxDb,
                  res.removeFraction.data(), res.bandStart, res.bandEnd);

    double* fraction = res.removeFraction.data();
    const int count = res.bandEnd - res.bandStart + 1;
    vectorMath::exp (fraction + res.bandStart, fraction + res.bandStart, count);
    return VANTREL_BEST (removedFractions, fraction + res.bandStart, res.crossover.data() + res.bandStart, count);
}

} // namespace vantrel
