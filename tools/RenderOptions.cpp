#include "RenderOptions.h"

#include "dsp/FactoryPresets.h"
#include "dsp/Parameters.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <sstream>

namespace vantrel::render
{

namespace
{
    /** A parameter as the command line names it: by its option word. */
    const ParameterInfo* findWord (const std::string& name)
    {
        for (const auto& info : parameterTable)
            if (name == info.optionWord)
                return &info;
        return nullptr;
    }

    // A number as people type it: "+6" as well as "6" and "-6".
    std::optional<double> number (const std::string& text)
    {
        double value = 0.0;
        const bool plus = ! text.empty() && text.front() == '+';
        const auto* begin = text.data() + (plus ? 1 : 0);
        const auto* end = text.data() + text.size();
        if (plus && (begin == end || *begin == '-' || *begin == '+'))
            return std::nullopt;
        const auto [rest, error] = std::from_chars (begin, end, value);
        if (error != std::errc() || rest != end || ! std::isfinite (value))
            return std::nullopt;
        return value;
    }

    std::string formatRange (float low, float high)
    {
        std::ostringstream s;
        s << low << " to " << high;
        return s.str();
    }

    std::vector<std::string> splitCommas (const std::string& text)
    {
        std::vector<std::string> parts;
        std::string part;
        std::istringstream stream (text);
        while (std::getline (stream, part, ','))
            parts.push_back (part);
        if (! text.empty() && text.back() == ',')
            parts.emplace_back();
        return parts;
    }

    /** The plain value of `text` for a parameter, or an error. */
    std::optional<float> parameterValue (const ParameterInfo& w, const std::string& text, std::string& error)
    {
        if (w.isNumber())
        {
            const auto v = number (text);
            if (! v || *v < w.low || *v > w.high)
            {
                error = std::string ("--") + w.optionWord + " takes a number from " + formatRange (w.low, w.high) + ", not '" + text + "'";
                return std::nullopt;
            }
            return (float) *v;
        }

        // Words in any case; switches also take true/false and 1/0.
        const auto word = juce::String (text).toLowerCase().toStdString();
        const bool isSwitch = w.kind == ParameterInfo::Kind::onOff;
        const auto [off, on] = w.words;
        if (word == off || (isSwitch && (word == "false" || word == "0"))) return 0.0f;
        if (word == on || (isSwitch && (word == "true" || word == "1")))   return 1.0f;
        error = std::string ("--") + w.optionWord + " takes " + off + " or " + on + ", not '" + text + "'";
        return std::nullopt;
    }

    std::optional<int> integerIn (const std::string& text, int low, int high)
    {
        const auto v = number (text);
        if (! v || *v != std::floor (*v) || *v < low || *v > high)
            return std::nullopt;
        return (int) *v;
    }
}

ParseResult parseOptions (const std::vector<std::string>& arguments)
{
    RenderOptions o;
    std::vector<std::string> positional;
    const char* pictureOnly = nullptr;   // an option given that only the picture takes
    std::optional<double> ceiling;        // --true-peak-max, which only --loudness takes

    auto fail = [] (std::string message) { return ParseResult { std::nullopt, std::move (message) }; };

    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        std::string arg = arguments[i];

        if (optionsEnded || arg.rfind ("--", 0) != 0 || arg == "-")
        {
            if (arg == "-h" && ! optionsEnded) { o.help = true; continue; }
            if (arg == "-V" && ! optionsEnded) { o.version = true; continue; }
            positional.push_back (arg);
            continue;
        }
        if (arg == "--") { optionsEnded = true; continue; }

        if (arg == "--help") { o.help = true; continue; }
        if (arg == "--version") { o.version = true; continue; }
        if (arg == "--list-presets") { o.listPresets = true; continue; }
        if (arg == "--demo") { o.demo = true; continue; }
        if (arg == "--raw") { o.raw = true; continue; }
        if (arg == "--overwrite") { o.overwrite = true; continue; }
        if (arg == "--progress") { o.plainProgress = true; continue; }
        if (arg == "--quiet") { o.quiet = true; continue; }

        // "--amount=50" as well as "--amount 50".
        std::string value;
        if (const auto equals = arg.find ('='); equals != std::string::npos)
        {
            value = arg.substr (equals + 1);
            arg = arg.substr (0, equals);
        }
        else if (i + 1 < arguments.size())
        {
            value = arguments[++i];
        }
        else
        {
            return fail (arg + " needs a value");
        }
        const std::string name = arg.substr (2);
        std::string error;

        if (const auto* w = findWord (name))
        {
            const auto v = parameterValue (*w, value, error);
            if (! v)
                return fail (error);
            o.parameters.push_back ({ w->id, *v });
        }
        else if (name == "bits")
        {
            const auto bits = integerIn (value, 16, 32);
            if (! bits || (*bits != 16 && *bits != 24 && *bits != 32))
                return fail ("--bits takes 16, 24 or 32, not '" + value + "'");
            o.bits = *bits;
        }
        else if (name == "dither")
        {
            if (value != "none" && value != "tpdf")
                return fail ("--dither takes none or tpdf, not '" + value + "'");
            o.dither = value == "tpdf";
        }
        else if (name == "loudness")
        {
            const auto lufs = number (value);
            if (! lufs || *lufs < LoudnessTarget::lowestLufs || *lufs > LoudnessTarget::highestLufs)
                return fail ("--loudness takes a loudness from " + formatRange ((float) LoudnessTarget::lowestLufs, (float) LoudnessTarget::highestLufs)
                             + " LUFS, not '" + value + "'");
            o.loudness = LoudnessTarget { *lufs };
        }
        else if (name == "true-peak-max")
        {
            const auto dbtp = number (value);
            if (! dbtp || *dbtp < LoudnessTarget::lowestCeilingDbtp || *dbtp > LoudnessTarget::highestCeilingDbtp)
                return fail ("--true-peak-max takes a level from " + formatRange ((float) LoudnessTarget::lowestCeilingDbtp, (float) LoudnessTarget::highestCeilingDbtp)
                             + " dBTP, not '" + value + "'");
            ceiling = *dbtp;
        }
        else if (name == "block")
        {
            const auto block = integerIn (value, 1, 65536);
            if (! block)
                return fail ("--block takes a whole number from 1 to 65536, not '" + value + "'");
            o.blockSize = *block;
        }
        else if (name == "state")
        {
            o.stateFile = value;
        }
        else if (name == "preset")
        {
            if (findFactoryPreset (value) == nullptr)
                return fail ("unknown preset '" + value + "'; the presets are:\n" + presetList (false));
            o.preset = value;
        }
        else if (name == "save-state")
        {
            o.saveStateFile = value;
        }
        else if (name == "snapshot")
        {
            o.snapshotFile = value;
        }
        else if (name == "snapshot-scale")
        {
            const auto scale = number (value);
            if (! scale || *scale < 0.75 || *scale > 2.0)
                return fail ("--snapshot-scale takes a number from 0.75 to 2, not '" + value + "'");
            o.snapshotScale = (float) *scale;
            pictureOnly = "--snapshot-scale";
        }
        else if (name == "theme")
        {
            if (value != "light" && value != "dark")
                return fail ("--theme takes light or dark, not '" + value + "'");
            o.darkTheme = value == "dark";
            pictureOnly = "--theme";
        }
        else if (name == "out-dir")
        {
            o.outDir = value;
        }
        else if (name == "format")
        {
            if (value != "wav" && value != "flac" && value != "aiff")
                return fail ("--format takes wav, flac or aiff, not '" + value + "'");
            o.format = value;
        }
        else if (name == "jobs")
        {
            constexpr int mostJobs = 256;
            const auto jobs = integerIn (value, 1, mostJobs);
            if (! jobs)
                return fail ("--jobs takes a whole number from 1 to 256, not '" + value + "'");
            o.jobs = *jobs;
        }
        else if (name == "report")
        {
            const auto extension = juce::File::createFileWithoutCheckingPath (value).getFileExtension().toLowerCase();
            if (extension != ".csv" && extension != ".json")
                return fail ("--report writes a .csv or a .json file, not '" + value + "'");
            o.reportFile = value;
        }
        else if (name == "point")
        {
            const auto parts = splitCommas (value);
            const auto freq = parts.size() == 3 ? number (parts[0]) : std::nullopt;
            const auto amount = parts.size() == 3 ? number (parts[1]) : std::nullopt;
            const auto width = parts.size() == 3 ? number (parts[2]) : std::nullopt;
            if (! freq || ! amount || ! width)
                return fail ("--point takes FREQ,AMOUNT,WIDTH (Hz, 0 to 2, octaves), not '" + value + "'");
            const CurvePoint point { *freq, *amount, *width };
            if (! (point.clamped() == point))
                return fail ("--point takes a frequency from 20 to 20000 Hz, an amount from 0 to 2 and a width from 0.3 to 4 octaves, not '" + value + "'");
            if (o.points.size() == (size_t) Curve::maxPoints)
                return fail ("--point: six points is the most");
            o.points.push_back (point);
        }
        else if (name == "automate")
        {
            const auto parts = splitCommas (value);
            if (parts.size() != 3)
                return fail ("--automate takes T,NAME,VALUE, not '" + value + "'");
            const auto seconds = number (parts[0]);
            if (! seconds || *seconds < 0.0)
                return fail ("--automate: the time must be 0 seconds or later, not '" + parts[0] + "'");
            const auto* automated = findWord (parts[1]);
            if (automated == nullptr)
                return fail ("--automate: unknown parameter '" + parts[1] + "'");
            const auto v = parameterValue (*automated, parts[2], error);
            if (! v)
                return fail ("--automate: " + error);
            o.automation.push_back ({ *seconds, { automated->id, *v } });
        }
        else
        {
            return fail ("unknown option " + arg + " (see --help)");
        }
    }

    if (o.help || o.version || o.listPresets)
        return { o, {} };

    if (pictureOnly != nullptr && o.snapshotFile.empty())
        return fail (std::string (pictureOnly) + " sets up the picture: give --snapshot FILE.png too");
    if (ceiling && ! o.loudness)
        return fail ("--true-peak-max is the ceiling of a loudness target: give --loudness LUFS too");
    if (ceiling)
        o.loudness->truePeakMaxDbtp = *ceiling;

    if (o.isBatch())
    {
        if (o.demo || ! o.snapshotFile.empty() || ! o.saveStateFile.empty())
            return fail ("--demo, --snapshot and --save-state make one render: give INPUT OUTPUT, not --out-dir");
        if (positional.empty())
            return fail ("usage: vantrel-render [options] INPUT... --out-dir DIR (see --help)");
        if (std::find (positional.begin(), positional.end(), "-") != positional.end())
            return fail ("'-' (standard input) makes one render: give - OUTPUT, not --out-dir");
        o.inputs = positional;
        return { o, {} };
    }
    const size_t wanted = o.demo ? 1 : 2;
    const bool toStandardOutput = positional.size() == wanted && positional.back() == "-";
    for (const auto* batchOnly : { o.format.empty() || toStandardOutput ? nullptr : "--format", o.jobs == 0 ? nullptr : "--jobs",
                                   o.overwrite ? "--overwrite" : nullptr })
        if (batchOnly != nullptr)
            return fail (std::string (batchOnly) + " applies to renders into a folder or to '-': give --out-dir DIR");

    if (positional.size() != wanted)
        return fail (o.demo ? "usage: vantrel-render --demo [options] OUTPUT"
                            : "usage: vantrel-render [options] INPUT OUTPUT (see --help)");

    if (o.demo)
    {
        o.output = positional[0];
    }
    else
    {
        o.input = positional[0];
        o.output = positional[1];
    }

    return { o, {} };
}

namespace
{
    /** What a parameter's line of help says besides its range and default. */
    std::string noteFor (const ParameterInfo& info)
    {
        if (info.id == std::string_view (ids::shape))
            return "0 is Harmonics, 100 is Body; ";
        if (info.id == std::string_view (ids::delta))
            return "hear only what is removed; ";
        return {};
    }

    /** A line of help for every parameter, from the parameter table. */
    std::string parameterHelp()
    {
        constexpr int column = 26;
        std::ostringstream help;
        for (const auto& info : parameterTable)
        {
            const bool number = info.isNumber();
            const std::string metavar = info.kind == ParameterInfo::Kind::percent ? "PERCENT"
                                      : info.kind == ParameterInfo::Kind::decibels ? "DB"
                                      : std::string (info.words[0]) + "|" + info.words[1];
            std::string line = std::string ("  --") + info.optionWord + " " + metavar;
            line.resize (std::max (line.size() + 1, (size_t) column), ' ');

            std::ostringstream defaultText;
            if (number)
                defaultText << info.defaultValue;
            else
                defaultText << info.words[info.defaultValue >= switchThreshold ? 1 : 0];

            help << line << (number ? formatRange (info.low, info.high) + " " : std::string())
                 << "(" << noteFor (info) << "default " << defaultText.str() << ")\n";
        }
        help << "                          switches also take true/false and 1/0\n";
        return help.str();
    }
}

namespace
{
    /** The parameters' option words, as --automate takes them, wrapped to
        the help's column. */
    std::string automationNames()
    {
        constexpr size_t column = 26, width = 79;
        std::string text;
        size_t line = std::string ("  --automate T,NAME,VALUE change a parameter at T seconds (NAME: ").size();
        for (size_t i = 0; i < parameterTable.size(); ++i)
        {
            const std::string word = std::string (parameterTable[i].optionWord) + (i + 1 < parameterTable.size() ? "," : "");
            if (line + 1 + word.size() > width)
            {
                text += "\n" + std::string (column, ' ');
                line = column;
            }
            else if (i > 0)
            {
                text += ' ';
                ++line;
            }
            text += word;
            line += word.size();
        }
        return text;
    }
}

std::string presetList (bool withDescriptions)
{
    std::string list;
    for (const auto& preset : factoryPresets())
        list += std::string ("  ") + preset.name + (withDescriptions ? std::string ("\n      ") + preset.description : std::string()) + "\n";
    return list;
}

std::string usage()
{
    return R"(vantrel-render: runs the Vantrel plug-in over an audio file.

usage: vantrel-render [options] INPUT OUTPUT
       vantrel-render [options] INPUT... --out-dir DIR
       vantrel-render --demo [options] OUTPUT

INPUT is a WAV, AIFF or FLAC file, mono or stereo, at any rate. OUTPUT is a
WAV, FLAC or AIFF file, as its name ends (.wav, .flac, .aiff), at the input's
rate and channel count. The output is latency compensated and as long as the
input, unless --raw is given. A named OUTPUT that exists is replaced, as
other audio tools do; in a folder (--out-dir) only with --overwrite.
INPUT - reads the audio from stdin; OUTPUT - writes it to stdout, as WAV
unless --format says otherwise, once it is complete, and the summary then
goes to stderr. For formats it does not read or write itself:
  ffmpeg -i in.m4a -f wav - | vantrel-render --amount 60 - - |
      ffmpeg -f wav -i - out.m4a

Parameters:
)" + parameterHelp() + R"(  --point FREQ,AMOUNT,WIDTH     a curve point: 20 to 20000 Hz, amount 0 to 2,
                          width 0.3 to 4 octaves; up to six. Points given
                          here replace the curve of a loaded --state

Rendering:
  --automate T,NAME,VALUE change a parameter at T seconds (NAME: )" + automationNames() + R"();
                          repeatable. Across a quality switch each stretch is
                          compensated by its own latency, so the output stays
                          in time
  --preset NAME           start from a factory preset (before the options
                          here apply; a hyphen may stand for the dash)
  --list-presets          list the factory presets with what each is for
  --state FILE            load a saved plug-in state (the plug-in's own, or a
                          .vstpreset a VST3 host saved) before the preset
                          and the options apply
  --save-state FILE       write the plug-in state after the options apply
  --block N               host block size (default 512)
  --bits 16|24|32         output sample size (default 32, which WAV writes
                          as floating point; FLAC and AIFF hold at most 24
                          bits, so 32 writes them in 24)
  --dither none|tpdf      how 16 and 24 bits are rounded: TPDF dither, a
                          steady noise a step deep instead of distortion in
                          fades and quiet passages (default), or none, for
                          bit-exact work; floating point is never dithered
  --loudness LUFS         bring the output to this integrated loudness, -70 to
                          -5 (-16 for podcasts, -23 for EBU R128), with one
                          gain found by a first pass, unless its true peak
                          would pass the ceiling: the gain then stops there,
                          and the summary says by how much the target was
                          missed (a gain only, no limiter)
  --true-peak-max DBTP    that ceiling, -20 to 0 (default -1)
  --raw                   write exactly what a host receives (not shifted)
  --snapshot FILE.png     also write a picture of the editor as it looks at
                          the end of the render: the settings, the curve and
                          the analyser, which follows the render 60 times per
                          second of audio and shows its last moments
  --snapshot-scale S      the picture's size, 0.75 to 2 (default 1: 960 x 600)
  --theme light|dark      the picture's theme (default: as a new instance opens)
  --demo                  render built-in demo material instead of INPUT

Several files:
  --out-dir DIR           render every INPUT into DIR under its own name
  --format wav|flac|aiff  the outputs' format (default: each input's own;
                          for OUTPUT -, WAV)
  --jobs N                files rendered at once (default: one per core)
  --overwrite             replace outputs in DIR that exist already
  --report FILE           write a row per file to FILE.csv or FILE.json
                          (a single render too): integrated loudness
                          (LUFS) and loudness range (LU) in and out, sample
                          peak (dBFS) in and out, true peak (dBTP) out
  --progress              progress as plain lines even when not on a terminal
  --quiet                 print only errors
  --help, -h; --version, -V
  --                      ends the options: what follows are file names

example:
  vantrel-render --amount 60 --shape 20 --point 250,1.5,1 mix.wav thinner.wav
)";
}

} // namespace vantrel::render
