// The LV2 entry points hosts call: the framework's own, wrapped. The
// framework's are compiled under other names for this (see
// cmake/VantrelPlugin.cmake), so the framework itself stays as shipped.
//
// - Instantiation where hosts label integer options loosely. Audacity 3.2
//   passes the block lengths (bufsz:maxBlockLength and its neighbours) as
//   atom:Int but 8 bytes long, others as atom:Long. The framework takes an
//   atom:Int only at exactly 4 bytes, finds no maximum block length and
//   returns no instance. Here each such option whose value is unambiguous
//   (it fits an atom:Int) is handed on as the 4-byte atom:Int it means, as
//   other LV2 plug-ins read them; everything else goes on as given.
//
// - Instantiation where hosts give no options, no maximum block length or
//   no bounded-block feature (ffmpeg's filter, lv2apply, GStreamer), which
//   the framework requires: it is handed a maximum block length (the
//   host's, else a default) and told the blocks are bounded, and the
//   BlockRunner keeps them so, whatever the host's runs.
//
// - The parameters as input control ports (see Lv2ControlPorts.h), which
//   every host knows, and not as patch properties too. One source of
//   truth, the parameter:
//   - a port value the host changes is set on the parameter before the
//     block runs; a port that keeps its value changes nothing, so ports
//     never fight the editor or a preset chosen in it;
//   - after the host restores a state, the ports' values as they then stand
//     are taken as they are, not applied: the saved values win over ports a
//     host sets after restoring (a host that saves both saves the same);
//   - the editor's edits go to the host through the UI's port writes, as
//     LV2 asks, and while the editor holds a parameter (a drag, and a
//     moment after, while the host's echo of the last writes arrives) its
//     port is not applied, so a lagging echo never undoes a drag.

#include "Lv2BlockRunner.h"
#include "Lv2ControlPorts.h"
#include "VantrelProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

extern "C" const LV2_Descriptor* frameworkLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* frameworkLv2UiDescriptor (uint32_t index);

namespace
{
    /** The integer an option means, where it is one but not labelled as a
        4-byte atom:Int, and its value fits one. */
    std::optional<int32_t> mislabelledInteger (const LV2_Options_Option& option, LV2_URID intType, LV2_URID longType)
    {
        const bool wideInt = option.type == intType && option.size == sizeof (int64_t);
        const bool long64 = option.type == longType && option.size == sizeof (int64_t);
        if (option.value == nullptr || ! (wideInt || long64))
            return std::nullopt;

        int64_t value = 0;
        std::memcpy (&value, option.value, sizeof (value));
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        return (int32_t) value;
    }

    /** A URID map for hosts that give none (lv2apply): the framework needs
        one to name its parameters, and such a host sends and reads no
        atoms, so no URID of ours ever meets one of the host's. One for the
        process, as a host's is; a mutex guards it, as hosts may
        instantiate on several threads (a lookup is never on the audio
        thread). */
    const LV2_URID_Map& ownUridMap()
    {
        struct Map
        {
            std::mutex lock;
            std::map<std::string, LV2_URID, std::less<>> ids;

            static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
            {
                auto& self = *static_cast<Map*> (handle);
                const std::lock_guard hold (self.lock);
                return self.ids.try_emplace (uri, (LV2_URID) self.ids.size() + 1).first->second;
            }
        };
        static Map ids;
        static const LV2_URID_Map map { &ids, Map::map };
        return map;
    }

    /** The longest block the framework is prepared for where a host names
        none: what hosts commonly run, and the plug-in's own latency. */
    constexpr int32_t defaultMaxBlock = 4096;

    /** The host's features as the framework needs them: a URID map (ours
        where the host has none), its options with the integers corrected
        where needed and the maximum block length first (the host's, else
        the default), and the bounded-block feature, which the BlockRunner
        makes true. Lives for the one call to the
        framework's instantiate, which reads the options there and keeps
        none of them. */
    class CorrectedFeatures
    {
    public:
        explicit CorrectedFeatures (const LV2_Feature* const* given)
        {
            const LV2_Options_Option* givenOptions = nullptr;
            bool bounded = false;
            for (auto* const* f = given; f != nullptr && *f != nullptr; ++f)
            {
                const std::string_view uri ((*f)->URI);
                if (uri == LV2_URID__map)
                    map = static_cast<const LV2_URID_Map*> ((*f)->data);
                else if (uri == LV2_OPTIONS__options)
                    givenOptions = static_cast<const LV2_Options_Option*> ((*f)->data);
                bounded = bounded || uri == LV2_BUF_SIZE__boundedBlockLength;
            }

            if (map == nullptr)
            {
                map = &ownUridMap();
                features.push_back (&mapFeature);
            }
            correct (*map, givenOptions);

            for (auto* const* f = given; f != nullptr && *f != nullptr; ++f)
                if (std::string_view ((*f)->URI) != LV2_OPTIONS__options)
                    features.push_back (*f);
            features.push_back (&optionsFeature);
            if (! bounded)
                features.push_back (&boundedFeature);
            features.push_back (nullptr);
        }

        const LV2_Feature* const* get() const noexcept { return features.data(); }
        const LV2_URID_Map& getMap() const noexcept { return *map; }
        std::uint32_t getMaxBlock() const noexcept { return (std::uint32_t) maxBlock; }

    private:
        void correct (const LV2_URID_Map& uridMap, const LV2_Options_Option* given)
        {
            const auto intType = uridMap.map (uridMap.handle, LV2_ATOM__Int);
            const auto longType = uridMap.map (uridMap.handle, LV2_ATOM__Long);
            const auto maxBlockKey = uridMap.map (uridMap.handle, LV2_BUF_SIZE__maxBlockLength);

            size_t count = 0;
            while (given != nullptr && (given[count].key != 0 || given[count].value != nullptr))
                ++count;
            values.reserve (count);   // their addresses must not move

            // The first match is the one the framework reads: ours, with the
            // value the runner keeps to.
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxBlockKey, sizeof (int32_t), intType, &maxBlock });
            for (size_t i = 0; i < count; ++i)
            {
                auto option = given[i];
                if (const auto value = mislabelledInteger (option, intType, longType))
                {
                    values.push_back (*value);
                    option.size = sizeof (int32_t);
                    option.type = intType;
                    option.value = &values.back();
                }
                if (option.key == maxBlockKey && option.type == intType && option.size == sizeof (int32_t)
                    && option.value != nullptr && *static_cast<const int32_t*> (option.value) > 0)
                    maxBlock = *static_cast<const int32_t*> (option.value);
                options.push_back (option);
            }
            options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
            optionsFeature = { LV2_OPTIONS__options, options.data() };
        }

        const LV2_URID_Map* map = nullptr;
        int32_t maxBlock = defaultMaxBlock;
        std::vector<int32_t> values;
        std::vector<LV2_Options_Option> options;
        LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
        LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        LV2_Feature mapFeature { LV2_URID__map, const_cast<LV2_URID_Map*> (&ownUridMap()) };
        std::vector<const LV2_Feature*> features;
    };

    using vantrel::lv2::firstControlPort;
    using vantrel::lv2::numControlPorts;

    const LV2_Descriptor& framework() noexcept
    {
        static const auto* const descriptor = frameworkLv2Descriptor (0);
        return *descriptor;
    }

    const LV2_State_Interface& frameworkState() noexcept
    {
        static const auto* const state = static_cast<const LV2_State_Interface*> (framework().extension_data (LV2_STATE__interface));
        return *state;
    }

    /** One instance: the framework's, and its parameters' control ports. */
    struct Instance
    {
        LV2_Handle framework = nullptr;
        vantrel::lv2::BlockRunner runner;
        std::array<juce::RangedAudioParameter*, numControlPorts> parameters {};
        std::array<const float*, numControlPorts> ports {};
        std::array<float, numControlPorts> seen;   // each port's value when last read; NaN before
        std::atomic<bool> adoptPorts { false };    // a state was restored since the last block
        std::array<std::atomic<bool>, numControlPorts> editorHolds {};

        Instance (LV2_Handle frameworkInstance, VantrelProcessor& processor, std::uint32_t maxBlock, const LV2_URID_Map& map)
            : framework (frameworkInstance), runner (::framework(), frameworkInstance, maxBlock, map)
        {
            seen.fill (std::numeric_limits<float>::quiet_NaN());
            for (std::uint32_t i = 0; i < numControlPorts; ++i)
                parameters[i] = processor.getParameterTree().getParameter (vantrel::lv2::controlPortParameter (i).id);
        }

        /** Before a block: the ports the host changed set their parameters. */
        void takePortValues() noexcept
        {
            const bool adopt = adoptPorts.exchange (false, std::memory_order_acquire);
            for (std::uint32_t i = 0; i < numControlPorts; ++i)
            {
                if (ports[i] == nullptr || *ports[i] == seen[i])
                    continue;

                const float value = seen[i] = *ports[i];
                if (adopt || editorHolds[i].load (std::memory_order_relaxed) || ! std::isfinite (value))
                    continue;

                auto* parameter = parameters[i];
                const float normalised = parameter->convertTo0to1 (value);
                if (normalised != parameter->getValue())
                    parameter->setValueNotifyingHost (normalised);
            }
        }
    };

    Instance& instanceOf (LV2_Handle handle) noexcept { return *static_cast<Instance*> (handle); }

    LV2_Handle instantiate (const LV2_Descriptor* descriptor, double rate, const char* bundlePath, const LV2_Feature* const* features)
    {
        const CorrectedFeatures corrected (features);
        (void) takeProcessorMadeOnThisThread();   // none from before may be taken for this one
        auto* const handle = framework().instantiate (descriptor, rate, bundlePath, corrected.get());
        auto* const processor = takeProcessorMadeOnThisThread();
        if (handle == nullptr || processor == nullptr)
        {
            if (handle != nullptr)
                framework().cleanup (handle);
            return nullptr;
        }
        return new Instance (handle, *processor, corrected.getMaxBlock(), corrected.getMap());
    }

    void connectPort (LV2_Handle handle, uint32_t port, void* data)
    {
        auto& instance = instanceOf (handle);
        if (vantrel::lv2::isControlPort (port))
            instance.ports[port - firstControlPort] = static_cast<const float*> (data);
        else if (vantrel::lv2::BlockRunner::connects (port))
            instance.runner.connect (port, data);
        else
            framework().connect_port (instance.framework, port, data);
    }

    void activate (LV2_Handle handle) { framework().activate (instanceOf (handle).framework); }
    void deactivate (LV2_Handle handle) { framework().deactivate (instanceOf (handle).framework); }

    void run (LV2_Handle handle, uint32_t numSamples)
    {
        auto& instance = instanceOf (handle);
        instance.takePortValues();
        instance.runner.run (numSamples);
    }

    void cleanup (LV2_Handle handle)
    {
        const std::unique_ptr<Instance> instance (&instanceOf (handle));
        framework().cleanup (instance->framework);
    }

    LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                                uint32_t flags, const LV2_Feature* const* features)
    {
        return frameworkState().save (instanceOf (handle).framework, store, state, flags, features);
    }

    LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                                   uint32_t flags, const LV2_Feature* const* features)
    {
        auto& instance = instanceOf (handle);
        const auto status = frameworkState().restore (instance.framework, retrieve, state, flags, features);
        instance.adoptPorts.store (true, std::memory_order_release);
        return status;
    }

    /** The framework's build step asks the plug-in to write its description
        through this extension; the control ports are added to what the
        framework writes. */
    constexpr const char* turtleRecallUri = "https://lv2-extensions.juce.com/turtle_recall";

    struct TurtleRecall
    {
        int (*doRecall) (const char* libraryPath);
    };

    int writeDescription (const char* libraryPath)
    {
        const auto* const frameworks = static_cast<const TurtleRecall*> (framework().extension_data (turtleRecallUri));
        if (frameworks == nullptr || frameworks->doRecall (libraryPath) != 0)
            return 1;

        const auto bundle = std::filesystem::path (libraryPath).parent_path();
        auto rewrite = [&bundle] (const char* name, std::string (*change) (const std::string&))
        {
            std::stringstream written;
            written << std::ifstream (bundle / name).rdbuf();
            const auto changed = change (written.str());
            if (changed.empty())
            {
                std::cerr << (bundle / name) << ": not as expected; the description could not be completed\n";
                return false;
            }
            std::ofstream (bundle / name, std::ios::trunc) << changed;
            return true;
        };
        return rewrite ("dsp.ttl", vantrel::lv2::withControlPorts) && rewrite ("dsp.ttl", vantrel::lv2::withOptionalHostFeatures)
                    && rewrite ("dsp.ttl", vantrel::lv2::withoutPatchProperties) && rewrite ("dsp.ttl", vantrel::lv2::withHostPortsForEveryHost)
                    && rewrite ("manifest.ttl", vantrel::lv2::withPresetPortValues) ? 0 : 1;
    }

    const void* extensionData (const char* uri)
    {
        static const LV2_State_Interface state { saveState, restoreState };
        static const TurtleRecall recall { writeDescription };

        if (std::string_view (uri) == LV2_STATE__interface)
            return &state;
        if (std::string_view (uri) == turtleRecallUri)
            return &recall;
        return framework().extension_data (uri);
    }

    //==============================================================================
    const LV2UI_Descriptor& frameworkUi() noexcept
    {
        static const auto* const descriptor = frameworkLv2UiDescriptor (0);
        return *descriptor;
    }

    /** Beside an open editor: writes the parameters' values to their ports
        as they change, as LV2 wants a UI to, and holds a parameter's port
        off while the editor's gesture on it lasts. */
    class PortWriter final : private juce::Timer,
                             private juce::AudioProcessorParameter::Listener
    {
    public:
        PortWriter (Instance& forInstance, LV2UI_Write_Function writeFunction, LV2UI_Controller hostController)
            : instance (forInstance), write (writeFunction), controller (hostController)
        {
            written.fill (std::numeric_limits<float>::quiet_NaN());
            for (auto* parameter : instance.parameters)
                parameter->addListener (this);
            startTimerHz (writesPerSecond);
        }

        ~PortWriter() override
        {
            stopTimer();
            for (std::uint32_t i = 0; i < numControlPorts; ++i)
            {
                instance.parameters[i]->removeListener (this);
                instance.editorHolds[i].store (false);
            }
        }

        /** The host says what a port holds: nothing to write back. */
        void portChangedByHost (std::uint32_t i, float value) noexcept { written[i] = value; }

    private:
        static constexpr int writesPerSecond = 30;
        static constexpr int holdTicksAfterGesture = writesPerSecond / 3;   // the host's echo comes within a few blocks

        void timerCallback() override
        {
            for (std::uint32_t i = 0; i < numControlPorts; ++i)
            {
                auto* parameter = instance.parameters[i];
                const float value = parameter->convertFrom0to1 (parameter->getValue());
                if (value != written[i])
                {
                    written[i] = value;
                    write (controller, firstControlPort + i, sizeof (float), 0, &value);
                }

                if (releaseIn[i] > 0 && --releaseIn[i] == 0)
                    instance.editorHolds[i].store (false);
            }
        }

        void parameterValueChanged (int, float) override {}   // may come from the audio thread: the timer reads values

        void parameterGestureChanged (int parameterIndex, bool starting) override
        {
            for (std::uint32_t i = 0; i < numControlPorts; ++i)
                if (instance.parameters[i]->getParameterIndex() == parameterIndex)
                {
                    if (starting)
                        instance.editorHolds[i].store (true);
                    releaseIn[i] = starting ? 0 : holdTicksAfterGesture;
                }
        }

        Instance& instance;
        LV2UI_Write_Function write;
        LV2UI_Controller controller;
        std::array<float, numControlPorts> written;   // what each port holds, as far as the UI knows
        std::array<int, numControlPorts> releaseIn {};
    };

    /** The port writers of the open editors, by the framework's UI handle.
        Touched on the host's UI thread only; the lock is for hosts with more. */
    std::mutex portWritersLock;
    std::map<LV2UI_Handle, std::unique_ptr<PortWriter>>& portWriters()
    {
        static std::map<LV2UI_Handle, std::unique_ptr<PortWriter>> writers;
        return writers;
    }

    LV2UI_Handle instantiateUi (const LV2UI_Descriptor* descriptor, const char* pluginUri, const char* bundlePath,
                                LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                                const LV2_Feature* const* features)
    {
        // The host gives the editor our instance; the framework's editor
        // wants the framework's.
        Instance* instance = nullptr;
        for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
            if (std::string_view ((*f)->URI) == LV2_INSTANCE_ACCESS_URI && (*f)->data != nullptr)
                instance = static_cast<Instance*> ((*f)->data);

        const LV2_Feature frameworkAccess { LV2_INSTANCE_ACCESS_URI, instance != nullptr ? instance->framework : nullptr };
        std::vector<const LV2_Feature*> forFramework;
        for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
            forFramework.push_back (instance != nullptr && std::string_view ((*f)->URI) == LV2_INSTANCE_ACCESS_URI ? &frameworkAccess : *f);
        forFramework.push_back (nullptr);

        auto* const ui = frameworkUi().instantiate (descriptor, pluginUri, bundlePath, write, controller, widget, forFramework.data());
        if (ui != nullptr && instance != nullptr)
        {
            const std::scoped_lock lock (portWritersLock);
            portWriters()[ui] = std::make_unique<PortWriter> (*instance, write, controller);
        }
        return ui;
    }

    void cleanupUi (LV2UI_Handle ui)
    {
        {
            const std::scoped_lock lock (portWritersLock);
            portWriters().erase (ui);
        }
        frameworkUi().cleanup (ui);
    }

    void portEvent (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        if (! vantrel::lv2::isControlPort (port))
        {
            frameworkUi().port_event (ui, port, size, format, buffer);
            return;
        }

        if (format != 0 || size != sizeof (float) || buffer == nullptr)
            return;
        float value = 0.0f;
        std::memcpy (&value, buffer, sizeof (value));

        const std::scoped_lock lock (portWritersLock);
        if (const auto it = portWriters().find (ui); it != portWriters().end())
            it->second->portChangedByHost (port - firstControlPort, value);
    }
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor = []
    {
        auto ours = framework();
        ours.instantiate = instantiate;
        ours.connect_port = connectPort;
        ours.activate = activate;
        ours.run = run;
        ours.deactivate = deactivate;
        ours.cleanup = cleanup;
        ours.extension_data = extensionData;
        return ours;
    }();
    return index == 0 ? &descriptor : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const LV2UI_Descriptor descriptor = []
    {
        auto ours = frameworkUi();
        ours.instantiate = instantiateUi;
        ours.cleanup = cleanupUi;
        ours.port_event = portEvent;
        return ours;
    }();
    return index == 0 ? &descriptor : nullptr;
}
