// A hostile host: every rate, channel counts that do not match, block sizes
// from 0 to far beyond the announced size, preparation again mid-stream,
// parameters automated every block and host bypass toggled, and bursts of
// non-finite samples. The plug-in must keep working, stay finite and never
// allocate while processing.

#include "AllocationCounter.h"
#include "ProcessorFixture.h"
#include "dsp/Parameters.h"
#include "tests/common/Seed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace vantrel::test;

namespace
{
    // Input peaks at 0.5; Output (+36 dB), auto gain (×16), restoration
    // (×2.4 at most) and its attack lift (×2) cannot take it past this.
    constexpr float outputBound = 0.5f * 63.1f * 16.0f * 2.4f * 2.0f;

    // Draws its values in a fixed order from the test's generator, so one seed fixes the whole run
    // of automation. It is called before the AllocationCounter comes into scope, so whatever the
    // notifications allocate is not counted.
    void automate (VantrelProcessor& p, std::mt19937& rng, int block)
    {
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        auto& tree = p.getParameterTree();
        for (const char* id : { vantrel::ids::amount, vantrel::ids::shape, vantrel::ids::restore, vantrel::ids::mix, vantrel::ids::output })
            tree.getParameter (id)->setValueNotifyingHost (unit (rng));
        for (const char* id : { vantrel::ids::autoGain, vantrel::ids::delta, vantrel::ids::character, vantrel::ids::bypass })
            tree.getParameter (id)->setValueNotifyingHost (unit (rng) < 0.5f ? 0.0f : 1.0f);
        // Quality is drawn on blocks 3, 7, 11 and so on up to 35, nine times in a run of 36
        // blocks; a draw that repeats the old value leaves the mode as it was.
        if (block % 4 == 3)
            tree.getParameter (vantrel::ids::quality)->setValueNotifyingHost (unit (rng) < 0.5f ? 0.0f : 1.0f);
    }

    // Reads Quality as it stands now, so the caller must ask after automate has run for the block.
    // The rate is passed in and has to be the one last given to prepareToPlay.
    int expectedLatency (VantrelProcessor& p, double rate)
    {
        return vantrel::Engine::latencyFor (rate, p.getParameterTree().getRawParameterValue (vantrel::ids::quality)->load() >= 0.5f);
    }

    template <typename Sample>
    ::testing::AssertionResult finiteAndBounded (const juce::AudioBuffer<Sample>& buffer, int channels)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto v = buffer.getSample (c, i);
                // NaN compares false with everything, so the bound alone would let it through; the
                // isfinite test catches it. The bound works out at about 2423.
                if (! std::isfinite ((double) v) || std::abs ((double) v) > outputBound)
                    return ::testing::AssertionFailure() << "channel " << c << " sample " << i << " is " << v;
            }
        return ::testing::AssertionSuccess();
    }
}

// One generator runs through all 24 pairs of rate and channel count, so the input of a late block
// depends on every draw before it. Repeating a failure takes the same seed and the whole test, not
// just the failing pair.
TEST (HostAbuse, EveryRateChannelMismatchBlockSizeAndAutomation)
{
    const double rates[] { 1000, 2000, 3000, 8000, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000 };
    // Blocks 0 to 9 take these lengths in turn, the empty block first. Later blocks are 1 to 3072
    // samples long, up to six times the announced 512, or three times the 1024 announced from
    // block 18 on.
    const int sizes[] { 0, 1, 2, 31, 32, 33, 64, 511, 4096, 8192 };
    std::mt19937 rng (seed());

    for (double rate : rates)
        for (int channels : { 1, 2 })
        {
            VantrelProcessor p;
            useChannels (p, channels);
            p.prepareToPlay (rate, 512);
            const auto where = std::to_string ((int) rate) + " Hz, " + std::to_string (channels) + " ch";

            for (int block = 0; block < 36; ++block)
            {
                if (block == 18)
                {
                    // The host changes its mind mid-stream.
                    p.releaseResources();
                    // The detour has to use a different rate from the one under test, hence 96000
                    // when that is 48000. The second call restores the tested rate, which the
                    // latency check below relies on.
                    p.prepareToPlay (rate == 48000 ? 96000 : 48000, 256);
                    p.prepareToPlay (rate, 1024);
                }

                const int length = block < 10 ? sizes[block] : std::uniform_int_distribution<int> (1, 3 * 1024) (rng);
                // Block 4 gets one channel too many and block 6 one too few, which for a mono
                // processor means none at all. Block 34 meets both conditions and the first one
                // wins.
                const int bufferChannels = block % 5 == 4 ? channels + 1 : (block % 7 == 6 ? channels - 1 : channels);
                auto buffer = noiseBuffer<float> (std::max (bufferChannels, 0), length, rng());
                const auto original = buffer;

                automate (p, rng, block);
                juce::MidiBuffer midi;
                {
                    // The inner scope holds just the processing call and the reading of the count.
                    // The noise buffer, its copy and the message loop further down all allocate,
                    // so they have to stay outside it.
                    AllocationCounter counter;
                    if (block % 3 == 2)
                        p.processBlockBypassed (buffer, midi);
                    else
                        p.processBlock (buffer, midi);
                    ASSERT_EQ (counter.count(), 0) << where << ", block " << block;
                }

                if (bufferChannels < channels)
                {
                    // With a buffer of no channels this loop does not run, and the block only has
                    // to return without allocating.
                    for (int c = 0; c < bufferChannels; ++c)
                        for (int i = 0; i < length; ++i)
                            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i)) << where << ": fewer channels pass untouched";
                }
                else
                {
                    ASSERT_TRUE (finiteAndBounded (buffer, channels)) << where << ", block " << block;
                    for (int c = channels; c < bufferChannels; ++c)
                        ASSERT_EQ (buffer.getMagnitude (c, 0, length), 0.0f) << where << ": extra channels silent";
                }

                const int expected = expectedLatency (p, rate);
                // The report may arrive through the message thread, so the helper runs the message
                // loop before the value is compared.
                ASSERT_EQ (latencyOnceReported (p, expected), expected) << where << ", block " << block;
            }
        }
}

TEST (HostAbuse, NonFiniteBurstsLeaveNoTrace)
{
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(), 1e30f, -1e30f };

    for (bool hq : { true, false })
        for (bool character : { false, true })
            for (float restore : { 0.0f, 100.0f })
            {
                VantrelProcessor p;
                setParameter (p, "quality", hq ? 1.0f : 0.0f);
                setParameter (p, "character", character ? 1.0f : 0.0f);
                setParameter (p, "restore", restore);
                setParameter (p, "amount", 80.0f);
                p.prepareToPlay (48000, 512);
                const auto where = std::string (hq ? "HQ" : "Live") + (character ? " Character" : " Clean") + " Restore " + std::to_string ((int) restore);

                juce::MidiBuffer midi;
                std::mt19937 rng (seed());
                auto runBlock = [&] (juce::AudioBuffer<float>& block) { p.processBlock (block, midi); };

                // 40 blocks of 512 are 20480 samples, well past the HQ latency of 4096, so the
                // burst hits an engine already full of ordinary audio.
                for (int i = 0; i < 40; ++i)
                {
                    auto block = noiseBuffer<float> (2, 512, rng());
                    runBlock (block);
                }

                auto burst = noiseBuffer<float> (2, 512, rng());
                // The channel alternates while the six values repeat, so each channel gets three
                // of them. Sample 100 puts 1e30 in the left channel, 101 puts -1e30 in the right
                // and 102 puts NaN in the left.
                for (int i = 100; i < 164; ++i)
                    burst.setSample (i % 2, i, bad[(size_t) i % std::size (bad)]);
                runBlock (burst);

                // Within the latency plus 100 ms the output is ordinary audio again.
                const int settle = vantrel::Engine::latencyFor (48000, hq) + 4800;
                float peak = 0.0f;
                // In HQ settle is 4096 + 4800 = 8896, so the first block checked starts at 9216;
                // in Live settle is 4800 and checking starts at 5120. About one more second of
                // audio follows.
                for (int done = 0; done < settle + 48000; done += 512)
                {
                    auto block = noiseBuffer<float> (2, 512, rng());
                    runBlock (block);
                    if (done < settle)
                        continue;
                    ASSERT_TRUE (finiteAndBounded (block, 2)) << where << " at " << done;
                    peak = std::max (peak, block.getMagnitude (0, 512));
                }
                // Silence is finite and within the bound, so only this peak shows that the
                // processor did not go quiet after the burst.
                EXPECT_GT (peak, 0.01f) << where << ": not left silent";
            }
}
