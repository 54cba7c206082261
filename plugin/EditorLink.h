#pragma once

#include "Analyser.h"
#include "dsp/Curve.h"
#include "dsp/FrequencyAxis.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** What the editor's view may ask of the processor, all on the message
    thread: parameters to read and edit in gestures, the curve, the curve the
    Live thinner applies, the analyser, the latency and the theme. The view
    knows the processor only through this, and so none of its signal path. */
class EditorLink
{
public:
    static constexpr int displayCurvePoints = vantrel::FrequencyAxis::numPoints;
    using DisplayCurve = std::array<float, displayCurvePoints>;

    virtual ~EditorLink() = default;

    /** A parameter by its id; null for none. */
    [[nodiscard]] virtual juce::RangedAudioParameter* parameter (const juce::String& id) const = 0;

    /** Hands a new curve to the audio thread, clamped to the valid ranges. */
    virtual void setCurve (const vantrel::Curve& curve) = 0;
    [[nodiscard]] virtual vantrel::Curve getCurve() const = 0;
    [[nodiscard]] virtual int getCurveGeneration() const noexcept = 0;

    /** The curve the Live thinner applies, across the frequency axis. */
    [[nodiscard]] virtual DisplayCurve getDisplayCurve() = 0;

    [[nodiscard]] virtual int getLatencyMilliseconds() const noexcept = 0;
    [[nodiscard]] virtual Analyser& getAnalyser() noexcept = 0;

    [[nodiscard]] virtual bool isDarkTheme() const noexcept = 0;
    virtual void setDarkTheme (bool dark) = 0;

    /** Tells the host that state it sees only in a saved project (the
        curve) changed, so it offers to save. */
    virtual void tellHostStateChanged() = 0;
};
