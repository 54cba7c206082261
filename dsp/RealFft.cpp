#include "RealFft.h"

#include "VectorClones.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace vantrel
{

namespace
{
    // FFTW's planner (and plan destruction) may run on one thread at a time
    // in the whole process; executing plans may not need it.
    std::mutex& plannerLock()
    {
        static std::mutex lock;
        return lock;
    }

    // FFTW's measured plans for these transforms, as its wisdom: the small
    // ones run in half the time of estimated plans (256 points), the large
    // ones in a tenth less. FFTW takes the wisdom up only where it applies,
    // the same FFTW build on a processor with the same instructions;
    // elsewhere it refuses it whole and plans are estimated as before.
    // Called with the planner held.
    void takeUpMeasuredPlans() noexcept
    {
        static bool tried = false;
        if (! std::exchange (tried, true))
            fftw_import_wisdom_from_string (
#include "FftWisdom.inc"
            );
    }

    struct FftwFree
    {
        void operator() (void* p) const noexcept { fftw_free (p); }
    };

    // The copies in and out of the plans' buffers, over arrays that never
    // overlap, so that they run several values at a time.
    VANTREL_VECTOR_CLONES
    void deinterleave (const fftw_complex* __restrict bins, double* __restrict re, double* __restrict im, int count) noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            re[k] = bins[k][0];
            im[k] = bins[k][1];
        }
    }

    VANTREL_VECTOR_CLONES
    void interleave (const double* __restrict re, const double* __restrict im, fftw_complex* __restrict bins, int count) noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            bins[k][0] = re[k];
            bins[k][1] = im[k];
        }
    }

    VANTREL_VECTOR_CLONES
    void scaleWithOffsets (const double* __restrict time, double scale, double even, double odd,
                           double* __restrict output, int size) noexcept
    {
        for (int j = 0; j < size; j += 2)
        {
            output[j] = time[j] * scale + even;
            output[j + 1] = time[j + 1] * scale + odd;
        }
    }
}

/** The aligned buffers the plans were made for, and the plans. */
struct RealFft::Buffers
{
    explicit Buffers (int size)
        : time (fftw_alloc_real ((size_t) size)),
          spectrum (fftw_alloc_complex ((size_t) size / 2 + 1))
    {
        // Estimated plans take milliseconds; measuring would take tenths of
        // a second per size at every prepare. Where measured plans are known
        // (see below), the planner takes them up instead.
        const std::scoped_lock lock (plannerLock());
        takeUpMeasuredPlans();
        forwardPlan = fftw_plan_dft_r2c_1d (size, time.get(), spectrum.get(), FFTW_ESTIMATE);
        inversePlan = fftw_plan_dft_c2r_1d (size, spectrum.get(), time.get(), FFTW_ESTIMATE);

        // Both plans run once here, so that the first frame on the audio
        // thread meets no fresh page of these buffers and no cold code: the
        // first large frame at 192 kHz took three times its usual time.
        std::fill_n (time.get(), size, 0.0);
        fftw_execute (forwardPlan);
        fftw_execute (inversePlan);
    }

    ~Buffers()
    {
        const std::scoped_lock lock (plannerLock());
        fftw_destroy_plan (forwardPlan);
        fftw_destroy_plan (inversePlan);
    }

    std::unique_ptr<double[], FftwFree> time;
    std::unique_ptr<fftw_complex[], FftwFree> spectrum;
    fftw_plan forwardPlan = nullptr, inversePlan = nullptr;
};

RealFft::RealFft (int sizeToUse)
    : size (sizeToUse), half (sizeToUse / 2), buffers (std::make_unique<Buffers> (sizeToUse))
{
}

RealFft::~RealFft() = default;

void RealFft::forward (const double* input, double* re, double* im) noexcept
{
    std::memcpy (buffers->time.get(), input, sizeof (double) * (size_t) size);
    forwardInput (re, im);
}

double* RealFft::getInput() noexcept
{
    return buffers->time.get();
}

void RealFft::forwardInput (double* re, double* im) noexcept
{
    fftw_execute (buffers->forwardPlan);
    VANTREL_BEST (deinterleave, buffers->spectrum.get(), re, im, half + 1);
}

void RealFft::inverse (const double* re, const double* im, double* output) noexcept
{
    inverseBand (re, im, 0, half, output);
}

void RealFft::inverseBand (const double* re, const double* im, int first, int last, double* output) noexcept
{
    fftw_complex* bins = buffers->spectrum.get();
    const auto bytesOfBins = [] (int count) { return sizeof (fftw_complex) * (size_t) std::max (count, 0); };
    std::memset (bins, 0, bytesOfBins (first));
    VANTREL_BEST (interleave, re + first, im + first, bins + first, last - first + 1);
    std::memset (bins + last + 1, 0, bytesOfBins (half - last));
    fftw_execute (buffers->inversePlan);

    // What the edge bins' imaginary parts add, which the real transform
    // leaves out: the same offset on every even and on every odd sample.
    const double scale = 1.0 / size;
    const bool any = first <= last;
    const double imFirst = any && first == 0 ? im[0] : 0.0, imLast = any && last == half ? im[half] : 0.0;
    const double even = -(imFirst + imLast) * scale;
    const double odd = (imFirst - imLast) * scale;
    VANTREL_BEST (scaleWithOffsets, buffers->time.get(), scale, even, odd, output, size);
}

} // namespace vantrel
