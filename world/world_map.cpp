#include "world/world_map.h"

#include "core/io/object_stream.h"
#include "core/io/stream_values.h"
#include "world/player.h"
#include "world/world.h"

namespace {

SWorldMapState g_state;

void WriteRect(CStream& s, const STileRect& r)
{
    for (int32_t v : {r.left, r.top, r.right, r.bottom})
        WriteValue(s, v);
}

bool ReadRect(CStream& s, STileRect& r)
{
    bool ok = true;
    for (int32_t* v : {&r.left, &r.top, &r.right, &r.bottom})
        ok = ReadValue(s, *v) && ok;
    return ok;
}

} // namespace

SWorldMapState& WorldMapState()
{
    return g_state;
}

void SaveWorldMapState(CStream& s)
{
    SWorldMapState& m = g_state;
    WriteRect(s, m.viewFrame);
    WriteValue(s, m.combinedMask);
    WriteValue(s, m.ownMask);
    WriteValue(s, m.side);
    WriteRect(s, m.origin);
    WriteObjectReference(&s, m.mapPlayer);
    WriteObjectReference(&s, m.shownWorld);
}

void LoadWorldMapState(CStream& s)
{
    SWorldMapState& m = g_state;
    if (!ReadRect(s, m.viewFrame))
        s.SetError(kStreamRefused);
    ReadValue(s, m.combinedMask);
    ReadValue(s, m.ownMask);
    ReadValue(s, m.side);
    if (!ReadRect(s, m.origin))
        s.SetError(kStreamRefused);
    m.mapPlayer = ReadLinkedObject<CPlayer>(&s);
    m.shownWorld = ReadLinkedObject<CWorld>(&s);
}

int32_t WorldMapScaleCommand(int32_t)
{
    return -1;
}
