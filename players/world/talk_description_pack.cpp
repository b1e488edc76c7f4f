#include "players/world/talk_description_pack.h"

#include "core/io/stream.h"
#include "core/io/stream_values.h"

CTalkDescriptionPack::CTalkDescriptionPack()
{
    for (int32_t& tick : lastPlayed)
        tick = kNeverPlayed;
}

int CTalkDescriptionPack::Save(CStream& stream) const
{
    WriteValue(stream, int32_t(kTalks));
    for (int32_t tick : lastPlayed)
        WriteValue(stream, tick);
    return stream.IsGood() ? 1 : 0;
}

int CTalkDescriptionPack::Load(CStream& stream)
{
    int32_t count = 0;
    if (!ReadValue(stream, count))
        return 0;
    if (count != kTalks) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    for (int32_t& tick : lastPlayed)
        ReadValue(stream, tick);
    return stream.IsGood() ? 1 : 0;
}
