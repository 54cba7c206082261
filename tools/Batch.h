#pragma once

#include "Console.h"
#include "FileRender.h"
#include "RenderOptions.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::render
{

/** What became of one file: its figures for the summary and the report,
    or why it failed. */
struct FileResult
{
    std::string input, output;           // as given; the demo's input is empty
    bool ok = false;
    std::string reason;                  // why it failed
    std::optional<Summary> figures;
    std::vector<std::string> warnings;
    std::string summary;                 // the lines printed when it finished
};

/** Renders every input, `options.jobs` files at a time, each with its own
    processor, streaming a block at a time: into `options.outDir` under its
    own name, or, for one INPUT OUTPUT (or --demo OUTPUT), as a batch of one
    whose output is named. Every output is checked before any work. One
    file's failure does not stop the others; they are listed at the end.
    Returns the exit status: 0 when every file rendered, 1 otherwise. */
int runBatch (const RenderOptions& options, Console& console);

/** The report's columns, in order, and one row of it. */
std::vector<std::string> reportColumns();
std::vector<std::string> reportRow (const FileResult& result);

/** The report as CSV (RFC 4180: a header line, then a line per file) or
    as JSON (an array of objects keyed by the columns). Paths that are not
    valid UTF-8 are written with U+FFFD in place of each byte that is not,
    and their exact bytes in base64 in the "_base64" column beside them. */
std::string reportText (const std::vector<FileResult>& results, bool json);

} // namespace vantrel::render
