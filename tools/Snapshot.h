#pragma once

#include "OutputFiles.h"
#include "RenderOptions.h"
#include "plugin/VantrelProcessor.h"

#include <functional>

namespace vantrel::render
{

/** Lets the display analyser follow the render as the editor's timer
    would, 60 times per second of audio: at the end of the first host block
    that reaches each sixtieth of a second, counted from the render's start
    so that the ticks never drift, and once more at the render's end, so
    that the picture shows the spectra of the render's last moments. */
class AnalyserTicks
{
public:
    /** `refresh` receives the seconds of audio since the last tick. */
    AnalyserTicks (double sampleRate, std::function<void (double seconds)> refresh);

    /** After each host block, with the samples processed so far. */
    void afterBlock (long long processed);
    void atEnd();

private:
    static constexpr int ticksPerSecond = 60;

    void tick();

    double sampleRate;
    std::function<void (double)> refresh;
    long long processed = 0, shown = 0, nextTick = 1;
};

/** Writes the editor's picture as it looks now, as a PNG file. */
void writeSnapshot (const OutputFile& file, VantrelProcessor& processor, const RenderOptions& options);

} // namespace vantrel::render
