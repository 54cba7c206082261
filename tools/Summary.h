#pragma once

#include "LoudnessGain.h"
#include "Meter.h"
#include "RenderOptions.h"
#include "Renderer.h"

#include <optional>
#include <string>
#include <vector>

namespace vantrel::render
{

/** "4096 samples (85.3 ms)", or with a quality switch, each latency and
    where it starts. */
std::string latencyText (const std::vector<LatencyStretch>& latencies, double sampleRate);

/** What a finished render measured, for its summary and its report. */
struct Summary
{
    Measurement in, out;
    long long length;
    double sampleRate;
    int numChannels;
    std::vector<LatencyStretch> latencies;
    std::optional<LoudnessTarget> target;
    LoudnessGain loudness;                  // the gain that target gave
};

/** The figures of a measurement as the report gives them; none where the
    summary says "silent" or "too short to gate". */
std::optional<double> reportedLoudness (const Measurement& m);
std::optional<double> reportedRange (const Measurement& m);
std::optional<double> reportedSamplePeak (const Measurement& m);
std::optional<double> reportedTruePeak (const Measurement& m);

/** The lines printed after a render: the file, its length, rate, channels
    and latency, integrated loudness and loudness range, sample peak in and
    out, true peak out, and the change of energy. */
std::string summaryText (const Summary& summary, bool raw, const std::string& path);

} // namespace vantrel::render
