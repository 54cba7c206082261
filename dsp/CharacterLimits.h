#pragma once

namespace vantrel
{

/** What the Character switch sets alike in both thinners: how deep a cut may
    go, how strongly the body and harmonics terms weigh, and how much of it an
    onset holds back. Each thinner adds the measures of its own analysis. */
struct CharacterLimits
{
    double maxDb;        // cap at Amount 1 and curve 1
    double harmonicDb;   // harmonics term at full mask
    double bodyDb;       // body term at full weight
    double onsetGuard;   // share withheld at a full onset
};

inline constexpr CharacterLimits cleanLimits { .maxDb = 30.0, .harmonicDb = 12.0, .bodyDb = 12.0, .onsetGuard = 0.85 };
inline constexpr CharacterLimits characterLimits { .maxDb = 60.0, .harmonicDb = 30.0, .bodyDb = 24.0, .onsetGuard = 0.6 };

} // namespace vantrel
