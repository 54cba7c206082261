/*
 * Builds the accessibility handler that lets a screen reader work a painted control through the
 * functions in its region's model. The handler gets its press and toggle actions and its value
 * interface only where the model has functions for them. State and value are fetched from the
 * model at each query, so nothing is cached here. Changes travel the other way: the view has to
 * call valueChanged for clients to hear of them.
 */
#include "AccessibleRegion.h"

#include "plugin/ValueText.h"

namespace vantrel::ui
{

namespace
{
    using Model = AccessibleRegion::Model;

    class Handler : public juce::AccessibilityHandler
    {
    public:
        Handler (juce::Component& region, const Model& regionModel, juce::AccessibilityActions regionActions, Interfaces regionInterfaces)
            : juce::AccessibilityHandler (region, regionModel.role, std::move (regionActions), std::move (regionInterfaces)),
              model (&regionModel)
        {
        }

        juce::AccessibleState getCurrentState() const override
        {
            auto state = juce::AccessibilityHandler::getCurrentState();
            if (model->isOn)
            {
                // Checkable is set even while off, so a client can tell an unchecked control from
                // one that has no on state.
                state = state.withCheckable();
                if (model->isOn())
                    state = state.withChecked();
            }
            return state;
        }

    private:
        const Model* model;
    };

    class Value : public juce::AccessibilityValueInterface
    {
    public:
        explicit Value (const Model& regionModel) : model (&regionModel) {}

        bool isReadOnly() const override { return ! model->write; }
        double getCurrentValue() const override { return model->read ? model->read() : 0.0; }
        juce::String getCurrentValueAsString() const override { return model->text ? model->text() : juce::String(); }

        void setValue (double v) override
        {
            // Requests beyond the range are held at its ends: with the default 0 to 1, a request
            // for 1.7 writes 1.
            if (model->write)
                model->write (v < model->minimum ? model->minimum : std::min (v, model->maximum));
        }

        // Spoken or typed values may carry units and the typeset minus.
        void setValueAsString (const juce::String& s) override
        {
            // Text without a digit would parse as 0 and be written as such, so it is ignored.
            if (s.containsAnyOf ("0123456789"))
                setValue (s.replace (texts::minusSign(), "-").getDoubleValue());
        }

        AccessibleValueRange getRange() const override
        {
            if (! model->read)
                return {};
            return { { model->minimum, model->maximum }, model->interval };
        }

    private:
        const Model* model;
    };
}

AccessibleRegion::AccessibleRegion (Model regionModel)
    : model (std::move (regionModel))
{
}

std::unique_ptr<juce::AccessibilityHandler> AccessibleRegion::createAccessibilityHandler()
{
    juce::AccessibilityActions actions;
    if (model.press)
    {
        // Clients may ask for either action, so both run the same function.
        actions.addAction (juce::AccessibilityActionType::press, [this] { model.press(); })
               .addAction (juce::AccessibilityActionType::toggle, [this] { model.press(); });
    }

    juce::AccessibilityHandler::Interfaces interfaces;
    if (model.text)
        interfaces = juce::AccessibilityHandler::Interfaces (std::make_unique<Value> (model));

    return std::make_unique<Handler> (*this, model, std::move (actions), std::move (interfaces));
}

void AccessibleRegion::valueChanged()
{
    // Counted even when no handler exists yet to carry the event.
    ++announcedChanges;
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

} // namespace vantrel::ui
