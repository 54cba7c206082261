#include "RealFft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantrel
{

namespace
{
    // One span of butterflies: q is multiplied by the twiddle c + i·sign·s
    // and the pair becomes (p + t, p − t). The arrays never overlap, which
    // lets the compiler run the loop several lanes at a time; on processors
    // with AVX2 a four-lane version is chosen at load time (no fused
    // multiply-add, so the results are the same to the bit).
   #if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
    __attribute__ ((target_clones ("avx2", "default")))
   #endif
    void butterflies (double* __restrict pr, double* __restrict pi,
                      double* __restrict qr, double* __restrict qi,
                      const double* __restrict cosTable, const double* __restrict sinTable,
                      double sign, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const double c = cosTable[i], s = sign * sinTable[i];
            const double tRe = qr[i] * c - s * qi[i];
            const double tIm = s * qr[i] + c * qi[i];
            qr[i] = pr[i] - tRe;
            qi[i] = pi[i] - tIm;
            pr[i] += tRe;
            pi[i] += tIm;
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
    for (int j = 0; j < half; ++j)
    {
        const auto b = (size_t) bitReverse[(size_t) j];
        workRe[b] = input[2 * j];
        workIm[b] = input[2 * j + 1];
    }

    transform (-1.0);

    const double* wr = workRe.data();
    const double* wi = workIm.data();

    auto split = [&] (int k, int z, int p) noexcept
    {
        const double e = (wr[z] + wr[p]) * 0.5;
        const double f = (wi[z] - wi[p]) * 0.5;
        const double d = (wi[z] + wi[p]) * 0.5;
        const double c = -(wr[z] - wr[p]) * 0.5;
        re[k] = e + splitCos[(size_t) k] * d + splitSin[(size_t) k] * c;
        im[k] = f + splitCos[(size_t) k] * c - splitSin[(size_t) k] * d;
    };

    // Bins 0 and N/2 both pair work[0] with itself; bin k pairs work[k]
    // with work[N/2 − k].
    split (0, 0, 0);
    for (int k = 1; k < half; ++k)
        split (k, k, half - k);
    split (half, 0, 0);
}

void RealFft::inverse (const double* re, const double* im, double* output) noexcept
{
    for (int k = 0; k < half; ++k)
    {
        const double xRe = re[k], xIm = im[k];
        const double yRe = re[half - k], yIm = im[half - k];
        const double a = (xRe - yRe) * 0.5;
        const double b = (xIm + yIm) * 0.5;
        const double cosK = splitCos[(size_t) k], sinK = splitSin[(size_t) k];

        const auto r = (size_t) bitReverse[(size_t) k];
        workRe[r] = (xRe + yRe) * 0.5 - (a * sinK + b * cosK);
        workIm[r] = (xIm - yIm) * 0.5 + a * cosK - b * sinK;
    }

    transform (1.0);

    const double scale = 2.0 / size;
    for (int j = 0; j < half; ++j)
    {
        output[2 * j] = workRe[(size_t) j] * scale;
        output[2 * j + 1] = workIm[(size_t) j] * scale;
    }
}

double RealFft::transform (double sign) noexcept
{
    if (half <= 1)
        return sign;

    double* wr = workRe.data();
    double* wi = workIm.data();

    for (int j = 0; j < half; j += 2)
    {
        const double r0 = wr[j], r1 = wr[j + 1];
        const double i0 = wi[j], i1 = wi[j + 1];
        wr[j] = r0 + r1;  wr[j + 1] = r0 - r1;
        wi[j] = i0 + i1;  wi[j + 1] = i0 - i1;
    }

    for (int m = 2; m < half; m *= 2)
        for (int start = 0; start < half; start += 2 * m)
            butterflies (wr + start, wi + start, wr + start + m, wi + start + m,
                         stageCos.data() + (m - 1), stageSin.data() + (m - 1), sign, m);

    return sign;
}

} // namespace vantrel
