#pragma once

#include "Analyser.h"
#include "EditorLink.h"
#include "TripleBuffer.h"
#include "dsp/Engine.h"
#include "dsp/FrequencyAxis.h"
#include "dsp/GridPhase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The object the host drives. Every block it turns the parameter values
    into the engine's settings, takes over a newly edited curve if one was
    published (evaluated on the editing thread, so taking it over costs a few
    pointer writes and never waits), widens the audio to 64-bit, runs the
    engine in pieces of the prepared size and feeds the analyser.

    Latency depends only on Quality and the rate: 0 in Live, 4096, 8192 or
    16384 samples in HQ. Bypass is a crossfade inside the engine to the dry
    signal delayed by that same latency, so bypassing never changes it. */
class VantrelProcessor : public juce::AudioProcessor,
                         public EditorLink,
                         private juce::Timer
{
public:
    static constexpr float minEditorScale = 0.75f, maxEditorScale = 2.0f;

    VantrelProcessor();
    ~VantrelProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Whether bytes are a state this plug-in can restore (the framework's
        wrapper around plain XML with the plug-in's root element). */
    [[nodiscard]] static bool isSavedState (const void* data, int sizeInBytes);

    /** The parameter layout: the parameter table's parameters, in the order
        hosts list them. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    /** Any thread but the audio thread: hands a new curve to the audio
        thread, clamped to the valid ranges and already evaluated for the
        prepared rate. An unchanged curve uses up no generation. */
    void setCurve (const vantrel::Curve& curve) override;

    /** Message thread: the editor's theme switch. Remembers the choice in the
        per-user preference file, so new instances open in it. */
    void setDarkTheme (bool dark) override;
    [[nodiscard]] bool isDarkTheme() const noexcept override { return darkTheme.load(); }

    /** Any thread: where HQ's frame grid starts, a share of the large
        frame's hop (0 to below 1; anything else is 0), in whole graces of
        the large frame. A new instance takes the next of the process's
        spread phases (`vantrel::nextGridPhase`), so instances made together
        do their large frames in different blocks; a restored state sets
        the one it was saved with. Heard at
        once before the first block since a prepare, else from the next
        reset or quality switch. */
    void setGridPhase (double shareOfHop) noexcept;
    [[nodiscard]] double getGridPhase() const noexcept { return gridPhase.load(); }

    /** The per-user preference file: ~/.config/Vantrel/Vantrel.settings on
        Linux, Vantrel\Vantrel.settings in the user's AppData on Windows. */
    [[nodiscard]] static juce::File preferenceFile();

    // What the editor reads, on the message thread.
    [[nodiscard]] vantrel::Curve getCurve() const override;
    [[nodiscard]] int getCurveGeneration() const noexcept override { return curveGeneration.load(); }
    [[nodiscard]] DisplayCurve getDisplayCurve() override;
    [[nodiscard]] int getLatencyMilliseconds() const noexcept override;
    [[nodiscard]] Analyser& getAnalyser() noexcept override { return analyser; }
    [[nodiscard]] juce::RangedAudioParameter* parameter (const juce::String& id) const override { return parameters.getParameter (id); }
    void tellHostStateChanged() override;
    [[nodiscard]] juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    /** Any thread: the generation of the curve the audio thread has taken up. */
    [[nodiscard]] int getCurveGenerationInUse() const noexcept { return curveGenerationInUse.load(); }

    /** Whether the Quality parameter stands at HQ now. */
    [[nodiscard]] bool isHq() const noexcept;
    [[nodiscard]] int getPreparedBlockSize() const noexcept { return scratch.getNumSamples(); }

private:
    template <typename Sample>
    void process (juce::AudioBuffer<Sample>& buffer, bool bypassed) noexcept;

    void writeEngineSettings (bool bypassed) noexcept;
    void takeOverPendingCurve() noexcept;
    void timerCallback() override;
    void reportLatency();
    void readSavedValues (juce::ValueTree& state) const;
    [[nodiscard]] int currentLatency() const noexcept;

    juce::AudioProcessorValueTreeState parameters;
    vantrel::Engine engine;
    Analyser analyser;
    juce::AudioBuffer<double> scratch;
    int numChannels = 2;
    std::atomic<double> sampleRate { 48000.0 };   // the latency timer reads it
    juce::CriticalSection latencyLock;              // never taken on the audio thread
    const bool latencyReportedByAudioThread = wrapperType == wrapperType_LV2;
    // A VST3 host is called only on its own thread (see HostCallScope); the
    // thread that makes the processor is that thread.
    const bool hostCallsNeedItsThread = wrapperType == wrapperType_VST3;
    const juce::Thread::ThreadID hostThread = juce::Thread::getCurrentThreadId();

    std::atomic<int> currentProgram { 0 };   // the factory preset last chosen or restored
    std::atomic<double> gridPhase { vantrel::nextGridPhase() };   // HQ's frame grid, saved with the state

    // Every parameter's value, in the parameter table's order.
    std::array<std::atomic<float>*, vantrel::parameterTable.size()> parameterValues {};
    static constexpr size_t indexOfQuality = vantrel::parameterIndex (vantrel::ids::quality);
    juce::AudioProcessorParameter* bypassParameter = nullptr;

    // Writers of the curve (editor, state restore) take curveLock; the audio
    // thread never does, it takes evaluated tables from curveTables.
    mutable juce::CriticalSection curveLock;
    vantrel::Curve pendingCurve;
    struct EvaluatedCurve
    {
        vantrel::Engine::CurveTables tables;
        std::int32_t generation = 0;
    };
    TripleBuffer<EvaluatedCurve> curveTables;
    bool curveTablesSized = false;
    std::atomic<std::int32_t> curveGeneration { 0 }, curveGenerationInUse { 0 };

    // What Live applies of the pending curve, kept from the tables evaluated
    // for it; before the first prepare, from tables without the HQ bins.
    vantrel::Engine::CurveTables unpreparedTables;
    DisplayCurve liveDisplayCurve;

public:
    std::atomic<bool> darkTheme { false };
    std::atomic<float> editorScale { 1.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelProcessor)
};

/** The processor the framework's wrapper made last on this thread, once:
    how the LV2 entry point finds the processor of the instance it just had
    the framework make. */
[[nodiscard]] VantrelProcessor* takeProcessorMadeOnThisThread() noexcept;
