// Loads the built VST3 and LV2 bundles through the framework's own plug-in
// hosting, as a host does, and checks them from the host side only.

#include "dsp/FactoryPresets.h"
#include "dsp/Parameters.h"
#include "plugin/VantrelProcessor.h"
#include "tests/common/HeapInUse.h"
#include "tests/common/HostileStates.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/Seed.h"
#include "tests/common/Signals.h"
#include "tests/host/ExampleCurve.h"
#include "tests/host/Lv2StateText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

using vantrel::test::deliverPendingMessages;
using vantrel::test::runMessageLoopUntil;

namespace
{
    struct Bundle
    {
        const char* format;
        const char* path;
        const char* identifier;   // what the format looks the plug-in up by
    };

    void PrintTo (const Bundle& bundle, std::ostream* out) { *out << bundle.format; }

    // LV2 hosts find plug-ins by URI among the bundles they have scanned.
    const Bundle bundles[] { { "VST3", VANTREL_VST3_BUNDLE, VANTREL_VST3_BUNDLE },
                             { "LV2", VANTREL_LV2_BUNDLE, VANTREL_LV2_URI } };

    /** The names in the plug-in's VST3 program lists, asked of the component
        itself: the framework's hosting shows a list only beside a program
        parameter, which a single program does not get. */
    juce::StringArray vst3ProgramNames (juce::AudioPluginInstance& plugin)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            juce::StringArray names;

            void visitVST3Client (const VST3Client& client) override
            {
                Steinberg::Vst::IUnitInfo* units = nullptr;
                auto* component = client.getIComponentPtr();
                if (component == nullptr
                    || component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units) != Steinberg::kResultOk)
                    return;

                for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
                {
                    Steinberg::Vst::ProgramListInfo info {};
                    if (units->getProgramListInfo (list, info) != Steinberg::kResultOk)
                        continue;
                    for (Steinberg::int32 program = 0; program < info.programCount; ++program)
                    {
                        Steinberg::Vst::String128 name {};
                        units->getProgramName (info.id, program, name);
                        names.add (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) name)));
                    }
                }
                units->release();
            }
        } visitor;

        plugin.getExtensions (visitor);
        return visitor.names;
    }

    std::unique_ptr<juce::AudioPluginInstance> load (const Bundle& bundle, double rate = 48000, int block = 512)
    {
        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();

        for (auto* format : formats.getFormats())
        {
            if (format->getName() != bundle.format)
                continue;

            // An LV2 host first scans the folders holding bundles.
            if (juce::String (bundle.format) == "LV2")
                format->searchPathsForPlugins (juce::FileSearchPath (juce::File (bundle.path).getParentDirectory().getFullPathName()), true);

            juce::OwnedArray<juce::PluginDescription> types;
            format->findAllTypesForFile (types, bundle.identifier);
            if (types.isEmpty())
                return nullptr;

            juce::String error;
            auto instance = formats.createPluginInstance (*types[0], rate, block, error);
            EXPECT_TRUE (error.isEmpty()) << error;
            return instance;
        }
        return nullptr;
    }

    /** The plug-in's own state in the form the host keeps for the format, as
        a host loading a preset file would pass it in; an LV2 host's is its
        state of `plugin` with the plug-in's own part replaced. */
    juce::MemoryBlock asHostState (const Bundle& bundle, juce::AudioPluginInstance& plugin, const juce::MemoryBlock& pluginState)
    {
        if (juce::String (bundle.format) == "LV2")
        {
            juce::MemoryBlock current;
            plugin.getStateInformation (current);
            const auto turtle = vantrel::test::withPluginState (current.toString().toStdString(), pluginState.toBase64Encoding().toStdString());
            return { turtle.data(), turtle.size() };
        }

        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (head, wrapped);
        return wrapped;
    }

    /** Gives the hosted instance everything the in-process one holds, its
        frame grid too, as a host passes in a preset file. */
    void loadStateOf (const Bundle& bundle, juce::AudioPluginInstance& plugin, VantrelProcessor& source)
    {
        juce::MemoryBlock own;
        source.getStateInformation (own);
        const auto hostState = asHostState (bundle, plugin, own);
        plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
        deliverPendingMessages();
    }

    /** A new instance given what the host saved of `saved`, as a project reopens. */
    std::unique_ptr<juce::AudioPluginInstance> reopened (const Bundle& bundle, juce::AudioPluginInstance& saved)
    {
        juce::MemoryBlock state;
        saved.getStateInformation (state);
        auto instance = load (bundle);
        if (instance != nullptr)
        {
            instance->setStateInformation (state.getData(), (int) state.getSize());
            deliverPendingMessages();
        }
        return instance;
    }

    juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& p, const juce::String& name)
    {
        for (auto* parameter : p.getParameters())
            if (parameter->getName (100) == name)
                return parameter;
        return nullptr;
    }

    juce::AudioBuffer<float> programme (int channels, int length)
    {
        juce::AudioBuffer<float> audio (channels, length);
        const auto saw = vantrel::test::sawtooth (147, 48000, length, 0.25);
        const auto noise = vantrel::test::whiteNoise (length, vantrel::test::seed(), 0.05);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                audio.setSample (c, i, (float) (saw[(size_t) i] * (c == 0 ? 1.0 : 0.8) + noise[(size_t) i]));
        return audio;
    }

    /** Processes in host blocks; sizes come from `nextBlock`. */
    template <typename NextBlock>
    void process (juce::AudioProcessor& p, juce::AudioBuffer<float>& audio, NextBlock nextBlock)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples();)
        {
            const int n = std::min (nextBlock(), audio.getNumSamples() - start);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
            p.processBlock (view, midi);
            start += n;
        }
    }

    /** What the hosted VST3 plug-in holds, as the host saves it. */
    std::unique_ptr<VantrelProcessor> held (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        juce::MemoryBlock own;
        if (const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr)
            own.fromBase64Encoding (component->getAllSubText());
        auto decoded = std::make_unique<VantrelProcessor>();
        decoded->setStateInformation (own.getData(), (int) own.getSize());
        return decoded;
    }

    float value (VantrelProcessor& p, const char* id) { return p.getParameterTree().getRawParameterValue (id)->load(); }

    /** The host hands its changes to the plug-in with the next block, and
        the plug-in's to its controller on the message thread. */
    void nextBlock (juce::AudioPluginInstance& plugin)
    {
        auto block = programme (2, 512);
        process (plugin, block, []
                 { return 512; });
        deliverPendingMessages();
    }

    class HostConformance : public ::testing::TestWithParam<Bundle>
    {
    protected:
        bool isVst3() const { return juce::String (GetParam().format) == "VST3"; }

        // This framework version's LV2 host looks the control port up by its
        // index among all ports but in the list of atom ports only, so for a
        // bundle whose atom ports follow its audio ports it finds none and
        // sends no parameter changes. The LV2 bundle is run with its defaults
        // here; the Lv2Host tests drive its parameters, bypass and state
        // through the reference LV2 host library instead.
        bool hostCanChangeParameters() const { return isVst3(); }
    };

    // Checks that need the host to change parameters: VST3 here, LV2 in the
    // Lv2Host tests.
    class HostWithParameterChanges : public HostConformance {};
}

TEST_P (HostConformance, Identity)
{
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr) << GetParam().path;

    EXPECT_EQ (plugin->getName(), "Vantrel");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    const auto& parameters = plugin->getParameters();
    const bool vst3 = juce::String (GetParam().format) == "VST3";

    // VST3 carries the order and the tail; LV2 has no tail property and this
    // host lists LV2 parameters in its own order, so there only the set counts.
    if (vst3)
    {
        EXPECT_NEAR (plugin->getTailLengthSeconds(), 0.2, 1e-9);
        ASSERT_GE (parameters.size(), (int) vantrel::parameterTable.size());
        for (size_t i = 0; i < vantrel::parameterTable.size(); ++i)
            EXPECT_EQ (parameters[(int) i]->getName (100), juce::String (vantrel::parameterTable[i].name)) << i;
    }
    else
    {
        for (const auto& info : vantrel::parameterTable)
            EXPECT_NE (parameterNamed (*plugin, info.name), nullptr) << info.name;
    }

    if (vst3)
    {
        const char* texts[] { "30%", "50%", "0%", "100%", "0.0 dB", "On", "Off", "Clean", "HQ", "Off" };
        for (size_t i = 0; i < std::size (texts); ++i)
            EXPECT_EQ (parameters[(int) i]->getCurrentValueAsText(), texts[i]) << vantrel::parameterTable[i].name;
        ASSERT_NE (plugin->getBypassParameter(), nullptr);
        EXPECT_EQ (plugin->getBypassParameter()->getName (100), "Bypass");

        // The format's program list names each factory preset; validators
        // fail an empty name.
        juce::StringArray presetNames;
        for (const auto& preset : vantrel::factoryPresets())
            presetNames.add (juce::String::fromUTF8 (preset.name));
        EXPECT_EQ (vst3ProgramNames (*plugin), presetNames);
    }

    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));

    // An LV2 bundle declares one fixed set of ports (stereo here); VST3 can
    // offer both layouts.
    if (vst3)
    {
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    }
}

TEST_P (HostConformance, LatencyFollowsQualityButNotBypass)
{
    struct Row { double rate; int hq; };
    for (const auto& row : { Row { 44100, 4096 }, Row { 48000, 4096 }, Row { 96000, 8192 }, Row { 192000, 16384 } })
    {
        auto plugin = load (GetParam(), row.rate);
        ASSERT_NE (plugin, nullptr);

        // Hosts read the latency after the plug-in has run (LV2 reports it
        // through an output port), then on their message thread.
        auto runABlock = [&plugin]
        {
            juce::AudioBuffer<float> block (2, 512);
            block.clear();
            juce::MidiBuffer midi;
            plugin->processBlock (block, midi);
        };

        plugin->prepareToPlay (row.rate, 512);
        runABlock();
        EXPECT_TRUE (runMessageLoopUntil ([&] { return plugin->getLatencySamples() == row.hq; })) << row.rate;
        if (! hostCanChangeParameters())
            continue;

        // A latency that changed would be reported within a few checks of
        // the plug-in's 20 ms timer: it must not change for ten of them.
        parameterNamed (*plugin, "Bypass")->setValueNotifyingHost (1.0f);
        runABlock();
        EXPECT_FALSE (runMessageLoopUntil ([&] { return plugin->getLatencySamples() != row.hq; }, 200)) << "bypass keeps the latency";

        // Automation of Quality arrives on the audio thread. A VST3 host is
        // told only on the thread it drives the controller on: on Linux,
        // without an editor in the host's run loop, at the host's next call
        // that can change the latency (here its next activation).
        parameterNamed (*plugin, "Quality")->setValueNotifyingHost (0.0f);
        runABlock();
        if (isVst3())
        {
            plugin->releaseResources();
            plugin->prepareToPlay (row.rate, 512);
        }
        const auto switched = juce::Time::getMillisecondCounterHiRes();
        runMessageLoopUntil ([&] { return plugin->getLatencySamples() == 0; }, 1000);
        EXPECT_EQ (plugin->getLatencySamples(), 0) << row.rate << " Live";
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - switched, 100.0) << row.rate << ": reported late";
        plugin->releaseResources();
    }
}

TEST_P (HostConformance, AudioEqualsTheInProcessProcessor)
{
    std::mt19937 rng (vantrel::test::seed());
    std::uniform_int_distribution<int> sizes (1, 4096);

    for (bool hq : { true, false })
        for (bool varying : { false, true })
        {
            if (! hq && ! hostCanChangeParameters())
                continue;

            auto plugin = load (GetParam());
            ASSERT_NE (plugin, nullptr);
            VantrelProcessor reference;
            loadStateOf (GetParam(), *plugin, reference);
            for (auto* p : { static_cast<juce::AudioProcessor*> (plugin.get()), static_cast<juce::AudioProcessor*> (&reference) })
            {
                if (hostCanChangeParameters())
                {
                    parameterNamed (*p, "Quality")->setValueNotifyingHost (hq ? 1.0f : 0.0f);
                    parameterNamed (*p, "Amount")->setValueNotifyingHost (0.75f);
                }
                p->setPlayConfigDetails (2, 2, 48000, 4096);
                p->prepareToPlay (48000, 4096);
            }

            auto hosted = programme (2, 96000);
            auto direct = hosted;
            const auto seed = rng();
            std::mt19937 a (seed), b (seed);
            process (*plugin, hosted, [&] { return varying ? sizes (a) : 512; });
            process (reference, direct, [&] { return varying ? sizes (b) : 512; });

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < hosted.getNumSamples(); ++i)
                    ASSERT_NEAR (hosted.getSample (c, i), direct.getSample (c, i), 1e-6f)
                        << (hq ? "HQ" : "Live") << (varying ? ", varying blocks" : ", 512") << ", sample " << i;
        }
}

TEST_P (HostConformance, AReopenedSessionKeepsItsFrameGridAndSoundsTheSame)
{
    // Two instances made one after another do HQ's frames at different
    // times and so sound different; the one a session saved reopens with
    // its own grid and sounds exactly as it did.
    auto saved = load (GetParam());
    auto madeAfter = load (GetParam());
    ASSERT_NE (saved, nullptr);
    ASSERT_NE (madeAfter, nullptr);
    auto again = reopened (GetParam(), *saved);
    ASSERT_NE (again, nullptr);

    std::vector<juce::AudioBuffer<float>> outputs;
    for (auto* p : { saved.get(), again.get(), madeAfter.get() })
    {
        p->setPlayConfigDetails (2, 2, 48000, 512);
        p->prepareToPlay (48000, 512);
        outputs.push_back (programme (2, 48000));
        process (*p, outputs.back(), [] { return 512; });
    }
    auto sameSamples = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (! std::equal (a.getReadPointer (c), a.getReadPointer (c) + a.getNumSamples(), b.getReadPointer (c)))
                return false;
        return true;
    };
    EXPECT_TRUE (sameSamples (outputs[0], outputs[1]));
    EXPECT_FALSE (sameSamples (outputs[0], outputs[2]));
}

TEST_P (HostWithParameterChanges, HostStateRestoresParametersAndCurve)
{
    auto first = load (GetParam());
    ASSERT_NE (first, nullptr);
    parameterNamed (*first, "Amount")->setValueNotifyingHost (0.71f);
    parameterNamed (*first, "Character")->setValueNotifyingHost (1.0f);

    // A curve can only come in with a state: build one in process and load it.
    VantrelProcessor source;
    const auto curve = vantrel::test::exampleCurve();
    source.setCurve (curve);
    parameterNamed (source, "Amount")->setValueNotifyingHost (0.71f);
    parameterNamed (source, "Character")->setValueNotifyingHost (1.0f);
    loadStateOf (GetParam(), *first, source);

    auto second = reopened (GetParam(), *first);
    ASSERT_NE (second, nullptr);

    EXPECT_NEAR (parameterNamed (*second, "Amount")->getValue(), 0.71f, 1e-4f);
    EXPECT_EQ (parameterNamed (*second, "Character")->getValue(), 1.0f);

    // The curve is not a parameter: it shows in the sound. The restored
    // instance sounds like the first, and unlike one without the curve.
    auto withoutCurve = load (GetParam());
    ASSERT_NE (withoutCurve, nullptr);
    VantrelProcessor sameGrid;
    sameGrid.setGridPhase (source.getGridPhase());
    loadStateOf (GetParam(), *withoutCurve, sameGrid);
    parameterNamed (*withoutCurve, "Amount")->setValueNotifyingHost (0.71f);
    parameterNamed (*withoutCurve, "Character")->setValueNotifyingHost (1.0f);

    std::vector<juce::AudioBuffer<float>> outputs;
    for (auto* p : { first.get(), second.get(), withoutCurve.get() })
    {
        p->prepareToPlay (48000, 512);
        outputs.push_back (programme (2, 48000));
        process (*p, outputs.back(), [] { return 512; });
    }

    float restoredDifference = 0.0f, curveDifference = 0.0f;
    for (int i = 0; i < outputs[0].getNumSamples(); ++i)
    {
        restoredDifference = std::max (restoredDifference, std::abs (outputs[0].getSample (0, i) - outputs[1].getSample (0, i)));
        curveDifference = std::max (curveDifference, std::abs (outputs[0].getSample (0, i) - outputs[2].getSample (0, i)));
    }
    EXPECT_LT (restoredDifference, 1e-6f);
    EXPECT_GT (curveDifference, 1e-3f);
}

TEST_P (HostWithParameterChanges, AChosenPresetAndItsEditsRoundTripThroughTheHostsState)
{
    auto first = load (GetParam());
    ASSERT_NE (first, nullptr);
    const auto presets = vantrel::factoryPresets();
    ASSERT_EQ (first->getNumPrograms(), (int) presets.size());

    const int chosen = 1;
    const auto& preset = presets[(size_t) chosen];
    EXPECT_EQ (first->getProgramName (chosen), juce::String::fromUTF8 (preset.name));
    first->prepareToPlay (48000, 512);
    first->setCurrentProgram (chosen);
    nextBlock (*first);

    const auto chosenHeld = held (*first);
    for (const auto& info : vantrel::parameterTable)
        EXPECT_FLOAT_EQ (value (*chosenHeld, info.id), preset.valueOf (info.id)) << info.name;
    EXPECT_TRUE (chosenHeld->getCurve().sameAs (preset.curve));
    EXPECT_EQ (chosenHeld->getCurrentProgram(), chosen);

    // An edit after the preset: the project reopens with the edit, and the
    // program is still the one chosen.
    parameterNamed (*first, "Amount")->setValueNotifyingHost (0.23f);
    nextBlock (*first);

    auto second = reopened (GetParam(), *first);
    ASSERT_NE (second, nullptr);
    const auto reopenedHeld = held (*second);
    EXPECT_FLOAT_EQ (value (*reopenedHeld, vantrel::ids::amount), 23.0f);
    EXPECT_FLOAT_EQ (value (*reopenedHeld, vantrel::ids::shape), preset.valueOf (vantrel::ids::shape));
    EXPECT_TRUE (reopenedHeld->getCurve().sameAs (preset.curve));
    EXPECT_EQ (reopenedHeld->getCurrentProgram(), chosen);
    EXPECT_EQ (second->getCurrentProgram(), chosen);
}

TEST_P (HostWithParameterChanges, ARestoredStateHoldsOverProgramChangesBeforeAndAfterIt)
{
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);

    // As a validator does it: parameters moved, and blocks processed, on a
    // thread of the host's own; the state saved and restored on its message
    // thread. The host hands a change to the controller on its message
    // thread (at 60 Hz) and to the processor with the next block; a change
    // the plug-in reports comes back to the controller the same way.
    const auto onAnotherThread = [] (auto&& work)
    { std::thread (work).join(); };
    const auto settle = []
    { runMessageLoopUntil ([]
                           { return false; },
                           100); };
    const auto hostBlock = [&]
    { onAnotherThread ([&] { auto block = programme (2, 512); process (*plugin, block, [] { return 512; }); }); settle(); };

    // Every parameter to a random value, the program first, so that the
    // others are edits on top of the preset it chose.
    std::mt19937 random (vantrel::test::seed());
    std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);
    auto* program = parameterNamed (*plugin, "Program");
    ASSERT_NE (program, nullptr);
    const auto moveEveryParameter = [&]
    {
        onAnotherThread ([&]
                         { program->setValue (anywhere (random)); });
        settle();
        onAnotherThread ([&]
                         {
            for (auto* parameter : plugin->getParameters())
                if (parameter != program)
                    parameter->setValue (anywhere (random)); });
    };

    moveEveryParameter();
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    hostBlock();
    const auto before = held (*plugin);

    moveEveryParameter();
    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    hostBlock();
    hostBlock();

    // The plug-in holds the state's values, and the host sees them.
    const auto after = held (*plugin);
    for (const auto& info : vantrel::parameterTable)
    {
        EXPECT_EQ (value (*after, info.id), value (*before, info.id)) << info.name;
        EXPECT_NEAR (parameterNamed (*plugin, info.name)->getValue(), before->parameter (info.id)->getValue(), 1e-6f) << info.name;
    }
    EXPECT_TRUE (after->getCurve().sameAs (before->getCurve()));
    EXPECT_EQ (after->getCurrentProgram(), before->getCurrentProgram());
    EXPECT_EQ (plugin->getCurrentProgram(), before->getCurrentProgram());
}

TEST_P (HostWithParameterChanges, HostBypassGivesTheInputDelayedByTheLatency)
{
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    parameterNamed (*plugin, "Bypass")->setValueNotifyingHost (1.0f);
    parameterNamed (*plugin, "Output")->setValueNotifyingHost (0.9f);
    plugin->prepareToPlay (48000, 512);

    const auto input = programme (2, 4096 * 3);
    auto output = input;
    process (*plugin, output, [] { return 512; });
    runMessageLoopUntil ([&] { return plugin->getLatencySamples() == 4096; });
    const int latency = plugin->getLatencySamples();
    ASSERT_EQ (latency, 4096);

    for (int c = 0; c < 2; ++c)
        for (int i = latency; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (c, i), input.getSample (c, i - latency), 1e-7f) << i;
}

auto formatName = [] (const auto& info) { return std::string (info.param.format); };
INSTANTIATE_TEST_SUITE_P (Formats, HostConformance, ::testing::ValuesIn (bundles), formatName);
INSTANTIATE_TEST_SUITE_P (Formats, HostWithParameterChanges, ::testing::Values (bundles[0]), formatName);

TEST_P (HostWithParameterChanges, HostileStatesRoundTripThroughTheHostsOwnStateCalls)
{
    auto first = load (GetParam());
    auto second = load (GetParam());
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    parameterNamed (*first, "Mix")->setValueNotifyingHost (0.4f);

    for (const auto& state : vantrel::test::hostileStates())
    {
        const auto hostState = asHostState (GetParam(), *first, state.bytes);
        first->setStateInformation (hostState.getData(), (int) hostState.getSize());
        juce::MemoryBlock saved;
        first->getStateInformation (saved);
        second->setStateInformation (saved.getData(), (int) saved.getSize());
        deliverPendingMessages();

        for (int i = 0; i < 10; ++i)
        {
            const auto value = first->getParameters()[i]->getValue();
            EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << state.name << ", parameter " << i;
            EXPECT_EQ (second->getParameters()[i]->getValue(), value) << state.name << ", parameter " << i;
        }
    }
}

TEST_P (HostConformance, TheEditorOpensAndClosesWithoutGrowingMemory)
{
   #if ! JUCE_WINDOWS
    if (! isVst3())
        GTEST_SKIP() << "this framework's LV2 host embeds editors through X, which needs a display";
   #endif

    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    auto openAndClose = [&plugin] (int times)
    {
        for (int i = 0; i < times; ++i)
        {
            const std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            EXPECT_GT (editor->getWidth(), 0);
            deliverPendingMessages();
        }
    };

    openAndClose (3);
    const auto before = vantrel::test::heapBytesInUse();
    openAndClose (30);
    const auto after = vantrel::test::heapBytesInUse();
    EXPECT_LT (after - before, 512.0 * 1024.0) << "bytes in use grew from " << before << " to " << after;
}

namespace
{
    /** A VST3 preset file as the framework's VST3 hosting writes one. */
    juce::MemoryBlock vst3PresetFile (juce::AudioPluginInstance& plugin)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            juce::MemoryBlock preset;
            void visitVST3Client (const VST3Client& client) override { preset = client.getPreset(); }
        } visitor;
        plugin.getExtensions (visitor);
        return visitor.preset;
    }

    int runRenderer (const juce::String& arguments, juce::String& said)
    {
        juce::ChildProcess renderer;
        if (! renderer.start (juce::String (VANTREL_RENDER) + " " + arguments))
            return -1;
        said = renderer.readAllProcessOutput();
        renderer.waitForProcessToFinish (60000);
        return (int) renderer.getExitCode();
    }
}

TEST (Vst3PresetFile, OneSavedByAHostRendersAsThePluginsOwnStateAndOthersAreRefused)
{
    auto plugin = load (bundles[0]);
    ASSERT_NE (plugin, nullptr);

    VantrelProcessor source;
    source.setCurve (vantrel::test::exampleCurve());
    parameterNamed (source, "Amount")->setValueNotifyingHost (0.77f);
    parameterNamed (source, "Character")->setValueNotifyingHost (1.0f);
    juce::MemoryBlock own;
    source.getStateInformation (own);
    const auto hostState = asHostState (bundles[0], *plugin, own);
    plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
    deliverPendingMessages();

    const auto preset = vst3PresetFile (*plugin);
    ASSERT_GT (preset.getSize(), 48u);
    const auto folder = juce::File::createTempFile ("vantrel-vstpreset");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = [&] (const char* name) { return folder.getChildFile (name); };
    ASSERT_TRUE (file ("host.vstpreset").replaceWithData (preset.getData(), preset.getSize()));
    ASSERT_TRUE (file ("own.state").replaceWithData (own.getData(), own.getSize()));

    juce::String said;
    for (const char* state : { "host.vstpreset", "own.state" })
        ASSERT_EQ (runRenderer ("--demo --state " + file (state).getFullPathName() + " " + file (state).getFullPathName() + ".wav", said), 0) << said;
    EXPECT_TRUE (file ("host.vstpreset.wav").hasIdenticalContentTo (file ("own.state.wav"))) << "the same sound from either";

    // Another plug-in's preset, and one cut short: refused, nothing written.
    auto other = preset;
    static_cast<char*> (other.getData())[20] ^= 1;   // inside the class ID
    ASSERT_TRUE (file ("other.vstpreset").replaceWithData (other.getData(), other.getSize()));
    ASSERT_TRUE (file ("cut.vstpreset").replaceWithData (preset.getData(), preset.getSize() / 2));
    struct Row { const char* name; const char* message; };
    for (const auto& row : { Row { "other.vstpreset", "a VST3 preset of another plug-in" }, Row { "cut.vstpreset", "damaged VST3 preset" } })
    {
        EXPECT_EQ (runRenderer ("--demo --state " + file (row.name).getFullPathName() + " " + file ("refused.wav").getFullPathName(), said), 1);
        EXPECT_TRUE (said.contains (row.message)) << said;
        EXPECT_FALSE (file ("refused.wav").exists());
    }
    folder.deleteRecursively();
}

#if JUCE_WINDOWS
// Run by the installer's test after a silent install into its own Wine
// prefix: a host's scan of the folders VST3 hosts search finds the
// installed plug-in, and it loads from there. (The framework's Windows
// hosting finds the module inside the bundle.)
TEST (InstalledVst3, IsFoundWhereHostsLookAndLoadsFromThere)
{
    if (std::getenv ("VANTREL_INSTALLED") == nullptr)
        GTEST_SKIP() << "run by the installer's test, after it installed Vantrel";

    juce::VST3PluginFormat format;
    const auto searched = format.getDefaultLocationsToSearch();
    const auto found = format.searchPathsForPlugins (searched, true, false);
    const auto* module = std::find_if (found.begin(), found.end(), [] (const juce::String& path)
                                       { return path.endsWith ("\\Vantrel.vst3\\Contents\\x86_64-win\\Vantrel.vst3"); });
    ASSERT_NE (module, found.end()) << "in " << searched.toString() << " found: " << found.joinIntoString ("; ");

    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, *module);
    ASSERT_EQ (types.size(), 1) << *module;
    EXPECT_EQ (types[0]->name, "Vantrel");
}
#endif
