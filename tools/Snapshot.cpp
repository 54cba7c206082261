#include "Snapshot.h"

#include "SafeWrite.h"
#include "ui/Layout.h"
#include "ui/VantrelView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace vantrel::render
{

AnalyserTicks::AnalyserTicks (double rate, std::function<void (double)> onRefresh)
    : sampleRate (rate), refresh (std::move (onRefresh))
{
}

void AnalyserTicks::afterBlock (long long processedSoFar)
{
    processed = processedSoFar;
    // Tick k falls due once k sixtieths of a second are processed; compared
    // as whole numbers of samples times ticks, so no rounding drifts.
    if ((double) processed * ticksPerSecond >= (double) nextTick * sampleRate)
    {
        tick();
        nextTick = (long long) std::floor ((double) processed * ticksPerSecond / sampleRate) + 1;
    }
}

void AnalyserTicks::atEnd()
{
    if (processed > shown)
        tick();
}

void AnalyserTicks::tick()
{
    refresh ((double) (processed - shown) / sampleRate);
    shown = processed;
}

void writeSnapshot (const OutputFile& file, VantrelProcessor& processor, const RenderOptions& options)
{
    if (options.darkTheme)
        processor.darkTheme = *options.darkTheme;   // this picture only; the preference is left alone

    VantrelView view (processor);
    const float scale = options.snapshotScale;
    using namespace vantrel::ui::layout;
    juce::Image image (juce::Image::RGB, juce::roundToInt (canvasWidth * scale), juce::roundToInt (canvasHeight * scale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paintEntireComponent (g, true);
    }

    writeSafely (file, [&] (std::unique_ptr<WritableFile> stream)
    {
        juce::PNGImageFormat().writeImageToStream (image, *stream);
        stream->flush();
        return stream->getStatus();
    });
}

} // namespace vantrel::render
