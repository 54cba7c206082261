#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantrel::ui
{

/** An invisible stand-in for one painted control, so that screen readers
    can read and operate what the view only paints. It describes itself
    through a small model of functions that call back into the view; what
    it lacks (an empty function) it does not offer. It never takes mouse
    clicks or keyboard focus: the pointer keeps working on the view below. */
class AccessibleRegion : public juce::Component
{
public:
    struct Model
    {
        juce::AccessibilityRole role = juce::AccessibilityRole::group;
        std::function<juce::String()> text;   // the value as text
        std::function<double()> read;         // the numeric value
        std::function<void (double)> write;   // sets the numeric value
        double minimum = 0.0, maximum = 1.0;  // numeric range
        double interval = 0.0;                // numeric step
        std::function<bool()> isOn;           // on or selected
        std::function<void()> press;          // the press or toggle action
    };

    explicit AccessibleRegion (Model regionModel);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Tells assistive clients that the value changed. */
    void valueChanged();

    /** How many value changes it has announced since it was made. */
    [[nodiscard]] int getAnnouncedChanges() const noexcept { return announcedChanges; }

private:
    Model model;
    int announcedChanges = 0;
};

} // namespace vantrel::ui
