// Runs the built vantrel-render as a process on small generated files.

#include "dsp/FactoryPresets.h"
#include "plugin/VantrelProcessor.h"
#include "tests/common/Seed.h"
#include "tests/common/Signals.h"
#include "tests/tools/RenderFixture.h"
#include "tools/FileRender.h"
#include "tools/RenderOptions.h"
#include "tools/Renderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <complex>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel::test;

namespace
{
    // The noise is seeded with seed() plus the channel number, so left and right differ and
    // swapped channels would show, while the sawtooth under it is common to both. The sawtooth's
    // pitch is reckoned for 48 kHz: written to a file of 96 kHz, its 180 Hz becomes 360 Hz.
    juce::AudioBuffer<float> noiseFile (int channels, int length)
    {
        juce::AudioBuffer<float> audio (channels, length);
        for (int c = 0; c < channels; ++c)
        {
            const auto x = sum (whiteNoise (length, seed() + (std::uint32_t) c, 0.2), sawtooth (180, 48000, length, 0.2));
            for (int i = 0; i < length; ++i)
                audio.setSample (c, i, (float) x[(size_t) i]);
        }
        return audio;
    }

    // Mono, with a peak of 0.5. Tests that bound a fade or count on headroom rely on that level.
    juce::AudioBuffer<float> sineFile (double freq, double rate, int length)
    {
        juce::AudioBuffer<float> audio (1, length);
        const auto x = sine (freq, rate, length, 0.5);
        for (int i = 0; i < length; ++i)
            audio.setSample (0, i, (float) x[(size_t) i]);
        return audio;
    }

    /** The largest second difference y[i+1] − 2·y[i] + y[i−1] relative to
        the signal's level around it (its peak within ±5 ms). For a sine of
        frequency f it never exceeds (2·sin(π·f/rate))² of the amplitude,
        even while the level moves; a click or a jump does. */
    float largestRelativeBend (const juce::AudioBuffer<float>& audio, int from)
    {
        // 5 ms at 48 kHz; audio at another rate would need another number.
        constexpr int around = 240;
        const int length = audio.getNumSamples();
        float largest = 0.0f;
        // Starts and stops far enough inside the buffer that the level window and both neighbours
        // of sample i exist. A buffer too short for that gives no rounds and the result 0.
        for (int i = std::max (from, around + 1); i < length - around - 1; ++i)
        {
            // Covers the samples from i - 240 to i + 239, more than one full period of a 220 Hz
            // tone (about 218 samples), so the peak does not dip near zero crossings.
            const float peak = audio.getMagnitude (0, i - around, 2 * around);
            const float bend = audio.getSample (0, i + 1) - 2.0f * audio.getSample (0, i) + audio.getSample (0, i - 1);
            // Near silence the quotient would blow up tiny rounding errors, so such places are
            // left out.
            if (peak > 1e-3f)
                largest = std::max (largest, std::abs (bend) / peak);
        }
        return largest;
    }
}

// Takes the settings through the whole chain: the command line, the render, the state file it
// saves, and a processor that loads this file. A setting lost at any step shows as a wrong value
// here.
TEST_F (RenderTest, OptionsReachTheParameters)
{
    writeWav ("in.wav", noiseFile (2, 4800), 48000);
    // As people type them: "=", a plus sign, words in any case, true and 1,
    // and "--" before the file names.
    const auto result = render ("--amount=71.5 --shape +12 --restore 40 --mix 63 --output-db -7.5 --auto-gain OFF"
                                " --delta true --character Character --quality LIVE --bypass 1"
                                " --point 250,1.5,1 --point 20,2,4 --save-state=" + path ("state.bin")
                                + " -- " + path ("in.wav") + " " + path ("out.wav"));
    // The state file is worth reading only after a successful render, so this check is fatal.
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::MemoryBlock state;
    ASSERT_TRUE (folder.getChildFile ("state.bin").loadFileAsData (state));
    VantrelProcessor decoded;
    decoded.setStateInformation (state.getData(), (int) state.getSize());

    // The keys are parameter ids, which differ from the option names in places: --output-db sets
    // "output" and --auto-gain sets "autoGain". Switches are stored as 0 or 1 and choices as their
    // index, so "LIVE" is 0 and "Character" is 1.
    const std::pair<const char*, float> expected[] {
        { "amount", 71.5f }, { "shape", 12.0f }, { "restore", 40.0f }, { "mix", 63.0f }, { "output", -7.5f },
        { "autoGain", 0.0f }, { "delta", 1.0f }, { "character", 1.0f }, { "quality", 0.0f }, { "bypass", 1.0f },
    };
    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ (decoded.getParameterTree().getRawParameterValue (id)->load(), value) << id;

    // Points are compared in the order they were typed; the one at 20 Hz stays second although its
    // frequency is lower.
    const auto curve = decoded.getCurve();
    ASSERT_EQ (curve.count, 2);
    EXPECT_EQ (curve.points[0], (vantrel::CurvePoint { 250, 1.5, 1 }));
    EXPECT_EQ (curve.points[1], (vantrel::CurvePoint { 20, 2, 4 })) << "the ends of every range";

    // The saved state loads back in as the starting point of another render.
    const auto again = render ("--state " + path ("state.bin") + " --amount 10 --save-state " + path ("state2.bin")
                               + " " + path ("in.wav") + " " + path ("out2.wav"));
    // This run gives Amount alone. It must override the 71.5 of the state, while Shape, which it
    // does not mention, has to keep the state's 12.
    ASSERT_EQ (again.exitCode, 0) << again.output;
    juce::MemoryBlock state2;
    folder.getChildFile ("state2.bin").loadFileAsData (state2);
    VantrelProcessor decoded2;
    decoded2.setStateInformation (state2.getData(), (int) state2.getSize());
    EXPECT_FLOAT_EQ (decoded2.getParameterTree().getRawParameterValue ("amount")->load(), 10.0f);
    EXPECT_FLOAT_EQ (decoded2.getParameterTree().getRawParameterValue ("shape")->load(), 12.0f);
}

// Renders the same audio twice, once by the program and once by calling the library's render in
// this process, and asks for equal samples. Both sides need the same block size and settings, as
// either could change the result.
TEST_F (RenderTest, RawOutputIsWhatTheProcessorGivesAHost)
{
    const auto input = noiseFile (2, 20000);
    writeWav ("in.wav", input, 48000);
    const auto result = render ("--raw --amount 80 --block 300 " + path ("in.wav") + " " + path ("out.wav"));
    // 4096 samples at 48 kHz are 4096 / 48000 = 85.3 ms. A raw render leaves this delay in the
    // file, so the summary has to name it.
    EXPECT_NE (result.output.find ("latency 4096 samples (85.3 ms) in the file"), std::string::npos) << "the delay the file holds: " << result.output;
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto rendered = readAudio ("out.wav");

    // A new processor with no state and with Amount alone set by hand, matching the command line
    // above.
    VantrelProcessor processor;
    vantrel::render::RenderOptions options;
    options.raw = true;
    options.blockSize = 300;
    options.parameters.push_back ({ "amount", 80.0f });
    vantrel::render::configure (processor, options, 2, nullptr);
    // The library renders in double precision; makeCopyOf converts the float input without loss.
    juce::AudioBuffer<double> audio;
    audio.makeCopyOf (input);
    const auto direct = vantrel::render::render (processor, audio, 48000, options);

    // The raw file is as long as the input: the delay at its start does not lengthen it.
    ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());
    // The file holds 32-bit floats, so the direct result is rounded to float first. After that the
    // samples must be equal, not merely close.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (c, i), (float) direct.getSample (c, i)) << c << ", " << i;
}

// Sets a grid phase in a saved state and compares program and library, with and without that
// state. The last check makes sure that the two phases really sound different, without which the
// others would prove little.
TEST_F (RenderTest, AStatesFrameGridIsTheOneItRendersWithAndWithoutOneTheStreamsStart)
{
    // A session's instance bounced from its saved state sounds as it did
    // in the session; a render with no state has the grid it always had,
    // however many instances the process made before.
    const auto input = noiseFile (2, 20000);
    writeWav ("in.wav", input, 48000);
    VantrelProcessor saved;
    // Half a frame's shift: a value other than the start's 0, so that losing it changes the
    // output.
    saved.setGridPhase (0.5);
    juce::MemoryBlock state;
    saved.getStateInformation (state);
    ASSERT_TRUE (folder.getChildFile ("state.bin").replaceWithData (state.getData(), state.getSize()));

    auto direct = [&] (const juce::MemoryBlock* withState)
    {
        VantrelProcessor processor;
        // Set before configure on purpose. This stands for a phase left over from elsewhere, which
        // configure has to replace, with the state's phase if there is one and with the stream's
        // start if not.
        processor.setGridPhase (0.25);
        vantrel::render::RenderOptions options;
        options.raw = true;
        vantrel::render::configure (processor, options, 2, withState);
        juce::AudioBuffer<double> audio;
        audio.makeCopyOf (input);
        return vantrel::render::render (processor, audio, 48000, options);
    };
    auto same = [] (const juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<double>& expected)
    {
        // Returns at the first sample that differs, and the caller decides whether a difference is
        // right or wrong: two of the three checks expect equality and one expects none.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                if (rendered.getSample (c, i) != (float) expected.getSample (c, i))
                    return false;
        return true;
    };

    // The one lambda makes both references, so they differ in nothing but the state handed to
    // configure.
    const auto atStart = direct (nullptr), atSavedPhase = direct (&state);
    ASSERT_EQ (render ("--raw --state " + path ("state.bin") + " " + path ("in.wav") + " " + path ("from-state.wav")).exitCode, 0);
    ASSERT_EQ (render ("--raw " + path ("in.wav") + " " + path ("plain.wav")).exitCode, 0);
    EXPECT_TRUE (same (readAudio ("from-state.wav"), atSavedPhase));
    EXPECT_TRUE (same (readAudio ("plain.wav"), atStart));
    EXPECT_FALSE (same (readAudio ("from-state.wav"), atStart)) << "the saved grid is heard";
}

// Bypass passes the input through, so in a compensated render each output sample must equal the
// input sample at the same index. An error of a single sample in the latency would fail at once.
TEST_F (RenderTest, CompensatedBypassGivesBackTheInput)
{
    for (double rate : { 44100.0, 96000.0 })
        for (const char* quality : { "hq", "live" })
        {
            const auto input = sineFile (440, rate, 30000);
            // A 32-bit float file by default, so writing and reading the input loses nothing and
            // equality can be asked for.
            writeWav ("in.wav", input, rate);
            const auto result = render (std::string ("--bypass on --quality ") + quality + " " + path ("in.wav") + " " + path ("out.wav"));
            ASSERT_EQ (result.exitCode, 0) << result.output;
            const auto output = readAudio ("out.wav");
            // A render that drops its latency without feeding as much after the input's end would
            // come out short; this catches it before the samples are compared.
            ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (0, i), input.getSample (0, i)) << rate << " " << quality << " sample " << i;
        }
}

TEST_F (RenderTest, SampleFormats)
{
    // Rounded to the nearest step without dither; TPDF dither adds noise of
    // at most one step before the rounding; floating point is exact.
    const auto input = sineFile (1000, 48000, 4800);
    writeWav ("in.wav", input, 48000);

    // `steps` is the largest error allowed, in steps of the file's own depth: half a step for
    // rounding, and one more where TPDF dither is added before it.
    struct Row { int bits; const char* dither; double steps; };
    for (const auto& row : { Row { 16, "none", 0.5 }, Row { 16, "tpdf", 1.5 }, Row { 24, "none", 0.5 }, Row { 24, "tpdf", 1.5 },
                             Row { 32, "tpdf", 0.0 } })
    {
        // Bypassed, so that the conversion to the file's sample format is the one thing that can
        // change a sample.
        ASSERT_EQ (render ("--bypass on --bits " + std::to_string (row.bits) + " --dither " + row.dither + " " + path ("in.wav") + " "
                           + path ("out.wav")).exitCode, 0);
        int bits = 0;
        const auto output = readAudio ("out.wav", &bits);
        // The depth is read back from the file; without this check, a file that stayed in floating
        // point would pass every error bound.
        EXPECT_EQ (bits, row.bits);
        // Full scale runs from -1 to 1, so a step is 2^(1 - bits): 1/32768 at 16 bits. The float
        // row gets a step of zero, which turns the bound below into a demand for equality.
        const double step = row.bits == 32 ? 0.0 : std::ldexp (1.0, 1 - row.bits);
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_LE (std::abs ((double) output.getSample (0, i) - (double) input.getSample (0, i)), row.steps * step)
                << row.bits << " bits, " << row.dither << ", sample " << i;
    }
}

TEST_F (RenderTest, DitherMakesTheRoundingANoiseThatDoesNotFollowTheSignal)
{
    // A 1 kHz tone three steps of 16 bits high: rounded alone, its error
    // repeats with the tone, as distortion does; dithered, what repeats of
    // it is only what is left of a noise averaged over a thousand periods.
    // Each render has the same noise, and WAV and FLAC get the same samples.
    constexpr int period = 48, length = 1000 * period;
    // A period is 48 samples because 48000 / 1000 = 48, a whole number. Sample i therefore always
    // falls on the same point of the tone as sample i + 48, which the averaging below needs.
    juce::AudioBuffer<float> input (1, length);
    for (int i = 0; i < length; ++i)
        input.setSample (0, i, (float) (3.0 / 32768.0 * std::sin (2.0 * std::numbers::pi * i / period)));
    writeWav ("quiet.wav", input, 48000);

    // The error averaged at each point of the period, in steps, RMS.
    auto repeatingError = [&] (const juce::AudioBuffer<float>& output)
    {
        // One sum for each of the 48 points of the period. Error that follows the tone adds up
        // over the 1000 periods, while independent noise largely cancels.
        std::array<double, period> sum {};
        // Multiplying by 32768 turns the error into steps of 16 bits.
        for (int i = 0; i < length; ++i)
            sum[(size_t) (i % period)] += ((double) output.getSample (0, i) - (double) input.getSample (0, i)) * 32768.0;
        double power = 0.0;
        // Each sum is divided by the 1000 periods to give a mean error, and the squares of the 48
        // means are averaged.
        for (const double s : sum)
            power += (s / (length / period)) * (s / (length / period)) / period;
        return std::sqrt (power);
    };
    std::map<std::string, juce::AudioBuffer<float>> outputs;
    for (const char* name : { "none.wav", "none.flac", "tpdf.wav", "tpdf-again.wav" })
    {
        // rfind with position 0 can match at the start only, so this asks whether the name begins
        // with "none".
        const std::string dither = std::string (name).rfind ("none", 0) == 0 ? "none" : "tpdf";
        ASSERT_EQ (render ("--bypass on --bits 16 --dither " + dither + " " + path ("quiet.wav") + " " + path (name)).exitCode, 0) << name;
        outputs[name] = readAudio (name);
        // The averaging indexes the output up to `length`, so a shorter file has to stop the test
        // here.
        ASSERT_EQ (outputs[name].getNumSamples(), length) << name;
    }

    // Undithered, the error repeats exactly and averaging takes nothing from it; evenly spread
    // rounding error would have an RMS of about 0.29 steps.
    EXPECT_GT (repeatingError (outputs["none.wav"]), 0.2);
    // TPDF dither and rounding together leave an error of about 0.5 steps RMS. Averaged over 1000
    // periods that falls by the square root of 1000 to about 0.016, well under the limit.
    EXPECT_LT (repeatingError (outputs["tpdf.wav"]), 0.05);
    for (int i = 0; i < length; ++i)
    {
        ASSERT_EQ (outputs["tpdf.wav"].getSample (0, i), outputs["tpdf-again.wav"].getSample (0, i)) << "the same noise, sample " << i;
        ASSERT_EQ (outputs["none.wav"].getSample (0, i), outputs["none.flac"].getSample (0, i)) << "WAV and FLAC, sample " << i;
    }
}

// Makes one bad input for each kind of trouble, then runs a table of command lines. For every row
// it checks the exit code, the message, that the message is a single line, and that nothing was
// left behind.
TEST_F (RenderTest, ErrorsSayWhatIsWrongAndLeaveNoOutput)
{
    writeWav ("in.wav", sineFile (440, 48000, 4800), 48000);
    // Has the extension of a WAV but none of its structure; it also serves below as a file that is
    // no saved state.
    folder.getChildFile ("text.wav").replaceWithText ("not audio");
    folder.getChildFile ("empty.bin").create();
    folder.getChildFile ("a-folder.wav").createDirectory();
    // A pipe nobody writes to would block a program that simply opened it for reading, so it has
    // to be recognised before it is opened.
    ASSERT_EQ (mkfifo (path ("pipe.wav").c_str(), 0644), 0);
    writeWav ("cut.wav", sineFile (440, 48000, 48000), 48000);
    // The header still promises one second, but about half of the samples are gone.
    std::filesystem::resize_file (path ("cut.wav"), (std::uintmax_t) folder.getChildFile ("cut.wav").getSize() / 2);
    {
        // A WAV whose format tag names no encoding there is.
        juce::MemoryOutputStream wav;
        // A tag that leaves everything else in order: the RIFF size is 36 + 200 = 236 bytes, and
        // the format chunk describes 16-bit mono at 48 kHz. The encoding is thus the one reason to
        // refuse the file.
        const int frames = 100, unknownEncoding = 0x1234;
        wav.write ("RIFF", 4); wav.writeInt (36 + frames * 2); wav.write ("WAVEfmt ", 8);
        wav.writeInt (16); wav.writeShort (unknownEncoding); wav.writeShort (1); wav.writeInt (48000); wav.writeInt (48000 * 2);
        wav.writeShort (2); wav.writeShort (16); wav.write ("data", 4); wav.writeInt (frames * 2);
        for (int i = 0; i < frames; ++i)
            wav.writeShort (0);
        folder.getChildFile ("unknown.wav").replaceWithData (wav.getData(), wav.getDataSize());
    }
    // 44.1 kHz is not among the rates Opus takes, which the .opus row below relies on.
    writeWav ("in44.wav", sineFile (440, 44100, 4410), 44100);
    // Six channels, cleared because a new buffer's content is undefined.
    juce::AudioBuffer<float> surround (6, 100);
    surround.clear();
    writeWav ("surround.wav", surround, 48000);

    const std::string in = path ("in.wav"), out = path ("out.wav");
    std::string sixPoints;
    // Seven rounds, one point more than the six the program takes.
    for (int i = 0; i < 7; ++i)
        sixPoints += " --point 100,0.5,1";

    // Code 2 goes with command lines that are wrong in themselves, code 1 with trouble that shows
    // once files and settings are looked at together. So --bitrate 600 gives 2, being out of range
    // for any Opus file, while 300 gives 1, being too much for this mono input.
    struct Row { std::string arguments; int exitCode; std::string message; };
    const Row rows[] {
        { path ("missing.wav") + " " + out, 1, "no such file" },
        { path ("text.wav") + " " + out, 1,
          "not an audio file it can read (WAV, AIFF, FLAC, MP3, Ogg Vorbis, Opus; other formats can come in through a pipe: ffmpeg -i" },
        { path ("surround.wav") + " " + out, 1, "only mono and stereo" },
        { path ("a-folder.wav") + " " + out, 1, "it is a folder" },
        { path ("pipe.wav") + " " + out, 1, "not a regular file" },
        { path ("cut.wav") + " " + out, 1, "the file is cut short" },
        { path ("unknown.wav") + " " + out, 1, "the file is damaged (its headers cannot be read)" },
        { in + " " + path ("out.m4a"), 1,
          "its name asks for no format it writes (wav, aiff, flac, mp3, ogg or opus); other formats through a pipe: vantrel-render ... INPUT - |" },
        { path ("in44.wav") + " " + path ("out.opus"), 1,
          "Opus files hold 8, 12, 16, 24 or 48 kHz, and the input is 44100 Hz; resample on the way out: vantrel-render ... INPUT - | ffmpeg" },
        { "--bitrate 300 " + in + " " + path ("out.opus"), 1, "--bitrate takes 6 to 256 kbit/s for mono Opus, not 300" },
        { "--bitrate 600 " + in + " " + path ("out.opus"), 2, "--bitrate takes a bit rate from 6 to 512 kbit/s, not '600'" },
        { "--vbr-quality 5 " + in + " " + out, 1, "--vbr-quality does not apply to WAV files" },
        { "--vbr-quality 11 " + in + " " + path ("out.mp3"), 2, "--vbr-quality takes a quality from 0 to 10, not '11'" },
        { "--bitrate 64 " + in + " " + path ("out.mp3"), 1, "--bitrate does not apply to MP3 files" },
        { "--loudness-target -16 " + in + " " + out, 2, "unknown option --loudness-target" },
        { "--loudness 3 " + in + " " + out, 2, "--loudness takes a loudness from -70 to -5 LUFS, not '3'" },
        { "--true-peak-max -2 " + in + " " + out, 2, "--true-peak-max is the ceiling of a loudness target: give --loudness LUFS too" },
        { "--amount 120 " + in + " " + out, 2, "from 0 to 100" },
        { "--output-db -30 " + in + " " + out, 2, "from -24 to 36" },
        { "--quality ultra " + in + " " + out, 2, "live or hq" },
        { "--bits 20 " + in + " " + out, 2, "16, 24 or 32" },
        { sixPoints + " " + in + " " + out, 2, "six points is the most" },
        { "--point 5,1,1 " + in + " " + out, 2, "from 20 to 20000 Hz" },
        { "--point 100,2.5,1 " + in + " " + out, 2, "an amount from 0 to 2" },
        { "--amount ++5 " + in + " " + out, 2, "from 0 to 100" },
        { "--delta maybe " + in + " " + out, 2, "takes off or on" },
        { "--automate 1,volume,3 " + in + " " + out, 2, "unknown parameter 'volume'" },
        { in, 2, "usage" },
        { in + " " + path ("no/such/folder/out.wav"), 1, "cannot write" },
        { "--state " + path ("missing.bin") + " " + in + " " + out, 1, "cannot read state" },
        { "--state " + path ("text.wav") + " " + in + " " + out, 1, "not a Vantrel state file" },
        { "--state " + path ("empty.bin") + " " + in + " " + out, 1, "not a Vantrel state file" },
        { "--snapshot " + path ("pic.png") + " --snapshot-scale 3 " + in + " " + out, 2, "from 0.75 to 2" },
        { "--snapshot " + path ("pic.png") + " --snapshot-scale x " + in + " " + out, 2, "from 0.75 to 2" },
        { "--snapshot " + path ("pic.png") + " --theme grey " + in + " " + out, 2, "light or dark" },
        { "--theme dark " + in + " " + out, 2, "--theme sets up the picture: give --snapshot FILE.png too" },
        { "--snapshot-scale 2 " + in + " " + out, 2, "--snapshot-scale sets up the picture" },
        { "--snapshot " + path ("victim.wav") + " " + in + " " + out, 1, "its name must end in .png" },
        // A folder whose permissions allow writing that still refuses files.
        { "--snapshot /proc/vantrel.png " + in + " " + out, 1, "cannot create a file there" },
    };

    for (const auto& row : rows)
    {
        // Rows share the folder and the output names, so an output left by one row would also fail
        // the rows after it.
        const auto result = render (row.arguments);
        EXPECT_EQ (result.exitCode, row.exitCode) << row.arguments << "\n" << result.output;
        EXPECT_NE (result.output.find (row.message), std::string::npos) << row.arguments << "\n" << result.output;
        // Output and errors arrive together here, so a single line break means that nothing else
        // was printed on either.
        EXPECT_EQ (std::count (result.output.begin(), result.output.end(), '\n'), 1) << "one line: " << result.output;
        // Looks for every output name in the list, whichever one the row asked for.
        for (const char* output : { "out.wav", "out.m4a", "out.opus", "out.mp3", "pic.png" })
            EXPECT_FALSE (folder.getChildFile (output).exists()) << row.arguments << ": " << output;
    }
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.tmp*").size(), 0) << "no temporary files left";
}

// Renders a steady sine through each kind of change and looks for sudden bends in the output. The
// sine's own curvature is known exactly, so anything clearly above it must come from the switch.
TEST_F (RenderTest, AutomationSwitchesAndRampsWithoutClicks)
{
    const double rate = 48000;
    const auto input = sineFile (220, rate, 48000);
    writeWav ("in.wav", input, rate);
    // For 220 Hz at 48 kHz this is about 0.0288, and its square, about 0.00083, is the largest
    // relative bend of the sine itself. With the factor 1.5 the limit is about 0.00124, whereas a
    // jump of one percent of the peak already gives about 0.01.
    const float step = 2.0f * std::sin (juce::MathConstants<float>::pi * 220.0f / 48000.0f);
    const float sineBend = step * step;
    const int settled = 9600;   // past the thinner's own response to the sudden start of the tone

    // Bypass mid-file: a 20 ms crossfade, never a click.
    ASSERT_EQ (render ("--quality live --amount 100 --automate 0.5,bypass,on " + path ("in.wav") + " " + path ("out.wav")).exitCode, 0);
    // The bypass point at 0.5 s is sample 24000, well past `settled`, so the switch lies inside
    // the stretch that is measured.
    EXPECT_LE (largestRelativeBend (readAudio ("out.wav"), settled), sineBend * 1.5f);

    // An Amount ramp up and back down, with the level left alone: smooth too.
    ASSERT_EQ (render ("--quality hq --auto-gain off --automate 0.25,amount,100 --automate 0.5,amount,0 " + path ("in.wav") + " " + path ("out.wav")).exitCode, 0);
    // Auto gain is off so that nothing but the Amount ramp moves the level.
    EXPECT_LE (largestRelativeBend (readAudio ("out.wav"), settled), sineBend * 1.5f);

    // Quality switch from HQ to Live at a block boundary: the output fades in
    // over 5 ms (240 samples) from silence.
    ASSERT_EQ (render ("--raw --quality hq --amount 0 --automate 0.5,quality,live " + path ("in.wav") + " " + path ("out.wav")).exitCode, 0);
    // Rendered raw, so the file holds the processor's own output with the fade still in it.
    const auto output = readAudio ("out.wav");
    // 0.5 s is sample 24000, and 24000 / 512 = 46.875, so the change takes effect at block 47: 47
    // * 512 = 24064.
    const int boundary = 24064;   // the first 512-sample boundary at or after 0.5 s
    // The input peaks at 0.5, so a linear fade can reach at most 0.5 * (i + 1) / 240: about 0.002
    // at the first sample and 0.5 at the last. The small extra is for float rounding.
    for (int i = 0; i < 240; ++i)
        ASSERT_LE (std::abs (output.getSample (0, boundary + i)), 0.5f * (float) (i + 1) / 240.0f + 1e-6f) << i;
    // Past the fade, Live at Amount 0 gives back the input at the same index, which also shows
    // that no delay is left after the switch.
    EXPECT_NEAR (output.getSample (0, boundary + 400), input.getSample (0, boundary + 400), 1e-6f);
}

// Walks the parser's own table of options, so a new option is tested without being added here.
// Only a new kind of argument needs a new example value.
TEST (RenderOptions, EveryOptionOfTheTableIsListedOnceInTheHelpAndTakesAValue)
{
    // A value each kind of argument takes; a choice takes its first word.
    const std::map<std::string, std::string> examples {
        { "PERCENT", "50" }, { "DB", "-3" }, { "N", "2" }, { "FREQ,AMOUNT,WIDTH", "200,1,1" }, { "T,NAME,VALUE", "1,amount,40" },
        { "FILE", "x.bin" }, { "FILE.png", "x.png" }, { "NAME", "Gentle" }, { "DIR", "out" }, { "LUFS", "-16" }, { "DBTP", "-1" },
        { "S", "1.5" }, { "Q", "4" }, { "KBPS", "96" },
    };
    // Fetched once, as one text, and searched for every option.
    const auto help = vantrel::render::usage();
    for (const auto& [name, argument] : vantrel::render::optionNames())
    {
        // A line break and two spaces come first, so mentions of an option inside another's
        // description do not count as its entry.
        const auto listed = "\n  --" + name + (argument.empty() ? "" : " " + argument);
        const auto at = help.find (listed);
        EXPECT_NE (at, std::string::npos) << name;
        // Looks again from just behind the first find. If there was none, at + 1 wraps round to 0
        // and this search also finds nothing, so one missing entry gives one failure.
        EXPECT_EQ (help.find (listed, at + 1), std::string::npos) << name << " is listed twice";

        std::vector<std::string> arguments { "--" + name };
        if (! argument.empty())
        {
            const auto example = examples.find (argument);
            // A choice is recognised by its '|'. An argument that is neither a choice nor in the
            // map stops the test and names what is missing, before the iterator is used.
            ASSERT_TRUE (argument.find ('|') != std::string::npos || example != examples.end()) << "an example value for " << argument;
            // The map goes first; otherwise the text up to the first '|' is a valid word of the
            // choice.
            arguments.push_back (example != examples.end() ? example->second : argument.substr (0, argument.find ('|')));
        }
        // Two file names make the command line complete, so that their absence cannot be the error
        // found.
        arguments.insert (arguments.end(), { "in.wav", "out.wav" });
        // Its value is taken; a mode check may still want other options.
        const auto parsed = vantrel::render::parseOptions (arguments);
        // These are the parser's phrases for refusing an option or its value. Any other error may
        // stand, as an option given alone can need a companion.
        for (const char* refusal : { "takes", "unknown option", "needs a value" })
            EXPECT_EQ (parsed.error.find (refusal), std::string::npos) << name << ": " << parsed.error;
    }
}

TEST_F (RenderTest, DemoHelpAndVersion)
{
    // --demo needs no input file: the one path given is the output.
    const auto demo = render ("--demo " + path ("demo.wav"));
    ASSERT_EQ (demo.exitCode, 0) << demo.output;
    EXPECT_NE (demo.output.find ("LUFS"), std::string::npos) << demo.output;
    EXPECT_NE (demo.output.find ("latency 4096 samples"), std::string::npos) << demo.output;
    // 48000 * 5 samples are five seconds at 48 kHz; the demo has to be longer than that.
    EXPECT_GT (readAudio ("demo.wav").getNumSamples(), 48000 * 5);

    const auto help = render ("--help");
    EXPECT_EQ (help.exitCode, 0);
    // Besides option names the list holds phrases that a user needs to find, such as a range and
    // the rule for curves given beside a state.
    for (const char* option : { "--amount", "--shape", "--restore", "--mix", "--output-db", "--auto-gain", "--delta",
                                "--character", "--quality", "--bypass", "--point", "--automate", "--state",
                                "--save-state", "--block", "--bits", "--raw", "--demo", "--snapshot", "example",
                                "20 to 20000 Hz", "replace the curve of a loaded --state" })
        EXPECT_NE (help.output.find (option), std::string::npos) << option;
    std::istringstream lines (help.output);
    // Checked line by line and without the line break, so a line of exactly 80 characters passes.
    for (std::string line; std::getline (lines, line);)
        EXPECT_LE (line.size(), 80u) << "fits a terminal: " << line;
    EXPECT_EQ (render ("-h").output, help.output);

    // The version macro is a string literal, so the compiler joins the three pieces into one text.
    EXPECT_EQ (render ("--version").output, "vantrel-render " JucePlugin_VersionString "\n");
    EXPECT_EQ (render ("-V").output, "vantrel-render " JucePlugin_VersionString "\n");
}

TEST_F (RenderTest, SnapshotsPictureTheEditorAtTheEndOfTheRender)
{
    writeWav ("in.wav", noiseFile (2, 48000), 48000);
    // The two grounds, light and dark. The spectrum line is expected in whichever of them is not
    // the ground.
    const juce::Colour paper (0xffecebe6), ink (0xff0c0c0b);

    struct Row { std::string options; int width, height; juce::Colour ground; };
    // The picture is 960 by 600 at scale 1, which is also what the first row gets without naming a
    // scale. 0.75 gives 720 by 450 and 2 gives 1920 by 1200.
    const Row rows[] {
        { "--theme light", 960, 600, paper },
        { "--theme dark --snapshot-scale 0.75", 720, 450, ink },
        { "--theme light --snapshot-scale 2 --quality live --point 250,1.5,1", 1920, 1200, paper },
    };
    for (const auto& row : rows)
    {
        // Removes the last row's picture, so that a render which writes none cannot pass with the
        // old one. out.wav stays: a single render replaces an existing output without being told
        // to.
        folder.getChildFile ("pic.png").deleteFile();
        const auto result = render (row.options + " --snapshot " + path ("pic.png") + " " + path ("in.wav") + " " + path ("out.wav"));
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_NE (result.output.find ("pic.png"), std::string::npos) << result.output;

        const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile ("pic.png"));
        ASSERT_TRUE (image.isValid()) << row.options;
        EXPECT_EQ (image.getWidth(), row.width) << row.options;
        EXPECT_EQ (image.getHeight(), row.height) << row.options;
        // Positions below are given for the 960-wide layout and scaled to the row's picture: at
        // 0.75 the point (500, 560) becomes (375, 420).
        const float scale = (float) row.width / 960.0f;
        // A spot where nothing is drawn, so its colour is that of the theme's ground.
        EXPECT_EQ (image.getPixelAt ((int) (500 * scale), (int) (560 * scale)), row.ground) << row.options;

        // The analyser shows the render's audio: a spectrum line above the
        // plot's floor, in the middle of the plot.
        bool spectrumShown = false;
        // Goes down one column and stops at the first pixel of the line's colour. It need not know
        // how high the line stands, which depends on the audio.
        for (int y = (int) (100 * scale); y < (int) (400 * scale) && ! spectrumShown; ++y)
            spectrumShown = image.getPixelAt ((int) (300 * scale), y) == (row.ground == paper ? ink : paper);
        EXPECT_TRUE (spectrumShown) << row.options;
    }
}

// Tries to make the renderer write over its input, a pipe, a folder or a device, under plain names
// and under disguised ones. After every try the input is compared byte for byte with the copy
// taken at the start.
TEST_F (RenderTest, NoFileIsEverDestroyed)
{
    writeWav ("in.wav", sineFile (440, 48000, 4800), 48000);
    const auto in = folder.getChildFile ("in.wav");
    juce::MemoryBlock original;
    ASSERT_TRUE (in.loadFileAsData (original));

    folder.getChildFile ("folder").createDirectory();
    const auto fifo = folder.getChildFile ("pipe").getFullPathName().toStdString();
    // Besides the pipe there are two more ways to reach the input: a symbolic link, and a hard
    // link whose path looks like a file of its own. Comparing path texts would recognise neither.
    ASSERT_EQ (mkfifo (fifo.c_str(), 0644), 0);
    ASSERT_EQ (symlink (in.getFullPathName().toRawUTF8(), path ("link-to-input.wav").c_str()), 0);
    ASSERT_EQ (link (in.getFullPathName().toRawUTF8(), path ("hard-link.wav").c_str()), 0);

    const std::string src = path ("in.wav");
    struct Row { std::string arguments; std::string message; };
    // The "/./in.wav" row spells the input's path differently, and the rows with --save-state and
    // --snapshot aim at the input through a side output instead of the main one.
    const Row rows[] {
        { src + " " + src, "it is the input" },
        { src + " " + path ("link-to-input.wav"), "it is the input" },
        { src + " " + path ("hard-link.wav"), "it is the input" },
        { src + " " + folder.getFullPathName().toStdString() + "/./in.wav", "it is the input" },
        { src + " " + fifo, "it is a pipe" },
        { src + " " + path ("folder"), "it is a folder" },
        { src + " /dev/null", "device" },
        { src + " " + path ("missing/out.wav"), "no such folder" },
        { "--save-state " + src + " " + src + " " + path ("out.wav"), "it is the input" },
        { "--save-state " + path ("out.wav") + " " + src + " " + path ("out.wav"), "to the same file" },
        { "--snapshot " + src + " " + src + " " + path ("out.wav"), "it is the input" },
    };
    for (const auto& row : rows)
    {
        const auto result = render (row.arguments);
        // All of these are well-formed command lines, refused because of what the paths turn out
        // to be, hence 1 and not 2.
        EXPECT_EQ (result.exitCode, 1) << row.arguments << "\n" << result.output;
        EXPECT_NE (result.output.find (row.message), std::string::npos) << row.arguments << "\n" << result.output;
        // Reloaded after each row, so a failure names the command that did the damage.
        juce::MemoryBlock now;
        ASSERT_TRUE (in.loadFileAsData (now));
        EXPECT_EQ (now, original) << "the input is intact after " << row.arguments;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists()) << row.arguments;
    }

    struct stat info {};
    ASSERT_EQ (stat (fifo.c_str(), &info), 0);
    // A program that writes a temporary file and renames it over the output would turn the pipe
    // into a regular file. The message alone would not show that.
    EXPECT_TRUE (S_ISFIFO (info.st_mode)) << "the pipe is still a pipe";
    ASSERT_EQ (stat ("/dev/null", &info), 0);
    EXPECT_TRUE (S_ISCHR (info.st_mode));
    EXPECT_TRUE (folder.getChildFile ("link-to-input.wav").isSymbolicLink());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*temp*").size(), 0) << "no temporary files left";
}

TEST_F (RenderTest, StandardInputAndOutputCarryTheAudioAsFilesDo)
{
    // '-' reads stdin and writes stdout, bytes for bytes what files get;
    // the summary then goes to stderr. A WAV written to a pipe gives no
    // lengths (0xFFFFFFFF); its sound runs to the end of the stream.
    writeWav ("in.wav", noiseFile (2, 30000), 48000, 24);
    // These two renders from file to file are the references for the piped runs, which must repeat
    // their settings exactly.
    ASSERT_EQ (render ("--amount 60 " + path ("in.wav") + " " + path ("file.wav")).exitCode, 0);
    ASSERT_EQ (render ("--amount 60 --bits 16 " + path ("in.wav") + " " + path ("file.flac")).exitCode, 0);

    juce::MemoryBlock streamed;
    ASSERT_TRUE (folder.getChildFile ("in.wav").loadFileAsData (streamed));
    auto* bytes = static_cast<char*> (streamed.getData());
    const std::string_view dataName ("data");
    // The place of the first "data" in the file, where the audio chunk starts; its size follows
    // four bytes later.
    const auto data = std::search (bytes, bytes + streamed.getSize(), dataName.begin(), dataName.end()) - bytes;
    // Offset 4 holds the RIFF chunk's size and data + 4 the size of the audio. Filled with 0xFF,
    // both read 0xFFFFFFFF, as in a WAV whose writer could not go back to fill them in.
    for (const long at : { 4L, (long) data + 4 })
        std::memset (bytes + at, 0xFF, 4);
    ASSERT_TRUE (folder.getChildFile ("streamed.wav").replaceWithData (streamed.getData(), streamed.getSize()));

    // The shell commands use bare file names, which works because each one starts by changing into
    // the test's folder.
    const auto cd = "cd '" + folder.getFullPathName().toStdString() + "' && ";
    const auto renderer = std::string (VANTREL_RENDER);
    struct Row { std::string command, output, expected; };
    // In turn: stdin to a file, stdin to stdout, a WAV without lengths, and FLAC to stdout. The
    // last needs --format, since "-" has no extension to choose by.
    for (const auto& row : { Row { renderer + " --amount 60 - stdin.wav < in.wav", "stdin.wav", "file.wav" },
                             Row { "cat in.wav | " + renderer + " --amount 60 - - > piped.wav 2> said.txt", "piped.wav", "file.wav" },
                             Row { "cat streamed.wav | " + renderer + " --amount 60 - streamed-out.wav", "streamed-out.wav", "file.wav" },
                             Row { renderer + " --amount 60 --bits 16 --format flac - - < in.wav > piped.flac", "piped.flac", "file.flac" } })
    {
        // The brackets make the appended "2>&1" apply to the whole pipeline and not to its last
        // command alone.
        const auto result = RenderTest::run (cd + "(" + row.command + ")");
        ASSERT_EQ (result.exitCode, 0) << row.command << "\n" << result.output;
        // Whole files are compared, headers included, so an output that went through a pipe must
        // end up with the same lengths in its header.
        EXPECT_TRUE (folder.getChildFile (row.output).hasIdenticalContentTo (folder.getChildFile (row.expected))) << row.command;
    }
    EXPECT_TRUE (folder.getChildFile ("said.txt").loadFileAsString().contains ("wrote -")) << "the summary on stderr";

    // A closed pipe stops the render and leaves no temporary file behind.
    ASSERT_TRUE (folder.getChildFile ("tmp").createDirectory());
    // head leaves after 100 bytes, far fewer than the render writes. TMPDIR is relative to the
    // folder entered just before, which puts temporary files where the next line can count them.
    RenderTest::run (cd + "TMPDIR=tmp " + renderer + " --amount 60 - - < in.wav | head -c 100 > /dev/null");
    EXPECT_EQ (folder.getChildFile ("tmp").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    const auto inBatch = render ("- " + path ("in.wav") + " --out-dir " + path ("out"));
    // Refused as a wrong command line: a batch names its outputs after its inputs, and standard
    // input has no name.
    EXPECT_EQ (inBatch.exitCode, 2);
    EXPECT_NE (inBatch.output.find ("'-' (standard input) makes one render"), std::string::npos) << inBatch.output;
}

TEST_F (RenderTest, ASymbolicLinkOutputWritesItsTarget)
{
    writeWav ("in.wav", sineFile (440, 48000, 4800), 48000);
    folder.getChildFile ("elsewhere").createDirectory();
    const auto target = folder.getChildFile ("elsewhere/out.wav");
    // The target does not exist yet, so the link points at nothing until the render has made the
    // file behind it.
    ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(), path ("out.wav").c_str()), 0);

    const auto result = render (path ("in.wav") + " " + path ("out.wav"));
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // Renaming a finished temporary file over the link itself would leave a regular file here and
    // nothing in the target's folder.
    EXPECT_TRUE (folder.getChildFile ("out.wav").isSymbolicLink()) << "the link stays a link";
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (readAudio ("elsewhere/out.wav").getNumSamples(), 4800);
}

TEST_F (RenderTest, SummariesAndWarningsTellTheTruth)
{
    // Loud enough that 16-bit output clips; NaN and infinity in the input.
    auto loud = sineFile (440, 48000, 9600);
    // Four times a peak of 0.5 is 2.0, twice full scale. A float file keeps that, so the input
    // itself is intact and the trouble starts at the output.
    loud.applyGain (4.0f);
    // Two bad samples, one of each kind, which the summary must count as exactly 2 and keep out of
    // its peak figures.
    loud.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    loud.setSample (0, 200, std::numeric_limits<float>::infinity());
    writeWav ("loud.wav", loud, 48000);
    // A single sample: valid as a file, yet far too short for a loudness figure.
    writeWav ("one.wav", sineFile (440, 48000, 1), 48000);
    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    writeWav ("silence.wav", silence, 48000);

    struct Row { std::string arguments; std::vector<std::string> said; };
    // The automation row works because the input lasts 9600 / 48000 = 0.20 s and the change is set
    // for 5 s. The first and the fourth row clip alike but must get different advice, since a
    // float file keeps what a 16-bit one loses.
    const Row rows[] {
        { "--auto-gain off --output-db 6 --bits 16 " + path ("loud.wav") + " " + path ("out.wav"),
          { "samples were above full scale and are clipped in the 16-bit file", "lower --output-db by",
            "2 samples of the input were not numbers", "inf" } },
        { "--automate 5,bypass,on " + path ("loud.wav") + " " + path ("out.wav"), { "after the input's end (0.20 s)" } },
        { path ("one.wav") + " " + path ("out.wav"), { "too short to measure" } },
        { "--auto-gain off --output-db 6 " + path ("loud.wav") + " " + path ("out.wav"),
          { "samples are above full scale; the 32-bit float file keeps them, but a fixed-point copy of it would clip them" } },
        { path ("silence.wav") + " " + path ("out.wav"), { "integrated loudness silent in, silent out", "sample peak silent in, silent out; true peak silent out", "-200" } },
    };
    for (const auto& row : rows)
    {
        const auto result = render (row.arguments);
        // Warnings do not make a render fail, so every row ends with 0.
        EXPECT_EQ (result.exitCode, 0) << row.arguments << "\n" << result.output;
        for (size_t i = 0; i < row.said.size(); ++i)
        {
            // "inf" and "-200" stand for figures that must not appear.
            const bool expectAbsent = row.said[i] == "inf" || row.said[i] == "-200";
            // One comparison serves both kinds of text: being missing must equal being expected to
            // be missing. "inf" is looked for as "inf dBFS", since the letters alone also occur in
            // ordinary words.
            EXPECT_EQ (result.output.find (row.said[i] == "inf" ? "inf dBFS" : row.said[i]) == std::string::npos, expectAbsent)
                << row.arguments << ": " << row.said[i] << "\n" << result.output;
        }
    }
}

TEST_F (RenderTest, TheOutputsNameChoosesItsFormat)
{
    writeWav ("in.wav", sineFile (440, 48000, 4800), 48000);
    struct Row { const char* name; const char* format; int bits; };
    // FLAC and WAV get no --bits, so 24 and 32 are their defaults; AIFF is asked for 16. The
    // upper-case extension has to choose WAV as well.
    for (const auto& row : { Row { "out.flac", "FLAC file", 24 }, Row { "out.aiff", "AIFF file", 16 }, Row { "out.WAV", "WAV file", 32 } })
    {
        const auto result = render ((row.bits == 16 ? "--bits 16 " : "") + path ("in.wav") + " " + path (row.name));
        ASSERT_EQ (result.exitCode, 0) << row.name << "\n" << result.output;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // Opened through the format manager, so that the format named is one that really reads the
        // file and not merely what its extension says.
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (folder.getChildFile (row.name)));
        ASSERT_NE (reader, nullptr) << row.name;
        EXPECT_EQ (reader->getFormatName(), row.format);
        EXPECT_EQ ((int) reader->bitsPerSample, row.bits) << row.name;
        EXPECT_EQ (reader->lengthInSamples, 4800) << row.name;
    }
}

TEST_F (RenderTest, FilesMadeByOtherProgramsRenderAndCutShortOnesAreNamed)
{
    if (std::system ("command -v sox >/dev/null && command -v flac >/dev/null") != 0)
        GTEST_SKIP() << "sox or flac is not installed";

    // Shadows the fixture's run inside this test, which is why the timed renders further down call
    // RenderTest::run by its full name. Its ASSERT ends this lambda and not the test.
    auto run = [this] (const std::string& command)
    {
        const auto inFolder = "cd '" + folder.getFullPathName().toStdString() + "' && " + command + " 2>/dev/null";
        ASSERT_EQ (std::system (inFolder.c_str()), 0) << command;
    };
    // Three seconds of 24-bit stereo at 44.1 kHz, the source of all files below. Later commands
    // depend on the files of earlier ones.
    run ("sox -n -r 44100 -c 2 -b 24 tone.wav synth 3 sine 440 vol 0.5");
    run ("sox tone.wav -b 16 sox16.wav && sox tone.wav -b 24 sox24.wav && sox tone.wav -e floating-point -b 32 soxfloat.wav");
    run ("sox tone.wav -b 16 sox16.aiff && sox tone.wav -b 24 sox24.aiff");
    run ("sox tone.wav -b 16 sox16.flac && sox tone.wav -b 24 sox24.flac");
    run ("flac -s -o flac16.flac sox16.wav && flac -s -o flac24.flac sox24.wav");
    // The renderer's own FLAC joins the list, so it is also shown to read what it writes.
    ASSERT_EQ (render ("--bits 16 " + path ("tone.wav") + " " + path ("ours.flac")).exitCode, 0);

    for (const char* name : { "sox16.wav", "sox24.wav", "soxfloat.wav", "sox16.aiff", "sox24.aiff", "sox16.flac", "sox24.flac",
                              "flac16.flac", "flac24.flac", "ours.flac" })
    {
        const auto result = render (path (name) + " " + path ("out.wav"));
        EXPECT_EQ (result.exitCode, 0) << name << "\n" << result.output;
        // Every file holds the same three seconds, so one line of text fits all formats and
        // depths.
        EXPECT_NE (result.output.find ("3.00 s, 44100 Hz, 2 channels"), std::string::npos) << name << "\n" << result.output;
    }

    // Cut in the middle of the audio, the header still promising 3 s.
    for (const char* name : { "sox24.wav", "sox24.aiff", "sox24.flac" })
    {
        const auto cut = std::string ("cut-") + name;
        ASSERT_TRUE (folder.getChildFile (name).copyFileTo (folder.getChildFile (cut)));
        // Half of the file's bytes go while the header stays as it was.
        std::filesystem::resize_file (path (cut.c_str()), (std::uintmax_t) folder.getChildFile (name).getSize() / 2);
        const auto result = render (path (cut.c_str()) + " " + path ("cut-out.wav"));
        EXPECT_EQ (result.exitCode, 1) << cut << "\n" << result.output;
        // Matched up to "it holds 1." because the decimals depend on the header's size and, for
        // FLAC, on where the last whole block ends; half of three seconds is about 1.5.
        EXPECT_NE (result.output.find ("the file is cut short (its header promises 3.00 s, it holds 1."), std::string::npos)
            << cut << "\n" << result.output;
        EXPECT_FALSE (folder.getChildFile ("cut-out.wav").exists()) << cut;
    }

    // Headers that promise more than the file holds, refused at once with
    // their figures: twice the frames the file holds, and a count past what
    // any AIFF can hold, which once kept the renderer busy forever.
    const auto aiff = folder.getChildFile ("sox16.aiff");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (aiff.loadFileAsData (bytes));
    const auto* begin = static_cast<const char*> (bytes.getData());
    const std::string_view chunkName ("COMM");
    // The offset of the COMM chunk. If the text were absent, search would return the end and the
    // offset would equal the file's size.
    const auto comm = std::search (begin, begin + bytes.getSize(), chunkName.begin(), chunkName.end()) - begin;
    // The frame count takes the bytes comm + 10 to comm + 13; this makes sure that they exist
    // before they are overwritten.
    ASSERT_LT (comm + 14, (long) bytes.getSize());
    struct Damage { const char* name; std::uint32_t frames; const char* said; };
    // 2 * 3 * 44100 = 264600 frames are 6.00 s. 0xFC0033AE is 4227871662 frames, which at 44100 Hz
    // gives the 95870.11 s of the message.
    for (const auto& damage : { Damage { "twice.aiff", 2 * 3 * 44100, "the file is cut short (its header promises 6.00 s, it holds 3.00 s)" },
                                Damage { "huge.aiff", 0xFC0033AEu,
                                         "its header is damaged (it promises 95870.11 s, more than a file of its kind can hold; it holds 3.00 s)" } })
    {
        // Past the chunk's name (4 bytes), its size (4) and the channel count (2).
        auto* frames = static_cast<std::uint8_t*> (bytes.getData()) + comm + 10;
        // AIFF numbers are big-endian, so the first byte gets the top eight bits. All four are
        // written each time, leaving nothing of the previous damage.
        for (int b = 0; b < 4; ++b)
            frames[b] = (std::uint8_t) (damage.frames >> (24 - 8 * b));
        ASSERT_TRUE (folder.getChildFile (damage.name).replaceWithData (bytes.getData(), bytes.getSize()));
        // A renderer still busy after 60 seconds is stopped, and timeout's own exit code, 124,
        // then fails the check for 1.
        const auto result = RenderTest::run ("timeout 60 " + std::string (VANTREL_RENDER) + " " + path (damage.name) + " " + path ("damaged-out.wav"));
        EXPECT_EQ (result.exitCode, 1) << damage.name << "\n" << result.output;
        EXPECT_NE (result.output.find (damage.said), std::string::npos) << damage.name << "\n" << result.output;
        EXPECT_FALSE (folder.getChildFile ("damaged-out.wav").exists()) << damage.name;
    }
}

// The latency is 4096 samples in HQ and none in Live, so a render that dropped one fixed delay
// would be misaligned on one side of a switch.
TEST_F (RenderTest, EachStretchBetweenQualitySwitchesIsCompensatedByItsOwnLatency)
{
    // Bypassed, a compensated render gives back the input exactly, so any
    // misalignment on either side of a switch shows at once. Into Live, the
    // output fades in over 5 ms (240 samples) at the switch; into HQ, that
    // fade lies in the latency the render drops.
    const double rate = 48000;
    const auto input = sineFile (220, rate, 48000);
    writeWav ("in.wav", input, rate);
    constexpr int fade = 240;

    // `fadesAt` holds the output samples where a fade begins. Everywhere else the output must
    // equal the input.
    struct Row { std::string options; std::vector<int> fadesAt; std::string latency; };
    // Switches fall on the first block boundary at or after their time. With blocks of 256, 0.3 s
    // is sample 14400 and 14400 / 256 = 56.25, so it happens at 57 * 256 = 14592, or 0.304 s. With
    // blocks of 300, 0.5 s is block 80 exactly, hence 0.500.
    const Row rows[] {
        { "--quality hq --automate 0.5,quality,live", { 24064 }, "latency 4096 samples (85.3 ms), 0 from 0.501 s, each stretch compensated" },
        { "--quality live --block 300 --automate 0.5,quality,hq", {}, "latency 0 samples (0.0 ms), 4096 from 0.500 s, each stretch compensated" },
        { "--block 256 --automate 0.3,quality,live --automate 0.6,quality,hq --automate 0.6,amount,50", { 14592 },
          "latency 4096 samples (85.3 ms), 0 from 0.304 s, 4096 from 0.603 s, each stretch compensated" },
    };
    for (const auto& row : rows)
    {
        const auto result = render ("--bypass on " + row.options + " " + path ("in.wav") + " " + path ("out.wav"));
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // The summary gives the times at which the switches took effect, not the ones asked for.
        EXPECT_NE (result.output.find (row.latency), std::string::npos) << row.options << "\n" << result.output;

        const auto output = readAudio ("out.wav");
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples()) << row.options;
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // True for the 240 samples from each listed switch on; an empty list makes it false
            // throughout.
            const bool fading = std::any_of (row.fadesAt.begin(), row.fadesAt.end(), [i] (int at) { return i >= at && i < at + fade; });
            // During a fade the output may be anything up to the input's own size at that sample.
            // A misaligned or overshooting fade would exceed that near the sine's zero crossings.
            if (fading)
                ASSERT_LE (std::abs (output.getSample (0, i)), std::abs (input.getSample (0, i)) + 1e-6f) << row.options << ", sample " << i;
            else
                ASSERT_EQ (output.getSample (0, i), input.getSample (0, i)) << row.options << ", sample " << i;
        }
    }
}

namespace
{
    /** Starts the renderer as a child process with its output to /dev/null;
        0 if it could not start. With `hangupIgnored`, it starts as `nohup`
        starts it: with SIGHUP ignored. */
    pid_t startRenderer (const std::vector<std::string>& arguments, bool hangupIgnored = false)
    {
        std::vector<std::string> command { VANTREL_RENDER };
        // The word after the script becomes the shell's $0, and the rest, starting with the
        // renderer, is "$@". An ignored signal stays ignored across exec, and exec keeps the
        // process id, so the caller's signal reaches the renderer and not a shell around it.
        if (hangupIgnored)
            command = { "/bin/sh", "-c", "trap '' HUP; exec \"$@\"", "sh", VANTREL_RENDER };
        command.insert (command.end(), arguments.begin(), arguments.end());
        // Holds pointers into the strings of `command`, so that vector must not change from here
        // on.
        std::vector<char*> argv;
        for (auto& word : command)
            argv.push_back (word.data());
        // The argument list of a new process ends with a null pointer.
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        // Gives an error number instead of setting errno. It does not search PATH, so argv[0] has
        // to be a full or relative path.
        const int spawned = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        // 0 is never a child's id, but to kill() it means the caller's whole process group.
        // Callers must therefore check for it before they pass the value to interruptWhen.
        return spawned == 0 ? child : 0;
    }

    /** The renderer's temporary files in a folder and below it. */
    juce::Array<juce::File> temporaryFiles (const juce::File& folder)
    {
        // Searches subfolders too, since the temporary files of a render may lie beside its output
        // in "out".
        return folder.findChildFiles (juce::File::findFiles, true, "*_temp*");
    }

    /** Whether a temporary file below `folder` has grown past a megabyte. */
    bool writingBelow (const juce::File& folder)
    {
        // A megabyte is far more than a header: the renderer is then in the middle of the audio,
        // about 2.6 s into a stereo float file at 48 kHz.
        for (const auto& temporary : temporaryFiles (folder))
            if (temporary.getSize() >= 1000000)
                return true;
        return false;
    }

    /** How a renderer interrupted while writing ended. */
    struct Interrupted
    {
        bool wasWriting = false;   // the condition held when the signal was sent
        bool ended = false;        // the child was waited for
        int status = 0;            // its wait status
    };

    /** Waits until `ready` holds (ten seconds at most), then sends the
        renderer started as `child` the signal and waits for it to end. */
    Interrupted interruptWhen (pid_t child, const std::function<bool()>& ready, int signal)
    {
        // 2000 tries of 5 ms make the ten seconds, to which comes the time that `ready` itself
        // takes.
        for (int tries = 0; tries < 2000 && ! ready(); ++tries)
            usleep (5000);

        Interrupted result;
        // Asked once more right before the signal, so a wait that ran out is recorded as such
        // instead of passing for an interruption.
        result.wasWriting = ready();
        kill (child, signal);
        // Until it is waited for, an ended child keeps its process id, so the signal above cannot
        // reach some other process. This call blocks until the child has ended.
        result.ended = waitpid (child, &result.status, 0) == child;
        return result;
    }

    /** Runs the renderer and returns its peak resident size in kilobytes. */
    long peakKilobytes (const std::vector<std::string>& arguments)
    {
        // The renderer runs as a child of its own so that the figure leaves out what the test
        // process uses.
        const pid_t child = startRenderer (arguments);
        int status = 0;
        rusage usage {};
        // wait4 gives the usage of exactly this child. A failed start, a crash and an error exit
        // all give -1, so that a short failed run cannot pass for a frugal one.
        if (child == 0 || wait4 (child, &status, 0, &usage) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            return -1;
        // Linux counts ru_maxrss in kilobytes.
        return usage.ru_maxrss;
    }
}

// Compares the peak memory of a 10 s and a 180 s input. What the program needs anyway is in both
// and cancels out, so the difference shows what grows with length.
TEST_F (RenderTest, MemoryStaysFlatHoweverLongTheInput)
{
    writeNoise ("short.wav", 10);
    writeNoise ("long.wav", 180);

    // Held whole, three minutes of stereo took about 400 MB. (A sanitiser's
    // shadow memory, quarantine and history add their own, which stays flat
    // too.) A loudness target's two passes keep the first in a file.
    constexpr long mostGrowthKilobytes = 8 * 1024;
    // The second set adds a loudness target, whose gain is known only after the whole file has
    // been measured. That makes it the case most tempted to keep the audio in memory.
    for (const std::vector<std::string>& options : { std::vector<std::string> {}, std::vector<std::string> { "--loudness", "-16" } })
    {
        auto arguments = [&] (const char* input)
        {
            auto all = options;
            all.insert (all.end(), { path (input), path ("out.wav") });
            return all;
        };
        const long shortRun = peakKilobytes (arguments ("short.wav"));
        const long longRun = peakKilobytes (arguments ("long.wav"));
        ASSERT_GT (shortRun, 0);
        ASSERT_GT (longRun, 0);
        // Shows that the whole long file was rendered: a run that stopped early would use little
        // memory too.
        EXPECT_EQ (readAudio ("out.wav").getNumSamples(), 180 * 48000);
       #if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
        // Sanitisers add memory of their own, so the absolute limit of 100 MB applies without
        // them, while the limit on growth applies in every build.
        constexpr long mostKilobytes = 100 * 1024;
        EXPECT_LT (longRun, mostKilobytes);
       #endif
        // The extra 170 s would take about 32 MB even as 16-bit stereo, four times the growth
        // allowed, so holding the input whole cannot slip through.
        EXPECT_LT (longRun - shortRun, mostGrowthKilobytes) << "10 s took " << shortRun << " kB, 180 s " << longRun << " kB";
    }
}

TEST_F (RenderTest, ReadOnlyPlacesAreReportedBeforeAnyWork)
{
    writeWav ("in.wav", sineFile (440, 48000, 4800), 48000);
    folder.getChildFile ("locked").createDirectory();
    writeWav ("kept.wav", sineFile (440, 48000, 100), 48000);
    // Mode 0555 lets the folder be entered and listed, but no file be created in it; 0444 below
    // does the like for an existing file.
    ASSERT_EQ (chmod (path ("locked").c_str(), 0555), 0);
    ASSERT_EQ (chmod (path ("kept.wav").c_str(), 0444), 0);

    // Permissions bind everyone but the superuser: as root, run as nobody
    // (who may not write into a folder of root's either).
    const std::string as = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    if (geteuid() == 0)
    {
        // Temporary folders of root may be closed to others, and nobody has to get in to read the
        // input.
        ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
    }

    // Two different refusals: in the first the folder forbids a new file, in the second the file
    // itself forbids writing.
    for (const char* output : { "locked/out.wav", "kept.wav" })
    {
        const auto command = as + VANTREL_RENDER + " " + path ("in.wav") + " " + path (output) + " 2>&1";
        std::string said;
        FILE* pipe = popen (command.c_str(), "r");
        ASSERT_NE (pipe, nullptr);
        char chunk[512];
        while (fgets (chunk, sizeof (chunk), pipe) != nullptr)
            said += chunk;
        const int status = pclose (pipe);
        EXPECT_EQ (WEXITSTATUS (status), 1) << output << ": " << said;
        // The system's own wording has to reach the user, so that a matter of permissions is not
        // taken for a missing folder or a full disk.
        EXPECT_NE (said.find ("Permission denied"), std::string::npos) << output << ": " << said;
    }
    EXPECT_FALSE (folder.getChildFile ("locked/out.wav").exists());
    // Replacing a file by renaming needs permission on its folder alone, so a read-only file could
    // be lost that way. Its 100 samples show that the old content is still there.
    EXPECT_EQ (readAudio ("kept.wav").getNumSamples(), 100) << "a read-only file is left alone";
    // Gives back write permission so that TearDown can remove the folder.
    chmod (path ("locked").c_str(), 0755);
}

// Stops the renderer by five signals, in a single render and in a batch, while it is writing. Then
// come two special cases: a reader that goes away, and a start with SIGHUP ignored.
TEST_F (RenderTest, EveryWayOutRemovesTemporaryFilesAndKeepsFinishedOutputs)
{
    // Long enough that the signal arrives while it is being written.
    folder.getChildFile ("out").createDirectory();
    writeNoise ("first.wav", 2);
    writeNoise ("second.wav", 2);
    writeNoise ("long.wav", 120);
    const std::vector<std::string> single { path ("long.wav"), path ("out/long.wav") };
    // With two jobs the short file is finished while the long one is still being written, which
    // gives a finished and an unfinished output at the moment of the signal.
    const std::vector<std::string> batch { "--jobs", "2", path ("first.wav"), path ("long.wav"), "--out-dir", path ("out"), "--overwrite" };
    // readAudio returns an empty buffer for a missing or unreadable file, so this may be asked
    // again and again before the output exists.
    const auto firstDone = [this] { return readAudio ("out/first.wav").getNumSamples() == 2 * 48000; };

    for (const int signal : { SIGHUP, SIGPIPE, SIGTERM, SIGINT, SIGQUIT })
        for (const bool isBatch : { false, true })
        {
            // Starts each round with an empty folder; otherwise the first.wav of the round before
            // would satisfy firstDone at once.
            folder.getChildFile ("out").deleteRecursively();
            folder.getChildFile ("out").createDirectory();
            const auto where = std::string (strsignal (signal)) + (isBatch ? ", batch" : ", single render");

            const pid_t child = startRenderer (isBatch ? batch : single);
            // Fatal, because interruptWhen must not be given a process id of 0.
            ASSERT_NE (child, 0);
            // A batch is interrupted once its first output is complete, so that there is something
            // finished to keep. The single render just has to be writing.
            const auto end = interruptWhen (child, [&] { return writingBelow (folder) && (! isBatch || firstDone()); }, signal);
            // Without this a machine too slow or too fast for the wait would pass the checks below
            // with nothing having been interrupted.
            ASSERT_TRUE (end.wasWriting) << where;
            ASSERT_TRUE (end.ended) << where;
            // Tidying up and then exiting with a code of its own would not do: the parent has to
            // see death by that very signal, as it would without a handler.
            EXPECT_TRUE (WIFSIGNALED (end.status) && WTERMSIG (end.status) == signal)
                << where << ": ends by the signal, which a shell reports as 128 + its number; wait status " << end.status;
            EXPECT_TRUE (temporaryFiles (folder).isEmpty()) << where;
            EXPECT_FALSE (folder.getChildFile ("out/long.wav").exists()) << where;
            EXPECT_TRUE (! isBatch || firstDone()) << where << ": the finished output stays";
        }

    // stdout into a pipe closed early: the second short file's summary
    // finds nobody reading while the long one is being written.
    folder.getChildFile ("out").deleteRecursively();
    // bash is named because PIPESTATUS is not part of a plain sh. Its first entry is the
    // renderer's status, where the pipeline's own would be that of head.
    const auto piped = run ("bash -c '" + std::string (VANTREL_RENDER) + " --jobs 2 " + path ("first.wav") + " " + path ("long.wav") + " "
                            + path ("second.wav") + " --out-dir " + path ("out") + " | head -1; exit ${PIPESTATUS[0]}'");
    // SIGPIPE is 13, so the shell reports 141.
    EXPECT_EQ (piped.exitCode, 128 + SIGPIPE) << piped.output;
    EXPECT_TRUE (temporaryFiles (folder).isEmpty());
    EXPECT_FALSE (folder.getChildFile ("out/long.wav").exists());
    EXPECT_TRUE (firstDone());

    // Started as nohup starts it, a closed terminal does not stop it.
    folder.getChildFile ("out").deleteRecursively();
    // The last argument makes startRenderer ignore SIGHUP in the child. A renderer that installs
    // its handlers without looking would undo that and stop.
    const pid_t child = startRenderer ({ "--quality", "live", "--jobs", "2", path ("first.wav"), path ("long.wav"), "--out-dir", path ("out") },
                                       true);
    ASSERT_NE (child, 0);
    const auto end = interruptWhen (child, [&] { return writingBelow (folder); }, SIGHUP);
    ASSERT_TRUE (end.ended);
    EXPECT_TRUE (WIFEXITED (end.status) && WEXITSTATUS (end.status) == 0) << end.status;
    // All 120 s are there, so the signal neither ended nor shortened the render.
    EXPECT_EQ (readAudio ("out/long.wav").getNumSamples(), 120 * 48000);
}

// Goes down to rates where the usual 48 kHz settings of filters and meters no longer fit below
// half the rate, and checks that audio and summary still hold real numbers.
TEST_F (RenderTest, EveryRateGivesSoundAudioAndFigures)
{
    for (double rate : { 1000.0, 2000.0, 2500.0, 3000.0, 8000.0, 11025.0 })
        for (const char* quality : { "hq", "live" })
        {
            // Two seconds at every rate, from 2000 to 22050 samples.
            const int length = (int) rate * 2;
            juce::AudioBuffer<float> input (1, length);
            // The sawtooth's pitch follows the rate: 50 Hz at 1000 Hz and 400 Hz at 8000 Hz. It
            // thus has 20 samples per period at each of them and stays far below half the rate.
            const auto x = sum (whiteNoise (length, seed(), 0.2), sawtooth (rate / 20, rate, length, 0.2));
            for (int i = 0; i < length; ++i)
                input.setSample (0, i, (float) x[(size_t) i]);
            writeWav ("in.wav", input, rate);

            const auto result = render (std::string ("--amount 80 --quality ") + quality + " " + path ("in.wav") + " " + path ("out.wav"));
            const auto where = std::to_string ((int) rate) + " Hz " + quality + "\n" + result.output;
            ASSERT_EQ (result.exitCode, 0) << where;
            EXPECT_EQ (result.output.find ("nan"), std::string::npos) << where;
            EXPECT_EQ (result.output.find ("not numbers"), std::string::npos) << where;
            EXPECT_EQ (result.output.find ("-200"), std::string::npos) << where;

            const auto output = readAudio ("out.wav");
            ASSERT_EQ (output.getNumSamples(), length) << where;
            double energy = 0.0;
            for (int i = 0; i < length; ++i)
            {
                ASSERT_TRUE (std::isfinite (output.getSample (0, i))) << where << " sample " << i;
                energy += output.getSample (0, i) * output.getSample (0, i);
            }
            // RMS squared times the length is the input's energy. The output must keep more than a
            // hundredth of it, that is, lie less than 20 dB below it, which rules out an output
            // that is finite but practically silent.
            EXPECT_GT (energy, 0.01 * input.getRMSLevel (0, 0, length) * input.getRMSLevel (0, 0, length) * length) << where;
        }
}

//==============================================================================
TEST_F (RenderTest, ABatchRendersEachFileAsASingleRenderWouldAndListsItsFailures)
{
    folder.getChildFile ("out").createDirectory();
    // The inputs differ in rate, channels and depth, so settings carried over from one file to the
    // next in the batch would show in its output.
    writeWav ("one.wav", noiseFile (2, 30000), 48000);
    writeWav ("two.wav", sineFile (220, 44100, 20000), 44100, 16);
    writeWav ("three.wav", noiseFile (1, 48000), 96000, 24);
    folder.getChildFile ("broken.wav").replaceWithText ("not audio");
    const std::string settings = "--amount 70 --shape 30 --restore 40 ";

    const auto batch = render (settings + "--jobs 2 --report " + path ("report.csv") + " " + path ("one.wav") + " "
                               + path ("broken.wav") + " " + path ("two.wav") + " " + path ("three.wav") + " --out-dir " + path ("out"));
    // One bad file makes the whole run end with 1, although the other three are rendered and
    // compared below.
    EXPECT_EQ (batch.exitCode, 1) << batch.output;
    EXPECT_NE (batch.output.find ("1 of 4 files failed:"), std::string::npos) << batch.output;
    EXPECT_NE (batch.output.find ("broken.wav: cannot read '" + path ("broken.wav") + "': not an audio file it can read"), std::string::npos)
        << batch.output;

    const auto rowsOf = [this] (const char* report)
    {
        return juce::StringArray::fromLines (folder.getChildFile (report).loadFileAsString().trim());
    };
    const auto rows = rowsOf ("report.csv");
    // Four inputs and the header: the failed file has its row as well.
    ASSERT_EQ (rows.size(), 5) << "a header and a row per file";
    EXPECT_EQ (rows[0], "input,output,status,duration_s,rate_hz,channels,integrated_in_lufs,integrated_out_lufs,range_in_lu,range_out_lu,"
                        "sample_peak_in_dbfs,sample_peak_out_dbfs,true_peak_out_dbtp,latency,warnings,input_base64,output_base64,"
                        "loudness_gain_db,below_target_lu");

    for (const char* name : { "one.wav", "two.wav", "three.wav" })
    {
        // One render of one file is a batch of one: the same output, summary
        // and report row.
        const auto singleName = std::string ("single-") + name;
        // The settings text is the same as the batch's, so any difference comes from the batch
        // itself.
        const auto single = render (settings + "--report " + path ("single.csv") + " " + path (name) + " " + path (singleName.c_str()));
        ASSERT_EQ (single.exitCode, 0) << single.output;
        EXPECT_TRUE (folder.getChildFile (juce::String ("out/") + name).hasIdenticalContentTo (folder.getChildFile (singleName)))
            << name << ": the batch's output equals the single render's, to the bit";

        juce::String row;
        // The path with its comma has to match, so the row is found whatever its place in the
        // report.
        for (const auto& line : rows)
            if (line.startsWith (juce::String (path (name)) + ","))
                row = line;
        const auto singleRow = rowsOf ("single.csv")[1];
        // The output's path is the one thing allowed to differ, so both rows get the same word in
        // its place before they are compared.
        EXPECT_EQ (row.replace (path ((std::string ("out/") + name).c_str()), "OUTPUT"), singleRow.replace (path (singleName.c_str()), "OUTPUT"));

        // The batch prints several summaries in one text. This cuts it at the line that names the
        // file's output.
        const auto batchSummary = batch.output.substr (batch.output.find ("wrote " + path ((std::string ("out/") + name).c_str())));
        const auto singleSummary = single.output.substr (single.output.find ('\n'));
        // Compared from the end of the "wrote" line on, as that line holds the path, and for the
        // length of the single render's summary, since other files' text may follow in the batch.
        EXPECT_EQ (batchSummary.substr (batchSummary.find ('\n'), singleSummary.size()), singleSummary) << name;

        // The report's row says what the summary says.
        juce::StringArray fields;
        // Splits at commas outside quotes, so a warning with a comma in it stays one field.
        fields.addTokens (row, ",", "\"");
        ASSERT_EQ (fields.size(), 19) << row;
        EXPECT_EQ (fields[2], "ok");
        const auto summary = juce::String (single.output);
        // The report's duration is rounded to the summary's two decimals first. The text ends at
        // "channel" so that it fits both "1 channel" and "2 channels".
        EXPECT_TRUE (summary.contains (juce::String (fields[3].getDoubleValue(), 2) + " s, " + fields[4] + " Hz, " + fields[5] + " channel")) << row << "\n" << single.output;
        EXPECT_TRUE (summary.contains ("integrated loudness " + fields[6] + " LUFS in, " + fields[7] + " LUFS out; loudness range "
                                       + fields[8] + " LU in, " + fields[9] + " LU out")) << row << "\n" << single.output;
        EXPECT_TRUE (summary.contains ("sample peak " + fields[10] + " dBFS in, " + fields[11] + " dBFS out; true peak " + fields[12] + " dBTP out"))
            << row << "\n" << single.output;
        EXPECT_TRUE (summary.contains ("latency " + fields[13])) << row << "\n" << single.output;
    }

    // Nothing is replaced without --overwrite; two inputs for one name are
    // refused before anything starts.
    EXPECT_NE (render (path ("one.wav") + " --out-dir " + path ("out")).output.find ("exists already; give --overwrite"), std::string::npos);
    EXPECT_EQ (render ("--overwrite " + path ("one.wav") + " --out-dir " + path ("out")).exitCode, 0);
    folder.getChildFile ("elsewhere").createDirectory();
    // A file of the same name in another folder: the two paths differ, yet both would become
    // one.wav in the output folder.
    ASSERT_TRUE (folder.getChildFile ("one.wav").copyFileTo (folder.getChildFile ("elsewhere/one.wav")));
    // The report's name leads through a link to an input. --overwrite must not extend to that, as
    // the CSV would replace the audio.
    ASSERT_TRUE (folder.getChildFile ("one.wav").createSymbolicLink (folder.getChildFile ("sneaky.csv"), true));
    const auto overInput = render ("--overwrite --report " + path ("sneaky.csv") + " " + path ("one.wav") + " --out-dir " + path ("out"));
    EXPECT_EQ (overInput.exitCode, 1);
    EXPECT_NE (overInput.output.find ("cannot write the report to"), std::string::npos) << overInput.output;
    // Its 30000 samples can be read back only if the file is still the WAV it was.
    EXPECT_EQ (readAudio ("one.wav").getNumSamples(), 30000) << "the input is left alone";
    const auto nowhere = render (path ("one.wav") + " --out-dir " + path ("no/such/folder"));
    EXPECT_EQ (nowhere.exitCode, 1);
    EXPECT_NE (nowhere.output.find ("no such folder, and none can be made there"), std::string::npos) << nowhere.output;
    const auto twice = render (path ("one.wav") + " " + path ("elsewhere/one.wav") + " --out-dir " + path ("clash"));
    EXPECT_EQ (twice.exitCode, 1);
    EXPECT_NE (twice.output.find ("would both be written to"), std::string::npos) << twice.output;
    // The clash is found from the names alone, so even the output folder must not have been made.
    EXPECT_FALSE (folder.getChildFile ("clash").exists()) << "refused before anything is made, the folder included";
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*_temp*").size(), 0) << "no temporary files left";
}

TEST_F (RenderTest, ABatchShowsProgressOnATerminalOnly)
{
    folder.getChildFile ("out").createDirectory();
    writeNoise ("a.wav", 20);
    writeNoise ("b.wav", 20);
    // One job at a time keeps the order of the files fixed, so that "[1/2 files]" is sure to
    // appear while the second is at work.
    const std::string batch = std::string (VANTREL_RENDER) + " --quality live --jobs 1 " + path ("a.wav") + " " + path ("b.wav")
                            + " --out-dir " + path ("out") + " --overwrite";

    // Under a pseudo-terminal: one line redrawn in place.
    const auto onTerminal = run ("script -q -c '" + batch + "' /dev/null");
    // script runs the command under a pseudo-terminal and passes on what it prints. The carriage
    // return is what draws the line anew in its place.
    EXPECT_NE (onTerminal.output.find ("\r"), std::string::npos) << onTerminal.output;
    EXPECT_NE (onTerminal.output.find ("[1/2 files]"), std::string::npos) << onTerminal.output;
    EXPECT_NE (onTerminal.output.find ("%, "), std::string::npos) << onTerminal.output;
    EXPECT_NE (onTerminal.output.find (" left"), std::string::npos) << onTerminal.output;

    // To a file: nothing redrawn; plain lines only when asked for.
    for (const bool plain : { false, true })
    {
        const auto log = path ("stderr.txt");
        // stdout is thrown away and stderr kept in a file, so progress is looked for where a log
        // would catch it and no terminal is attached.
        ASSERT_EQ (std::system ((batch + (plain ? " --progress" : "") + " >/dev/null 2>" + log).c_str()), 0);
        const auto text = folder.getChildFile ("stderr.txt").loadFileAsString();
        EXPECT_FALSE (text.containsChar ('\r')) << text;
        // The same check serves both rounds: the line must be there with --progress and must not
        // be without it.
        EXPECT_EQ (text.contains ("[2/2 files] 100%"), plain) << text;
    }
}

// Half an hour of audio in ten files. Memory that is not given back after each file would add up
// over the batch.
TEST_F (RenderTest, TwoJobsOverTenLongFilesKeepMemorySmall)
{
    folder.getChildFile ("out").createDirectory();
    writeNoise ("long.wav", 180);
    std::vector<std::string> arguments { "--quality", "live", "--bits", "16", "--jobs", "2" };
    for (int i = 0; i < 10; ++i)
    {
        const auto name = "long-" + std::to_string (i) + ".wav";
        // Ten links to one file keep the inputs small on disk, while their different names give
        // ten separate outputs.
        ASSERT_TRUE (folder.getChildFile ("long.wav").createSymbolicLink (folder.getChildFile (name), true));
        arguments.push_back (path (name.c_str()));
    }
    arguments.insert (arguments.end(), { "--out-dir", path ("out") });

    const long peak = peakKilobytes (arguments);
    ASSERT_GT (peak, 0);
   #if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
    // Higher than the limit for a single render, because two files are in work at the same time.
    EXPECT_LT (peak, 150L * 1024) << "kilobytes";
    std::printf ("peak resident size with two jobs over ten files: %ld kB\n", peak);
   #endif
    // Exactly ten also means that no temporary file was left among them.
    EXPECT_EQ (folder.getChildFile ("out").getNumberOfChildFiles (juce::File::findFiles), 10);
}

//==============================================================================
namespace
{
    /** One record of CSV per line as RFC 4180 reads it: fields split at
        commas outside quotes, "" inside quotes a quote. */
    std::vector<std::vector<std::string>> parseCsv (const std::string& text)
    {
        // Begins with one record of one empty field, so the loop always has a field to append to.
        std::vector<std::vector<std::string>> records (1, std::vector<std::string> (1));
        bool quoted = false;
        for (size_t i = 0; i < text.size(); ++i)
        {
            const char c = text[i];
            // Taken anew for every character, because adding a field or a record may move the
            // strings.
            auto& field = records.back().back();
            // Must come before the plain quote case, or a doubled quote would close the field. The
            // text "a""b" in quotes thus becomes a"b, and the second quote is skipped by the ++i.
            if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = ! quoted;
            else if (! quoted && c == ',')
                records.back().emplace_back();
            else if (! quoted && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                records.emplace_back (1), ++i;
            else
                field += c;
        }
        // The line break that ends the last line has already opened a new, empty record, which is
        // taken off again. Empty text gives no records at all.
        if (records.back() == std::vector<std::string> (1))
            records.pop_back();
        return records;
    }
}

TEST_F (RenderTest, ALoudnessTargetIsMetWithOneGainUnlessTheTruePeakCeilingHoldsIt)
{
    if (std::system ("command -v sox >/dev/null") != 0)
        GTEST_SKIP() << "sox is not installed";

    // Quiet pink noise reaches the podcast and the broadcast targets; a
    // loud sawtooth asked for -5 LUFS stops at the true-peak ceiling and
    // says by how much it missed; silence has nothing to measure and keeps
    // its level. Each output is its plain render times one gain, and in a
    // batch each file meets the target on its own.
    for (const auto& command : { "sox -R -n -r 48000 -b 24 -c 2 " + path ("pink.wav") + " synth 5 pinknoise vol -30dB",
                                 "sox -n -r 48000 -b 24 -c 2 " + path ("loud.wav") + " synth 3 sawtooth 98 vol -1dB",
                                 "sox -n -r 48000 -b 24 -c 2 " + path ("silence.wav") + " trim 0 2" })
        ASSERT_EQ (std::system ((command + " 2>/dev/null").c_str()), 0) << command;
    // Shared by the plain renders and by those with a target, so the loudness gain is the one
    // difference between them.
    const std::string settings = "--quality live --amount 40 ";
    const auto inputs = path ("pink.wav") + " " + path ("loud.wav") + " " + path ("silence.wav");
    // The renders without a target, to which each scaled output is compared. The renderer makes
    // the folder itself.
    ASSERT_EQ (render (settings + inputs + " --out-dir " + path ("plain")).exitCode, 0);

    // An empty optional means that the figure is not checked in this row: a file held by the
    // ceiling has no loudness to promise, and silence has neither figure.
    struct Row { double target, ceiling; const char* file; std::optional<double> loudness, truePeak, below; };
    const Row rows[] {
        { -16.0, -1.0, "pink.wav", -16.0, std::nullopt, 0.0 },
        { -23.0, -1.0, "pink.wav", -23.0, std::nullopt, 0.0 },
        { -5.0, -1.0, "loud.wav", std::nullopt, -1.0, std::nullopt },
        { -5.0, -3.0, "loud.wav", std::nullopt, -3.0, std::nullopt },
        { -16.0, -1.0, "silence.wav", std::nullopt, std::nullopt, std::nullopt },
    };
    for (const auto& row : rows)
    {
        // The row's index in the array, so the outputs of the rows go to run0, run1 and so on and
        // never meet.
        const auto name = "run" + std::to_string (&row - rows);
        // Every run takes all three files, so each row also shows that a file meets its target
        // whatever else is in the batch.
        const auto result = render (settings + "--loudness " + std::to_string (row.target) + " --true-peak-max " + std::to_string (row.ceiling)
                                    + " --report " + path ((name + ".json").c_str()) + " " + inputs + " --out-dir " + path (name.c_str()));
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto report = nlohmann::json::parse (folder.getChildFile (name + ".json").loadFileAsString().toStdString());
        // The report has an entry per input; the one wanted is found by its full path.
        const auto& figures = *std::find_if (report.begin(), report.end(), [&] (const auto& r)
                                             { return r["input"].template get<std::string>() == path (row.file); });
        // Adds the row and the renderer's output to every failure in this round, so that the
        // checks below need no text of their own.
        SCOPED_TRACE (name + ", " + row.file + "\n" + result.output);

        if (row.loudness)
        {
            EXPECT_NEAR (std::stod (figures["integrated_out_lufs"].get<std::string>()), *row.loudness, 0.1);
            EXPECT_EQ (figures["below_target_lu"], "0.0");
        }
        if (row.truePeak)
        {
            EXPECT_NEAR (std::stod (figures["true_peak_out_dbtp"].get<std::string>()), *row.truePeak, 0.1);
            // The shortfall has to be in the report as a number, and for this sawtooth it is more
            // than 1 LU.
            EXPECT_GT (std::stod (figures["below_target_lu"].get<std::string>()), 1.0) << "missed, and said so";
            EXPECT_NE (result.output.find ("held by the true-peak ceiling"), std::string::npos);
        }
        if (std::string (row.file) == "silence.wav")
        {
            EXPECT_EQ (figures["loudness_gain_db"], "0.0");
            // Left empty and not "0.0", which would claim that the silent file met its target.
            EXPECT_EQ (figures["below_target_lu"], "");
            EXPECT_NE (result.output.find ("nothing to measure"), std::string::npos);
        }

        // One gain: the output is the plain render scaled, sample for sample
        // to float rounding.
        const auto plain = readAudio (("plain/" + std::string (row.file)).c_str());
        const auto scaled = readAudio ((name + "/" + row.file).c_str());
        // Decibels to a factor: 6.0 dB gives 10^(6 / 20), about 2.0.
        const double gain = std::pow (10.0, std::stod (figures["loudness_gain_db"].get<std::string>()) / 20.0);
        ASSERT_EQ (scaled.getNumSamples(), plain.getNumSamples());
        // Starting values beyond any real ratio, so the first sample that counts replaces both.
        // Samples below 0.001 are left out, as rounding would weigh too much in their ratio.
        double largestRatio = 0.0, smallestRatio = 1e9;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < plain.getNumSamples(); ++i)
                if (std::abs (plain.getSample (c, i)) > 1e-3f)
                {
                    const double ratio = scaled.getSample (c, i) / plain.getSample (c, i);
                    largestRatio = std::max (largestRatio, ratio);
                    smallestRatio = std::min (smallestRatio, ratio);
                }
        if (std::string (row.file) != "silence.wav")
        {
            // A limiter or a gain that moves would scale loud and quiet places differently and
            // spread the ratios apart.
            EXPECT_NEAR (largestRatio, smallestRatio, 1e-4 * largestRatio) << "one gain for the whole file";
            // The report rounds the gain to a tenth of a decibel. Half of that is about 0.6
            // percent, which the one percent allowed here covers.
            EXPECT_NEAR (largestRatio, gain, 0.01 * gain) << "the gain the report gives";
        }
    }

    // Read by another meter: ffmpeg's EBU R128 filter.
    if (std::system ("command -v ffmpeg >/dev/null") == 0)
    {
        // run0 is the first row, with its target of -16 LUFS. The filter prints figures as it
        // goes, so the last "I:" line is the one for the whole file.
        const auto measured = RenderTest::run ("ffmpeg -hide_banner -nostats -i " + path ("run0/pink.wav")
                                               + " -af ebur128 -f null - 2>&1 | grep -E '^ +I:' | tail -1");
        EXPECT_NE (measured.output.find ("-16.0 LUFS"), std::string::npos) << measured.output;
    }
}

TEST_F (RenderTest, LoudnessAndPeaksReadAsLoudnessToolsReadThem)
{
    if (std::system ("command -v sox >/dev/null") != 0)
        GTEST_SKIP() << "sox is not installed";

    // Test signals of EBU Tech 3341 and 3342 and a true-peak case: 1 kHz
    // stereo sines at set levels, stretches that the gates must leave out,
    // a 12 kHz sine sampled 45 degrees off its crests (3 dB under its true
    // peak), and pink noise followed by as much silence (gated, the silence
    // does not count). Tolerances: 0.1 LU as EBU Tech 3341 allows, 1 LU for
    // the loudness range, 0.3 dB for an oversampled true peak.
    const std::string sine = "sox -n -r 48000 -b 24 -c 2 ";
    // At 1 kHz, a stereo sine whose peak is at -23 dBFS reads -23 LUFS, so the level passed here
    // is also the loudness to expect.
    auto tone = [&] (const char* name, double seconds, int db)
    {
        return sine + path (name) + " synth " + std::to_string (seconds) + " sine 1000 vol " + std::to_string (db) + "dB";
    };
    // Run in order, since the joined files are made from the tones before them. In gated3.wav the
    // mean before the relative gate is about -24.2 LUFS, which puts the gate near -34.2 and leaves
    // the parts at -36 out. In gated4.wav the parts at -72 fall below the absolute gate of -70.
    const std::string commands[] {
        tone ("s23.wav", 10, -23), tone ("s33.wav", 10, -33), tone ("q36.wav", 10, -36), tone ("q72.wav", 10, -72),
        tone ("main23.wav", 60, -23), tone ("r20.wav", 20, -20), tone ("r30.wav", 20, -30),
        "sox " + path ("q36.wav") + " " + path ("main23.wav") + " " + path ("q36.wav") + " " + path ("gated3.wav"),
        "sox " + path ("q72.wav") + " " + path ("q36.wav") + " " + path ("main23.wav") + " " + path ("q36.wav") + " " + path ("q72.wav") + " "
            + path ("gated4.wav"),
        "sox " + path ("r20.wav") + " " + path ("r30.wav") + " " + path ("range.wav"),
        "sox -n -r 48000 -b 24 -c 1 " + path ("tp.wav") + " synth 1 sine 12000 0 12.5 vol 0.5",
        "sox -R -n -r 48000 -b 24 -c 2 " + path ("pink.wav") + " synth 5 pinknoise vol -20dB",
        sine + path ("silence.wav") + " trim 0 5",
        "sox " + path ("pink.wav") + " " + path ("silence.wav") + " " + path ("pink-then-silence.wav"),
    };
    for (const auto& command : commands)
        ASSERT_EQ (std::system ((command + " 2>/dev/null").c_str()), 0) << command;

    // `column` is the report's key, so one table can check loudness, range and peaks alike.
    struct Row { const char* file; const char* column; double expected, tolerance; };
    // For tp.wav the samples lie at 0.5 * sin 45 degrees = 0.354, or -9.03 dBFS, while the wave
    // between them reaches 0.5, or -6.02. The two tones of range.wav lie 10 dB apart, hence its 10
    // LU.
    const Row rows[] {
        { "s23.wav", "integrated_in_lufs", -23.0, 0.1 },
        { "s33.wav", "integrated_in_lufs", -33.0, 0.1 },
        { "gated3.wav", "integrated_in_lufs", -23.0, 0.1 },
        { "gated4.wav", "integrated_in_lufs", -23.0, 0.1 },
        { "range.wav", "range_in_lu", 10.0, 1.0 },
        { "tp.wav", "sample_peak_in_dbfs", -9.03, 0.3 },
        { "tp.wav", "true_peak_out_dbtp", -6.02, 0.3 },
        { "pink-then-silence.wav", "integrated_in_lufs", -30.6, 0.1 },
    };
    std::string inputs;
    for (const char* name : { "s23.wav", "s33.wav", "gated3.wav", "gated4.wav", "range.wav", "tp.wav", "pink-then-silence.wav" })
        inputs += " " + path (name);

    // Bypassed, the output is the input: its figures must read the same.
    const auto result = render ("--quality live --bypass on --report " + path ("report.json") + inputs + " --out-dir " + path ("out"));
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto report = nlohmann::json::parse (folder.getChildFile ("report.json").loadFileAsString().toStdString());
    for (const auto& row : rows)
    {
        const auto found = std::find_if (report.begin(), report.end(), [&] (const auto& r) { return r["input"] == path (row.file); });
        // Fatal, because the iterator is used in the next line.
        ASSERT_NE (found, report.end()) << row.file;
        const auto figure = (*found)[row.column].get<std::string>();
        ASSERT_FALSE (figure.empty()) << row.file << " " << row.column;
        EXPECT_NEAR (std::stod (figure), row.expected, row.tolerance) << row.file << " " << row.column;
        // Applies to the loudness rows alone; for the others the first half is already true. The
        // two figures are compared as text, so they must agree to the last printed digit.
        EXPECT_TRUE (row.column != std::string ("integrated_in_lufs") || (*found)["integrated_out_lufs"] == figure) << row.file;
    }
}

TEST_F (RenderTest, ReportsNameAnyFileInOneReversibleForm)
{
    // Linux file names may hold any byte but '/' and NUL.
    folder.getChildFile ("out").createDirectory();
    // A carriage return and a quote with a comma try the CSV's quoting and JSON's escapes. The
    // lone byte 0xE9 is no valid UTF-8, so JSON cannot hold that name as it is.
    const std::string names[] { "carriage\rreturn.wav", "quote\"and,comma.wav", "latin1-caf\xe9.wav" };
    for (const auto& name : names)
        writeWav (name.c_str(), sineFile (440, 48000, 4800), 48000);

    std::string inputs;
    // Single quotes keep the shell from touching the double quote and the carriage return in the
    // names.
    for (const auto& name : names)
        inputs += " '" + path (name.c_str()) + "'";
    // --overwrite is needed because the second round meets the outputs of the first.
    for (const char* report : { "report.json", "report.csv" })
        ASSERT_EQ (render ("--quality live --overwrite --report " + path (report) + inputs + " --out-dir " + path ("out")).exitCode, 0);

    const auto json = nlohmann::json::parse (folder.getChildFile ("report.json").loadFileAsString().toStdString());
    const auto csv = parseCsv (folder.getChildFile ("report.csv").loadFileAsString().toStdString());
    ASSERT_EQ (json.size(), 3u);
    // A carriage return taken for the end of a record would give more rows than these.
    ASSERT_EQ (csv.size(), 4u) << "a header and a row per file";
    const auto columns = csv[0];
    for (size_t r = 0; r < 3; ++r)
    {
        ASSERT_EQ (csv[r + 1].size(), columns.size()) << "row " << r << ": every field";
        // The CSV's header provides the JSON keys, so the comparison covers every column without
        // listing them, and a column missing from the JSON fails too.
        for (size_t c = 0; c < columns.size(); ++c)
            EXPECT_EQ (csv[r + 1][c], json[r][columns[c]].get<std::string>()) << columns[c] << ": the two reports agree";

        // The exact bytes come back: from the text where it is UTF-8,
        // else from its base64 beside it.
        const auto& row = json[r];
        const auto encoded = row["input_base64"].get<std::string>();
        std::string exact = row["input"];
        // The base64 field is filled in where the text could not carry the exact name; when it is
        // empty the text itself is exact.
        if (! encoded.empty())
        {
            juce::MemoryOutputStream bytes;
            ASSERT_TRUE (juce::Base64::convertFromBase64 (bytes, encoded));
            // Assigned with its length, as the decoded bytes have no end mark of their own.
            exact.assign ((const char*) bytes.getData(), bytes.getDataSize());
        }
        EXPECT_EQ (exact, path (names[r].c_str()));
        EXPECT_EQ (row["status"], "ok");
    }
    // EF BF BD is U+FFFD in UTF-8. The readable form shows that a byte was replaced, and the
    // base64 field keeps which one it was.
    EXPECT_NE (json[2]["input"].get<std::string>().find ("caf\xef\xbf\xbd.wav"), std::string::npos) << "shown with U+FFFD for the stray byte";
}

TEST_F (RenderTest, TheAnalyserFollowsTheRenderSixtyTimesPerSecondOfAudio)
{
    // 2.5 s in blocks of 512 at 48 kHz: a tick at the first block end at or
    // after each sixtieth of a second, counted from the start, so none
    // drifts; the 150th falls on the end.
    constexpr double rate = 48000;
    // 120000 / 48000 = 2.5 s, and 2.5 * 60 = 150 ticks. 512 does not divide the length, so the
    // last block is a short one of 192 samples.
    constexpr int length = 120000, block = 512;
    juce::AudioBuffer<double> input (1, length);
    input.clear();

    std::vector<long long> ticks;
    long long processed = 0;
    // The callback notes how far the render has come, so each entry in `ticks` is the block end at
    // which the tick was given.
    vantrel::render::AnalyserTicks analyser (rate, [&] (double) { ticks.push_back (processed); });

    VantrelProcessor processor;
    vantrel::render::RenderOptions options;
    options.blockSize = block;
    // Quality 0 is Live, the index that the options test also expects for it.
    options.parameters.push_back ({ "quality", 0.0f });
    vantrel::render::configure (processor, options, 1, nullptr);
    vantrel::render::BufferSource source (input, rate);
    // The audio itself is thrown away by the empty sink; the position after each block is all that
    // counts here.
    vantrel::render::render (processor, source, options, [] (const auto&, int) {}, {}, [&] (long long n)
    {
        // Set before afterBlock, because that call may tick at once and the callback reads this
        // value.
        processed = n;
        analyser.afterBlock (n);
    });
    analyser.atEnd();

    ASSERT_EQ (ticks.size(), 150u);
    EXPECT_EQ (ticks.back(), length);
    for (size_t k = 1; k <= ticks.size(); ++k)
    {
        // Ticks count from 1, and tick k is due at k * 800 samples. The first, due at 800, comes
        // at the block end 1024: the one before it, 512, was still too early.
        const long long due = (long long) std::ceil ((double) k * rate / 60.0);
        EXPECT_GE (ticks[k - 1], due) << "tick " << k;
        // One block earlier must lie before the due time, or the tick came a block late. Reckoned
        // from the start for every k, a slow drift would fail here as well.
        EXPECT_LT (ticks[k - 1] - block, due) << "tick " << k << " is at the first block end that reaches it";
    }
}

TEST_F (RenderTest, FactoryPresetsStartTheRenderAndUnknownNamesAreRefusedWithTheList)
{
    writeWav ("in.wav", noiseFile (2, 4800), 48000);

    // Started from the preset; an option given beside it wins.
    const auto result = render ("--preset 'voice - less box' --amount 50 --save-state " + path ("state.bin") + " " + path ("in.wav") + " "
                                + path ("out.wav"));
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The state saved by the render tells which settings it really used, the preset's as well as
    // the option's.
    juce::MemoryBlock state;
    ASSERT_TRUE (folder.getChildFile ("state.bin").loadFileAsData (state));
    VantrelProcessor decoded;
    decoded.setStateInformation (state.getData(), (int) state.getSize());
    // The full name has an en dash (E2 80 93) and a capital letter. The command line above gives
    // it in lower case with a plain hyphen, and both must find the same preset.
    const auto* preset = vantrel::findFactoryPreset ("Voice \xe2\x80\x93 less box");
    ASSERT_NE (preset, nullptr);
    // 50 comes from the option beside the preset; Shape and the curve were not given and must be
    // the preset's own.
    EXPECT_FLOAT_EQ (decoded.getParameterTree().getRawParameterValue ("amount")->load(), 50.0f);
    EXPECT_FLOAT_EQ (decoded.getParameterTree().getRawParameterValue ("shape")->load(), preset->valueOf ("shape"));
    EXPECT_TRUE (decoded.getCurve().sameAs (preset->curve));

    const auto listed = render ("--list-presets");
    EXPECT_EQ (listed.exitCode, 0);
    // Driven by the presets' own table, so a new preset is covered without a change here.
    for (const auto& each : vantrel::factoryPresets())
    {
        EXPECT_NE (listed.output.find (each.name), std::string::npos) << each.name;
        EXPECT_NE (listed.output.find (each.description), std::string::npos) << each.name;
    }

    // Refused before any work, with every name.
    const auto unknown = render ("--preset 'Voice - more box' " + path ("in.wav") + " " + path ("refused.wav"));
    // An unknown name is a mistake in the command line, so it gives 2, and no output may appear.
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_NE (unknown.output.find ("unknown preset 'Voice - more box'"), std::string::npos) << unknown.output;
    for (const auto& each : vantrel::factoryPresets())
        EXPECT_NE (unknown.output.find (each.name), std::string::npos) << each.name;
    EXPECT_FALSE (folder.getChildFile ("refused.wav").exists());
}
