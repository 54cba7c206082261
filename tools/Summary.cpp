/*
 * Turns a finished render's measurements into the text printed for the user. The reported
 * functions decide whether a figure exists at all, and the text helpers put a word in place of a
 * missing one, so the printed lines follow the same rules as any other caller of those functions.
 * summaryText then assembles the lines in order, leaving out those that do not apply.
 */
#include "Summary.h"

#include "Messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantrel::render
{

std::string latencyText (const std::vector<LatencyStretch>& latencies, double sampleRate)
{
    std::string text;
    char part[96];
    for (const auto& stretch : latencies)
    {
        // Only the stretch at sample 0 is written in full; later ones are appended with their
        // start: at 48000 Hz, 1024 samples from sample 96000 add ", 1024 from 2.000 s".
        if (stretch.start == 0)
            std::snprintf (part, sizeof (part), "%d samples (%.1f ms)", stretch.samples, stretch.samples * 1000.0 / sampleRate);
        else
            std::snprintf (part, sizeof (part), ", %d from %.3f s", stretch.samples, (double) stretch.start / sampleRate);
        text += part;
    }
    return text;
}

std::optional<double> reportedLoudness (const Measurement& m) { return m.integratedLufs; }
// The range depends on the loudness: without an integrated value it is withheld too, even when the
// audio is not silent.
std::optional<double> reportedRange (const Measurement& m) { return m.integratedLufs ? std::optional (m.rangeLu) : std::nullopt; }
std::optional<double> reportedSamplePeak (const Measurement& m)
{
    return m.isDigitalSilence() ? std::nullopt : std::optional (m.samplePeakDbfs);
}
std::optional<double> reportedTruePeak (const Measurement& m) { return m.isDigitalSilence() ? std::nullopt : m.truePeakDbtp; }

namespace
{
    /** A figure with its unit, or why there is none. */
    std::string levelText (std::optional<double> level, const char* unit, const char* otherwise)
    {
        return level ? formatted ("%.1f %s", *level, unit) : otherwise;
    }

    std::string loudnessText (const Measurement& m)
    {
        // A missing loudness has two causes: audio long enough to gate that still has no value
        // counts as silent, and only shorter audio with some signal is called too short.
        return levelText (reportedLoudness (m), "LUFS", m.isDigitalSilence() || m.isLongEnoughToGate() ? "silent" : "too short to gate");
    }
}

std::string summaryText (const Summary& summary, bool raw, const std::string& path)
{
    std::string text = "wrote " + path + "\n";
    // Returns before any measurement is used; 0 prints as "0 samples" and 1 as "1 sample".
    if (summary.length < 2)
        return text + formatted ("  %lld sample%s: too short to measure\n", summary.length, summary.length == 1 ? "" : "s");

    const auto& in = summary.in;
    const auto& out = summary.out;
    const bool anyLatency = std::any_of (summary.latencies.begin(), summary.latencies.end(), [] (const auto& s) { return s.samples > 0; });
    // Says nothing when no stretch has latency. Otherwise raw output keeps the delay in the file,
    // and the wording for the rest depends on whether the latency changed during the render.
    const char* compensation = ! anyLatency ? "" : raw ? " in the file" : summary.latencies.size() > 1 ? ", each stretch compensated" : ", compensated";

    text += formatted ("  %.2f s, %.0f Hz, %d channel%s, latency %s%s\n", (double) summary.length / summary.sampleRate, summary.sampleRate,
                 summary.numChannels, summary.numChannels == 1 ? "" : "s", latencyText (summary.latencies, summary.sampleRate).c_str(),
                 compensation);
    text += formatted ("  integrated loudness %s in, %s out; loudness range %s in, %s out\n", loudnessText (in).c_str(),
                       loudnessText (out).c_str(), levelText (reportedRange (in), "LU", "none").c_str(),
                       levelText (reportedRange (out), "LU", "none").c_str());
    text += formatted ("  sample peak %s in, %s out; true peak %s out", levelText (reportedSamplePeak (in), "dBFS", "silent").c_str(),
                       levelText (reportedSamplePeak (out), "dBFS", "silent").c_str(),
                       levelText (reportedTruePeak (out), "dBTP", "silent").c_str());
    // Left out when either side is silent, as there is no meaningful ratio then. Twice the energy
    // prints as +3.0 dB; the sign is always shown.
    if (! in.isDigitalSilence() && ! out.isDigitalSilence())
        text += formatted ("; energy %+.1f dB", 10.0 * std::log10 (out.energy / in.energy));
    text += "\n";
    if (summary.target)
        text += "  " + summary.loudness.text (*summary.target) + "\n";
    // Each side gets its own line, and only if it had such samples, so a usual render prints
    // neither.
    for (const auto& [measured, side] : { std::pair { &in, "input" }, std::pair { &out, "output" } })
        if (measured->nonFinite > 0)
            text += formatted ("  %lld samples of the %s were not numbers (NaN or infinite); they were measured as silence\n",
                               measured->nonFinite, side);
    return text;
}

} // namespace vantrel::render
