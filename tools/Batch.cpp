#include "Batch.h"

#include "FileRender.h"
#include "InputFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vantrel::render
{

namespace
{
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;

    /** One input and where it goes, or why it cannot be rendered. */
    struct Job
    {
        std::string input;
        OutputFile output;
        std::string problem;
        double seconds = 0.0;   // of audio, once the input could be opened
    };

    /** The output's extension: the format asked for, else the input's own
        where it is one the renderer writes. Empty when neither says. */
    std::string outputExtension (const std::string& input, const std::string& format)
    {
        if (! format.empty())
            return "." + format;
        const auto extension = fs::path (input).extension().string();
        const auto lower = juce::String (extension).toLowerCase();
        for (const char* known : { ".wav", ".wave", ".flac", ".aif", ".aiff" })
            if (lower == known)
                return extension;
        return {};
    }

    /** Every input's output in the folder, checked as a single render checks
        its output; two inputs that would write one file are refused before
        anything starts. A file that cannot be rendered is a failure of its
        own, found here where it can be. */
    std::vector<Job> planJobs (const RenderOptions& options)
    {
        // A new folder is made, in a folder that exists: a mistyped path
        // further up is refused rather than built.
        std::error_code error;
        if (! fs::exists (options.outDir, error))
            fs::create_directory (options.outDir, error);
        if (! fs::is_directory (options.outDir, error))
            fail ("cannot write into '" + options.outDir + "': no such folder, and none can be made there");

        std::vector<Job> jobs;
        std::map<fs::path, std::string> claimed;   // output target → the input that writes it
        for (const auto& input : options.inputs)
        {
            Job job { input, {}, {}, 0.0 };
            const auto extension = outputExtension (input, options.format);
            const auto name = fs::path (input).stem().string() + (extension.empty() ? ".wav" : extension);
            const auto path = (fs::path (options.outDir) / name).string();

            if (const auto problem = checkWritable (path, job.output); ! problem.empty())
                job.problem = problem;
            else if (extension.empty())
                job.problem = "cannot tell the output's format from '" + input + "': give --format wav, flac or aiff";
            else if (sameFile (job.output.target, fs::absolute (input, error)))
                job.problem = "cannot write '" + path + "': it is the input; choose another --out-dir or --format";
            else if (fs::exists (job.output.target, error) && ! options.overwrite)
                job.problem = "'" + path + "' exists already; give --overwrite to replace it";

            if (const auto [where, fresh] = claimed.emplace (job.output.target, input); ! fresh)
                fail ("'" + where->second + "' and '" + input + "' would both be written to '" + path + "'; render them into different folders");

            if (job.problem.empty())
            {
                auto opened = InputFile::open (input);
                if (opened.file == nullptr)
                    job.problem = "cannot read '" + input + "': " + opened.problem;
                else
                    job.seconds = (double) opened.file->getLength() / opened.file->getSampleRate();
            }
            jobs.push_back (std::move (job));
        }
        return jobs;
    }

    void fillFigures (FileResult& result, const Summary& summary)
    {
        result.seconds = (double) summary.length / summary.sampleRate;
        result.sampleRate = summary.sampleRate;
        result.numChannels = summary.numChannels;
        result.silentIn = summary.in.energy <= 0.0;
        result.silentOut = summary.out.energy <= 0.0;
        result.loudnessIn = summary.in.loudnessLufs;
        result.loudnessOut = summary.out.loudnessLufs;
        result.peakIn = summary.in.peakDb;
        result.peakOut = summary.out.peakDb;
        result.latency = latencyText (summary.latencies, summary.sampleRate);
    }

    /** Renders one file with a processor of its own. `done` follows the
        seconds of audio rendered. */
    FileResult renderJob (const Job& job, const RenderOptions& options, const juce::MemoryBlock* state, std::atomic<double>& done)
    {
        FileResult result;
        result.input = job.input;
        result.output = job.output.given;
        if (! job.problem.empty())
        {
            result.reason = job.problem;
            return result;
        }

        try
        {
            auto opened = InputFile::open (job.input);
            if (opened.file == nullptr)
                fail ("cannot read '" + job.input + "': " + opened.problem);
            MeteredSource source (*opened.file);

            for (const auto& event : options.automation)
                if (event.seconds >= job.seconds)
                    result.warnings.push_back (formatted ("--automate at %g s is after the input's end (%.2f s); it has no effect",
                                                          event.seconds, job.seconds));

            VantrelProcessor processor;
            configure (processor, options, source.getNumChannels(), state);
            const auto format = audioFormatFor (job.output.given, options.bits);
            const auto rendered = renderToFile (job.output, processor, source, options, format,
                                                [&done, &job] (double share) { done = share * job.seconds; }, nullptr);
            if (auto warning = clippingWarning (rendered.clipping, format); ! warning.empty())
                result.warnings.push_back (std::move (warning));

            const Summary summary { source.result(), rendered.output.result(), source.getLength(), source.getSampleRate(),
                                    source.getNumChannels(), rendered.latencies };
            fillFigures (result, summary);
            result.summary = summaryText (summary, options.raw, job.output.given);
            result.ok = true;
        }
        catch (const Failure& failure)
        {
            result.reason = failure.message;
        }
        done = job.seconds;
        return result;
    }

    std::string clockText (double seconds)
    {
        const auto whole = (long long) std::ceil (std::max (seconds, 0.0));
        return whole >= 3600 ? formatted ("%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60)
                             : formatted ("%lld:%02lld", whole / 60, whole % 60);
    }

    /** Says how the batch goes: on a terminal one line redrawn in place at
        most ten times a second, or plain lines when asked for, at most one
        a second; nothing otherwise. */
    class ProgressLine
    {
    public:
        ProgressLine (const RenderOptions& options, double totalSeconds, int totalFiles)
            : redraw (! options.quiet && ! options.plainProgress && isatty (STDERR_FILENO)),
              plain (! options.quiet && options.plainProgress),
              total (totalSeconds), files (totalFiles), started (Clock::now())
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
            auto text = formatted ("[%d/%d files] %3d%%", filesDone, files, (int) (100.0 * share));
            if (speed > 0.0)
                text += formatted (", %.0fx real time, %s left", speed, clockText ((total - doneSeconds) / speed).c_str());
            std::fprintf (stderr, redraw ? "\r\x1b[K%s" : "%s\n", text.c_str());
            shown = redraw;
        }

        /** Clears the line before something else is printed. */
        void clear()
        {
            if (shown)
                std::fprintf (stderr, "\r\x1b[K");
            shown = false;
        }

    private:
        const bool redraw, plain;
        const double total;
        const int files;
        const Clock::time_point started;
        Clock::time_point lastPlain {};
        bool shown = false;
    };

    std::string csvField (const std::string& field)
    {
        if (field.find_first_of (",\"\n") == std::string::npos)
            return field;
        std::string quoted = "\"";
        for (const char c : field)
            quoted += c == '"' ? std::string ("\"\"") : std::string (1, c);
        return quoted + "\"";
    }

    std::string jsonString (const std::string& text)
    {
        std::string quoted = "\"";
        for (const char c : text)
        {
            if (c == '"' || c == '\\')
                (quoted += '\\') += c;
            else if ((unsigned char) c < 0x20)
                quoted += formatted ("\\u%04x", c);
            else
                quoted += c;
        }
        return quoted + "\"";
    }

    /** Where the report goes, checked before any work: never over an input
        or an output of the batch. */
    OutputFile checkReport (const std::string& path, const std::vector<Job>& jobs)
    {
        OutputFile file;
        if (const auto problem = checkWritable (path, file); ! problem.empty())
            fail (problem);
        std::error_code error;
        for (const auto& job : jobs)
            if (sameFile (file.target, fs::absolute (job.input, error)) || sameFile (file.target, job.output.target))
                fail ("cannot write the report to '" + path + "': it is '" + job.input + "' or its output");
        checkCreatable (file);
        return file;
    }

    void writeReport (const OutputFile& file, const std::vector<FileResult>& results)
    {
        const auto text = reportText (results, juce::File (file.target.string()).hasFileExtension ("json"));
        writeSafely (file, [&text] (std::unique_ptr<juce::FileOutputStream> stream)
        {
            stream->writeText (text, false, false, nullptr);
            stream->flush();
            return stream->getStatus();
        });
    }
}

std::vector<std::string> reportColumns()
{
    return { "input", "output", "status", "duration_s", "rate_hz", "channels", "loudness_in_lufs", "loudness_out_lufs",
             "peak_in_dbfs", "peak_out_dbfs", "latency", "warnings" };
}

std::vector<std::string> reportRow (const FileResult& r)
{
    // Silence has no level: its figures are left empty.
    auto level = [] (bool silent, double value) { return silent ? std::string() : formatted ("%.1f", value); };
    std::string warnings;
    for (const auto& warning : r.warnings)
    {
        warnings += warnings.empty() ? "" : "; ";
        warnings += warning;
    }
    if (! r.ok)
        return { r.input, r.output, "failed: " + r.reason, "", "", "", "", "", "", "", "", warnings };
    return { r.input, r.output, "ok", formatted ("%.3f", r.seconds), formatted ("%.0f", r.sampleRate), std::to_string (r.numChannels),
             level (r.silentIn, r.loudnessIn), level (r.silentOut, r.loudnessOut), level (r.silentIn, r.peakIn),
             level (r.silentOut, r.peakOut), r.latency, warnings };
}

std::string reportText (const std::vector<FileResult>& results, bool json)
{
    const auto columns = reportColumns();
    std::string text;
    if (! json)
    {
        for (size_t c = 0; c < columns.size(); ++c)
        {
            text += c > 0 ? "," : "";
            text += columns[c];
        }
        text += "\n";
        for (const auto& result : results)
        {
            const auto row = reportRow (result);
            for (size_t c = 0; c < row.size(); ++c)
            {
                text += c > 0 ? "," : "";
                text += csvField (row[c]);
            }
            text += "\n";
        }
        return text;
    }

    text = "[\n";
    for (size_t r = 0; r < results.size(); ++r)
    {
        const auto row = reportRow (results[r]);
        text += "  {";
        for (size_t c = 0; c < row.size(); ++c)
        {
            text += c > 0 ? ", " : " ";
            text += jsonString (columns[c]);
            text += ": ";
            text += jsonString (row[c]);
        }
        text += r + 1 < results.size() ? " },\n" : " }\n";
    }
    return text + "]\n";
}

int runBatch (const RenderOptions& options)
{
    auto jobs = planJobs (options);
    const auto report = options.reportFile.empty() ? OutputFile() : checkReport (options.reportFile, jobs);
    const auto state = options.stateFile.empty() ? juce::MemoryBlock() : readState (options.stateFile);
    const int numJobs = (int) jobs.size();
    const int numThreads = std::clamp (options.jobs > 0 ? options.jobs : (int) std::thread::hardware_concurrency(), 1, numJobs);

    double totalSeconds = 0.0;
    for (const auto& job : jobs)
        totalSeconds += job.seconds;

    std::vector<FileResult> results ((size_t) numJobs);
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
                results[(size_t) j] = std::move (result);
                finished.push_back (j);
                finishedSignal.notify_one();
            }
        });

    ProgressLine progress (options, totalSeconds, numJobs);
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
            const auto& result = results[(size_t) j];
            if (options.quiet || ! result.ok)
                continue;
            progress.clear();
            std::printf ("%s", result.summary.c_str());
            std::fflush (stdout);
            for (const auto& warning : result.warnings)
                std::fprintf (stderr, "vantrel-render: %s: %s\n", result.input.c_str(), warning.c_str());
        }

        double doneSeconds = 0.0;
        for (int j = 0; j < numJobs; ++j)
            doneSeconds += done[(size_t) j].load();
        progress.show (doneSeconds, (int) reported);
        if ((int) reported == numJobs)
            break;
    }
    progress.clear();
    for (auto& worker : workers)
        worker.join();

    if (! options.reportFile.empty())
        writeReport (report, results);

    const auto failures = std::count_if (results.begin(), results.end(), [] (const auto& r) { return ! r.ok; });
    if (failures == 0)
        return 0;
    std::fprintf (stderr, "vantrel-render: %lld of %d files failed:\n", (long long) failures, numJobs);
    for (const auto& result : results)
        if (! result.ok)
            std::fprintf (stderr, "  %s: %s\n", result.input.c_str(), result.reason.c_str());
    return 1;
}

} // namespace vantrel::render
