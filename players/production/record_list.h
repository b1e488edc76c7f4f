#pragma once
// The saved form of the player's record lists (research queue, production queues and orders,
// finished units, delayed actions): the array form of every array of a player, a u32 element
// count and an i32 grow step (kept at 0 here: these lists grow as std::vector does), then each
// element in its record's own form (Save(CStream&) / Load(CStream&)).
// Loading empties the list, refuses a grow step outside -1..kMaxStoredGrowStep or a count beyond
// what the stream can still hold, and appends the records one by one; it stops at the first
// stream error.

#include "core/containers/array_stream.h"
#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"

#include <cstdint>
#include <vector>

template <class T>
int SaveRecordList(CStream& stream, const std::vector<T>& list)
{
    const int32_t header[2] = {int32_t(list.size()), 0};
    if (!stream.Write(header, sizeof header).IsGood())
        return 0;
    for (const T& record : list)
        if (record.Save(stream) == 0)
            return 0;
    return stream.IsGood() ? 1 : 0;
}

// No list of a player holds more records than this; a larger count marks a damaged stream.
constexpr uint32_t kMaxRecords = 1u << 20;

// minRecordBytes: the fewest bytes one record takes in the stream, so that a damaged count is
// refused before anything is allocated for it.
template <class T>
int LoadRecordList(CStream& stream, std::vector<T>& list, uint32_t minRecordBytes)
{
    list.clear();
    uint32_t count = 0;
    int32_t growStep = -1;
    if (!stream.Read(&count, sizeof count).Read(&growStep, sizeof growStep).IsGood())
        return 0;
    const int left = stream.GetBytesLeft();
    if (growStep < -1 || growStep > kMaxStoredGrowStep || count > kMaxRecords ||
        (left >= 0 && uint64_t(count) * minRecordBytes > uint64_t(left))) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        T record{};
        if (record.Load(stream) == 0 || !stream.IsGood())
            return 0;
        list.push_back(std::move(record));
    }
    return 1;
}
