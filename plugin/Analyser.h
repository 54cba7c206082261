#pragma once

#include "dsp/RealFft.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** Carries the input and the result signal from the audio thread to the
    editor and turns them into 120 display lines from 20 Hz to 20 kHz.

    The audio thread pushes per-sample channel means into a lock-free ring
    (single producer, single consumer; what does not fit is dropped, nothing
    waits). On each editor tick the message thread drains the ring into
    4096-sample histories, measures both with a Hann-windowed FFT, tilts the
    levels by 4.5 dB per octave around 1 kHz, and applies the ballistics:
    levels rise at once and fall at 28 dB per second, never below −120 dB.
    Once no samples have come for 150 ms the histories are cleared, so the
    display falls away when audio stops. */
class Analyser
{
public:
    static constexpr int ringCapacity = 32768;
    static constexpr int historySize = 4096;
    static constexpr int numBins = historySize / 2 + 1;
    static constexpr int numLines = 120;
    static constexpr float floorDb = -120.0f;

    using Lines = std::array<float, numLines>;

    Analyser();

    /** Sets the rate of the pushed samples; message thread, while not playing. */
    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }

    /** Audio thread: queues n input and result samples, dropping what does not fit. */
    void push (const double* input, const double* result, int n) noexcept;

    /** Message thread: one history (oldest sample at the write position)
        measured into 120 smoothed dB values. */
    void measure (const std::vector<float>& history, Lines& out) noexcept;

    /** Message thread, once per editor tick: drains the ring, measures both
        histories and lets the displayed levels rise or fall. `dt` is the time
        in seconds since the previous tick. While no audio arrives the
        histories stay as they are, and so do their measures: they are not
        measured again. */
    void refresh (double dt) noexcept;

    /** Frequency of display line j, at the centre of its log-frequency step. */
    [[nodiscard]] static double lineFrequency (int line) noexcept;

    [[nodiscard]] const Lines& getInputSpectrum() const noexcept { return inputSpectrum; }
    [[nodiscard]] const Lines& getResultSpectrum() const noexcept { return resultSpectrum; }
    [[nodiscard]] bool isAudible() const noexcept { return audible; }

private:
    /** Whether the histories changed: samples arrived, or audio stopped and
        they were cleared. */
    bool drainRing (double dt) noexcept;
    float lineLevel (int line) const noexcept;
    static void applyBallistics (Lines& shown, const Lines& measured, float fall) noexcept;

    double sampleRate = 48000.0;
    juce::AbstractFifo fifo { ringCapacity };
    std::vector<float> inputRing, resultRing;
    std::vector<float> inputHistory, resultHistory;
    int historyPos = 0;
    double silentSeconds = 0.0;
    vantrel::RealFft transform { historySize };
    std::vector<double> window, frame;
    std::vector<double> realPart, imagPart, power;
    Lines inputSpectrum, resultSpectrum;
    Lines measuredInput {}, measuredResult {};
    double measuredAtRate = 0.0;   // 0: not measured yet
    bool historyCleared = false;
    bool audible = false;
};
