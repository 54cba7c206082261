#pragma once

#include "FilePlan.h"
#include "FileRender.h"

#include <string>
#include <vector>

namespace vantrel::render
{

/** Where the report goes, checked before any work: never over an input
    or an output. */
OutputFile checkReport (const std::string& path, const std::vector<FilePlan>& plans);

/** Writes the report of every file, as CSV or JSON as its name ends. */
void writeReport (const OutputFile& file, const std::vector<FileResult>& results);

/** The report's columns, in order, and one row of it. */
std::vector<std::string> reportColumns();
std::vector<std::string> reportRow (const FileResult& result);

/** The report as CSV (RFC 4180: a header line, then a line per file) or
    as JSON (an array of objects keyed by the columns). Paths that are not
    valid UTF-8 are written with U+FFFD in place of each byte that is not,
    and their exact bytes in base64 in the "_base64" column beside them. */
std::string reportText (const std::vector<FileResult>& results, bool json);

} // namespace vantrel::render
