#!/usr/bin/env bash
# Measures FFTW's fastest plans for the transforms the engine makes (real,
# out of place, 256 to 16384 points, both ways) and writes them to
# dsp/FftWisdom.inc, which the engine takes up when FFTW loads. Run it again
# after the sizes change or on a new FFTW release; it takes a minute.
set -euo pipefail
source "$(dirname "$0")/common.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat > "$work/measure.cpp" <<'PROGRAM'
#include <fftw3.h>
#include <cstdio>

int main()
{
    for (int size = 256; size <= 16384; size *= 2)
    {
        double* time = fftw_alloc_real ((size_t) size);
        fftw_complex* spectrum = fftw_alloc_complex ((size_t) size / 2 + 1);
        fftw_destroy_plan (fftw_plan_dft_r2c_1d (size, time, spectrum, FFTW_MEASURE));
        fftw_destroy_plan (fftw_plan_dft_c2r_1d (size, spectrum, time, FFTW_MEASURE));
        fftw_free (time);
        fftw_free (spectrum);
    }
    char* wisdom = fftw_export_wisdom_to_string();
    std::fputs (wisdom, stdout);
    fftw_free (wisdom);
}
PROGRAM
g++ -O2 "$work/measure.cpp" $(pkg-config --cflags --libs fftw3) -o "$work/measure"

{
    echo "// Written by scripts/make-fft-wisdom.sh: FFTW's measured plans for the"
    echo "// engine's transforms."
    echo "R\"wisdom($("$work/measure"))wisdom\""
} > "$VANTREL_ROOT/dsp/FftWisdom.inc"
say "wrote dsp/FftWisdom.inc"
