/*
 * Plans the renders, shares them out among worker threads and reports on them from the calling
 * thread. Workers only render: they put a result in its job's slot, then add the job's index to a
 * list under a lock and signal. The calling thread wakes on that signal or after a short wait,
 * writes snapshots, prints, and redraws the progress from atomic counters, so the console is used
 * from one thread. After the last job it joins the workers, writes the report and lists the
 * failures.
 */
#include "Batch.h"

#include "FilePlan.h"
#include "FileRender.h"
#include "Platform.h"
#include "Report.h"
#include "SavedState.h"
#include "StandardStreams.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vantrel::render
{

namespace
{
    using Clock = std::chrono::steady_clock;

    // Rounds up, so that time left reads 0:00 only when none is: 59.2 gives "1:00" and 3725.2
    // gives "1:02:06". Negative time counts as none.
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
            // The update with every file finished skips the one-second limit, so the last plain
            // line shows the final state.
            if (plain && now - lastPlain < std::chrono::seconds (1) && filesDone < files)
                return;
            lastPlain = now;

            const double elapsed = std::chrono::duration<double> (now - started).count();
            // With no audio to count the share is 1, which avoids dividing by zero and shows 100%.
            const double share = total > 0.0 ? doneSeconds / total : 1.0;
            const double speed = elapsed > 0.0 ? doneSeconds / elapsed : 0.0;
            auto text = countFiles ? formatted ("[%d/%d files] ", filesDone, files) : std::string();
            text += formatted ("%3d%%", (int) (100.0 * share));
            if (twoPasses)
                text += " of 2 passes";   // measuring, then at the loudness target
            // 30 of 120 seconds done after 3 give "10x real time, 0:09 left". Before any audio is
            // done there is no speed to divide by, so the estimate is left out.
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
}

int runBatch (const RenderOptions& options, Console& console)
{
    // The state first: a file that is no state is refused before anything
    // is made, the output folder included.
    const auto state = options.stateFile.empty() ? juce::MemoryBlock() : readState (options.stateFile);
    if (options.output == standardStreams::name)
        console.keepStandardOutputForAudio();
    // Held until the function returns, because the single job's plan reads from its path.
    const auto spooled = options.input == standardStreams::name ? standardStreams::spoolInput() : nullptr;
    auto jobs = options.isBatch() ? planFolder (options)
                                  : std::vector<FilePlan> { planSingle (options, spooled != nullptr ? utf8 (spooled->getPath()) : options.input) };
    const auto report = options.reportFile.empty() ? OutputFile() : checkReport (options.reportFile, jobs);
    const int numJobs = (int) jobs.size();
    // hardware_concurrency may return 0, which becomes one thread; 8 threads for 3 files become 3.
    // std::clamp needs its bounds in order, so there must be at least one job.
    const int numThreads = std::clamp (options.jobs > 0 ? options.jobs : (int) std::thread::hardware_concurrency(), 1, numJobs);

    double totalSeconds = 0.0;
    for (const auto& job : jobs)
        totalSeconds += job.seconds;

    // Sized before the threads start, so the slots never move while workers fill them.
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
            // The atomic increment gives each index to one worker only, and a worker that ends
            // early takes the next file instead of waiting for the others.
            for (int j = next++; j < numJobs; j = next++)
            {
                // Runs outside the lock, so files render in parallel. Failures have to come back
                // in the result: an exception that leaves a thread's function ends the program.
                auto result = renderFile (jobs[(size_t) j], options, options.stateFile.empty() ? nullptr : &state, done[(size_t) j]);
                const std::lock_guard lock (finishedLock);
                // The slot is filled before its index is listed, so whoever finds the index under
                // the lock finds the whole result.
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
            // The time limit keeps progress moving while long files render. The predicate looks at
            // the list itself, so a signal sent while this thread was busy printing is not lost.
            finishedSignal.wait_for (lock, std::chrono::milliseconds (100), [&] { return finished.size() > reported; });
            // Copied so that the lock is free during the printing and snapshots below. With 2
            // reported and 5 finished, this takes entries 2 to 4.
            newlyFinished.assign (finished.begin() + (std::ptrdiff_t) reported, finished.end());
            reported = finished.size();
        }

        for (const int j : newlyFinished)
        {
            // Read without the lock: the worker does not touch a slot again once its index is
            // listed.
            auto& [result, processor] = finishedJobs[(size_t) j];
            if (processor != nullptr)
            {
                // A snapshot that can't be written turns a finished render into a failed one,
                // which then prints no summary and is listed at the end.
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
                // Freed now, or each processor would stay in memory until the whole batch is over.
                processor.reset();
            }
            // Comes after the snapshot, which is written even when quiet. Failures are still
            // reported at the end.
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
        // Tested after the progress is shown, so the last update counts every file.
        if ((int) reported == numJobs)
            break;
    }
    console.clearProgress();
    // Destroying a thread that was not joined would end the program.
    for (auto& worker : workers)
        worker.join();

    // In the order planned, not the order finished, since slots are indexed by job.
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
