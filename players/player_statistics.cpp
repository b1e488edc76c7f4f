/*
 * Clears a statistics record and moves it through a stream, where Save and Load must keep the same
 * order: counters, then name.
 */
#include "players/player_statistics.h"

#include "core/io/stream.h"
#include "core/text/string_stream.h"

void SPlayerStatistics::Reset()
{
    for (int32_t& w : words)
        w = 0;
    name.Empty();
}

int SPlayerStatistics::Save(CStream& stream) const
{
    stream.Write(words, sizeof words);
    return WriteString(stream, name);
}

int SPlayerStatistics::Load(CStream& stream)
{
    if (!stream.Read(words, sizeof words).IsGood())
        return 0;
    return ReadString(stream, name);
}
