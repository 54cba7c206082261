#include "RealFft.h"

#include "VectorClones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantrel
{

namespace
{
    // The hot loops are free functions over arrays that never overlap, which
    // lets the compiler run them several lanes at a time.

    // (re + i·im)·(c + i·s): a value turned by a twiddle.
    inline void rotate (double re, double im, double c, double s, double& outRe, double& outIm) noexcept
    {
        outRe = re * c - s * im;
        outIm = s * re + c * im;
    }

    // One span of butterflies: q is multiplied by the twiddle c + i·sign·s
    // and the pair becomes (p + t, p − t).
    inline void butterflies (double* __restrict pr, double* __restrict pi,
                             double* __restrict qr, double* __restrict qi,
                             const double* __restrict cosTable, const double* __restrict sinTable,
                             double sign, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            double tRe, tIm;
            rotate (qr[i], qi[i], cosTable[i], sign * sinTable[i], tRe, tIm);
            qr[i] = pr[i] - tRe;
            qi[i] = pi[i] - tIm;
            pr[i] += tRe;
            pi[i] += tIm;
        }
    }

    // One whole stage of span m over n complex values: a single call per
    // stage, so short spans do not pay a call each.
    VANTREL_VECTOR_CLONES
    void stage (double* re, double* im, const double* cosTable, const double* sinTable,
                double sign, int m, int n) noexcept
    {
        for (int start = 0; start < n; start += 2 * m)
            butterflies (re + start, im + start, re + start + m, im + start + m, cosTable, sinTable, sign, m);
    }

    // Two stages at once, spans m and 2m, over blocks of 4m: the entries a,
    // b, c, d at offset i of the block's quarters go through span m's
    // butterflies (a, b) and (c, d), then span 2m's (a, c) and (b, d), in
    // registers. The arithmetic is that of two single stages, to the bit;
    // the data crosses the memory once instead of twice.
    inline void butterflyQuads (double* __restrict ar, double* __restrict ai, double* __restrict br, double* __restrict bi,
                                double* __restrict cr, double* __restrict ci, double* __restrict dr, double* __restrict di,
                                const double* __restrict cosM, const double* __restrict sinM,
                                const double* __restrict cos2M, const double* __restrict sin2M,
                                double sign, int m) noexcept
    {
        for (int i = 0; i < m; ++i)
        {
            const double c1 = cosM[i], s1 = sign * sinM[i];
            double t1Re, t1Im, t2Re, t2Im, t3Re, t3Im, t4Re, t4Im;
            rotate (br[i], bi[i], c1, s1, t1Re, t1Im);
            const double aRe = ar[i] + t1Re, aIm = ai[i] + t1Im;
            const double bRe = ar[i] - t1Re, bIm = ai[i] - t1Im;

            rotate (dr[i], di[i], c1, s1, t2Re, t2Im);
            const double cRe = cr[i] + t2Re, cIm = ci[i] + t2Im;
            const double dRe = cr[i] - t2Re, dIm = ci[i] - t2Im;

            rotate (cRe, cIm, cos2M[i], sign * sin2M[i], t3Re, t3Im);
            ar[i] = aRe + t3Re;  ai[i] = aIm + t3Im;
            cr[i] = aRe - t3Re;  ci[i] = aIm - t3Im;

            rotate (dRe, dIm, cos2M[i + m], sign * sin2M[i + m], t4Re, t4Im);
            br[i] = bRe + t4Re;  bi[i] = bIm + t4Im;
            dr[i] = bRe - t4Re;  di[i] = bIm - t4Im;
        }
    }

    VANTREL_VECTOR_CLONES
    void stagePair (double* re, double* im, const double* cosTable, const double* sinTable,
                    double sign, int m, int n) noexcept
    {
        for (int start = 0; start < n; start += 4 * m)
        {
            double* r = re + start;
            double* j = im + start;
            butterflyQuads (r, j, r + m, j + m, r + 2 * m, j + 2 * m, r + 3 * m, j + 3 * m,
                            cosTable + (m - 1), sinTable + (m - 1), cosTable + (2 * m - 1), sinTable + (2 * m - 1),
                            sign, m);
        }
    }

    // Spans 1 and 2 on one block of four entries (v holds them, real and
    // imaginary parts, in bit-reversed order), written to re[0..3] and
    // im[0..3]: the arithmetic of the general stage, to the bit; span 2's
    // twiddles come from the table.
    inline void firstButterflies (const double (&vr)[4], const double (&vi)[4], double* re, double* im,
                                  const double* cosTable, const double* sinTable, double sign) noexcept
    {
        const double r0 = vr[0] + vr[1], r1 = vr[0] - vr[1];
        const double i0 = vi[0] + vi[1], i1 = vi[0] - vi[1];
        const double r2 = vr[2] + vr[3], r3 = vr[2] - vr[3];
        const double i2 = vi[2] + vi[3], i3 = vi[2] - vi[3];

        // Span 2, entry 0: twiddle 1 + 0i, still computed as the general
        // butterfly does so the result matches it to the bit.
        double t0Re, t0Im, t1Re, t1Im;
        rotate (r2, i2, cosTable[0], sign * sinTable[0], t0Re, t0Im);
        rotate (r3, i3, cosTable[1], sign * sinTable[1], t1Re, t1Im);
        re[0] = r0 + t0Re;  im[0] = i0 + t0Im;
        re[2] = r0 - t0Re;  im[2] = i0 - t0Im;
        re[1] = r1 + t1Re;  im[1] = i1 + t1Im;
        re[3] = r1 - t1Re;  im[3] = i1 - t1Im;
    }

    // The first two stages straight from natural order: entry p of the
    // bit-reversed sequence is entry bitReverse[p] of (fromRe, fromIm), each
    // of them `stride` doubles apart. Reordering and the first two stages
    // then take one pass over the data instead of three.
    VANTREL_VECTOR_CLONES
    void reorderedFirstStages (const double* fromRe, const double* fromIm, int stride,
                               const std::int32_t* bitReverse, double* re, double* im,
                               const double* cosTable, const double* sinTable, double sign, int n) noexcept
    {
        for (int j = 0; j < n; j += 4)
        {
            double vr[4], vi[4];
            for (int q = 0; q < 4; ++q)
            {
                const int from = stride * bitReverse[j + q];
                vr[q] = fromRe[from];
                vi[q] = fromIm[from];
            }
            firstButterflies (vr, vi, re + j, im + j, cosTable, sinTable, sign);
        }
    }

    // Forward split: bin k from work[k] and work[half − k], for k = 1..half−1.
    VANTREL_VECTOR_CLONES
    void split (const double* __restrict wr, const double* __restrict wi,
                const double* __restrict cosTable, const double* __restrict sinTable,
                double* __restrict re, double* __restrict im, int half) noexcept
    {
        for (int k = 1; k < half; ++k)
        {
            const double e = (wr[k] + wr[half - k]) * 0.5;
            const double f = (wi[k] - wi[half - k]) * 0.5;
            const double d = (wi[k] + wi[half - k]) * 0.5;
            const double c = -(wr[k] - wr[half - k]) * 0.5;
            re[k] = e + cosTable[k] * d + sinTable[k] * c;
            im[k] = f + cosTable[k] * c - sinTable[k] * d;
        }
    }

    // Inverse unsplit of bins 0..half−1 into natural order.
    VANTREL_VECTOR_CLONES
    void unsplit (const double* __restrict re, const double* __restrict im,
                  const double* __restrict cosTable, const double* __restrict sinTable,
                  double* __restrict wr, double* __restrict wi, int half) noexcept
    {
        for (int k = 0; k < half; ++k)
        {
            const double xRe = re[k], xIm = im[k];
            const double yRe = re[half - k], yIm = im[half - k];
            const double a = (xRe - yRe) * 0.5;
            const double b = (xIm + yIm) * 0.5;
            wr[k] = (xRe + yRe) * 0.5 - (a * sinTable[k] + b * cosTable[k]);
            wi[k] = (xIm - yIm) * 0.5 + a * cosTable[k] - b * sinTable[k];
        }
    }

}

RealFft::RealFft (int sizeToUse)
    : size (sizeToUse),
      half (sizeToUse / 2),
      bitReverse ((size_t) half),
      stageCos ((size_t) std::max (half - 1, 1)),
      stageSin ((size_t) std::max (half - 1, 1)),
      splitCos ((size_t) half + 1),
      splitSin ((size_t) half + 1),
      workRe ((size_t) half),
      workIm ((size_t) half)
{
    int bits = 0;
    while ((1 << bits) < half)
        ++bits;

    for (int j = 0; j < half; ++j)
    {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            if ((j >> b) & 1)
                reversed |= 1 << (bits - 1 - b);
        bitReverse[(size_t) j] = reversed;
    }

    for (int m = 1; m < half; m *= 2)
        for (int j = 0; j < m; ++j)
        {
            const double angle = std::numbers::pi * j / m;
            stageCos[(size_t) (m - 1 + j)] = std::cos (angle);
            stageSin[(size_t) (m - 1 + j)] = std::sin (angle);
        }

    for (int k = 0; k <= half; ++k)
    {
        const double angle = 2.0 * std::numbers::pi * k / size;
        splitCos[(size_t) k] = std::cos (angle);
        splitSin[(size_t) k] = std::sin (angle);
    }
}

void RealFft::forward (const double* input, double* re, double* im) noexcept
{
    double* wr = workRe.data();
    double* wi = workIm.data();
    transformFrom (input, input + 1, 2, -1.0);

    // Bins 0 and N/2 both pair work[0] with itself; bin k pairs work[k]
    // with work[N/2 − k].
    auto edge = [&] (int k) noexcept
    {
        const double e = wr[0], d = wi[0];
        re[k] = e + splitCos[(size_t) k] * d;
        im[k] = -splitSin[(size_t) k] * d;
    };
    edge (0);
    split (wr, wi, splitCos.data(), splitSin.data(), re, im, half);
    edge (half);
}

void RealFft::inverse (const double* re, const double* im, double* output) noexcept
{
    double* wr = workRe.data();
    double* wi = workIm.data();

    // The unsplit spectrum waits in the output's two halves, to be read in
    // bit-reversed order by the first stages.
    double* unsplitRe = output;
    double* unsplitIm = output + half;
    unsplit (re, im, splitCos.data(), splitSin.data(), unsplitRe, unsplitIm, half);
    transformFrom (unsplitRe, unsplitIm, 1, 1.0);

    const double scale = 2.0 / size;
    for (int j = 0; j < half; ++j)
    {
        output[2 * j] = wr[j] * scale;
        output[2 * j + 1] = wi[j] * scale;
    }
}

void RealFft::transformFrom (const double* fromRe, const double* fromIm, int stride, double sign) noexcept
{
    double* wr = workRe.data();
    double* wi = workIm.data();

    if (half >= 4)
    {
        reorderedFirstStages (fromRe, fromIm, stride, bitReverse.data(), wr, wi,
                              stageCos.data() + 1, stageSin.data() + 1, sign, half);
        laterStages (sign);
        return;
    }

    // N = 4: one butterfly of two values, the same in both directions.
    const double r0 = fromRe[0], r1 = fromRe[stride], i0 = fromIm[0], i1 = fromIm[stride];
    wr[0] = r0 + r1;  wr[1] = r0 - r1;
    wi[0] = i0 + i1;  wi[1] = i0 - i1;
}

void RealFft::laterStages (double sign) noexcept
{
    double* wr = workRe.data();
    double* wi = workIm.data();

    int m = 4;
    for (; 2 * m < half; m *= 4)
        stagePair (wr, wi, stageCos.data(), stageSin.data(), sign, m, half);
    if (m < half)
        stage (wr, wi, stageCos.data() + (m - 1), stageSin.data() + (m - 1), sign, m, half);
}

} // namespace vantrel
