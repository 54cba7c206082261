/*
 * Turns the words of a command line into a filled RenderOptions or a single error message, and
 * writes the help from the same data. A table of option rows is built on first use; each row
 * carries its name, its help text and a function that reads its value. parseOptions looks up each
 * option, lets its row write into a shared ParseState, and checks how options fit together once
 * the whole line has been read, because options may come in any order. File names are sorted out
 * last, when it is known whether one render or a folder of renders is wanted.
 */
#include "RenderOptions.h"

#include "AudioFileFormat.h"

#include "dsp/FactoryPresets.h"
#include "dsp/Parameters.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <sstream>

namespace vantrel::render
{

namespace
{
    /** A parameter as the command line names it: by its option word. */
    const ParameterInfo* findWord (const std::string& name)
    {
        // The match is exact, capitals included. The result points at the table's own row, so
        // callers can take its id and limits without copying.
        for (const auto& info : parameterTable)
            if (name == info.optionWord)
                return &info;
        return nullptr;
    }

    // A number as people type it: "+6" as well as "6" and "-6".
    std::optional<double> number (const std::string& text)
    {
        // std::from_chars ignores the locale, so a decimal point is read the same way on each
        // system, but it does not accept a leading plus. The plus is therefore stepped over by
        // hand.
        double value = 0.0;
        const bool plus = ! text.empty() && text.front() == '+';
        const auto* begin = text.data() + (plus ? 1 : 0);
        const auto* end = text.data() + text.size();
        // Without this test "+-6" would lose its plus and be read as -6. A lone "+" is refused
        // here too.
        if (plus && (begin == end || *begin == '-' || *begin == '+'))
            return std::nullopt;
        const auto [rest, error] = std::from_chars (begin, end, value);
        // The whole text must be used up, so "6dB" fails at the "d". from_chars also understands
        // "inf" and "nan"; the isfinite test stops them, which matters because a NaN would pass
        // the callers' "below low or above high" tests.
        if (error != std::errc() || rest != end || ! std::isfinite (value))
            return std::nullopt;
        return value;
    }

    std::string numberText (double value)
    {
        // A stream prints at most six significant digits and drops trailing zeros, so 24.0 shows
        // as "24" and 0.3 as "0.3", where std::to_string would give "24.000000".
        std::ostringstream s;
        s << value;
        return s.str();
    }

    std::string rangeText (double low, double high) { return numberText (low) + " to " + numberText (high); }

    /** "--bits takes 16, 24 or 32, not '20'". */
    std::string takes (const char* option, const std::string& what, const std::string& value)
    {
        return std::string ("--") + option + " takes " + what + ", not '" + value + "'";
    }

    std::vector<std::string> splitCommas (const std::string& text)
    {
        // Empty parts are kept, so "250,,1" gives three parts with an empty middle one, which
        // number() then refuses. An empty text gives no parts at all.
        std::vector<std::string> parts;
        std::string part;
        std::istringstream stream (text);
        while (std::getline (stream, part, ','))
            parts.push_back (part);
        // std::getline reports nothing after a final comma, so "1,2," would look like two parts.
        // Adding the empty third keeps the callers' part counts honest.
        if (! text.empty() && text.back() == ',')
            parts.emplace_back();
        return parts;
    }

    /** The plain value of `text` for a parameter, or an error. */
    std::optional<float> parameterValue (const ParameterInfo& w, const std::string& text, std::string& error)
    {
        // A value outside the range is refused, not clamped, and both ends of the range are
        // allowed. `error` is written on failure alone, so callers go by the returned optional.
        if (w.isNumber())
        {
            const auto v = number (text);
            if (! v || *v < w.low || *v > w.high)
            {
                error = takes (w.optionWord, "a number from " + rangeText (w.low, w.high), text);
                return std::nullopt;
            }
            return (float) *v;
        }

        // Words in any case; switches also take true/false and 1/0.
        const auto word = juce::String (text).toLowerCase().toStdString();
        const bool isSwitch = w.kind == ParameterInfo::Kind::onOff;
        // The order of the pair carries the meaning: the first word stands for 0 and the second
        // for 1. The typed text has been lower-cased by now, so the table's words have to be lower
        // case to match.
        const auto [off, on] = w.words;
        if (word == off || (isSwitch && (word == "false" || word == "0"))) return 0.0f;
        if (word == on || (isSwitch && (word == "true" || word == "1")))   return 1.0f;
        error = takes (w.optionWord, std::string (off) + " or " + on, text);
        return std::nullopt;
    }

    std::optional<int> integerIn (const std::string& text, int low, int high)
    {
        // Going through number() means "+512", "512.0" and "5.12e2" all read as 512, while "512.5"
        // fails the floor test. The range is checked before the cast, so the conversion to int
        // cannot overflow.
        const auto v = number (text);
        if (! v || *v != std::floor (*v) || *v < low || *v > high)
            return std::nullopt;
        return (int) *v;
    }
}

namespace
{
    // Counted in characters from the left edge: help text starts after 26 of them and lines are
    // wrapped at 79.
    constexpr size_t helpColumn = 26, helpWidth = 79;

    /** What an option's value is read into: the options, and what only
        makes sense once every option is read. */
    struct ParseState
    {
        RenderOptions options;
        // Kept apart from the options because --true-peak-max may come before --loudness, when
        // there is no target to hold it yet. A later --loudness would also replace the whole
        // target. parseOptions joins the two after the loop.
        std::optional<double> ceiling;   // --true-peak-max, which qualifies --loudness
    };

    /** Where in the help an option is listed. */
    enum class Section { parameters, curve, rendering, severalFiles, general };

    /** Which renders an option belongs to. */
    enum class Scope { anyRender, oneRender, folder, folderOrStandardOutput };

    /** One command-line option: its name, what its value is called, its
        help, how its value is read (an error message, or empty) and where it
        may be given. Parsing, --help and the mode checks read these rows. */
    struct Option
    {
        std::string name;       // after the two dashes
        // parseOptions decides by this field whether to take the next argument as the value. If a
        // row that needs a value left it empty, its value would be treated as a file name or as
        // another option.
        std::string argument;   // what its value is called; empty for one that takes none
        Section section;
        std::string help;       // wrapped to the help's column when shown
        // Called once for each use of the option, in command-line order. Depending on the row, a
        // repeated option overwrites the earlier value or adds to a list. For an option without a
        // value the string passed in is empty.
        std::function<std::string (ParseState&, const std::string& value)> read;
        Scope scope = Scope::anyRender;
        // Must be the name of another row, without dashes: the message in parseOptions looks that
        // row up and uses its argument without a null check.
        const char* needs = nullptr;      // the option this one qualifies
        // Completes the sentence after the option's name, as in "--true-peak-max is the ceiling of
        // a loudness target: give --loudness LUFS too".
        const char* needsWhat = nullptr;  // what it does for it, for the message
    };

    /** A number from `low` to `high` into `into`, or what is wrong: "--loudness
        takes a loudness from -70 to -5 LUFS, not '3'". */
    std::string readNumber (const char* option, const std::string& value, const char* what, double low, double high, const char* unit,
                            double& into)
    {
        // Both limits are allowed values. On failure `into` keeps what the caller put there, so
        // callers check for an empty message before using it.
        const auto v = number (value);
        if (! v || *v < low || *v > high)
            return takes (option, std::string (what) + " from " + rangeText (low, high) + unit, value);
        into = *v;
        return {};
    }

    /** A parameter's option, from the parameter table. */
    Option parameterOption (const ParameterInfo& info)
    {
        const bool isNumber = info.isNumber();
        // A parameter chosen by words shows both of them with a bar between, built from the same
        // pair that parameterValue accepts.
        const std::string metavar = info.kind == ParameterInfo::Kind::percent    ? "PERCENT"
                                  : info.kind == ParameterInfo::Kind::decibels ? "DB"
                                                                                : std::string (info.words[0]) + "|" + info.words[1];
        // The ids are compared through std::string_view so that their characters are compared and
        // not their addresses.
        const std::string note = info.id == std::string_view (ids::shape) ? "0 is Harmonics, 100 is Body; "
                               : info.id == std::string_view (ids::delta) ? "hear only what is removed; "
                                                                          : "";
        // A word parameter's default is stored as a number, so it is turned back into a word: the
        // second one from switchThreshold upwards, the first one below it.
        const std::string defaultText = isNumber ? numberText (info.defaultValue) : info.words[info.defaultValue >= switchThreshold ? 1 : 0];
        // The reader holds a reference to `info`, not a copy, and runs long after this function
        // has returned. Callers must pass a row of parameterTable itself, which is why makeOptions
        // loops by reference.
        return { info.optionWord, metavar, Section::parameters,
                 (isNumber ? rangeText (info.low, info.high) + " " : std::string()) + "(" + note + "default " + defaultText + ")",
                 [&info] (ParseState& state, const std::string& value)
                 {
                     std::string error;
                     // A good value is appended as an id and value pair, so "--amount 20 --amount
                     // 50" leaves two entries in the order typed.
                     const auto v = parameterValue (info, value, error);
                     if (v)
                         state.options.parameters.push_back ({ info.id, *v });
                     return error;
                 } };
    }

    std::string automationNames()
    {
        // Lists the same words that findWord accepts, so the help for --automate follows the
        // parameter table.
        std::string names;
        for (const auto& info : parameterTable)
            names += std::string (names.empty() ? "" : ", ") + info.optionWord;
        return names;
    }

    std::vector<Option> makeOptions()
    {
        // The order of rows here is the order within each section of the help and in
        // optionNames(). Options for parameters come from their table, so a new parameter needs no
        // row of its own below.
        std::vector<Option> all;
        for (const auto& info : parameterTable)
            all.push_back (parameterOption (info));

        // Makes a reader that sets one bool member and ignores its value. It can turn a member on
        // but not off, so such members must start out false.
        const auto flag = [] (bool RenderOptions::*member)
        {
            return [member] (ParseState& state, const std::string&) { state.options.*member = true; return std::string(); };
        };
        // Makes a reader that stores the text as typed. It does not look at the disk, so a missing
        // file is not noticed during parsing, and a repeated option keeps the last path.
        const auto path = [] (std::string RenderOptions::*member)
        {
            return [member] (ParseState& state, const std::string& value) { state.options.*member = value; return std::string(); };
        };
        // A default-constructed object supplies the defaults quoted in the help, so those texts
        // follow the member initialisers.
        const RenderOptions defaults;
        // Static, so that the readers below can use these formats without capturing them; the
        // readers outlive this call. Each lookup is dereferenced at once, so formatNamed has to
        // know these three words.
        static const auto& mp3 = *formatNamed ("mp3");
        static const auto& vorbis = *formatNamed ("ogg");
        static const auto& opus = *formatNamed ("opus");

        all.insert (all.end(), {
            { "point", "FREQ,AMOUNT,WIDTH", Section::curve,
              "a curve point: 20 to 20000 Hz, amount 0 to 2, width 0.3 to 4 octaves; up to six. Points given here replace the curve of a "
              "loaded --state",
              [] (ParseState& state, const std::string& value)
              {
                  // For "250,1.5,1" this yields 250 Hz, amount 1.5 and a width of 1 octave. With
                  // any other count than three parts all three values stay empty, so one test
                  // below covers both a wrong count and a part that is not a number.
                  const auto parts = splitCommas (value);
                  const auto freq = parts.size() == 3 ? number (parts[0]) : std::nullopt;
                  const auto amount = parts.size() == 3 ? number (parts[1]) : std::nullopt;
                  const auto width = parts.size() == 3 ? number (parts[2]) : std::nullopt;
                  if (! freq || ! amount || ! width)
                      return takes ("point", "FREQ,AMOUNT,WIDTH (Hz, 0 to 2, octaves)", value);
                  const CurvePoint point { *freq, *amount, *width };
                  // The limits belong to CurvePoint: if clamping would change the point, something
                  // was out of range. The point is then refused, not silently moved.
                  if (! (point.clamped() == point))
                      return takes ("point", "a frequency from 20 to 20000 Hz, an amount from 0 to 2 and a width from 0.3 to 4 octaves", value);
                  // Tested before adding, so the list cannot grow past Curve::maxPoints. The word
                  // "six" is written out here and in the help, apart from that constant.
                  if (state.options.points.size() == (size_t) Curve::maxPoints)
                      return std::string ("--point: six points is the most");
                  state.options.points.push_back (point);
                  return std::string();
              } },
            { "automate", "T,NAME,VALUE", Section::rendering,
              "change a parameter at T seconds (NAME: " + automationNames() + "); repeatable. Across a quality switch each stretch is "
              "compensated by its own latency, so the output stays in time",
              [] (ParseState& state, const std::string& value)
              {
                  // For "12.5,amount,80" the parts become 12.5 seconds, the row found for
                  // "amount", and 80 checked by the same rules as --amount.
                  const auto parts = splitCommas (value);
                  if (parts.size() != 3)
                      return takes ("automate", "T,NAME,VALUE", value);
                  const auto seconds = number (parts[0]);
                  if (! seconds || *seconds < 0.0)
                      return "--automate: the time must be 0 seconds or later, not '" + parts[0] + "'";
                  const auto* automated = findWord (parts[1]);
                  if (automated == nullptr)
                      return "--automate: unknown parameter '" + parts[1] + "'";
                  std::string error;
                  // The inner message already names the parameter's own option, so the user sees
                  // both, as in "--automate: --amount takes a number from ...".
                  const auto v = parameterValue (*automated, parts[2], error);
                  if (! v)
                      return "--automate: " + error;
                  // Changes are stored in the order typed and are not sorted by time here, so code
                  // that reads this list cannot take rising times for granted.
                  state.options.automation.push_back ({ *seconds, { automated->id, *v } });
                  return std::string();
              } },
            { "preset", "NAME", Section::rendering,
              "start from a factory preset (before the options here apply; a hyphen may stand for the dash)",
              [] (ParseState& state, const std::string& value)
              {
                  // The name is looked up now so that a typing error fails with the list of
                  // presets before any rendering. What gets stored is the typed name, not the
                  // preset that was found.
                  if (findFactoryPreset (value) == nullptr)
                      return "unknown preset '" + value + "'; the presets are:\n" + presetList (false);
                  state.options.preset = value;
                  return std::string();
              } },
            { "list-presets", "", Section::rendering, "list the factory presets with what each is for", flag (&RenderOptions::listPresets) },
            { "state", "FILE", Section::rendering,
              "load a saved plug-in state (the plug-in's own, or a .vstpreset a VST3 host saved) before the preset and the options apply",
              path (&RenderOptions::stateFile) },
            { "save-state", "FILE", Section::rendering, "write the plug-in state after the options apply", path (&RenderOptions::saveStateFile),
              Scope::oneRender },
            { "block", "N", Section::rendering, "host block size (default " + std::to_string (defaults.blockSize) + ")",
              [] (ParseState& state, const std::string& value)
              {
                  const auto block = integerIn (value, RenderOptions::smallestBlock, RenderOptions::largestBlock);
                  if (! block)
                      return takes ("block", "a whole number from " + rangeText (RenderOptions::smallestBlock, RenderOptions::largestBlock), value);
                  state.options.blockSize = *block;
                  return std::string();
              } },
            { "bits", "16|24|32", Section::rendering,
              "output sample size (default " + std::to_string (defaults.bits)
                  + ", which WAV writes as floating point; FLAC and AIFF hold at most 24 bits, so 32 writes them in 24; MP3, Ogg Vorbis and"
                    " Opus encode the samples as they are)",
              [] (ParseState& state, const std::string& value)
              {
                  // The range alone is not enough: 20 is a whole number between 16 and 32 and is
                  // caught by the second test.
                  const auto bits = integerIn (value, 16, 32);
                  if (! bits || (*bits != 16 && *bits != 24 && *bits != 32))
                      return takes ("bits", "16, 24 or 32", value);
                  state.options.bits = *bits;
                  return std::string();
              } },
            { "dither", "none|tpdf", Section::rendering,
              "how 16 and 24 bits are rounded: TPDF dither, a steady noise a step deep instead of distortion in fades and quiet passages "
              "(default), or none, for bit-exact work; floating point is never dithered",
              [] (ParseState& state, const std::string& value)
              {
                  if (value != "none" && value != "tpdf")
                      return takes ("dither", "none or tpdf", value);
                  state.options.dither = value == "tpdf";
                  return std::string();
              } },
            { "vbr-quality", "Q", Section::rendering,
              "VBR quality of MP3 and Ogg Vorbis outputs, " + rangeText (mp3.lowestSetting, mp3.highestSetting) + ", 10 best (default "
                  + numberText (mp3.defaultSetting) + " for MP3, its V2, and " + numberText (vorbis.defaultSetting) + " for Ogg Vorbis)",
              [] (ParseState& state, const std::string& value)
              {
                  double quality = 0.0;
                  // The MP3 limits serve for Ogg Vorbis too, since one option covers both and this
                  // reader does not know the output's format.
                  auto problem = readNumber ("vbr-quality", value, "a quality", mp3.lowestSetting, mp3.highestSetting, "", quality);
                  if (problem.empty())
                      state.options.quality = quality;
                  return problem;
              } },
            { "bitrate", "KBPS", Section::rendering,
              "bit rate of Opus outputs in kbit/s, " + rangeText (opus.lowestSetting, opus.highestSetting) + " per channel (default "
                  + numberText (opus.defaultSetting) + " per channel: " + numberText (2 * opus.defaultSetting) + " for stereo)",
              [] (ParseState& state, const std::string& value)
              {
                  double kbps = 0.0;
                  // The channel count of the input is not known while options are read, so the
                  // upper limit allows for mostChannels channels at the highest rate per channel.
                  // The lower limit is that of a single channel.
                  auto problem = readNumber ("bitrate", value, "a bit rate", opus.lowestSetting, mostChannels * opus.highestSetting, " kbit/s", kbps);
                  if (problem.empty())
                      state.options.bitRate = kbps;
                  return problem;
              } },
            { "loudness", "LUFS", Section::rendering,
              "bring the output to this integrated loudness, " + rangeText (LoudnessTarget::lowestLufs, LoudnessTarget::highestLufs)
                  + " (-16 for podcasts, -23 for EBU R128), with one gain found by a first pass, unless its true peak would pass the "
                    "ceiling: the gain then stops there, and the summary says by how much the target was missed (a gain only, no limiter)",
              [] (ParseState& state, const std::string& value)
              {
                  double lufs = 0.0;
                  auto problem = readNumber ("loudness", value, "a loudness", LoudnessTarget::lowestLufs, LoudnessTarget::highestLufs, " LUFS", lufs);
                  if (problem.empty())
                      state.options.loudness = LoudnessTarget { lufs };
                  return problem;
              } },
            { "true-peak-max", "DBTP", Section::rendering,
              "that ceiling, " + rangeText (LoudnessTarget::lowestCeilingDbtp, LoudnessTarget::highestCeilingDbtp) + " (default "
                  + numberText (LoudnessTarget::defaultCeilingDbtp) + ")",
              [] (ParseState& state, const std::string& value)
              {
                  double dbtp = 0.0;
                  auto problem = readNumber ("true-peak-max", value, "a level", LoudnessTarget::lowestCeilingDbtp, LoudnessTarget::highestCeilingDbtp,
                                             " dBTP", dbtp);
                  if (problem.empty())
                      state.ceiling = dbtp;
                  return problem;
              },
              Scope::anyRender, "loudness", "is the ceiling of a loudness target" },
            { "raw", "", Section::rendering, "write exactly what a host receives (not shifted)", flag (&RenderOptions::raw) },
            { "snapshot", "FILE.png", Section::rendering,
              "also write a picture of the editor as it looks at the end of the render: the settings, the curve and the analyser, which "
              "follows the render 60 times per second of audio and shows its last moments",
              path (&RenderOptions::snapshotFile), Scope::oneRender },
            { "snapshot-scale", "S", Section::rendering,
              "the picture's size, " + rangeText (RenderOptions::smallestSnapshotScale, RenderOptions::largestSnapshotScale)
                  + " (default 1: 960 x 600)",
              [] (ParseState& state, const std::string& value)
              {
                  double scale = 1.0;
                  auto problem = readNumber ("snapshot-scale", value, "a number", RenderOptions::smallestSnapshotScale, RenderOptions::largestSnapshotScale,
                                             "", scale);
                  // Assigned even when reading failed. `scale` is then still 1, and parseOptions
                  // drops the options and returns the message.
                  state.options.snapshotScale = (float) scale;
                  return problem;
              },
              Scope::anyRender, "snapshot", "sets up the picture" },
            { "theme", "light|dark", Section::rendering, "the picture's theme (default: as a new instance opens)",
              [] (ParseState& state, const std::string& value)
              {
                  // Matched exactly as written, so "Dark" is refused, unlike the words of a
                  // parameter, which may be typed in any case.
                  if (value != "light" && value != "dark")
                      return takes ("theme", "light or dark", value);
                  state.options.darkTheme = value == "dark";
                  return std::string();
              },
              Scope::anyRender, "snapshot", "sets up the picture" },
            { "demo", "", Section::rendering, "render built-in demo material instead of INPUT", flag (&RenderOptions::demo), Scope::oneRender },

            { "out-dir", "DIR", Section::severalFiles, "render every INPUT into DIR under its own name", path (&RenderOptions::outDir) },
            { "format", formatWords ("|", "|"), Section::severalFiles,
              "the outputs' format (default: each input's own; for OUTPUT -, WAV)",
              [] (ParseState& state, const std::string& value)
              {
                  const auto* format = formatNamed (value);
                  if (format == nullptr)
                      return takes ("format", formatWords (", ", " or "), value);
                  // Stores the format's own word from its table entry, not the text the user
                  // typed.
                  state.options.format = format->word;
                  return std::string();
              },
              Scope::folderOrStandardOutput },
            { "jobs", "N", Section::severalFiles, "files rendered at once (default: one per core)",
              [] (ParseState& state, const std::string& value)
              {
                  // The lowest count is 1, so 0 is an error and not a way to ask for the default;
                  // leaving the option out does that.
                  const auto jobs = integerIn (value, 1, RenderOptions::mostJobs);
                  if (! jobs)
                      return takes ("jobs", "a whole number from " + rangeText (1, RenderOptions::mostJobs), value);
                  state.options.jobs = *jobs;
                  return std::string();
              },
              Scope::folder },
            { "overwrite", "", Section::severalFiles, "replace outputs in DIR that exist already", flag (&RenderOptions::overwrite), Scope::folder },
            { "report", "FILE", Section::severalFiles,
              "write a row per file to FILE.csv or FILE.json (a single render too): integrated loudness (LUFS) and loudness range (LU) in "
              "and out, sample peak (dBFS) in and out, true peak (dBTP) out",
              [] (ParseState& state, const std::string& value)
              {
                  // The JUCE File object serves just to split off the extension. This factory
                  // function is used because the ordinary constructor expects an absolute path,
                  // and a report may well be given as a relative one. Lower-casing lets "Out.CSV"
                  // pass, while the path is stored as typed.
                  const auto extension = juce::File::createFileWithoutCheckingPath (value).getFileExtension().toLowerCase();
                  if (extension != ".csv" && extension != ".json")
                      return "--report writes a .csv or a .json file, not '" + value + "'";
                  state.options.reportFile = value;
                  return std::string();
              } },
            { "progress", "", Section::severalFiles, "progress as plain lines even when not on a terminal", flag (&RenderOptions::plainProgress) },
            { "quiet", "", Section::severalFiles, "print only errors", flag (&RenderOptions::quiet) },

            { "help", "", Section::general, "this text (also -h)", flag (&RenderOptions::help) },
            { "version", "", Section::general, "the version (also -V)", flag (&RenderOptions::version) },
        });
        return all;
    }

    const std::vector<Option>& allOptions()
    {
        // Built on the first call and not changed afterwards. Pointers to its rows therefore stay
        // valid, which findOption and the list of given options in parseOptions depend on.
        static const auto table = makeOptions();
        return table;
    }

    const Option* findOption (const std::string& name)
    {
        // Names must match in full; a shortened name such as "--loud" is not found.
        for (const auto& option : allOptions())
            if (option.name == name)
                return &option;
        return nullptr;
    }

    /** An option's line of help: its name and value, then its text wrapped to
        the help's column. */
    std::string helpLines (const std::string& head, const std::string& text)
    {
        // Works on a running count of the current line's characters, so `lineLength` has to be
        // updated with each piece added to `lines`.
        std::string lines = head, word;
        size_t lineLength = head.size();
        // A head that reaches the column gets one space and its text goes on from there: "
        // --point FREQ,AMOUNT,WIDTH" has 27 characters, so the text starts after 28. A shorter
        // one, such as "  --block N" with 11, is padded to 26.
        if (lineLength + 1 >= helpColumn)
            lines += ' ', ++lineLength;
        else
            lines.resize (helpColumn, ' '), lineLength = helpColumn;
        std::istringstream words (text);
        bool first = true;
        while (words >> word)
        {
            // The 1 is the space before the word. At 70 characters a word of 8 still fits, as 70 +
            // 1 + 8 is 79, and one of 9 moves to the next line. The first word is exempt, so a
            // long one cannot leave the option's own line without text.
            if (! first && lineLength + 1 + word.size() > helpWidth)
            {
                lines += "\n" + std::string (helpColumn, ' ');
                lineLength = helpColumn;
            }
            else if (! first)
            {
                lines += ' ';
                ++lineLength;
            }
            lines += word;
            lineLength += word.size();
            first = false;
        }
        return lines + "\n";
    }

    std::string sectionHelp (Section section)
    {
        std::string help;
        for (const auto& option : allOptions())
            if (option.section == section)
                help += helpLines ("  --" + option.name + (option.argument.empty() ? "" : " " + option.argument), option.help);
        return help;
    }

    /** A mode check's message: an option given where it does not belong. */
    std::string scopeProblem (const Option& option, const RenderOptions& o, bool toStandardOutput)
    {
        // Can be asked only after the whole line is read, because --out-dir may follow the option
        // it affects. An empty string means that the option is fine where it is.
        switch (option.scope)
        {
            case Scope::oneRender:
                return o.isBatch() ? "--" + option.name + " makes one render: give INPUT OUTPUT, not --out-dir" : std::string();
            case Scope::folder:
                return ! o.isBatch() ? "--" + option.name + " applies to renders into a folder: give --out-dir DIR" : std::string();
            case Scope::folderOrStandardOutput:
                // Writing to "-" gives no file name whose ending could choose the format, so
                // "--format flac in.wav -" is accepted, while "--format flac in.wav out.wav" is
                // refused.
                return ! o.isBatch() && ! toStandardOutput ? "--" + option.name + " applies to renders into a folder or to '-': give --out-dir DIR"
                                                           : std::string();
            case Scope::anyRender:
                break;
        }
        return {};
    }
}

// Works in stages: read all arguments, answer requests for information, check options against each
// other, then assign the file names. The first problem found ends the work, and its message is
// returned without options.
ParseResult parseOptions (const std::vector<std::string>& arguments)
{
    ParseState state;
    auto& o = state.options;
    std::vector<std::string> positional;
    // Remembers which rows were used, since the options alone cannot tell a value that was typed
    // from a default. An option used twice appears twice, which does no harm to the checks.
    std::vector<const Option*> given;

    auto fail = [] (std::string message) { return ParseResult { std::nullopt, std::move (message) }; };

    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        std::string arg = arguments[i];

        // Whatever does not start with two dashes is a file name, including "-" for the standard
        // streams and words like "-x". After a bare "--" this holds for all that follows, so even
        // "--help" is then a file name.
        if (optionsEnded || arg.rfind ("--", 0) != 0 || arg == "-")
        {
            if (arg == "-h" && ! optionsEnded) { o.help = true; continue; }
            if (arg == "-V" && ! optionsEnded) { o.version = true; continue; }
            positional.push_back (arg);
            continue;
        }
        if (arg == "--") { optionsEnded = true; continue; }

        // "--amount=50" as well as "--amount 50".
        std::optional<std::string> attached;
        // Split at the first equals sign, so "--state=a=b" gives the value "a=b". `attached` being
        // optional keeps "--state=", an empty value, apart from "--state", which takes the next
        // argument.
        if (const auto equals = arg.find ('='); equals != std::string::npos)
        {
            attached = arg.substr (equals + 1);
            arg = arg.substr (0, equals);
        }
        const auto* option = findOption (arg.substr (2));
        if (option == nullptr)
            return fail ("unknown option " + arg + " (see --help)");

        // The next argument is taken whatever it looks like. That lets "--loudness -16" work, and
        // it also means that "--state --raw" loads a file called "--raw". Advancing `i` keeps the
        // value from being read again as an argument.
        std::string value;
        if (option->argument.empty())
        {
            if (attached)
                return fail (arg + " takes no value");
        }
        else if (attached)
            value = *attached;
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return fail (arg + " needs a value");

        if (auto problem = option->read (state, value); ! problem.empty())
            return fail (problem);
        given.push_back (option);
    }

    // Returned before the checks below, so "--help" works without any file names. Errors found
    // while reading still win: "--bits 20 --help" reports the bits.
    if (o.help || o.version || o.listPresets)
        return { o, {} };

    // Rows can be compared by address because both pointers come from the one table. Where the two
    // options stand on the line makes no difference.
    for (const auto* option : given)
        if (option->needs != nullptr && std::find (given.begin(), given.end(), findOption (option->needs)) == given.end())
            return fail ("--" + option->name + " " + option->needsWhat + ": give --" + option->needs + " " + findOption (option->needs)->argument
                         + " too");
    // `loudness` may be dereferenced because the check above has made sure that --loudness was
    // given, and its reader has then filled it. This has to stay after that check.
    if (state.ceiling)
        o.loudness->truePeakMaxDbtp = *state.ceiling;

    const size_t wanted = o.demo ? 1 : 2;
    // The size test comes before back(): `wanted` is at least 1, so the list is not empty when its
    // last entry is read. For "in.wav -" this is true, for "- out.wav" false.
    const bool toStandardOutput = ! o.isBatch() && positional.size() == wanted && positional.back() == "-";
    for (const auto* option : given)
        if (auto problem = scopeProblem (*option, o, toStandardOutput); ! problem.empty())
            return fail (problem);

    // --demo cannot get this far with a folder, as its scope check above has already failed. The
    // single `input` and `output` are left unset here, and `inputs` carries the files.
    if (o.isBatch())
    {
        if (positional.empty())
            return fail ("usage: vantrel-render [options] INPUT... --out-dir DIR (see --help)");
        // A "-" given after "--" counts as well, since the list does not record how a name was
        // given.
        if (std::find (positional.begin(), positional.end(), "-") != positional.end())
            return fail ("'-' (standard input) makes one render: give - OUTPUT, not --out-dir");
        o.inputs = positional;
        return { o, {} };
    }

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

std::vector<OptionName> optionNames()
{
    // Copies names and value words out of the table, so callers do not need the Option type. An
    // empty value word marks an option that takes none.
    std::vector<OptionName> names;
    for (const auto& option : allOptions())
        names.push_back ({ option.name, option.argument });
    return names;
}

std::string presetList (bool withDescriptions)
{
    // The short form, names alone, goes into the error for an unknown --preset; with descriptions,
    // each follows on a line of its own, indented further.
    std::string list;
    for (const auto& preset : factoryPresets())
        list += std::string ("  ") + preset.name + (withDescriptions ? std::string ("\n      ") + preset.description : std::string()) + "\n";
    return list;
}

std::string usage()
{
    // Fixed text with the generated sections spliced in. Each section ends with a line break, so
    // the text after it starts on a new line. The two hand-written lines, on switches and on "--",
    // are spaced to match helpColumn and have to be changed along with it.
    return R"(vantrel-render: runs the Vantrel plug-in over an audio file.

usage: vantrel-render [options] INPUT OUTPUT
       vantrel-render [options] INPUT... --out-dir DIR
       vantrel-render --demo [options] OUTPUT

INPUT is a WAV, AIFF, FLAC, MP3, Ogg Vorbis or Opus file, mono or stereo, at
any rate. OUTPUT is one of these as its name ends (.wav, .aif, .flac, .mp3,
.ogg, .opus), at the input's rate and channel count; MP3 holds 8 to 48 kHz,
Opus 8, 12, 16, 24 or 48 kHz. The output is latency compensated and as long
as the input, unless --raw is given. A named OUTPUT that exists is replaced,
as other audio tools do; in a folder (--out-dir) only with --overwrite.
INPUT - reads the audio from stdin; OUTPUT - writes it to stdout, as WAV
unless --format says otherwise, once it is complete, and the summary then
goes to stderr. For other formats (M4A/AAC) and rates:
  ffmpeg -i in.m4a -f wav - | vantrel-render --amount 60 - - |
      ffmpeg -f wav -i - out.m4a

Parameters:
)" + sectionHelp (Section::parameters) + R"(                          switches also take true/false and 1/0
)" + sectionHelp (Section::curve) + R"(
Rendering:
)" + sectionHelp (Section::rendering) + R"(
Several files:
)" + sectionHelp (Section::severalFiles) + R"(
)" + sectionHelp (Section::general) + R"(  --                      ends the options: what follows are file names

example:
  vantrel-render --amount 60 --shape 20 --point 250,1.5,1 mix.wav thinner.wav
)";
}

} // namespace vantrel::render
