#pragma once
// The small growable arrays that the world layer saves in its streams: statistics rows, 16-byte
// keys, pairs of 32-bit values and rectangles. Each has the dynamic array's growth rule and the
// array stream form: u32 count, u32 grow step, then the elements (a loaded grow step other than
// -1 replaces the array's own; the old elements are freed first).

#include "core/containers/array_stream.h"
#include "core/containers/dyn_array.h"
#include "core/containers/hash_map.h"
#include "world/missions/player_statistics.h"
#include "world/tiles/tile_rect.h"

struct SValuePair {
    uint32_t first = 0;
    uint32_t second = 0;
};

template <class T>
class TRecordArray : public CDynArray<T> {
public:
    using CDynArray<T>::CDynArray;
    // 1 when the stream is still good afterwards.
    int Save(CStream& stream) const { return SaveArray(stream, *this); }
    int Load(CStream& stream) { return LoadArray(stream, *this); }
};

// Statistics rows: each row as the statistics record saves itself.
using CStatisticsRows = TRecordArray<SPlayerStatistics>;
// 16-byte keys, 16 raw bytes each.
using CKeyArray = TRecordArray<SKey16>;
// Pairs, 8 raw bytes each.
using CValuePairArray = TRecordArray<SValuePair>;
// Rectangles as four 32-bit values: left, top, right, bottom.
using CRectArray = TRecordArray<STileRect>;

static_assert(sizeof(SKey16) == 16 && sizeof(SValuePair) == 8 && sizeof(STileRect) == 16,
              "record array elements are saved as their raw bytes");
