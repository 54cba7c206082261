// The built LV2 bundle in a host built on the reference LV2 host library, as
// LV2 hosts load it: parameter changes arrive as patch:Set messages, latency
// leaves through the latency port, state goes through the state interface.

#include "dsp/GridPhase.h"
#include "dsp/Parameters.h"
#include "plugin/VantrelProcessor.h"
#include "tests/common/Seed.h"
#include "tests/common/Signals.h"
#include "tests/host/ExampleCurve.h"
#include "tests/host/Lv2Host.h"
#include "tests/host/Lv2StateText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

namespace
{
    using vantrel::test::Lv2Host;
    using vantrel::test::pluginStateOf;
    using vantrel::test::withPluginState;
    using Channels = std::vector<std::vector<float>>;

    constexpr int maxBlock = 4096;

    std::unique_ptr<Lv2Host> load (double rate = 48000)
    {
        auto host = std::make_unique<Lv2Host> (VANTREL_LV2_BUNDLE, VANTREL_LV2_URI, rate, maxBlock);
        EXPECT_TRUE (host->loaded()) << VANTREL_LV2_BUNDLE;
        return host->loaded() ? std::move (host) : nullptr;
    }

    Channels programme (int length)
    {
        const auto saw = vantrel::test::sawtooth (147, 48000, length, 0.25);
        const auto noise = vantrel::test::whiteNoise (length, vantrel::test::seed(), 0.05);
        Channels audio (2, std::vector<float> ((size_t) length));
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < (size_t) length; ++i)
                audio[c][i] = (float) (saw[i] * (c == 0 ? 1.0 : 0.8) + noise[i]);
        return audio;
    }

    /** The in-process processor, prepared as the bundle is on instantiation;
        parameter changes then reach it before its first block, as the
        bundle's do. */
    struct Reference
    {
        VantrelProcessor processor;

        Reference()
        {
            processor.setPlayConfigDetails (2, 2, 48000, maxBlock);
            processor.prepareToPlay (48000, maxBlock);
        }

        void set (const char* id, float value)
        {
            auto* parameter = processor.getParameterTree().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        template <typename NextBlock>
        void process (Channels& channels, NextBlock nextBlock)
        {
            juce::MidiBuffer midi;
            const int length = (int) channels[0].size();
            for (int start = 0; start < length;)
            {
                const int n = std::min (nextBlock(), length - start);
                float* pointers[] { channels[0].data() + start, channels[1].data() + start };
                juce::AudioBuffer<float> view (pointers, 2, n);
                processor.processBlock (view, midi);
                start += n;
            }
        }
    };

    /** Runs short blocks until the plug-in reports `expected` (its latency
        changes on its message thread) or a second has passed. */
    int latencyAfterSettling (Lv2Host& host, int expected)
    {
        for (int attempt = 0; attempt < 100 && host.latency() != expected; ++attempt)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            Channels block (2, std::vector<float> (64));
            host.process (block, [] { return 64; });
        }
        return host.latency();
    }

    std::unique_ptr<VantrelProcessor> decode (const std::string& pluginState)
    {
        juce::MemoryBlock block;
        if (! block.fromBase64Encoding (pluginState))
            return nullptr;
        auto processor = std::make_unique<VantrelProcessor>();
        processor->setStateInformation (block.getData(), (int) block.getSize());
        return processor;
    }

    /** Where the hosted instance's HQ frame grid starts, from what it saves. */
    double gridPhaseOf (Lv2Host& host)
    {
        const auto held = decode (pluginStateOf (host.saveState()));
        return held != nullptr ? held->getGridPhase() : -1.0;
    }

    /** The frame grid the bundle gave the instance it made before the one
        at `phase`: a phase's bits reversed again give its count. */
    double phaseMadeBefore (double phase)
    {
        constexpr double counts = 4294967296.0;
        const auto made = (std::uint32_t) (vantrel::gridPhaseAt ((std::uint32_t) (phase * counts)) * counts);
        return vantrel::gridPhaseAt (made - 1);
    }

    /** Moves a fresh instance's frame grid, through a state as a session
        restores it; its other settings stay. */
    void setGridPhase (Lv2Host& host, double phase)
    {
        auto turtle = host.saveState();
        auto held = decode (pluginStateOf (turtle));
        ASSERT_NE (held, nullptr);
        held->setGridPhase (phase);
        juce::MemoryBlock state;
        held->getStateInformation (state);
        host.restoreState (withPluginState (turtle, state.toBase64Encoding().toStdString()));
        ASSERT_EQ (gridPhaseOf (host), phase);
    }
}

TEST (Lv2Host, OffersEachParameterOnceAsItsControlPort)
{
    // A host lists each parameter once, as its port, and no patch property
    // beside it; Bypass is the host's own enabled port. The other port of
    // the host's own is free-wheeling.
    auto host = load();
    ASSERT_NE (host, nullptr);
    EXPECT_FALSE (host->acceptsMidi());
    EXPECT_EQ (host->declaredProperties(), std::vector<std::string> {});
    EXPECT_EQ (host->numInputControlPorts(), (int) vantrel::parameterTable.size() + 1);

    VantrelProcessor processor;
    for (const char* id : vantrel::parameterIds)
    {
        const auto info = host->describeControlPort (std::string_view (id) == vantrel::ids::bypass ? "enabled" : id);
        ASSERT_TRUE (info.has_value()) << id;
        if (std::string_view (id) == vantrel::ids::bypass)
            continue;

        auto* parameter = processor.getParameterTree().getParameter (id);
        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (info->name, parameter->getName (100).toStdString()) << id;
        EXPECT_FLOAT_EQ (info->minimum, range.start) << id;
        EXPECT_FLOAT_EQ (info->maximum, range.end) << id;
        EXPECT_FLOAT_EQ (info->defaultValue, parameter->convertFrom0to1 (parameter->getDefaultValue())) << id;
    }
}

TEST (Lv2Host, LatencyFollowsQualityButNotBypass)
{
    struct Row { double rate; int hq; };
    for (const auto& row : { Row { 44100, 4096 }, Row { 48000, 4096 }, Row { 96000, 8192 }, Row { 192000, 16384 } })
    {
        auto host = load (row.rate);
        ASSERT_NE (host, nullptr);
        EXPECT_EQ (latencyAfterSettling (*host, row.hq), row.hq) << row.rate;

        host->setControl ("enabled", 0.0f);
        EXPECT_EQ (latencyAfterSettling (*host, row.hq), row.hq) << row.rate << ", bypass keeps the latency";

        host->setParameter ("quality", 0.0f);
        EXPECT_EQ (latencyAfterSettling (*host, 0), 0) << row.rate << " Live";
    }
}

TEST (Lv2Host, AudioEqualsTheInProcessProcessor)
{
    std::mt19937 rng (vantrel::test::seed());
    std::uniform_int_distribution<int> sizes (1, maxBlock);

    for (bool hq : { true, false })
        for (bool varying : { false, true })
        {
            auto host = load();
            ASSERT_NE (host, nullptr);
            Reference reference;
            reference.processor.setGridPhase (gridPhaseOf (*host));
            host->setParameter ("quality", hq ? 1.0f : 0.0f);
            host->setParameter ("amount", 75.0f);
            reference.set (vantrel::ids::quality, hq ? 1.0f : 0.0f);
            reference.set (vantrel::ids::amount, 75.0f);

            auto hosted = programme (96000);
            auto direct = hosted;
            const auto seed = rng();
            std::mt19937 a (seed), b (seed);
            host->process (hosted, [&] { return varying ? sizes (a) : 512; });
            reference.process (direct, [&] { return varying ? sizes (b) : 512; });

            for (size_t c = 0; c < 2; ++c)
                for (size_t i = 0; i < hosted[c].size(); ++i)
                    ASSERT_NEAR (hosted[c][i], direct[c][i], 1e-6f)
                        << (hq ? "HQ" : "Live") << (varying ? ", varying blocks" : ", 512") << ", sample " << i;
        }
}

TEST (Lv2Host, StateRestoresParametersAndCurve)
{
    // A curve reaches a plug-in only inside a state, as from a preset file:
    // build one in process and hand it over through the state interface.
    VantrelProcessor source;
    const auto curve = vantrel::test::exampleCurve();
    source.setCurve (curve);
    juce::MemoryBlock withCurve;
    source.getStateInformation (withCurve);

    auto first = load();
    ASSERT_NE (first, nullptr);
    first->restoreState (withPluginState (first->saveState(), withCurve.toBase64Encoding().toStdString()));

    // Parameters changed by the host after that are part of what it saves.
    first->setParameter ("amount", 71.0f);
    first->setParameter ("character", 1.0f);
    auto firstOutput = programme (48000);
    first->process (firstOutput, [] { return 512; });
    const auto saved = first->saveState();

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->restoreState (saved);
    auto secondOutput = programme (48000);
    second->process (secondOutput, [] { return 512; });

    const auto restored = decode (pluginStateOf (second->saveState()));
    ASSERT_NE (restored, nullptr);
    auto plain = [&restored] (const char* id) { return restored->getParameterTree().getRawParameterValue (id)->load(); };
    EXPECT_FLOAT_EQ (plain (vantrel::ids::amount), 71.0f);
    EXPECT_FLOAT_EQ (plain (vantrel::ids::character), 1.0f);
    EXPECT_TRUE (restored->getCurve().sameAs (curve));

    // The restored instance sounds like the first. The first started at the
    // defaults and its parameters moved as it ran, so compare once both have
    // settled, and against the framework's own rounding only.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 24000; i < firstOutput[c].size(); ++i)
            ASSERT_NEAR (firstOutput[c][i], secondOutput[c][i], 1e-6f) << i;
}

TEST (Lv2Host, HostBypassGivesTheInputDelayedByTheLatency)
{
    auto host = load();
    ASSERT_NE (host, nullptr);
    // LV2 hosts bypass through the port designated lv2:enabled, which the
    // bundle ties to the plug-in's bypass parameter.
    host->setControl ("enabled", 0.0f);
    host->setParameter ("output", 6.0f);

    const auto input = programme (48000);
    auto output = input;
    host->process (output, [] { return 512; });
    const int latency = host->latency();
    ASSERT_EQ (latency, 4096);

    // The change reaches the running plug-in, so bypass crossfades in; its
    // 20 ms smoothing has settled exactly well before half a second.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 24000; i < input[c].size(); ++i)
            ASSERT_NEAR (output[c][i], input[c][i - (size_t) latency], 1e-7f) << i;
}

TEST (Lv2Host, InstantiatesWhereTheHostLabelsTheBlockLengthsLoosely)
{
    // As Audacity 3.2 passes them (an atom:Int 8 bytes long), and as an
    // atom:Long: the plug-in instantiates and runs as with exact labels.
    using Form = Lv2Host::BlockLengths;
    auto expected = programme (9000);
    double phase = 0.0;
    {
        auto exact = load();
        ASSERT_NE (exact, nullptr);
        phase = gridPhaseOf (*exact);
        exact->process (expected, [] { return 512; });
    }
    for (const auto form : { Form::int8Bytes, Form::long64 })
    {
        Lv2Host host (VANTREL_LV2_BUNDLE, VANTREL_LV2_URI, 48000, maxBlock, form);
        ASSERT_TRUE (host.loaded()) << (form == Form::long64 ? "atom:Long" : "atom:Int of 8 bytes");
        setGridPhase (host, phase);
        auto audio = programme (9000);
        host.process (audio, [] { return 512; });
        EXPECT_EQ (audio, expected) << (form == Form::long64 ? "atom:Long" : "atom:Int of 8 bytes");
    }
}

TEST (Lv2Host, RunsForTheBarestHostWhateverLengthsItRuns)
{
    // As lv2apply hosts it: no feature at all (no URID map, options or
    // bounded blocks), the atom ports never connected, the parameters set on
    // their control ports, and runs of any length, longer than the block the
    // plug-in then takes (4096) too. It sounds as in a host that offers
    // everything and runs the same audio in blocks of at most 4096: a longer
    // run in blocks of 4096 and the rest.
    const int runs[] { 1, 7, 4096, 20000 };
    const int longestRun = 20000;
    std::vector<int> blocks;
    for (int round = 0; round < 3; ++round)
        for (int run : runs)
            for (; run > 0; run -= maxBlock)
                blocks.push_back (std::min (run, maxBlock));

    for (const bool hq : { false, true })
    {
        SCOPED_TRACE (hq ? "HQ" : "Live");
        Lv2Host bare (VANTREL_LV2_BUNDLE, VANTREL_LV2_URI, 48000, longestRun, Lv2Host::BlockLengths::int32,
                      Lv2Host::Offered::portsOnly);
        ASSERT_TRUE (bare.loaded());
        bare.setControl (vantrel::ids::quality, hq ? 1.0f : 0.0f);
        bare.setControl (vantrel::ids::amount, 60.0f);

        // The bare host cannot restore a state, so the full one takes the
        // bare one's frame grid, the phase of the instance made just before,
        // and then the settings (ports set before its first block would be
        // taken as the restored state's).
        auto full = load();
        ASSERT_NE (full, nullptr);
        setGridPhase (*full, phaseMadeBefore (gridPhaseOf (*full)));
        full->setParameter (vantrel::ids::quality, hq ? 1.0f : 0.0f);
        full->setParameter (vantrel::ids::amount, 60.0f);

        auto audio = programme (60000), expected = audio;
        size_t nextRun = 0, nextBlock = 0;
        bare.process (audio, [&] { return runs[nextRun++ % std::size (runs)]; });
        full->process (expected, [&] { return blocks[nextBlock++]; });
        EXPECT_EQ (audio, expected);
    }
}

TEST (Lv2Host, SendsTheHostNoPropertyMessage)
{
    // The host knows no properties of the plug-in's, so none is sent: not
    // in ten seconds with nothing changing, not when the host changes a
    // port, bypasses, or sets a property as a session of an older bundle may.
    auto host = load();
    ASSERT_NE (host, nullptr);
    host->setControl (vantrel::ids::amount, 60.0f);
    Channels block (2, std::vector<float> (512));

    int sent = 0;
    auto run = [&] (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            host->process (block, [] { return 512; });
            sent += host->propertyMessages();
        }
    };
    run (10 * 48000 / 512);
    host->setControl (vantrel::ids::amount, 70.0f);
    run (1);
    host->setControl ("enabled", 0.0f);
    run (10);
    host->setParameter (vantrel::ids::shape, 20.0f);
    run (1);
    EXPECT_EQ (sent, 0);
}

TEST (Lv2Host, EveryParameterButBypassIsAlsoAControlPortThatSetsIt)
{
    auto viaPorts = load(), viaProperties = load();
    ASSERT_NE (viaPorts, nullptr);
    ASSERT_NE (viaProperties, nullptr);

    const std::string units = "http://lv2plug.in/ns/extensions/units#";
    for (const auto& p : vantrel::parameterTable)
    {
        SCOPED_TRACE (p.id);
        const auto port = viaPorts->describeControlPort (p.id);
        if (std::string_view (p.id) == vantrel::ids::bypass)
        {
            // The host's own bypass, the "enabled" port, drives it.
            EXPECT_FALSE (port.has_value());
            continue;
        }
        ASSERT_TRUE (port.has_value());
        EXPECT_EQ (port->name, p.name);
        EXPECT_EQ (port->minimum, p.low);
        EXPECT_EQ (port->maximum, p.high);
        EXPECT_EQ (port->defaultValue, p.defaultValue);
        EXPECT_EQ (port->toggled, p.kind == vantrel::ParameterInfo::Kind::onOff);
        EXPECT_EQ (port->enumeration, p.kind == vantrel::ParameterInfo::Kind::choice);
        const std::vector<std::string> choices = p.kind == vantrel::ParameterInfo::Kind::choice
                                                     ? std::vector<std::string> (p.choices.begin(), p.choices.end())
                                                     : std::vector<std::string> {};
        EXPECT_EQ (port->choices, choices);
        EXPECT_EQ (port->unit, p.kind == vantrel::ParameterInfo::Kind::percent    ? units + "pc"
                               : p.kind == vantrel::ParameterInfo::Kind::decibels ? units + "db"
                                                                                  : std::string());
    }

    // Values set on the ports sound as the same values sent as properties.
    const std::pair<const char*, float> settings[] { { vantrel::ids::amount, 70.0f }, { vantrel::ids::quality, 0.0f },
                                                     { vantrel::ids::character, 1.0f }, { vantrel::ids::output, -6.5f },
                                                     { vantrel::ids::autoGain, 0.0f } };
    for (const auto& [id, value] : settings)
    {
        viaPorts->setControl (id, value);
        viaProperties->setParameter (id, value);
    }
    auto fromPorts = programme (24000), fromProperties = programme (24000);
    viaPorts->process (fromPorts, [] { return 512; });
    viaProperties->process (fromProperties, [] { return 512; });
    EXPECT_EQ (fromPorts, fromProperties);

    const auto saved = decode (pluginStateOf (viaPorts->saveState()));
    ASSERT_NE (saved, nullptr);
    for (const auto& [id, value] : settings)
        EXPECT_FLOAT_EQ (saved->getParameterTree().getRawParameterValue (id)->load(), value) << id;
}

TEST (Lv2Host, StatesSavedByEarlierBundlesOpenWithTheirValues)
{
    // Restored into an instance whose ports stand at their defaults, each
    // state's values hold, and a port the host then changes sets its
    // parameter. One saved by the LV2 of 0.9.1, which had no control ports
    // (a curve, and no port values); one saved by a lilv host from the
    // bundle that declared the parameters as patch properties beside the
    // ports (the ports' values beside the plug-in's state).
    using vantrel::ids::amount, vantrel::ids::character, vantrel::ids::quality, vantrel::ids::output,
        vantrel::ids::shape, vantrel::ids::mix, vantrel::ids::delta;
    struct Saved
    {
        const char* file;
        std::vector<std::pair<const char*, float>> values;
        bool curve;
    };
    const Saved saves[] {
        { "lv2-state-0.9.1.ttl", { { amount, 71.0f }, { character, 1.0f }, { quality, 0.0f }, { output, -3.5f },
                                   { shape, vantrel::defaultOf (shape) } }, true },
        { "lv2-state-with-properties.ttl", { { amount, 64.0f }, { shape, 20.0f }, { quality, 0.0f }, { mix, 80.0f },
                                             { delta, 1.0f }, { character, 0.0f } }, false },
    };
    for (const auto& save : saves)
    {
        SCOPED_TRACE (save.file);
        std::ifstream file (std::string (VANTREL_HOST_FIXTURES) + "/" + save.file);
        ASSERT_TRUE (file.good());
        const std::string saved { std::istreambuf_iterator<char> (file), {} };

        auto host = load();
        ASSERT_NE (host, nullptr);
        host->restoreState (saved);
        auto audio = programme (4800);
        host->process (audio, [] { return 512; });

        auto restored = decode (pluginStateOf (host->saveState()));
        ASSERT_NE (restored, nullptr);
        auto plain = [&restored] (const char* id) { return restored->getParameterTree().getRawParameterValue (id)->load(); };
        for (const auto& [id, value] : save.values)
            EXPECT_FLOAT_EQ (plain (id), value) << id;
        EXPECT_EQ (restored->getCurve().sameAs (vantrel::test::exampleCurve()), save.curve);

        host->setControl (amount, 40.0f);
        host->process (audio, [] { return 512; });
        restored = decode (pluginStateOf (host->saveState()));
        ASSERT_NE (restored, nullptr);
        EXPECT_FLOAT_EQ (plain (amount), 40.0f);
        EXPECT_FLOAT_EQ (plain (quality), 0.0f);
    }
}
