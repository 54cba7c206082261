/*
 * Drives the processor as a host does, with layouts, parameters, prepareToPlay and blocks of
 * noise, and checks its answers, sound, latency and curve handling. Most sound checks are exact:
 * the output must equal the input, a delayed input, a second processor or a vantrel::Engine given
 * the same settings and blocks. Such a comparison holds only if both sides get the same settings,
 * block pieces and curve changes in the same order. The noise is drawn from seed(), so one seed
 * gives the same run again.
 */
#include "ProcessorFixture.h"
#include "dsp/FactoryPresets.h"
#include "tests/common/Seed.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using namespace vantrel::test;

namespace
{
    // Compares with no tolerance, so a difference in the last bit fails, and so does a NaN, which
    // equals nothing. The sizes are compared first, which also keeps the indexes into b within
    // range.
    template <typename Sample>
    bool sameAudio (const juce::AudioBuffer<Sample>& a, const juce::AudioBuffer<Sample>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (c, i) != b.getSample (c, i))
                    return false;
        return true;
    }

    // processBlock takes its MIDI buffer by non-const reference, so a temporary will not do; one
    // empty buffer serves every test.
    juce::MidiBuffer noMidi;
}

TEST (Processor, FixedAnswersToTheHost)
{
    VantrelProcessor p;
    EXPECT_EQ (p.getName(), "Vantrel");
    EXPECT_TRUE (p.supportsDoublePrecisionProcessing());
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.2);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), (int) vantrel::factoryPresets().size());
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    for (int i = 0; i < p.getNumPrograms(); ++i)
        EXPECT_TRUE (p.getProgramName (i).isNotEmpty()) << i;   // validators refuse an empty name
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    VantrelProcessor p;
    using Set = juce::AudioChannelSet;
    // Equal sides are not enough, as the 5.1 row shows, and neither is a mono or stereo set on one
    // side only.
    struct Row { Set in, out; bool accepted; };
    const Row rows[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
    };
    for (const auto& row : rows)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.in);
        layout.outputBuses.add (row.out);
        // This only asks about the layout and does not apply it, so one processor can serve all
        // the rows.
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), row.accepted)
            << row.in.getDescription() << " -> " << row.out.getDescription();
    }
}

TEST (Processor, AudioPassesUntouchedBeforePreparation)
{
    VantrelProcessor p;
    auto buffer = noiseBuffer<float> (2, 300, seed());
    // The noise buffer owns its samples, so the copy gets its own and processBlock, which works in
    // place, cannot change it.
    const auto original = buffer;
    p.processBlock (buffer, noMidi);
    EXPECT_TRUE (sameAudio (buffer, original));
}

TEST (Processor, SmallHostBlocksGetASixtyFourSampleScratchAndLargeBlocksRunInPieces)
{
    VantrelProcessor p;
    setParameter (p, "quality", 0.0f);
    setParameter (p, "output", 6.0f);
    p.prepareToPlay (48000, 32);
    EXPECT_EQ (p.getPreparedBlockSize(), 64);

    // A 200-sample block runs as 64 + 64 + 64 + 8: the same as an engine
    // driven in those pieces, and nothing beyond the prepared size is touched.
    auto buffer = noiseBuffer<double> (2, 200, seed());
    auto expected = buffer;
    p.processBlock (buffer, noMidi);

    // Prepared with 64, the raised size, and not with the 32 the host announced. The settings
    // repeat the two parameters set above: quality 0 is hq = false, and output is 6 dB.
    vantrel::Engine reference;
    reference.settings.hq = false;
    reference.settings.outputDb = 6.0;
    reference.prepare (48000, 2, 64);
    for (int start : { 0, 64, 128, 192 })
    {
        // The engine works in place on two channel pointers moved to the start of the piece; the
        // last piece starts at 192 and takes min (64, 200 - 192) = 8 samples.
        double* channels[] = { expected.getWritePointer (0, start), expected.getWritePointer (1, start) };
        reference.process (channels, std::min (64, 200 - start));
    }
    EXPECT_TRUE (sameAudio (buffer, expected));
}

TEST (Processor, ChannelCountsDifferentFromThePreparedOnes)
{
    VantrelProcessor p;
    // prepareToPlay is told no channel count, so the layout has to be set before it for the
    // processor to be prepared in mono.
    useChannels (p, 1);
    p.prepareToPlay (48000, 256);

    auto wider = noiseBuffer<float> (2, 256, seed());
    p.processBlock (wider, noMidi);
    EXPECT_EQ (wider.getMagnitude (1, 0, 256), 0.0f) << "extra output channels come out silent";

    // Keeps its default layout, which is stereo, so the one-channel buffer below is narrower than
    // what was prepared.
    VantrelProcessor stereo;
    stereo.prepareToPlay (48000, 256);
    auto narrower = noiseBuffer<float> (1, 256, seed());
    const auto original = narrower;
    stereo.processBlock (narrower, noMidi);
    EXPECT_TRUE (sameAudio (narrower, original)) << "fewer channels than prepared pass through untouched";

}

TEST (Processor, AnEmptyBlockChangesNothing)
{
    // Some hosts send blocks of no samples; the stream goes on as if none
    // had come, in both qualities.
    for (const float quality : { 0.0f, 1.0f })
    {
        VantrelProcessor withEmpty, without;
        for (auto* p : { &withEmpty, &without })
        {
            // New instances start their frame grids at different phases. Both are put on the same
            // one, or their HQ frames would fall on different samples and the comparison would
            // fail without any empty block.
            p->setGridPhase (0.0);
            setParameter (*p, "quality", quality);
            setParameter (*p, "amount", 80.0f);
            p->prepareToPlay (48000, 256);
        }
        // 40 blocks of 256 are 10240 samples, well past the 4096 samples of HQ latency, so the
        // delayed sound is compared too and not just the silence before it.
        for (int block = 0; block < 40; ++block)
        {
            auto a = noiseBuffer<float> (2, 256, seed() + (std::uint32_t) block), b = a;
            // Blocks 1, 4, 7 and so on up to 37 are preceded by an empty one, in one processor
            // only.
            if (block % 3 == 1)
            {
                juce::AudioBuffer<float> empty (2, 0);
                withEmpty.processBlock (empty, noMidi);
            }
            withEmpty.processBlock (a, noMidi);
            without.processBlock (b, noMidi);
            ASSERT_TRUE (sameAudio (a, b)) << (quality > 0.0f ? "HQ" : "Live") << ", block " << block;
        }
    }
}

TEST (Processor, SetCurveClampsAndCountsOnlyRealChanges)
{
    VantrelProcessor p;
    vantrel::Curve curve;
    curve.count = 9;
    for (auto& point : curve.points)
        point = { 440, 0.5, 1 };
    // Each value lies outside its range: 50000 is cut to 20000, -1 raised to 0 and 9 cut to 4,
    // just as the count of 9 becomes 6.
    curve.points[3] = { 50000, -1, 9 };

    const int before = p.getCurveGeneration();
    p.setCurve (curve);
    // The same out-of-range curve again. It counts as no change only if it is clamped before it is
    // compared with the stored one, which already holds the clamped values.
    p.setCurve (curve);
    EXPECT_EQ (p.getCurveGeneration(), before + 1);

    const auto stored = p.getCurve();
    EXPECT_EQ (stored.count, 6);
    EXPECT_EQ (stored.points[3], (vantrel::CurvePoint { 20000, 0, 4 }));
    EXPECT_EQ (stored.points[0], (vantrel::CurvePoint { 440, 0.5, 1 }));

    // The next block hands it to the engine.
    p.prepareToPlay (48000, 64);
    // A real change, made after prepareToPlay, so that the generation moves on and only the block
    // below can bring the new curve into use.
    curve.points[0].amount = 1.5;
    p.setCurve (curve);
    auto buffer = noiseBuffer<float> (2, 64, seed());
    p.processBlock (buffer, noMidi);
    EXPECT_EQ (p.getCurveGenerationInUse(), p.getCurveGeneration());
}

TEST (Processor, LatencyFollowsQualityAndRateButNotBypass)
{
    struct Row { double rate; bool hq; bool bypass; int expected; };
    const Row rows[] {
        { 44100, true, false, 4096 }, { 48000, true, false, 4096 }, { 96000, true, false, 8192 },
        { 192000, true, false, 16384 }, { 48000, false, false, 0 }, { 96000, false, false, 0 },
        { 48000, true, true, 4096 }, { 48000, false, true, 0 },
    };

    for (const auto& row : rows)
    {
        VantrelProcessor p;
        p.prepareToPlay (row.rate, 512);
        // Set after prepareToPlay, so the Live rows check that a prepared processor changes its
        // latency, not just that it starts with the right one.
        setParameter (p, "quality", row.hq ? 1.0f : 0.0f);
        setParameter (p, "bypass", row.bypass ? 1.0f : 0.0f);
        EXPECT_EQ (latencyOnceReported (p, row.expected), row.expected) << row.rate << (row.hq ? " HQ" : " Live");
    }

    VantrelProcessor p;
    p.prepareToPlay (48000, 512);
    // Rounded to the nearest millisecond: 4096 / 48000 is 85.3 ms and gives 85, while 4096 / 44100
    // is 92.9 ms and gives 93.
    EXPECT_EQ (p.getLatencyMilliseconds(), 85);
    p.prepareToPlay (44100, 512);
    EXPECT_EQ (p.getLatencyMilliseconds(), 93);
    setParameter (p, "quality", 0.0f);
    // Read with no message loop run in between: this figure follows the parameter at once, unlike
    // the latency reported to the host.
    EXPECT_EQ (p.getLatencyMilliseconds(), 0);
}

TEST (Processor, HostBypassAndBypassParameterGiveTheDelayedDrySignal)
{
    for (bool viaHost : { true, false })
    {
        VantrelProcessor p;
        // A gain of about four times, which would show in every non-zero sample if bypass let it
        // through.
        setParameter (p, "output", 12.0f);
        if (! viaHost)
            setParameter (p, "bypass", 1.0f);
        p.prepareToPlay (48000, 512);

        // 6144 samples make 12 blocks of 512: the first 4096 fill the delay, and the other 2048
        // are what the comparison needs.
        auto input = noiseBuffer<float> (2, 4096 + 2048, seed());
        auto buffer = input;
        for (int start = 0; start < buffer.getNumSamples(); start += 512)
        {
            // Refers to the samples of the large buffer without copying them, so the result lands
            // in place and can be read as one stream afterwards.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, 512);
            if (viaHost)
                p.processBlockBypassed (block, noMidi);
            else
                p.processBlock (block, noMidi);
        }

        // Output sample 4096 must be input sample 0, and so on; the samples before that are not
        // compared. The assert stops at the first mismatch instead of printing thousands.
        for (int c = 0; c < 2; ++c)
            for (int i = 4096; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i - 4096)) << (viaHost ? "host" : "parameter");
        EXPECT_EQ (p.getLatencySamples(), 4096);
    }
}

TEST (Processor, DisplayCurveFollowsQuality)
{
    VantrelProcessor p;
    // A new processor's curve is flat at 1. No prepareToPlay is called in this test, so the
    // display has to work without it.
    for (float v : p.getDisplayCurve())
        EXPECT_EQ (v, 1.0f);

    vantrel::Curve curve;
    curve.count = 1;
    curve.points[0] = { 1000, 0, 1 };
    p.setCurve (curve);

    const auto hq = p.getDisplayCurve();
    setParameter (p, "quality", 0.0f);
    // Read again straight after the parameter change, with no block processed, so the display must
    // follow the parameter and not the audio thread.
    const auto live = p.getDisplayCurve();

    // Point 149 of 256 sits closest to 1 kHz; HQ draws the curve itself, Live
    // the smoothed curve its bells can follow, which cannot reach as deep.
    const int nearest = 149;
    EXPECT_NEAR (hq[nearest], curve.valueAt (20.0 * std::pow (1000.0, nearest / 255.0)), 1e-6);
    EXPECT_GT (live[nearest], hq[nearest] + 0.1f);
    EXPECT_LT (live[nearest], 1.0f);
}

TEST (Processor, InstancesMadeTogetherStartTheirFrameGridsInDifferentGraces)
{
    // A session that makes 32 instances one after another, however many the
    // process made before, has one frame grid starting in each of the
    // large hop's 32 graces, so no two do their large frames in one block.
    constexpr int gracesPerHop = 32;
    std::vector<std::unique_ptr<VantrelProcessor>> session;
    std::set<int> graces;
    for (int made = 0; made < gracesPerHop; ++made)
    {
        session.push_back (std::make_unique<VantrelProcessor>());
        // Truncation turns a phase into the number of its grace: 0.5 gives 16. The set drops
        // repeats, so it reaches 32 only if no two instances share a grace.
        graces.insert ((int) (session.back()->getGridPhase() * gracesPerHop));
    }
    EXPECT_EQ ((int) graces.size(), gracesPerHop);
}

TEST (Processor, CurveEditsTakeEffectAtTheBlockThatTakesThemSampleForSample)
{
    // The processor hands evaluated curves over between threads; the engine
    // driven directly, with the same curve set before the same blocks, is
    // what the sound must equal, in both qualities and at two rates.
    std::mt19937 rng (seed());
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    auto randomCurve = [&]
    {
        vantrel::Curve curve;
        // unit gives 0 up to but not including 1, so the count runs from 0 to 6 and an empty curve
        // comes up too.
        curve.count = (int) (unit (rng) * 7.0);
        for (auto& point : curve.points)
            point = { 20.0 * std::pow (1000.0, unit (rng)), 2.0 * unit (rng), 0.3 + 3.7 * unit (rng) };
        // setCurve clamps what it is given. Clamping here as well means the reference engine
        // starts from the same curve.
        return curve.clamped();
    };

    for (const double rate : { 44100.0, 192000.0 })
        for (const bool hq : { true, false })
        {
            VantrelProcessor p;
            setParameter (p, "quality", hq ? 1.0f : 0.0f);
            setParameter (p, "amount", 80.0f);
            p.prepareToPlay (rate, 256);

            vantrel::Engine reference;
            reference.settings.amount = 80.0;
            reference.settings.hq = hq;
            // Takes over the phase this processor was given, so that the frames of both start on
            // the same samples; otherwise the exact comparison could not hold in HQ.
            reference.setGridPhase (p.getGridPhase());
            reference.prepare (rate, 2, 256);
            vantrel::Engine::CurveTables referenceTables;
            // Sized once, after prepare; each curve change below refills the same tables.
            reference.sizeCurveTables (referenceTables);

            auto audio = noiseBuffer<double> (2, 256 * 60, seed());
            juce::AudioBuffer<double> expected (audio);
            for (int block = 0; block < 60; ++block)
            {
                // About 18 of the 60 blocks bring a new curve, so changes come both in consecutive
                // blocks and after longer gaps.
                if (unit (rng) < 0.3)
                {
                    const auto curve = randomCurve();
                    p.setCurve (curve);
                    // The engine takes a curve in two steps, evaluating it into the tables and
                    // then adopting them. Both come before this block is processed, because the
                    // processor must use the curve from the block's first sample.
                    reference.fillCurveTables (curve, referenceTables);
                    reference.useCurveTables (referenceTables);
                }
                juce::AudioBuffer<double> view (audio.getArrayOfWritePointers(), 2, block * 256, 256);
                p.processBlock (view, noMidi);
                double* channels[] { expected.getWritePointer (0, block * 256), expected.getWritePointer (1, block * 256) };
                // Runs on its own copy of the input, at the same offset and block size as the
                // processor's view.
                reference.process (channels, 256);
            }
            EXPECT_TRUE (sameAudio (audio, expected)) << rate << (hq ? " HQ" : " Live");
        }
}
