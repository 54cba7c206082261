// The renderer's audio files: every format it reads and writes, as ffmpeg
// makes and reads them, and damaged files of each, which must end in
// seconds with figures that are right.
#include "tests/tools/RenderFixture.h"

#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

using namespace vantrel::test;

namespace
{
    // These three restate what SetUp asks ffmpeg for in its own literals (48000 Hz, -ac 2, d=2),
    // so a change here needs the same change there. Together they give the expected 2.0 * 48000 =
    // 96000 frames.
    constexpr int rate = 48000, channels = 2;
    constexpr double seconds = 2.0;

    /** What ffmpeg decodes of a file: its frames, rate and channels, as
        ffprobe and a decode to raw samples give them. */
    struct Decoded
    {
        // Stays 0 when the probe finds no audio stream, and the damage test takes 0 to mean that
        // ffmpeg has no length to compare with.
        long long frames = 0;
        int sampleRate = 0, numChannels = 0;
    };

    // Adds tone.wav to the fresh folder of the base fixture. The tests encode their inputs from it
    // or render it directly, so every expected length goes back to this one file.
    class FileFormatTest : public RenderTest
    {
    protected:
        void SetUp() override
        {
            // The base makes the folder that path() and ffmpeg() use, so it has to run first.
            RenderTest::SetUp();
            // Skipping inside SetUp keeps the test's body from running, so a machine without the
            // tools reports a skip and not a row of failures.
            if (std::system ("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0)
                GTEST_SKIP() << "ffmpeg is not installed";
            // The 24-bit samples let the lossless comparison at --bits 24 use the full depth of
            // the output.
            ffmpeg ("-f lavfi -i 'sine=440:d=2:sample_rate=48000' -af 'volume=0.5' -ac 2 -c:a pcm_s24le tone.wav");
        }

        // An ASSERT in a helper leaves the helper alone: the caller goes on after a failed
        // command, with the test already marked as failed.
        void ffmpeg (const std::string& arguments)
        {
            // Running inside the folder lets the arguments name files without their paths. They
            // come last and pass through a shell, so they may also hold a redirection such as "- >
            // streamed.flac".
            const auto command = "cd '" + folder.getFullPathName().toStdString() + "' && ffmpeg -nostdin -y -loglevel error " + arguments;
            ASSERT_EQ (std::system (command.c_str()), 0) << arguments;
        }

        // Takes rate and channels from the stream's header but counts the frames by decoding, so a
        // wrong length in the header does not become the reference.
        Decoded decode (const char* name)
        {
            Decoded decoded;
            // Prints one line such as "48000,2". If the output is something else, sscanf fills in
            // nothing and the zeros stay.
            const auto probe = run ("ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,channels -of csv=p=0 '" + path (name) + "'");
            std::sscanf (probe.output.c_str(), "%d,%d", &decoded.sampleRate, &decoded.numChannels);
            // The raw samples are 32-bit floats, so two seconds of stereo at 48 kHz are 768000
            // bytes, and 768000 / (4 * 2) = 96000 frames. ffmpeg is quiet here because damaged
            // files would have it print errors.
            const auto bytes = run ("ffmpeg -nostdin -loglevel quiet -i '" + path (name) + "' -f f32le - | wc -c");
            // Keeps a file without a readable stream from dividing by zero.
            if (decoded.numChannels > 0)
                decoded.frames = std::stoll (bytes.output) / (4 * decoded.numChannels);
            return decoded;
        }
    };

    /** The seconds a render says it wrote ("  2.00 s, 48000 Hz") or a
        refusal says the file holds ("it holds 1.46 s"); negative if neither. */
    double saidSeconds (const std::string& output)
    {
        // The refusal is looked for first. The summary's figure is matched with the line break and
        // two spaces before it, so a duration elsewhere in the text is not taken for it.
        std::smatch match;
        if (std::regex_search (output, match, std::regex ("it holds ([0-9.]+) s")) || std::regex_search (output, match, std::regex ("\n  ([0-9.]+) s, ")))
            return std::stod (match[1]);
        // Negative, because 0.00 s is a length a render could really report.
        return -1.0;
    }
}

TEST_F (FileFormatTest, WhatFfmpegMakesRendersAndWhatItWritesFfmpegDecodes)
{
    struct Made { const char* name; const char* codec; };
    for (const auto& made : { Made { "in.mp3", "libmp3lame -q:a 2" }, Made { "in.ogg", "libvorbis" }, Made { "in.opus", "libopus" },
                              Made { "in.flac", "flac" }, Made { "in.aiff", "pcm_s16be" } })
    {
        // The codec's text may carry encoder options as well, as "libmp3lame -q:a 2" does, and
        // goes into the command unquoted for that reason.
        ffmpeg ("-i tone.wav -c:a " + std::string (made.codec) + " " + made.name);
        const auto result = render ("--amount 60 " + path (made.name) + " " + path ("out.wav"));
        EXPECT_EQ (result.exitCode, 0) << made.name << "\n" << result.output;
        // The two decimals are enough to show encoder padding counted as sound: 1000 samples too
        // many would be 97000 / 48000, which reads 2.02 s.
        EXPECT_NE (result.output.find ("2.00 s, 48000 Hz, 2 channels"), std::string::npos) << made.name << "\n" << result.output;
    }

    // Written to a pipe, a FLAC leaves its length open (0 samples), as a
    // streamed WAV does: both are read to their end, with no word of damage.
    ffmpeg ("-i tone.wav -f flac - > streamed.flac");
    ffmpeg ("-i tone.wav -f wav - > streamed.wav");
    for (const char* streamed : { "streamed.flac", "streamed.wav" })
    {
        const auto result = render (path (streamed) + " " + path ("out.wav"));
        EXPECT_EQ (result.exitCode, 0) << streamed << "\n" << result.output;
        EXPECT_NE (result.output.find ("2.00 s, 48000 Hz, 2 channels"), std::string::npos) << streamed << "\n" << result.output;
        // An open length is normal for a stream, so reading it must not sound like the report of a
        // damaged file.
        EXPECT_EQ (result.output.find ("warning"), std::string::npos) << streamed << "\n" << result.output;
    }

    // Each format written, decoded by another program to the input's
    // length, rate and channels: the encoders' delay and padding are
    // in the files' headers, not in their audio.
    struct Written { const char* name; const char* options; };
    for (const auto& written : { Written { "out.wav", "" }, Written { "out.aiff", "--bits 16" }, Written { "out.flac", "--bits 24" },
                                 Written { "out.mp3", "--vbr-quality 6" }, Written { "out.ogg", "" }, Written { "out.opus", "--bitrate 96" } })
    {
        const auto result = render (std::string (written.options) + " --amount 60 " + path ("tone.wav") + " " + path (written.name));
        // Fatal, since decoding a file that was not written would only add misleading failures.
        ASSERT_EQ (result.exitCode, 0) << written.name << "\n" << result.output;
        const auto decoded = decode (written.name);
        EXPECT_EQ (decoded.sampleRate, rate) << written.name;
        EXPECT_EQ (decoded.numChannels, channels) << written.name;
        // Compared exactly, at 96000 frames: one sample of delay or padding left in the audio
        // fails, for the lossy formats too.
        EXPECT_EQ (decoded.frames, (long long) (seconds * rate)) << written.name;
    }

    // Lossless at 24 bits without dither: the same samples in either file.
    ASSERT_EQ (render ("--bits 24 --dither none " + path ("tone.wav") + " " + path ("a.wav")).exitCode, 0);
    ASSERT_EQ (render ("--bits 24 --dither none " + path ("tone.wav") + " " + path ("a.flac")).exitCode, 0);
    // Hashes the decoded samples and not the files, whose headers and packing differ by format.
    // Both are widened to 32 bits, which holds 24-bit samples without loss.
    const auto samples = [this] (const char* name) { return run ("ffmpeg -nostdin -loglevel error -i '" + path (name) + "' -f s32le - | md5sum").output; };
    EXPECT_EQ (samples ("a.wav"), samples ("a.flac"));
}

TEST_F (FileFormatTest, EncodersTakeTheirSettings)
{
    // Smaller at a lower quality or bit rate; the defaults in between.
    const auto size = [this] (const std::string& options, const char* name)
    {
        // Not fatal, because the lambda has a size to return; a failed render then shows up in the
        // comparisons as well.
        EXPECT_EQ (render (options + " " + path ("tone.wav") + " " + path (name)).exitCode, 0) << options << " " << name;
        return folder.getChildFile (name).getSize();
    };
    for (const char* format : { "mp3", "ogg" })
    {
        // The same tone is encoded at both ends of the tested range and with no option at all, so
        // the default's size has to fall strictly between the other two.
        const auto low = size ("--vbr-quality 1", (std::string ("low.") + format).c_str());
        const auto standard = size ("", (std::string ("standard.") + format).c_str());
        const auto high = size ("--vbr-quality 10", (std::string ("high.") + format).c_str());
        EXPECT_LT (low, standard) << format;
        EXPECT_LT (standard, high) << format;
    }
    // Opus keeps to its bit rate: 2 s at 64 kbit/s is about 16 kB.
    const auto opus = size ("--bitrate 64", "64.opus");
    // 64000 / 8 * 2 = 16000 bytes, with 15 percent or 2400 bytes either way for the container and
    // the encoder's variation: 13600 to 18400 passes.
    EXPECT_NEAR ((double) opus, 64000.0 / 8 * seconds, 0.15 * 64000.0 / 8 * seconds);
    EXPECT_LT (opus, size ("", "default.opus"));
}

TEST_F (FileFormatTest, DamagedFilesOfEveryFormatEndInSecondsWithTheirRealLength)
{
    const std::pair<const char*, const char*> files[] { { "x.wav", "pcm_s16le" }, { "x.aiff", "pcm_s16be" }, { "x.flac", "flac" },
                                                        { "x.mp3", "libmp3lame" }, { "x.ogg", "libvorbis" }, { "x.opus", "libopus" } };
    // Encoded once. Every damage below starts from a newly loaded copy of these files, so damages
    // never add up.
    for (const auto& [name, codec] : files)
        ffmpeg ("-i tone.wav -c:a " + std::string (codec) + " " + name);

    using Bytes = std::vector<std::uint8_t>;
    // Gives the first place of the text, or the last one with `last`, and -1 if it is absent. The
    // comma expression stores the place before it decides whether to stop, so a search for the
    // last match simply runs on.
    const auto find = [] (const Bytes& b, const std::string& what, bool last = false) -> long
    {
        long found = -1;
        for (size_t i = 0; i + what.size() <= b.size(); ++i)
            if (std::equal (what.begin(), what.end(), b.begin() + (long) i) && (found = (long) i, ! last))
                break;
        return found;
    };
    // Writes the low `bytes` bytes of the value in either order. Four bytes of 0x7FFFFFF0 start
    // with 0x7F big-endian and with 0xF0 little-endian. Bytes that would fall outside the file are
    // dropped.
    const auto put = [] (Bytes& b, long at, std::uint64_t value, int bytes, bool bigEndian)
    {
        for (int i = 0; i < bytes && at >= 0 && at + i < (long) b.size(); ++i)
            b[(size_t) (at + i)] = (std::uint8_t) (value >> (8 * (bigEndian ? bytes - 1 - i : i)));
    };
    const auto cut = [] (double share) { return [share] (Bytes& b) { b.resize ((size_t) ((double) b.size() * share)); }; };
    // The smaller of the two sizes is used because resize would otherwise lengthen a short file
    // with zeros.
    const auto cutTo = [] (size_t size) { return [size] (Bytes& b) { b.resize (std::min (size, b.size())); }; };
    const auto field = [&] (const char* tag, long offset, std::uint64_t value, int bytes, bool bigEndian, bool last = false)
    {
        // Captures by value, because the returned function runs long after this call has ended.
        // Where the tag is absent the bytes stay as they were.
        return [=] (Bytes& b) { if (const long at = find (b, tag, last); at >= 0) put (b, at + offset, value, bytes, bigEndian); };
    };
    // Just below 2^31, so it is still positive when read as a signed 32-bit number. For the 8-byte
    // Ogg positions it is multiplied by 1000.
    const std::uint64_t far = 0x7FFFFFF0;

    struct Damage { const char* file; const char* what; std::function<void (Bytes&)> apply; };
    // Offsets count from the tag's first byte. A RIFF or AIFF chunk has its size at 4, and COMM
    // its frame count at 10. In FLAC the STREAMINFO block starts at 8, and the low 32 bits of its
    // sample total lie 14 bytes into it. An Ogg page has its granule position at 6 and its first
    // segment length at 27; the stream's length is read from the last page.
    const Damage damages[] {
        { "x.wav", "a length far past the data", field ("data", 4, far, 4, false) },
        { "x.wav", "a length of zero", field ("data", 4, 0, 4, false) },
        { "x.wav", "a chunk past the end", field ("fmt ", 4, far, 4, false) },
        { "x.aiff", "a length far past the data", field ("COMM", 10, far, 4, true) },
        { "x.aiff", "a length of zero", field ("COMM", 10, 0, 4, true) },
        { "x.aiff", "a chunk past the end", field ("SSND", 4, far, 4, true) },
        { "x.flac", "a length far past the data", field ("fLaC", 8 + 14, far, 4, true) },
        { "x.flac", "a length of zero", field ("fLaC", 8 + 14, 0, 4, true) },
        { "x.flac", "a block past the end", field ("fLaC", 5, 0xFFFFFF, 3, true) },
        { "x.mp3", "a length far past the data", field ("Info", 8, far, 4, true) },
        { "x.mp3", "a length of zero", field ("Info", 8, 0, 4, true) },
        { "x.mp3", "a tag past the end", field ("ID3", 6, 0x7F7F7F7F, 4, true) },
        { "x.ogg", "a length far past the data", field ("OggS", 6, far * 1000, 8, false, true) },
        { "x.ogg", "a length of zero", field ("OggS", 6, 0, 8, false, true) },
        { "x.opus", "a length far past the data", field ("OggS", 6, far * 1000, 8, false, true) },
        { "x.opus", "a page past the end", field ("OggS", 27, 0xFF, 1, false) },
    };
    std::vector<Damage> all (std::begin (damages), std::end (damages));
    for (const auto& [name, codec] : files)
    {
        // 40 bytes end inside the headers, so there is hardly anything to measure; the 60 percent
        // cut leaves real audio behind a header that promises more.
        all.push_back ({ name, "cut in the header", cutTo (40) });
        all.push_back ({ name, "cut in the data", cut (0.6) });
    }

    for (const auto& damage : all)
    {
        juce::MemoryBlock original;
        ASSERT_TRUE (folder.getChildFile (damage.file).loadFileAsData (original));
        Bytes bytes (static_cast<const std::uint8_t*> (original.getData()), static_cast<const std::uint8_t*> (original.getData()) + original.getSize());
        damage.apply (bytes);
        // The copy keeps the extension of its format, so the name and the content still agree.
        const auto damaged = "damaged" + juce::File (damage.file).getFileExtension().toStdString();
        ASSERT_TRUE (folder.getChildFile (damaged).replaceWithData (bytes.data(), bytes.size()));
        const auto what = std::string (damage.file) + ", " + damage.what;

        // timeout ends a hung renderer and exits with 124, which the next check rejects, as it
        // does the 128 and more of a crash.
        const auto result = run ("timeout 20 " + std::string (VANTREL_RENDER) + " " + path (damaged.c_str()) + " " + path ("out.wav"));
        ASSERT_TRUE (result.exitCode == 0 || result.exitCode == 1) << what << ": exit " << result.exitCode << "\n" << result.output;
        // An output file must exist exactly when the renderer reports success; the deletion after
        // it keeps one row's file from answering for the next.
        EXPECT_EQ (folder.getChildFile ("out.wav").exists(), result.exitCode == 0) << what;
        folder.getChildFile ("out.wav").deleteFile();

        // What it says it rendered, or says the file holds, is what
        // another decoder finds in it.
        const auto decoded = decode (damaged.c_str());
        // Both sides need a length before they can be compared. Frames above zero also mean that
        // the rate was read, so the division below is defined.
        if (const double said = saidSeconds (result.output); said >= 0.0 && decoded.frames > 0)
        {
            // 0.05 s is 2400 frames at 48 kHz, room for the two decoders to differ by a few blocks
            // about where damaged data ends.
            EXPECT_NEAR (said, (double) decoded.frames / decoded.sampleRate, 0.05) << what << "\n" << result.output;
        }
        else if (result.exitCode == 1)
        {
            EXPECT_NE (result.output.find ("cannot read"), std::string::npos) << what << "\n" << result.output;
        }
    }
}
