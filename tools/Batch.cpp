#include "Batch.h"

#include "DemoMaterial.h"
#include "InputFile.h"
#include "Platform.h"
#include "StandardStreams.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace vantrel::render
{

namespace
{
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;

    constexpr double demoRate = 48000.0;

    /** One input and where it goes, or why it cannot be rendered. */
    struct Job
    {
        std::string input;              // as given; empty: the demo material
        std::string source;             // the file read: the input, or where `-` was saved
        OutputFile output, state, snapshot;
        std::string problem;
        double seconds = 0.0;           // of audio, once the input could be opened
        double sampleRate = demoRate;
        int numChannels = 2;
        Encoding encoding;              // once the output's format is known
    };

    /** A path as the input reader takes names: UTF-8. */
    std::string utf8 (const fs::path& path)
    {
        const auto text = path.u8string();
        return { reinterpret_cast<const char*> (text.data()), text.size() };
    }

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
    void openToCheck (Job& job)
    {
        if (! job.problem.empty() || job.input.empty())
            return;
        auto opened = InputFile::open (job.source);
        if (opened.file == nullptr)
            job.problem = "cannot read '" + job.input + "': " + opened.problem;
        else
        {
            job.sampleRate = opened.file->getSampleRate();
            job.numChannels = opened.file->getNumChannels();
            job.seconds = (double) opened.file->getLength() / job.sampleRate;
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
    void chooseEncoding (Job& job, const RenderOptions& options)
    {
        if (! job.problem.empty())
            return;
        const auto* format = formatOfFile (formatNameOf (job.output));
        auto& problem = job.problem;
        const auto cannot = "cannot write '" + job.output.given + "': ";
        if (! format->holds (job.sampleRate))
        {
            problem = cannot + format->name + " files hold " + format->ratesText() + ", and the input is " + formatted ("%.0f Hz", job.sampleRate)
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
            const double lowest = format->lowestSetting * job.numChannels, highest = format->highestSetting * job.numChannels;
            if (*options.bitRate < lowest || *options.bitRate > highest)
            {
                problem = cannot + formatted ("--bitrate takes %g to %g kbit/s for %s %s, not %g", lowest, highest,
                                              job.numChannels == 1 ? "mono" : "stereo", format->name, *options.bitRate);
                return;
            }
        }
        job.encoding = encodingOf (*format, options.bits, settingFor (*format, options), job.numChannels);
    }

    /** The one render of INPUT OUTPUT (or --demo OUTPUT): its output replaced
        if it exists, as other audio tools do, and beside it the saved state
        and the picture if asked for, none of them one file. */
    Job planSingle (const RenderOptions& options, const std::string& source)
    {
        Job job;
        job.input = options.demo ? std::string() : options.input;
        job.source = source;
        auto& problem = job.problem;
        const auto check = [&] (const std::string& path, OutputFile& file, const char* elsewhere)
        {
            if (problem.empty() && ! path.empty())
                problem = checkOutput (path, job.input, true, elsewhere, file);
        };
        if (options.output == standardStreams::name)
        {
            std::error_code error;
            job.output.given = options.output;
            job.output.target = fs::temp_directory_path (error) / ("vantrel-render-output." + (options.format.empty() ? "wav" : options.format));
        }
        else
            check (options.output, job.output, "the output must go to another file");
        if (problem.empty() && formatOfFile (formatNameOf (job.output)) == nullptr)
            problem = "cannot write '" + options.output + "': its name asks for no format it writes (" + formatWords (", ", " or ")
                      + "); other formats through a pipe: vantrel-render ... INPUT - | ffmpeg -f wav -i - OUTPUT";
        check (options.saveStateFile, job.state, "the saved state must go to another file");
        check (options.snapshotFile, job.snapshot, "the picture must go to another file");
        if (problem.empty() && ! options.snapshotFile.empty()
            && ! juce::File::createFileWithoutCheckingPath (options.snapshotFile).hasFileExtension ("png"))
            problem = "cannot write '" + options.snapshotFile + "': the picture is a PNG file, and its name must end in .png";

        const std::pair<const OutputFile*, const OutputFile*> pairs[] {
            { &job.state, &job.output }, { &job.snapshot, &job.output }, { &job.snapshot, &job.state } };
        for (const auto& [a, b] : pairs)
            if (problem.empty() && ! a->given.empty() && ! b->given.empty() && sameFile (a->target, b->target))
                problem = "cannot write '" + a->given + "' and '" + b->given + "' to the same file";
        for (const auto* file : { &job.output, &job.state, &job.snapshot })
            if (problem.empty() && ! file->given.empty())
                checkCreatable (*file);

        openToCheck (job);
        chooseEncoding (job, options);
        return job;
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

    /** Every input's output in the folder. Two inputs that would write one
        file are refused before anything starts, the folder included; a
        file that cannot be rendered is a failure of its own, found here
        where it can be. */
    std::vector<Job> planFolder (const RenderOptions& options)
    {
        std::vector<Job> jobs;
        std::map<fs::path, std::string> claimed;   // output → the input that writes it
        std::error_code error;
        for (const auto& input : options.inputs)
        {
            const auto extension = outputExtension (input, options.format);
            const auto path = fs::path (options.outDir) / (fs::path (input).stem().string() + (extension.empty() ? ".wav" : extension));
            if (const auto [where, fresh] = claimed.emplace (fs::weakly_canonical (fs::absolute (path, error), error), input); ! fresh)
                fail ("'" + where->second + "' and '" + input + "' would both be written to '" + path.string()
                      + "'; render them into different folders");
            Job job;
            job.input = job.source = input;
            job.output.given = path.string();
            if (extension.empty())
                job.problem = "cannot tell the output's format from '" + input + "': give --format " + formatWords (", ", " or ");
            jobs.push_back (std::move (job));
        }

        // A new folder is made, in a folder that exists: a mistyped path
        // further up is refused rather than built.
        if (! fs::exists (options.outDir, error))
            fs::create_directory (options.outDir, error);
        if (! fs::is_directory (options.outDir, error))
            fail ("cannot write into '" + options.outDir + "': no such folder, and none can be made there");

        for (auto& job : jobs)
        {
            if (job.problem.empty())
                job.problem = checkOutput (job.output.given, job.input, options.overwrite, "choose another --out-dir or --format", job.output);
            openToCheck (job);
            chooseEncoding (job, options);
        }
        return jobs;
    }

    /** The input file, or the demo material in memory. */
    struct Input
    {
        juce::AudioBuffer<double> demo;
        std::unique_ptr<AudioSource> source;
        std::string warning;   // rendered, but not as its header says
    };

    Input openInput (const Job& job)
    {
        Input input;
        if (job.input.empty())
        {
            input.demo = demoMaterial (demoRate);
            input.source = std::make_unique<BufferSource> (input.demo, demoRate);
            return input;
        }
        auto opened = InputFile::open (job.source);
        if (opened.file == nullptr)
            fail ("cannot read '" + job.input + "': " + opened.problem);
        input.source = std::move (opened.file);
        input.warning = std::move (opened.warning);
        return input;
    }

    /** A file's render, and the processor it ran in while the picture of
        its editor is still to be painted (on the message thread). */
    struct Finished
    {
        FileResult result;
        std::unique_ptr<VantrelProcessor> processor;
    };

    /** Renders one file with a processor of its own. `done` follows the
        seconds of audio rendered. Whatever goes wrong fails this file only,
        and its temporary files go with it. */
    Finished renderJob (const Job& job, const RenderOptions& options, const juce::MemoryBlock* state, std::atomic<double>& done)
    {
        Finished finished;
        auto& result = finished.result;
        result.input = job.input;
        result.output = job.output.given;
        if (! job.problem.empty())
        {
            result.reason = job.problem;
            return finished;
        }

        try
        {
            const auto input = openInput (job);
            if (! input.warning.empty())
                result.warnings.push_back ("warning: " + input.warning);
            MeteredSource source (*input.source);
            const double seconds = (double) source.getLength() / source.getSampleRate();
            for (const auto& event : options.automation)
                if (event.seconds >= seconds)
                    result.warnings.push_back (formatted ("--automate at %g s is after the input's end (%.2f s); it has no effect",
                                                          event.seconds, seconds));

            auto processor = std::make_unique<VantrelProcessor>();
            configure (*processor, options, source.getNumChannels(), state);
            if (! job.state.given.empty())
                writeState (job.state, *processor);

            AnalyserTicks ticks (source.getSampleRate(), [p = processor.get()] (double s) { p->getAnalyser().refresh (s); });
            const auto rendered = renderToFile (job.output, *processor, source, options, job.encoding,
                                                [&done, seconds] (double share) { done = share * seconds; },
                                                job.snapshot.given.empty() ? nullptr : &ticks);
            if (auto warning = clippingWarning (rendered.clipping, job.encoding); ! warning.empty())
                result.warnings.push_back (std::move (warning));

            result.figures = Summary { source.result(), rendered.output.result(), source.getLength(), source.getSampleRate(),
                                       source.getNumChannels(), rendered.latencies, options.loudness, rendered.loudness.value_or (LoudnessGain {}) };
            result.summary = summaryText (*result.figures, options.raw, job.output.given);
            result.ok = true;
            if (! job.snapshot.given.empty())
                finished.processor = std::move (processor);
        }
        catch (const Failure& failure)
        {
            result.reason = failure.message;
        }
        catch (const std::exception& unexpected)
        {
            result.reason = std::string ("unexpected error: ") + unexpected.what();
        }
        catch (...)
        {
            result.reason = "unexpected error";
        }
        done = job.seconds;
        return finished;
    }

    std::string clockText (double seconds)
    {
        const auto whole = (long long) std::ceil (std::max (seconds, 0.0));
        return whole >= 3600 ? formatted ("%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60)
                             : formatted ("%lld:%02lld", whole / 60, whole % 60);
    }

    /** Says how the render goes: on a terminal one line redrawn in place at
        most ten times a second, or plain lines when asked for, at most one
        a second; nothing otherwise. A single render says nothing for less
        than a second of audio, and counts no files. */
    class ProgressLine
    {
    public:
        ProgressLine (Console& out, const RenderOptions& options, double totalSeconds, int totalFiles)
            : console (out),
              redraw (! options.quiet && ! options.plainProgress && platform::isTerminal (stderr)
                      && (options.isBatch() || totalSeconds >= singleShownFrom)),
              plain (! options.quiet && options.plainProgress),
              countFiles (options.isBatch()), twoPasses (options.loudness.has_value()), total (totalSeconds), files (totalFiles),
              started (Clock::now())
        {
        }

        void show (double doneSeconds, int filesDone)
        {
            if (! redraw && ! plain)
                return;
            const auto now = Clock::now();
            if (plain && now - lastPlain < std::chrono::seconds (1) && filesDone < files)
                return;
            lastPlain = now;

            const double elapsed = std::chrono::duration<double> (now - started).count();
            const double share = total > 0.0 ? doneSeconds / total : 1.0;
            const double speed = elapsed > 0.0 ? doneSeconds / elapsed : 0.0;
            auto text = countFiles ? formatted ("[%d/%d files] ", filesDone, files) : std::string();
            text += formatted ("%3d%%", (int) (100.0 * share));
            if (twoPasses)
                text += " of 2 passes";   // measuring, then at the loudness target
            if (speed > 0.0)
                text += formatted (", %.0fx real time, %s left", speed, clockText ((total - doneSeconds) / speed).c_str());
            console.progress (text, redraw);
        }

    private:
        static constexpr double singleShownFrom = 1.0;

        Console& console;
        const bool redraw, plain, countFiles, twoPasses;
        const double total;
        const int files;
        const Clock::time_point started;
        Clock::time_point lastPlain {};
    };

    /** Where the report goes, checked before any work: never over an input
        or an output. */
    OutputFile checkReport (const std::string& path, const std::vector<Job>& jobs)
    {
        OutputFile file;
        if (const auto problem = checkWritable (path, file); ! problem.empty())
            fail (problem);
        std::error_code error;
        for (const auto& job : jobs)
            for (const auto* output : { &job.output, &job.state, &job.snapshot })
                if ((! job.input.empty() && sameFile (file.target, fs::absolute (job.input, error)))
                    || (! output->given.empty() && sameFile (file.target, output->target)))
                    fail ("cannot write the report to '" + path + "': it is '" + job.input + "' or one of its outputs");
        checkCreatable (file);
        return file;
    }

    void writeReport (const OutputFile& file, const std::vector<FileResult>& results)
    {
        const auto text = reportText (results, juce::File (file.target.string()).hasFileExtension ("json"));
        writeSafely (file, [&text] (std::unique_ptr<WritableFile> stream)
        {
            stream->write (text.data(), text.size());
            stream->flush();
            return stream->getStatus();
        });
    }

    bool isValidUtf8 (const std::string& text)
    {
        try
        {
            (void) nlohmann::json (text).dump();   // refuses what is not UTF-8
            return true;
        }
        catch (const nlohmann::json::type_error&)
        {
            return false;
        }
    }

    /** The text to show for a path that may not be UTF-8: U+FFFD for each
        byte that is not part of a character. */
    std::string readable (const std::string& path)
    {
        const auto quoted = nlohmann::json (path).dump (-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return nlohmann::json::parse (quoted).get<std::string>();
    }

    std::string base64IfNotUtf8 (const std::string& path)
    {
        return isValidUtf8 (path) ? std::string() : juce::Base64::toBase64 (path.data(), path.size()).toStdString();
    }

    std::string csvField (const std::string& field)
    {
        if (field.find_first_of (",\"\r\n") == std::string::npos)
            return field;
        std::string quoted = "\"";
        for (const char c : field)
            quoted += c == '"' ? std::string ("\"\"") : std::string (1, c);
        return quoted + "\"";
    }

    std::string csvLine (const std::vector<std::string>& fields)
    {
        std::string line;
        for (size_t c = 0; c < fields.size(); ++c)
        {
            line += c > 0 ? "," : "";
            line += csvField (fields[c]);
        }
        return line + "\r\n";
    }
}

namespace
{
    /** A column of the report: its name and what fills it for a file. */
    struct ReportColumn
    {
        const char* name;
        std::function<std::string (const FileResult&)> fill;
    };

    // A figure the summary gives as a word ("silent") is left empty.
    std::string level (std::optional<double> value) { return value ? formatted ("%.1f", *value) : std::string(); }

    /** A column of a rendered file's figures; empty where the file failed. */
    ReportColumn figure (const char* name, std::function<std::string (const Summary&)> fill)
    {
        return { name, [fill = std::move (fill)] (const FileResult& r) { return r.ok && r.figures ? fill (*r.figures) : std::string(); } };
    }

    /** A column of a loudness target's figures; empty without one. */
    ReportColumn targetFigure (const char* name, std::function<std::optional<double> (const LoudnessGain&)> fill)
    {
        return figure (name, [fill = std::move (fill)] (const Summary& f) { return f.target ? level (fill (f.loudness)) : std::string(); });
    }

    // In the order files and scripts know them: new columns go last.
    const std::vector<ReportColumn>& reportTable()
    {
        static const std::vector<ReportColumn> table {
            { "input", [] (const FileResult& r) { return readable (r.input); } },
            { "output", [] (const FileResult& r) { return readable (r.output); } },
            { "status", [] (const FileResult& r) { return r.ok && r.figures ? std::string ("ok") : "failed: " + readable (r.reason); } },
            figure ("duration_s", [] (const Summary& f) { return formatted ("%.3f", (double) f.length / f.sampleRate); }),
            figure ("rate_hz", [] (const Summary& f) { return formatted ("%.0f", f.sampleRate); }),
            figure ("channels", [] (const Summary& f) { return std::to_string (f.numChannels); }),
            figure ("integrated_in_lufs", [] (const Summary& f) { return level (reportedLoudness (f.in)); }),
            figure ("integrated_out_lufs", [] (const Summary& f) { return level (reportedLoudness (f.out)); }),
            figure ("range_in_lu", [] (const Summary& f) { return level (reportedRange (f.in)); }),
            figure ("range_out_lu", [] (const Summary& f) { return level (reportedRange (f.out)); }),
            figure ("sample_peak_in_dbfs", [] (const Summary& f) { return level (reportedSamplePeak (f.in)); }),
            figure ("sample_peak_out_dbfs", [] (const Summary& f) { return level (reportedSamplePeak (f.out)); }),
            figure ("true_peak_out_dbtp", [] (const Summary& f) { return level (reportedTruePeak (f.out)); }),
            figure ("latency", [] (const Summary& f) { return latencyText (f.latencies, f.sampleRate); }),
            { "warnings",
              [] (const FileResult& r)
              {
                  std::string warnings;
                  for (const auto& warning : r.warnings)
                      warnings += (warnings.empty() ? "" : "; ") + warning;
                  return readable (warnings);
              } },
            { "input_base64", [] (const FileResult& r) { return base64IfNotUtf8 (r.input); } },
            { "output_base64", [] (const FileResult& r) { return base64IfNotUtf8 (r.output); } },
            targetFigure ("loudness_gain_db", [] (const LoudnessGain& g) { return std::optional (g.gainDb); }),
            targetFigure ("below_target_lu", [] (const LoudnessGain& g) { return g.missedLu; }),
        };
        return table;
    }
}

std::vector<std::string> reportColumns()
{
    std::vector<std::string> names;
    for (const auto& column : reportTable())
        names.emplace_back (column.name);
    return names;
}

std::vector<std::string> reportRow (const FileResult& r)
{
    std::vector<std::string> row;
    for (const auto& column : reportTable())
        row.push_back (column.fill (r));
    return row;
}

std::string reportText (const std::vector<FileResult>& results, bool json)
{
    const auto columns = reportColumns();
    if (json)
    {
        auto rows = nlohmann::json::array();
        for (const auto& result : results)
        {
            const auto row = reportRow (result);
            auto object = nlohmann::json::object();
            for (size_t c = 0; c < columns.size(); ++c)
                object[columns[c]] = row[c];
            rows.push_back (std::move (object));
        }
        return rows.dump (2) + "\n";
    }

    std::string text = csvLine (columns);
    for (const auto& result : results)
        text += csvLine (reportRow (result));
    return text;
}

int runBatch (const RenderOptions& options, Console& console)
{
    // The state first: a file that is no state is refused before anything
    // is made, the output folder included.
    const auto state = options.stateFile.empty() ? juce::MemoryBlock() : readState (options.stateFile);
    if (options.output == standardStreams::name)
        console.keepStandardOutputForAudio();
    const auto spooled = options.input == standardStreams::name ? standardStreams::spoolInput() : nullptr;
    auto jobs = options.isBatch() ? planFolder (options)
                                  : std::vector<Job> { planSingle (options, spooled != nullptr ? utf8 (spooled->getPath()) : options.input) };
    const auto report = options.reportFile.empty() ? OutputFile() : checkReport (options.reportFile, jobs);
    const int numJobs = (int) jobs.size();
    const int numThreads = std::clamp (options.jobs > 0 ? options.jobs : (int) std::thread::hardware_concurrency(), 1, numJobs);

    double totalSeconds = 0.0;
    for (const auto& job : jobs)
        totalSeconds += job.seconds;

    std::vector<Finished> finishedJobs ((size_t) numJobs);
    const auto done = std::make_unique<std::atomic<double>[]> ((size_t) numJobs);
    std::atomic<int> next { 0 };
    std::mutex finishedLock;
    std::condition_variable finishedSignal;
    std::vector<int> finished;   // in the order they finished

    std::vector<std::thread> workers;
    for (int t = 0; t < numThreads; ++t)
        workers.emplace_back ([&]
        {
            for (int j = next++; j < numJobs; j = next++)
            {
                auto result = renderJob (jobs[(size_t) j], options, options.stateFile.empty() ? nullptr : &state, done[(size_t) j]);
                const std::lock_guard lock (finishedLock);
                finishedJobs[(size_t) j] = std::move (result);
                finished.push_back (j);
                finishedSignal.notify_one();
            }
        });

    // A single render's messages name no file: there is only one.
    const auto named = [&options] (const FileResult& result) { return options.isBatch() ? result.input + ": " : std::string(); };

    ProgressLine progress (console, options, totalSeconds, numJobs);
    size_t reported = 0;
    for (;;)
    {
        std::vector<int> newlyFinished;
        {
            std::unique_lock lock (finishedLock);
            finishedSignal.wait_for (lock, std::chrono::milliseconds (100), [&] { return finished.size() > reported; });
            newlyFinished.assign (finished.begin() + (std::ptrdiff_t) reported, finished.end());
            reported = finished.size();
        }

        for (const int j : newlyFinished)
        {
            auto& [result, processor] = finishedJobs[(size_t) j];
            if (processor != nullptr)
            {
                try
                {
                    writeSnapshot (jobs[(size_t) j].snapshot, *processor, options);
                    result.summary += "wrote " + jobs[(size_t) j].snapshot.given + "\n";
                }
                catch (const Failure& failure)
                {
                    result.ok = false;
                    result.reason = failure.message;
                }
                processor.reset();
            }
            if (options.quiet)
                continue;
            for (const auto& warning : result.warnings)
                console.message (named (result) + warning);
            if (result.ok)
                console.summary (result.summary);
        }

        double doneSeconds = 0.0;
        for (int j = 0; j < numJobs; ++j)
            doneSeconds += done[(size_t) j].load();
        progress.show (doneSeconds, (int) reported);
        if ((int) reported == numJobs)
            break;
    }
    console.clearProgress();
    for (auto& worker : workers)
        worker.join();

    std::vector<FileResult> results;
    for (auto& f : finishedJobs)
        results.push_back (std::move (f.result));
    if (! options.reportFile.empty())
        writeReport (report, results);

    const auto failures = std::count_if (results.begin(), results.end(), [] (const auto& r) { return ! r.ok; });
    if (failures == 0)
        return 0;
    if (! options.isBatch())
    {
        console.message (results.front().reason);
        return 1;
    }
    console.message (formatted ("%lld of %d files failed:", (long long) failures, numJobs));
    for (const auto& result : results)
        if (! result.ok)
            console.detail ("  " + result.input + ": " + result.reason);
    return 1;
}

} // namespace vantrel::render
