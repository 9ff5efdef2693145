#pragma once
// The marks every playback engine keeps for its stream (ms of the stream). The ordinals
// index the marks and are the bit numbers of TTimeMarkTypes.
#include <cstdint>
#include <initializer_list>

enum class TTimeMarkType : uint8_t {
    tmFadeIn = 0,
    tmFadeOut = 1,
    tmFadeOutDuration = 2,
    tmMix = 3,
    tmCueIn = 4,
    tmCueOut = 5,
    tmLen = 6,
    tmIntro = 7,
    tmOutro = 8,
    tmEndSilence = 9, // read-only
};
constexpr int TimeMarkTypeCount = 10;

// A set of time marks.
struct TTimeMarkTypes
{
    uint16_t Bits = 0;

    TTimeMarkTypes() = default;
    TTimeMarkTypes(std::initializer_list<TTimeMarkType> AMarks)
    {
        for (TTimeMarkType m : AMarks)
            Include(m);
    }
    bool Contains(TTimeMarkType AMark) const { return Bits & (1u << unsigned(AMark)); }
    void Include(TTimeMarkType AMark) { Bits |= uint16_t(1u << unsigned(AMark)); }
    void Exclude(TTimeMarkType AMark) { Bits &= uint16_t(~(1u << unsigned(AMark))); }
    bool operator==(const TTimeMarkTypes &) const = default;
};
