#include "VantrelEditor.h"

#include "Layout.h"
#include "WindowHints.h"
#include "plugin/VantrelProcessor.h"

#include <cmath>

namespace
{
    constexpr double aspectRatio = (double) vantrel::ui::layout::canvasWidth / (double) vantrel::ui::layout::canvasHeight;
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
    constrainer.setFixedAspectRatio (aspectRatio);
    constrainer.setSizeLimits ((int) (canvasWidth * VantrelProcessor::minEditorScale), (int) (canvasHeight * VantrelProcessor::minEditorScale),
                               (int) (canvasWidth * VantrelProcessor::maxEditorScale), (int) (canvasHeight * VantrelProcessor::maxEditorScale));
    setConstrainer (&constrainer);
    setResizable (true, true);

    setSize ((int) std::nearbyint (canvasWidth * scale), (int) std::nearbyint (canvasHeight * scale));
}

VantrelEditor::~VantrelEditor()
{
    if (window != nullptr)
        window->removeComponentListener (this);
}

float VantrelEditor::scaleToFit (juce::Rectangle<int> area) noexcept
{
    using vantrel::ui::layout::canvasWidth, vantrel::ui::layout::canvasHeight;
    const float fits = juce::jmin ((float) area.getWidth() / canvasWidth, (float) area.getHeight() / canvasHeight);
    return juce::jlimit (VantrelProcessor::minEditorScale, VantrelProcessor::maxEditorScale, fits);
}

void VantrelEditor::paint (juce::Graphics& g)
{
    g.fillAll (theme->palette (processor.darkTheme.load()).ground);
}

void VantrelEditor::resized()
{
    using vantrel::ui::layout::canvasWidth, vantrel::ui::layout::canvasHeight;
    const float scale = scaleToFit (getLocalBounds());
    const auto margin = (getLocalBounds().toFloat().getBottomRight() - juce::Point<float> (canvasWidth, canvasHeight) * scale) / 2.0f;
    view.setTransform (juce::AffineTransform::scale (scale).translated (juce::jmax (0.0f, std::round (margin.x)),
                                                                       juce::jmax (0.0f, std::round (margin.y))));
    view.setBounds (0, 0, (int) canvasWidth, (int) canvasHeight);
    processor.editorScale = scale;
}

// In an LV2 host the window is embedded by the host's UI library, which
// reads its smallest size from the window's own hints.
void VantrelEditor::parentHierarchyChanged()
{

    if (processor.wrapperType != juce::AudioProcessor::wrapperType_LV2 || window == getTopLevelComponent())
        return;
    if (window != nullptr)
        window->removeComponentListener (this);
    window = getTopLevelComponent();
    window->addComponentListener (this);
    setMinimumWindowSize();

    // The framework writes its own hints again as it shows the window,
    // without moving it: once more when it has done so. The host's library
    // has by then measured the window once and keeps what it found until
    // the window asks for a size again: so ask, for the size it has.
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<VantrelEditor> (this)]
    {
        if (editor == nullptr)
            return;
        editor->setMinimumWindowSize();
        const auto size = editor->getBounds();
        editor->setSize (size.getWidth() + 1, size.getHeight());
        editor->setSize (size.getWidth(), size.getHeight());
    });
}

// The LV2 wrapper sets the scale last as it shows the window, after the
// framework has written its own hints: the host reads them from then on.
void VantrelEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    setMinimumWindowSize();
}

void VantrelEditor::componentMovedOrResized (juce::Component&, bool, bool)
{
    setMinimumWindowSize();
}

// The framework also writes its hints whenever it makes a new image to paint
// into: for the first paint, and after some time without painting. So the
// smallest size is stated again after a first paint or a pause.
void VantrelEditor::paintOverChildren (juce::Graphics&)
{
    constexpr juce::uint32 pauseMilliseconds = 500;
    const auto now = juce::Time::getMillisecondCounter();
    if (window != nullptr && (lastPaintAt == 0 || now - lastPaintAt >= pauseMilliseconds))
        setMinimumWindowSize();
    lastPaintAt = now;
}

void VantrelEditor::setMinimumWindowSize()
{
    if (window == nullptr)
        return;
    if (auto* peer = window->getPeer())
        vantrel::ui::setMinimumWindowSize (*peer, constrainer.getMinimumWidth(), constrainer.getMinimumHeight());

}

void VantrelEditor::GripConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                                  const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                                                  bool stretchingBottom, bool stretchingRight)
{
    // A drag of the grip or of the window's border holds a button down in
    // this window; a host that resizes its own window, around ours, does not.
    const bool dragged = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    if (dragged && (stretchingTop || stretchingLeft || stretchingBottom || stretchingRight))
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft, stretchingBottom,
                                                       stretchingRight);
}
