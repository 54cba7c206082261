/*
 * Turns the results of a run into a CSV or JSON report. One static table pairs each column's name
 * with a function that fills its cell from a file's result, and the CSV header, the CSV rows and
 * the JSON objects all come from that table, so they agree on names and count. checkReport comes
 * first: it resolves the target and refuses one that is also a planned input or output, and the
 * OutputFile it returns is what writeReport later writes to. Cells are text in JSON too, and an
 * empty one means the figure does not apply.
 */
#include "Report.h"

#include "SafeWrite.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>

namespace vantrel::render
{

namespace
{
    namespace fs = std::filesystem;

    bool isValidUtf8 (const std::string& text)
    {
        // The library's dump is strict by default and throws type_error on a bad byte, so the
        // exception is the answer and the dumped text is discarded.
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
        // The dump puts in the replacements but also adds quotes and escapes, so the result is
        // parsed again to get plain text back.
        const auto quoted = nlohmann::json (path).dump (-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return nlohmann::json::parse (quoted).get<std::string>();
    }

    // Empty for a valid path, so the cell is filled only where readable() had to lose bytes.
    std::string base64IfNotUtf8 (const std::string& path)
    {
        return isValidUtf8 (path) ? std::string() : juce::Base64::toBase64 (path.data(), path.size()).toStdString();
    }

    std::string csvField (const std::string& field)
    {
        // Only a separator, a quote or a line break needs quoting, and inner quotes are doubled:
        // a,"b" becomes "a,""b""".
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
            // The comma goes before each field but the first, so empty fields keep their place and
            // rows stay equally long.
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
        // A bare pointer kept by the static table, so it must point to something that lasts as
        // long, as a string literal does.
        const char* name;
        // Called for failed files too, so a function that needs the figures must first check that
        // they are there, as figure() does.
        std::function<std::string (const FileResult&)> fill;
    };

    // A figure the summary gives as a word ("silent") is left empty.
    std::string level (std::optional<double> value) { return value ? formatted ("%.1f", *value) : std::string(); }

    /** A column of a rendered file's figures; empty where the file failed. */
    ReportColumn figure (const char* name, std::function<std::string (const Summary&)> fill)
    {
        // The same test decides the "ok" in the status column, so a row marked failed has no
        // figures beside it.
        return { name, [fill = std::move (fill)] (const FileResult& r) { return r.ok && r.figures ? fill (*r.figures) : std::string(); } };
    }

    /** A column of a loudness target's figures; empty without one. */
    ReportColumn targetFigure (const char* name, std::function<std::optional<double> (const LoudnessGain&)> fill)
    {
        // Three cases give an empty cell: a failed file, which figure() catches, a render without
        // a target, and a value that is itself absent, which level() catches.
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
                  // Warnings share one cell: two of them, a and b, give "a; b".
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
    // Every column gives a cell, even for a failed file, so row[c] always belongs to columns[c].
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
            // The library's default object sorts its keys, so JSON shows the columns
            // alphabetically and not in table order.
            auto object = nlohmann::json::object();
            for (size_t c = 0; c < columns.size(); ++c)
                object[columns[c]] = row[c];
            rows.push_back (std::move (object));
        }
        // This dump is strict as well and would throw on a byte that is not UTF-8, which is why
        // the table passes paths, reasons and warnings through readable().
        return rows.dump (2) + "\n";
    }

    // Without results the CSV is still its header line, where the JSON is an empty array.
    std::string text = csvLine (columns);
    for (const auto& result : results)
        text += csvLine (reportRow (result));
    return text;
}

OutputFile checkReport (const std::string& path, const std::vector<FilePlan>& plans)
{
    OutputFile file;
    // An empty text means no problem. The call also fills in `file`, whose target the comparisons
    // below need.
    if (const auto problem = checkWritable (path, file); ! problem.empty())
        fail (problem);
    // Passing an error code keeps fs::absolute from throwing.
    std::error_code error;
    for (const auto& plan : plans)
        for (const auto* output : { &plan.output, &plan.state, &plan.snapshot })
            if ((! plan.input.empty() && sameFile (file.target, fs::absolute (plan.input, error)))
                || (! output->given.empty() && sameFile (file.target, output->target)))
                fail ("cannot write the report to '" + path + "': it is '" + plan.input + "' or one of its outputs");
    // Last, because it creates a trial file: a clash is refused before the folder is touched.
    checkCreatable (file);
    return file;
}

void writeReport (const OutputFile& file, const std::vector<FileResult>& results)
{
    // The extension is compared without regard to case, and anything but json gives CSV.
    const auto text = reportText (results, juce::File (file.target.string()).hasFileExtension ("json"));
    writeSafely (file, [&text] (std::unique_ptr<WritableFile> stream)
    {
        stream->write (text.data(), text.size());
        // Flushed before the status is read, so that a failure to write out buffered bytes is
        // reported too.
        stream->flush();
        return stream->getStatus();
    });
}

} // namespace vantrel::render
