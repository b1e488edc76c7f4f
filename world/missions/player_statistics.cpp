/*
 * Keeps a player's figures in one flat word array beside a name, and moves the record to and from
 * a stream. Save and Load must handle the fields in the same order. Readers address the words by
 * number, and an unknown number gives 0.
 */
#include "world/missions/player_statistics.h"

#include "core/io/streams/stream.h"
#include "core/text/string_stream.h"

void SPlayerStatistics::Reset()
{
    for (int32_t& w : words)
        w = 0;
    name.Empty();
    ownerValues[1] = 0;
    for (uint8_t& b : bannerKey)
        b = 0;
}

int SPlayerStatistics::Save(CStream& stream) const
{
    stream.Write(words, sizeof words);
    CRefWString wide;
    name.ToWide(wide);
    WriteWString(stream, wide);
    stream.Write(ownerValues, sizeof ownerValues);
    stream.Write(bannerKey, sizeof bannerKey);
    return stream.IsGood() ? 1 : 0;
}

int SPlayerStatistics::Load(CStream& stream)
{
    CRefWString wide;
    if (!stream.Read(words, sizeof words).IsGood() || !ReadWString(stream, wide))
        return 0;
    wide.ToNarrow(name);
    stream.Read(ownerValues, sizeof ownerValues);
    stream.Read(bannerKey, sizeof bannerKey);
    return stream.IsGood() ? 1 : 0;
}

int32_t SPlayerStatistics::GetArrayValue(int32_t id, int32_t index) const
{
    struct SArray {
        int32_t id, first, count;
    };
    // Id 26 with index 3 reads words[41 + 3], that is words[44].
    static constexpr SArray kArrays[] = {{25, 25, 16}, {26, 41, 16}, {27, 57, 9}};
    for (const SArray& a : kArrays)
        if (a.id == id)
            return index >= 0 && index < a.count ? words[a.first + index] : 0;
    return 0;
}

int32_t SPlayerStatistics::GetValue(int32_t index) const
{
    if (index >= 0 && index <= 24)
        return words[index];
    // Values 28 to 30 lie in words 66 to 68, right behind the last array, which ends at 65.
    if (index >= 28 && index <= 30)
        return words[66 + (index - 28)];
    return 0;
}
