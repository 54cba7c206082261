#pragma once

namespace vantrel
{

/** Soft-clip restoration, first in the chain: detects which inverse soft clip
    makes the signal's spectrum least full and applies it in place, lifting
    attacks in Character. No latency.

    For now this is the interface only: it leaves the audio untouched at every
    setting. Detection and the inverse clip replace the body of `process`
    without changing the interface. */
class Restore
{
public:
    Restore() = default;

    void prepare (double sampleRate, int numChannels);

    /** Forgets the signal history; used on reset and on every quality switch. */
    void clear() noexcept;

    /** In place; `amount` is Restore as a fraction 0..1. */
    void process (double* const* channels, int numSamples, double amount, bool character) noexcept;

    [[nodiscard]] double getLiftGain() const noexcept { return liftGain; }

private:
    double sampleRate = 48000.0;
    int numChannels = 2;
    double liftGain = 1.0;
};

} // namespace vantrel
