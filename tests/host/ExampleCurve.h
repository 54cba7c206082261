#pragma once

#include "dsp/Curve.h"

namespace vantrel::test
{
    /** A two-point curve that changes the sound clearly: a wide boost of the
        low mids and a narrow cut in the presence range. */
    inline vantrel::Curve exampleCurve()
    {
        vantrel::Curve curve;
        curve.count = 2;
        curve.points[0] = { 250, 1.5, 1 };
        curve.points[1] = { 4000, 0.25, 0.5 };
        return curve;
    }
}
