#include "VantrelProcessor.h"

#include "HostCallScope.h"
#include "StateXml.h"
#include "SwitchParameter.h"
#include "ValueText.h"
#include "dsp/FactoryPresets.h"
#include "dsp/Parameters.h"
#include "ui/VantrelEditor.h"

#include <charconv>
#include <utility>
#include <cmath>
#include <optional>
#include <string_view>

namespace
{
    constexpr int parameterVersion = 1;
    constexpr float valueStep = 0.01f;          // the number parameters' interval
    constexpr int minimumScratch = 64;
    constexpr double tailSeconds = 0.2;
    constexpr int latencyCheckMilliseconds = 20;   // hosts see a new latency well within 100 ms
    const char* const stateVersion = JucePlugin_VersionString;

    // Saved-state names. Projects hold these: never change them.
    const juce::Identifier curveTag { "CURVE" }, pointTag { "POINT" }, paramTag { "PARAM" };
    const juce::Identifier freqAttribute { "freq" }, amountAttribute { "amount" }, widthAttribute { "width" };
    const juce::Identifier themeAttribute { "theme" }, editorScaleAttribute { "editorScale" }, versionAttribute { "version" };
    const juce::Identifier programAttribute { "program" }, gridPhaseAttribute { "gridPhase" };
    const juce::Identifier darkThemeKey { "darkTheme" };
    const juce::Identifier idAttribute { "id" }, valueAttribute { "value" };
    const juce::Identifier stateTag { "Vantrel" };   // the parameter tree's type, the root of a saved state

    // Deeper documents are not ours (ours nest three deep); refusing them
    // keeps the framework's recursive XML reader from exhausting a host
    // thread's stack.
    constexpr int maxXmlDepth = 32;

    // The host's texts are the editor's.
    juce::String percent (float value, int /*maximumLength*/) { return vantrel::texts::percent (value); }
    juce::String decibels (float value, int /*maximumLength*/) { return vantrel::texts::decibels (value); }

    // The per-user preference file that remembers the last theme chosen.
    juce::PropertiesFile::Options preferenceOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Vantrel";
        options.filenameSuffix = ".settings";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = ".config/Vantrel";
       #else
        options.folderName = "Vantrel";
       #endif
        options.osxLibrarySubFolder = "Application Support";
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.doNotSave = false;
        return options;
    }

    // A curve value as the shortest text that reads back as the same double:
    // the framework's own writes 16 digits, which some doubles need 17 for.
    juce::String exactText (double value)
    {
        char text[32];
        const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
        return juce::String (text, (size_t) (end - text));
    }

    juce::ValueTree curveToTree (const vantrel::Curve& curve)
    {
        juce::ValueTree tree (curveTag);
        for (int i = 0; i < curve.count; ++i)
        {
            const auto& p = curve.points[(size_t) i];
            tree.appendChild (juce::ValueTree (pointTag, { { freqAttribute, exactText (p.freq) },
                                                           { amountAttribute, exactText (p.amount) },
                                                           { widthAttribute, exactText (p.width) } }),
                              nullptr);
        }
        return tree;
    }

    // A saved value as a finite number, read exactly and the same in every
    // locale; "nan", "inf", overflowing and non-numeric text give nothing.
    std::optional<double> finiteNumber (const juce::String& text)
    {
        const auto utf8 = text.trim().toStdString();
        std::string_view digits (utf8);
        if (digits.starts_with ('+'))
            digits.remove_prefix (1);

        double value = 0.0;
        const auto [end, error] = std::from_chars (digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size() || ! std::isfinite (value))
            return std::nullopt;
        return value;
    }

    // Up to the curve's limit of points, whatever their elements are called; a missing value
    // takes the neutral point's, text that is no finite number reads as 0, and the caller
    // clamps the rest.
    vantrel::Curve curveFromXml (const juce::XmlElement* curveElement)
    {
        vantrel::Curve curve;
        if (curveElement == nullptr)
            return curve;

        const vantrel::CurvePoint neutral;
        for (auto* point : curveElement->getChildIterator())
        {
            if (curve.count == vantrel::Curve::maxPoints)
                break;

            auto value = [point] (const juce::Identifier& attribute, double missing)
            {
                return point->hasAttribute (attribute) ? finiteNumber (point->getStringAttribute (attribute)).value_or (0.0)
                                                       : missing;
            };
            curve.points[(size_t) curve.count++] = { value (freqAttribute, neutral.freq),
                                                     value (amountAttribute, neutral.amount),
                                                     value (widthAttribute, neutral.width) };
        }
        return curve;
    }

    // A saved program number, or the first program for anything that is not
    // one of them: read as a number, so no text can overflow an integer.
    int programFrom (const juce::String& text, int numPrograms)
    {
        const auto number = finiteNumber (text);
        if (! number || *number != std::floor (*number) || *number < 0.0 || *number >= numPrograms)
            return 0;
        return (int) *number;
    }

    // The XML inside the framework's binary wrapper, unless it is damaged,
    // is not UTF-8 or is not plain XML nesting no deeper than ours.
    std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
    {
        constexpr int headerSize = 8;
        if (data == nullptr || sizeInBytes <= headerSize)
            return nullptr;

        const auto* bytes = static_cast<const char*> (data);
        const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
        const auto available = std::min ((size_t) length, (size_t) (sizeInBytes - headerSize));

        // The framework's XML reader trusts UTF-8 lead bytes and reads past
        // the end of the text after a malformed one, recurses once per level
        // of nesting and can loop forever on malformed attributes: the text
        // is checked first. A state of ours is always plain, valid UTF-8 XML.
        const std::string_view text { bytes + headerSize, available };
        if (! vantrel::isStrictUtf8 (text) || ! vantrel::isPlainXml (text, maxXmlDepth))
            return nullptr;

        return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    }

    // A state of ours: readable XML whose root is the parameter tree's type
    // (in any letter case, as older hosts may have stored it).
    std::unique_ptr<juce::XmlElement> readSavedState (const void* data, int sizeInBytes)
    {
        auto xml = readStateXml (data, sizeInBytes);
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateTag.toString()))
            return nullptr;
        return xml;
    }

    // Widens host samples into the 64-bit work buffer and narrows them back.
    template <typename From, typename To>
    void convert (const From* from, To* to, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            to[i] = static_cast<To> (from[i]);
    }
}

//==============================================================================
VantrelProcessor::VantrelProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, stateTag, createLayout())
{
    for (size_t i = 0; i < vantrel::parameterTable.size(); ++i)
        parameterValues[i] = parameters.getRawParameterValue (vantrel::parameterTable[i].id);
    bypassParameter = parameters.getParameter (vantrel::ids::bypass);

    liveDisplayCurve.fill (1.0f);

    juce::PropertiesFile preferences (preferenceOptions());
    darkTheme = preferences.getBoolValue (darkThemeKey, false);

    // Known before any host listens, so the timer starts with nothing to
    // report while the host is still connecting to the processor.
    reportLatency();
    // A standalone app has no host to tell of a new latency.
    if (wrapperType != wrapperType_Standalone)
        startTimer (latencyCheckMilliseconds);
}

VantrelProcessor::~VantrelProcessor()
{
    stopTimer();
}

juce::AudioProcessorValueTreeState::ParameterLayout VantrelProcessor::createLayout()
{
    using Kind = vantrel::ParameterInfo::Kind;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& info : vantrel::parameterTable)
    {
        const juce::ParameterID id { info.id, parameterVersion };
        switch (info.kind)
        {
            case Kind::percent:
            case Kind::decibels:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, info.name, juce::NormalisableRange<float> (info.low, info.high, valueStep), info.defaultValue,
                    juce::AudioParameterFloatAttributes().withLabel (info.unit)
                                                         .withStringFromValueFunction (info.kind == Kind::percent ? percent : decibels)));
                break;
            case Kind::onOff:
                layout.add (std::make_unique<SwitchParameter> (id, info.name, info.defaultValue >= vantrel::switchThreshold));
                break;
            case Kind::choice:
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    id, info.name, juce::StringArray { info.choices[0], info.choices[1] }, (int) info.defaultValue));
                break;
        }
    }
    return layout;
}

//==============================================================================
const juce::String VantrelProcessor::getName() const { return "Vantrel"; }
void VantrelProcessor::releaseResources() {}
bool VantrelProcessor::supportsDoublePrecisionProcessing() const { return true; }
double VantrelProcessor::getTailLengthSeconds() const { return tailSeconds; }
bool VantrelProcessor::acceptsMidi() const { return false; }
bool VantrelProcessor::producesMidi() const { return false; }
bool VantrelProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorParameter* VantrelProcessor::getBypassParameter() const { return bypassParameter; }
juce::AudioProcessorEditor* VantrelProcessor::createEditor() { return new VantrelEditor (*this); }
bool VantrelProcessor::hasEditor() const { return true; }
int VantrelProcessor::getNumPrograms() { return (int) vantrel::factoryPresets().size(); }
int VantrelProcessor::getCurrentProgram() { return currentProgram.load(); }

void VantrelProcessor::setCurrentProgram (int index)
{
    const auto presets = vantrel::factoryPresets();
    if (index < 0 || index >= (int) presets.size())
        return;

    // Every parameter and the curve, so that the preset is heard as it is;
    // the host hears of each value, and of the program.
    const HostCallScope onHostsThread (hostCallsNeedItsThread);
    const auto& preset = presets[(size_t) index];
    for (size_t i = 0; i < vantrel::parameterTable.size(); ++i)
        if (auto* p = parameters.getParameter (vantrel::parameterTable[i].id))
            p->setValueNotifyingHost (p->convertTo0to1 (preset.values[i]));
    setCurve (preset.curve);
    currentProgram = index;
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true).withNonParameterStateChanged (true));
}

const juce::String VantrelProcessor::getProgramName (int index)
{
    const auto presets = vantrel::factoryPresets();
    return index >= 0 && index < (int) presets.size() ? juce::String::fromUTF8 (presets[(size_t) index].name) : juce::String();
}

void VantrelProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void VantrelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Made afresh from what the plug-in knows, never from the document a
    // restore left in the parameter tree: whatever else a restored state
    // held (elements and attributes of no meaning here, perhaps damaged) is
    // not copied into the saved one. Every parameter carries its value.
    juce::ValueTree state (stateTag);
    state.setProperty (themeAttribute, darkTheme.load() ? "dark" : "light", nullptr);
    state.setProperty (editorScaleAttribute, (double) editorScale.load(), nullptr);
    state.setProperty (versionAttribute, stateVersion, nullptr);
    state.setProperty (programAttribute, currentProgram.load(), nullptr);
    state.setProperty (gridPhaseAttribute, exactText (gridPhase.load()), nullptr);

    for (size_t i = 0; i < vantrel::parameterTable.size(); ++i)
        state.appendChild (juce::ValueTree (paramTag, { { idAttribute, juce::String (vantrel::parameterTable[i].id) }, { valueAttribute, parameterValues[i]->load() } }),
                           nullptr);

    state.appendChild (curveToTree (getCurve()), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

bool VantrelProcessor::isSavedState (const void* data, int sizeInBytes)
{
    return readSavedState (data, sizeInBytes) != nullptr;
}

void VantrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readSavedState (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const HostCallScope onHostsThread (hostCallsNeedItsThread);
    setCurve (curveFromXml (xml->getChildByName (curveTag)));

    // The curve lives in pendingCurve, not in the parameter tree: every
    // element read as a curve (the reader ignores case) leaves the document
    // here, so no stale one is saved ahead of the curve written afresh.
    xml->deleteAllChildElementsWithTagName (curveTag);

    auto tree = juce::ValueTree::fromXml (*xml);
    readSavedValues (tree);

    if (xml->hasAttribute (themeAttribute))
        darkTheme = xml->getStringAttribute (themeAttribute) == "dark";

    // Read exactly, never through the framework's number parser, whose
    // exponent overflows on a long run of digits; text that is no finite
    // number reads as 0, as in the curve.
    if (xml->hasAttribute (editorScaleAttribute))
    {
        const auto scale = (float) finiteNumber (xml->getStringAttribute (editorScaleAttribute)).value_or (0.0);
        editorScale = juce::jlimit (minEditorScale, maxEditorScale, scale);
    }

    // The preset the saved values started from, as hosts list it; restoring
    // it applies nothing, so a project reopens with its own values, edits
    // included, even where the host then sets the program it remembers.
    currentProgram = programFrom (xml->getStringAttribute (programAttribute), getNumPrograms());

    // Where the frames fell when it was saved, so that the project sounds
    // as it did; states from before there was a choice had the stream's start.
    setGridPhase (finiteNumber (xml->getStringAttribute (gridPhaseAttribute)).value_or (0.0));

    parameters.replaceState (tree);
    reportLatency();
}

void VantrelProcessor::readSavedValues (juce::ValueTree& tree) const
{
    // The framework would read "nan" as NaN and "abc" as 0: both become the
    // parameter's default, so no saved text can put a non-finite value into
    // a parameter. Finite values out of range are clamped by the parameter.
    // Every value reaches the framework as the number read here, never as
    // text for its own reader, whose exponent overflows on a long run of
    // digits ("0e5000001020" is 0). The framework matches children by their
    // id alone, whatever their tag.
    for (auto child : tree)
    {
        if (! child.hasProperty (valueAttribute))
            continue;

        if (auto* parameter = parameters.getParameter (child[idAttribute].toString()))
        {
            const auto value = finiteNumber (child[valueAttribute].toString());
            child.setProperty (valueAttribute, value.value_or (parameter->convertFrom0to1 (parameter->getDefaultValue())), nullptr);
        }
    }
}

void VantrelProcessor::tellHostStateChanged()
{
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

juce::File VantrelProcessor::preferenceFile() { return preferenceOptions().getDefaultFile(); }

void VantrelProcessor::setDarkTheme (bool dark)
{
    if (darkTheme.exchange (dark) == dark)
        return;

    juce::PropertiesFile preferences (preferenceOptions());
    preferences.setValue (darkThemeKey.toString(), dark);
    if (preferences.needsToBeSaved())
        preferences.save();
}

bool VantrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

//==============================================================================
void VantrelProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate;
    numChannels = juce::jmax (1, getTotalNumInputChannels());

    const int scratchSize = juce::jmax (minimumScratch, samplesPerBlock);
    if (scratchSize != scratch.getNumSamples() || numChannels != scratch.getNumChannels())
        scratch.setSize (numChannels, scratchSize);

    writeEngineSettings (false);
    engine.prepare (newSampleRate, numChannels, scratchSize);

    // The tables for every curve to come are sized here, once per rate.
    {
        const juce::ScopedLock lock (curveLock);
        for (auto& slot : curveTables.slots())
            engine.sizeCurveTables (slot.tables);
        curveTables.reset();
        auto& inUse = curveTables.slots()[0];
        engine.fillCurveTables (pendingCurve, inUse.tables);
        engine.useCurveTables (inUse.tables);
        inUse.generation = curveGeneration.load();
        curveGenerationInUse.store (inUse.generation);
        curveTablesSized = true;
    }

    analyser.setSampleRate (newSampleRate);
    const HostCallScope onHostsThread (hostCallsNeedItsThread);
    reportLatency();
}

void VantrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { process (buffer, false); }
void VantrelProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { process (buffer, false); }
void VantrelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { process (buffer, true); }
void VantrelProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { process (buffer, true); }

template <typename Sample>
void VantrelProcessor::process (juce::AudioBuffer<Sample>& buffer, bool bypassed) noexcept
{
    // Flush-to-zero for this block only; the previous mode comes back on every exit.
    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() > numChannels && ! buffer.hasBeenCleared())
        for (int c = numChannels; c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, numSamples);

    if (buffer.getNumChannels() < numChannels || scratch.getNumSamples() == 0)
        return;

    takeOverPendingCurve();
    writeEngineSettings (bypassed);

    const int pieceSize = scratch.getNumSamples();
    double* const* work = scratch.getArrayOfWritePointers();

    for (int start = 0; start < numSamples; start += pieceSize)
    {
        const int n = juce::jmin (numSamples - start, pieceSize);

        for (int c = 0; c < numChannels; ++c)
            convert (buffer.getReadPointer (c, start), work[c], n);

        engine.process (work, n);
        analyser.push (engine.getDisplayDry(), engine.getDisplayWet(), n);

        for (int c = 0; c < numChannels; ++c)
            convert (work[c], buffer.getWritePointer (c, start), n);
    }

    if (latencyReportedByAudioThread)
        if (const int latency = currentLatency(); latency != getLatencySamples())
            setLatencySamples (latency);
}

void VantrelProcessor::takeOverPendingCurve() noexcept
{
    if (const auto* evaluated = curveTables.takeNewest())
    {
        engine.useCurveTables (evaluated->tables);
        curveGenerationInUse.store (evaluated->generation);
    }
}

void VantrelProcessor::setGridPhase (double shareOfHop) noexcept
{
    gridPhase = shareOfHop >= 0.0 && shareOfHop < 1.0 ? shareOfHop : 0.0;
}

void VantrelProcessor::writeEngineSettings (bool bypassed) noexcept
{
    engine.setGridPhase (gridPhase.load (std::memory_order_relaxed));
    auto& s = engine.settings;
    for (size_t i = 0; i < parameterValues.size(); ++i)
        s.set (i, parameterValues[i]->load (std::memory_order_relaxed));
    s.bypass = s.bypass || bypassed;
}

//==============================================================================
void VantrelProcessor::setCurve (const vantrel::Curve& curve)
{
    const auto clamped = curve.clamped();
    const juce::ScopedLock lock (curveLock);
    if (clamped.sameAs (pendingCurve))
        return;

    pendingCurve = clamped;
    const auto generation = curveGeneration.load() + 1;
    auto& tables = curveTablesSized ? curveTables.toWrite().tables : unpreparedTables;
    engine.fillCurveTables (clamped, tables);
    liveDisplayCurve = tables.live.appliedCurve;
    if (curveTablesSized)
    {
        curveTables.toWrite().generation = generation;
        curveTables.publish();
    }
    curveGeneration.store (generation);
}

vantrel::Curve VantrelProcessor::getCurve() const
{
    const juce::ScopedLock lock (curveLock);
    return pendingCurve;
}

VantrelProcessor::DisplayCurve VantrelProcessor::getDisplayCurve()
{
    const juce::ScopedLock lock (curveLock);
    if (! isHq())
        return liveDisplayCurve;

    DisplayCurve values;
    for (int i = 0; i < displayCurvePoints; ++i)
    {
        const double f = vantrel::FrequencyAxis::pointFrequency (i);
        values[(size_t) i] = (float) std::clamp (pendingCurve.valueAt (f), vantrel::CurvePoint::minAmount,
                                                 vantrel::CurvePoint::maxAmount);
    }
    return values;
}

//==============================================================================
bool VantrelProcessor::isHq() const noexcept
{
    return parameterValues[indexOfQuality]->load (std::memory_order_relaxed) >= vantrel::switchThreshold;
}

int VantrelProcessor::currentLatency() const noexcept
{
    return vantrel::Engine::latencyFor (sampleRate, isHq());
}

int VantrelProcessor::getLatencyMilliseconds() const noexcept
{
    return (int) std::lround (currentLatency() * 1000.0 / sampleRate);
}

// Quality changes on whatever thread the host automates from, usually its
// audio thread, where posting a message would lock the message queue and
// write to a socket. So nothing is done there: this timer, on the message
// thread, reports the latency whenever it no longer matches. Outside a host
// that has opened the editor, the framework's message thread is one of its
// own, not the host's: every report, from the timer or from the host's
// calls, is made under one lock, and the framework's latency (which the host
// reads on its own threads) is written only when there is a change.
//
// An LV2 host reads the latency from an output port that the framework's
// wrapper fills from the processor after every block, on the audio thread:
// there it is set, after the block, and the timer leaves it alone. Nothing
// is posted: the wrapper's listeners only raise flags. The framework locks
// its listener list around each call; other threads hold that lock only to
// call the same flag-raising listeners, or while an instance is made.
//
// A VST3 host takes calls on the thread it drives the controller on. The
// timer runs on the framework's message thread, which on Linux is the
// plug-in's own until a host attaches its run loop to an editor: there the
// timer leaves the host alone, and a latency that changed meanwhile (HQ
// automated while playing) is reported by the next call the host makes on
// its thread that can change it (activation, a restore, a program).
void VantrelProcessor::timerCallback()
{
    if (latencyReportedByAudioThread || (hostCallsNeedItsThread && juce::Thread::getCurrentThreadId() != hostThread))
        return;
    reportLatency();
}

void VantrelProcessor::reportLatency()
{
    const juce::ScopedLock lock (latencyLock);
    if (const int latency = currentLatency(); latency != getLatencySamples())
        setLatencySamples (latency);
}

//==============================================================================
namespace
{
    thread_local VantrelProcessor* madeOnThisThread = nullptr;
}

VantrelProcessor* takeProcessorMadeOnThisThread() noexcept
{
    return std::exchange (madeOnThisThread, nullptr);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return madeOnThisThread = new VantrelProcessor();
}
