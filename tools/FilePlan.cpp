#include "FilePlan.h"

#include "InputFile.h"
#include "Messages.h"
#include "SafeWrite.h"
#include "StandardStreams.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <map>

namespace vantrel::render
{

namespace fs = std::filesystem;

/** A path as the input reader takes names: UTF-8. */
std::string utf8 (const fs::path& path)
{
    const auto text = path.u8string();
    return { reinterpret_cast<const char*> (text.data()), text.size() };
}

namespace
{
    /** The name whose ending says an output's format: for stdout, the
        file made first. */
    std::string formatNameOf (const OutputFile& file)
    {
        return file.isStandardOutput() ? file.target.string() : file.given;
    }

    /** Checks an output before any work, as every output is checked: it can
        be written, it is not the input, and it replaces a file only where
        that is allowed. Empty when it is fine, else why not. */
    std::string checkOutput (const std::string& path, const std::string& input, bool mayReplace, const char* elsewhere,
                             OutputFile& file)
    {
        std::error_code error;
        if (auto problem = checkWritable (path, file); ! problem.empty())
            return problem;
        if (! input.empty() && sameFile (file.target, fs::absolute (input, error)))
            return "cannot write '" + path + "': it is the input; " + elsewhere;
        if (! mayReplace && fs::exists (file.target, error))
            return "'" + path + "' exists already; give --overwrite to replace it";
        return {};
    }

    /** The input's length, or why it cannot be read. */
    void openToCheck (FilePlan& plan)
    {
        if (! plan.problem.empty() || plan.input.empty())
            return;
        auto opened = InputFile::open (plan.source);
        if (opened.file == nullptr)
            plan.problem = "cannot read '" + plan.input + "': " + opened.problem;
        else
        {
            plan.sampleRate = opened.file->getSampleRate();
            plan.numChannels = opened.file->getNumChannels();
            plan.seconds = (double) opened.file->getLength() / plan.sampleRate;
        }
    }

    /** The setting an encoder of `format` takes from the options. */
    std::optional<double> settingFor (const AudioFileFormat& format, const RenderOptions& options)
    {
        return format.setting == EncoderSetting::quality ? options.quality : format.setting == EncoderSetting::bitRate ? options.bitRate : std::nullopt;
    }

    /** The output's encoding once the input is known, or why there is
        none: a rate its format cannot hold, a setting its encoder does not
        take (where every output has that format), a bit rate out of range. */
    void chooseEncoding (FilePlan& plan, const RenderOptions& options)
    {
        if (! plan.problem.empty())
            return;
        const auto* format = formatOfFile (formatNameOf (plan.output));
        auto& problem = plan.problem;
        const auto cannot = "cannot write '" + plan.output.given + "': ";
        if (! format->holds (plan.sampleRate))
        {
            problem = cannot + format->name + " files hold " + format->ratesText() + ", and the input is " + formatted ("%.0f Hz", plan.sampleRate)
                      + "; resample on the way out: vantrel-render ... INPUT - | ffmpeg -f wav -i - -ar 48000 OUTPUT";
            return;
        }
        const bool oneFormat = ! options.isBatch() || ! options.format.empty();
        const std::pair<const std::optional<double>*, EncoderSetting> given[] { { &options.quality, EncoderSetting::quality },
                                                                                 { &options.bitRate, EncoderSetting::bitRate } };
        for (const auto& [value, setting] : given)
            if (value->has_value() && format->setting != setting && oneFormat)
            {
                problem = cannot + std::string ("--") + (setting == EncoderSetting::quality ? "vbr-quality" : "bitrate") + " does not apply to "
                          + format->name + " files";
                return;
            }
        if (format->setting == EncoderSetting::bitRate && options.bitRate)
        {
            const double lowest = format->lowestSetting * plan.numChannels, highest = format->highestSetting * plan.numChannels;
            if (*options.bitRate < lowest || *options.bitRate > highest)
            {
                problem = cannot + formatted ("--bitrate takes %g to %g kbit/s for %s %s, not %g", lowest, highest,
                                              plan.numChannels == 1 ? "mono" : "stereo", format->name, *options.bitRate);
                return;
            }
        }
        plan.encoding = encodingOf (*format, options.bits, settingFor (*format, options), plan.numChannels);
    }

    /** The output's extension: the format asked for, else the input's own
        where it is one the renderer writes. Empty when neither says. */
    std::string outputExtension (const std::string& input, const std::string& format)
    {
        if (! format.empty())
            return "." + format;
        const auto extension = fs::path (input).extension().string();
        return formatOfFile (input) != nullptr ? extension : std::string();
    }
}

/** The one render of INPUT OUTPUT (or --demo OUTPUT): its output replaced
    if it exists, as other audio tools do, and beside it the saved state
    and the picture if asked for, none of them one file. */
FilePlan planSingle (const RenderOptions& options, const std::string& source)
{
    FilePlan plan;
    plan.input = options.demo ? std::string() : options.input;
    plan.source = source;
    auto& problem = plan.problem;
    const auto check = [&] (const std::string& path, OutputFile& file, const char* elsewhere)
    {
        if (problem.empty() && ! path.empty())
            problem = checkOutput (path, plan.input, true, elsewhere, file);
    };
    if (options.output == standardStreams::name)
    {
        std::error_code error;
        plan.output.given = options.output;
        plan.output.target = fs::temp_directory_path (error) / ("vantrel-render-output." + (options.format.empty() ? "wav" : options.format));
    }
    else
        check (options.output, plan.output, "the output must go to another file");
    if (problem.empty() && formatOfFile (formatNameOf (plan.output)) == nullptr)
        problem = "cannot write '" + options.output + "': its name asks for no format it writes (" + formatWords (", ", " or ")
                  + "); other formats through a pipe: vantrel-render ... INPUT - | ffmpeg -f wav -i - OUTPUT";
    check (options.saveStateFile, plan.state, "the saved state must go to another file");
    check (options.snapshotFile, plan.snapshot, "the picture must go to another file");
    if (problem.empty() && ! options.snapshotFile.empty()
        && ! juce::File::createFileWithoutCheckingPath (options.snapshotFile).hasFileExtension ("png"))
        problem = "cannot write '" + options.snapshotFile + "': the picture is a PNG file, and its name must end in .png";

    const std::pair<const OutputFile*, const OutputFile*> pairs[] {
        { &plan.state, &plan.output }, { &plan.snapshot, &plan.output }, { &plan.snapshot, &plan.state } };
    for (const auto& [a, b] : pairs)
        if (problem.empty() && ! a->given.empty() && ! b->given.empty() && sameFile (a->target, b->target))
            problem = "cannot write '" + a->given + "' and '" + b->given + "' to the same file";
    for (const auto* file : { &plan.output, &plan.state, &plan.snapshot })
        if (problem.empty() && ! file->given.empty())
            checkCreatable (*file);

    openToCheck (plan);
    chooseEncoding (plan, options);
    return plan;
}

/** Every input's output in the folder. Two inputs that would write one
    file are refused before anything starts, the folder included; a
    file that cannot be rendered is a failure of its own, found here
    where it can be. */
std::vector<FilePlan> planFolder (const RenderOptions& options)
{
    std::vector<FilePlan> plans;
    std::map<fs::path, std::string> claimed;   // output → the input that writes it
    std::error_code error;
    for (const auto& input : options.inputs)
    {
        const auto extension = outputExtension (input, options.format);
        const auto path = fs::path (options.outDir) / (fs::path (input).stem().string() + (extension.empty() ? ".wav" : extension));
        if (const auto [where, fresh] = claimed.emplace (fs::weakly_canonical (fs::absolute (path, error), error), input); ! fresh)
            fail ("'" + where->second + "' and '" + input + "' would both be written to '" + path.string()
                  + "'; render them into different folders");
        FilePlan plan;
        plan.input = plan.source = input;
        plan.output.given = path.string();
        if (extension.empty())
            plan.problem = "cannot tell the output's format from '" + input + "': give --format " + formatWords (", ", " or ");
        plans.push_back (std::move (plan));
    }

    // A new folder is made, in a folder that exists: a mistyped path
    // further up is refused rather than built.
    if (! fs::exists (options.outDir, error))
        fs::create_directory (options.outDir, error);
    if (! fs::is_directory (options.outDir, error))
        fail ("cannot write into '" + options.outDir + "': no such folder, and none can be made there");

    for (auto& plan : plans)
    {
        if (plan.problem.empty())
            plan.problem = checkOutput (plan.output.given, plan.input, options.overwrite, "choose another --out-dir or --format", plan.output);
        openToCheck (plan);
        chooseEncoding (plan, options);
    }
    return plans;
}

} // namespace vantrel::render
