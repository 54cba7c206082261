#include "VantrelEditor.h"

#include "Layout.h"
#include "plugin/VantrelProcessor.h"

#include <cmath>

namespace
{
    constexpr double aspectRatio = 1.6;
}

VantrelEditor::VantrelEditor (VantrelProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processor (owner),
      view (owner)
{
    // Read before anything below resizes the window: every resize stores
    // the scale it makes, and the limits alone would store 0.75.
    const float scale = processor.editorScale.load();

    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setOpaque (true);
    addAndMakeVisible (view);

    using vantrel::ui::layout::canvasWidth, vantrel::ui::layout::canvasHeight;
    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (aspectRatio);
    setResizeLimits ((int) (canvasWidth * VantrelProcessor::minEditorScale), (int) (canvasHeight * VantrelProcessor::minEditorScale),
                     (int) (canvasWidth * VantrelProcessor::maxEditorScale), (int) (canvasHeight * VantrelProcessor::maxEditorScale));

    setSize ((int) std::nearbyint (canvasWidth * scale), (int) std::nearbyint (canvasHeight * scale));
}

VantrelEditor::~VantrelEditor() = default;

void VantrelEditor::resized()
{
    using vantrel::ui::layout::canvasWidth, vantrel::ui::layout::canvasHeight;
    const float scale = (float) getWidth() / canvasWidth;
    view.setTransform (juce::AffineTransform::scale (scale));
    view.setBounds (0, 0, (int) canvasWidth, (int) canvasHeight);
    processor.editorScale = juce::jlimit (VantrelProcessor::minEditorScale, VantrelProcessor::maxEditorScale, scale);
}
