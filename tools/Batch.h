#pragma once

#include "RenderOptions.h"

#include <string>
#include <vector>

namespace vantrel::render
{

/** What became of one file of a batch: its figures for the summary and the
    report, or why it failed. */
struct FileResult
{
    std::string input, output;
    bool ok = false;
    std::string reason;                  // why it failed
    double seconds = 0.0, sampleRate = 0.0;
    int numChannels = 0;
    bool silentIn = false, silentOut = false;
    double loudnessIn = 0.0, loudnessOut = 0.0, peakIn = 0.0, peakOut = 0.0;
    std::string latency;                 // as the summary says it
    std::vector<std::string> warnings;
    std::string summary;                 // the lines printed when it finished
};

/** Renders every input into the options' folder, `options.jobs` files at a
    time, each with its own processor, streaming as a single render does.
    One file's failure does not stop the others; they are listed at the end.
    Returns the exit status: 0 when every file rendered, 1 otherwise. */
int runBatch (const RenderOptions& options);

/** The report's columns, in order, and one row of it. */
std::vector<std::string> reportColumns();
std::vector<std::string> reportRow (const FileResult& result);

/** The report as CSV (a header line, then a line per file) or as JSON (an
    array of objects keyed by the columns), chosen by the file's name. */
std::string reportText (const std::vector<FileResult>& results, bool json);

} // namespace vantrel::render
