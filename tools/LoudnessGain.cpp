/*
 * Works out one gain from the loudness and true peak measured on a finished render, then words it
 * for the user. The optional shortfall doubles as the sign that loudness could be measured, so the
 * text tests it before it trusts the gain.
 */
#include "LoudnessGain.h"

#include "Messages.h"
#include "Summary.h"

namespace vantrel::render
{

LoudnessGain LoudnessGain::toReach (const LoudnessTarget& target, const Measurement& rendered)
{
    const auto loudness = reportedLoudness (rendered);
    if (! loudness)
        return {};   // silent or too short to gate: left as it is

    LoudnessGain gain { target.lufs - *loudness, 0.0, false };
    if (const auto peak = reportedTruePeak (rendered); peak && *peak + gain.gainDb > target.truePeakMaxDbtp)
    {
        // Target -16 LUFS, measured -20, peak -3 dBTP, ceiling -1: the wanted +4 dB would peak at
        // +1, so the gain becomes +2 and the shortfall 2 LU.
        gain.gainDb = target.truePeakMaxDbtp - *peak;
        gain.heldByPeak = true;
        gain.missedLu = target.lufs - (*loudness + gain.gainDb);
    }
    return gain;
}

std::string LoudnessGain::text (const LoudnessTarget& target) const
{
    const auto aim = formatted ("loudness target %.1f LUFS, true peak at most %.1f dBTP", target.lufs, target.truePeakMaxDbtp);
    if (! missedLu)
        return aim + ": nothing to measure (silent or shorter than 0.4 s), no gain";
    if (! heldByPeak)
        return aim + formatted (": gain %+.1f dB", gainDb);
    return aim + formatted (": gain %+.1f dB, held by the true-peak ceiling, %.1f LU below the target", gainDb, *missedLu);
}

} // namespace vantrel::render
