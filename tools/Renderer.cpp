#include "Renderer.h"

#include "dsp/FactoryPresets.h"
#include "dsp/Parameters.h"
#include "plugin/VantrelProcessor.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vantrel::render
{

namespace
{
    // Takes a plain value and converts it to the 0..1 range that setValueNotifyingHost expects. An
    // identifier the tree does not know is skipped silently.
    void apply (VantrelProcessor& processor, const ParameterValue& change)
    {
        if (auto* parameter = processor.getParameterTree().getParameter (change.id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (change.value));
    }

    /** One render, stretch by stretch. A stretch runs in one quality from
        its start to the next quality switch (or the input's end), and is fed
        on by its latency's worth of the input that follows, so that all of
        it comes out; the next stretch starts again at the switch. A host's
        engine drops what is in flight at a switch; offline nothing need be
        lost. Output from before a stretch's start (its latency's worth of
        silence) is dropped. */
    class StretchRender
    {
    public:
        StretchRender (VantrelProcessor& processorToRun, AudioSource& source, const RenderOptions& renderOptions, const AudioSink& sink,
                       const std::function<void (double)>& onProgress, const std::function<void (long long)>& onBlock)
            : processor (processorToRun), input (source), options (renderOptions), output (sink), progress (onProgress), afterBlock (onBlock),
              sampleRate (source.getSampleRate()), block (source.getNumChannels(), renderOptions.blockSize)
        {
            // A sorted copy, as the options are const. The sort is stable so that changes at the
            // same time keep the order they were given in, and the last one wins.
            events = options.automation;
            std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });
            next = events.begin();
        }

        std::vector<LatencyStretch> run()
        {
            // What is due at the very start is part of the setup, so the
            // processor is prepared in the quality it starts in.
            applyDue (0);
            processor.prepareToPlay (sampleRate, options.blockSize);

            std::vector<LatencyStretch> stretches;
            for (long long start = 0;;)
            {
                const bool hq = processor.isHq();
                stretches.push_back ({ start, Engine::latencyFor (sampleRate, hq) });
                // Raw passes zero latency, so nothing is dropped and no tail is fed, yet the
                // stretch is still reported with its real latency.
                const long long end = renderStretch (start, hq, options.raw ? 0 : stretches.back().samples);
                if (end >= input.getLength())
                    return stretches;
                applyDue (end);   // the switch, and whatever else falls on it
                start = end;
            }
        }

    private:
        /** The end of the stretch: the first block boundary where the
            quality changes, or the input's length. */
        long long renderStretch (long long start, bool hq, int latency)
        {
            std::optional<long long> end;   // known once the input ends or the quality changes
            int toDrop = latency;
            for (long long position = start; ! end || position < *end + latency;)
            {
                if (! end)
                {
                    if (position >= input.getLength())
                    {
                        end = input.getLength();
                        continue;
                    }
                    if (qualityAfter (position, hq) != hq)
                    {
                        end = position;
                        continue;
                    }
                    applyDue (position);
                }

                const long long limit = end.value_or (input.getLength()) + latency;
                const int n = (int) std::min<long long> (options.blockSize, limit - position);
                processBlock (position, n);

                const int dropped = std::min (toDrop, n);
                toDrop -= dropped;
                if (n > dropped)
                    hand (dropped, n - dropped);
                position += n;
            }
            return *end;
        }

        void processBlock (long long position, int n)
        {
            // The block is refilled on each call and processed in place through a view of its
            // first n samples, since the last block of a stretch can be shorter.
            input.read (block, position, n);
            juce::AudioBuffer<double> view (block.getArrayOfWritePointers(), block.getNumChannels(), 0, n);
            processor.processBlock (view, midi);
            // Counts tails too, so with several stretches this can exceed the input's length.
            processed += n;
            if (afterBlock)
                afterBlock (processed);
        }

        void hand (int offset, int n)
        {
            const juce::AudioBuffer<double> view (block.getArrayOfWritePointers(), block.getNumChannels(), offset, n);
            output (view, n);
            written += n;
            // An empty input hands nothing on, so the length is not zero here.
            if (progress)
                progress ((double) written / (double) input.getLength());
        }

        auto dueAt (long long position) const
        {
            // An event at 0.01 s and 48000 Hz falls on sample 480, so with blocks of 512 it is due
            // at 512. One exactly on the boundary is due there.
            auto due = next;
            while (due != events.end() && due->seconds * sampleRate <= (double) position)
                ++due;
            return due;
        }

        bool qualityAfter (long long position, bool hq) const
        {
            // The last due quality event decides, so switching away and back within one block
            // makes no cut.
            for (auto event = next, due = dueAt (position); event != due; ++event)
                if (event->change.id == ids::quality)
                    hq = event->change.value >= switchThreshold;
            return hq;
        }

        // Moves the cursor on, so each event is applied once.
        void applyDue (long long position)
        {
            for (const auto due = dueAt (position); next != due; ++next)
                apply (processor, next->change);
        }

        VantrelProcessor& processor;
        AudioSource& input;
        // These references are held, not copied, so the object must not outlive the call to render
        // that makes it.
        const RenderOptions& options;
        const AudioSink& output;
        const std::function<void (double)>& progress;
        const std::function<void (long long)>& afterBlock;
        const double sampleRate;

        juce::AudioBuffer<double> block;
        juce::MidiBuffer midi;
        std::vector<Automation> events;
        // Points into events, which must not change once the constructor has sorted it.
        std::vector<Automation>::const_iterator next;
        long long processed = 0, written = 0;
    };
}

void configure (VantrelProcessor& processor, const RenderOptions& options, int numChannels,
                const juce::MemoryBlock* savedState)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);

    // A render's frames fall where they always have, whatever instances the
    // process made before; a state says otherwise.
    processor.setGridPhase (0.0);
    if (savedState != nullptr)
        processor.setStateInformation (savedState->getData(), (int) savedState->getSize());

    // As a host's preset menu chooses it.
    if (const auto* preset = findFactoryPreset (options.preset))
        processor.setCurrentProgram ((int) (preset - factoryPresets().data()));

    for (const auto& change : options.parameters)
        apply (processor, change);

    if (! options.points.empty())
    {
        Curve curve;
        for (const auto& point : options.points)
            curve.points[(size_t) curve.count++] = point;
        processor.setCurve (curve);
    }
}

void BufferSource::read (juce::AudioBuffer<double>& destination, long long start, int numSamples)
{
    // From 900 in 1000 samples, a request for 512 copies 100 and clears 412. A start past the end,
    // as in a tail, clamps to 0 and gives pure silence.
    const int available = (int) std::clamp<long long> (audio.getNumSamples() - start, 0, numSamples);
    for (int c = 0; c < destination.getNumChannels(); ++c)
    {
        if (available > 0)
            destination.copyFrom (c, 0, audio, c, (int) start, available);
        destination.clear (c, available, numSamples - available);
    }
}

std::vector<LatencyStretch> render (VantrelProcessor& processor, AudioSource& input, const RenderOptions& options,
                                    const AudioSink& output,
                                    const std::function<void (double)>& progress,
                                    const std::function<void (long long)>& afterBlock)
{
    return StretchRender (processor, input, options, output, progress, afterBlock).run();
}

juce::AudioBuffer<double> render (VantrelProcessor& processor, const juce::AudioBuffer<double>& input,
                                  double sampleRate, const RenderOptions& options)
{
    BufferSource source (input, sampleRate);
    juce::AudioBuffer<double> result (input.getNumChannels(), input.getNumSamples());
    int position = 0;
    // The sink must copy, because the view's memory is reused for the next block. The lengths
    // handed on add up to the input's, so result is filled exactly.
    render (processor, source, options, [&] (const juce::AudioBuffer<double>& audio, int n)
    {
        for (int c = 0; c < result.getNumChannels(); ++c)
            result.copyFrom (c, position, audio, c, 0, n);
        position += n;
    });
    return result;
}

} // namespace vantrel::render
