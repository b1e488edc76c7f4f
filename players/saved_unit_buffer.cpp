/*
 * Saves and loads kept units value by value, so loading must read in exactly the order that saving
 * wrote.
 */
#include "players/saved_unit_buffer.h"

#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "players/production/record_list.h"

int SSavedUnit::Save(CStream& stream) const
{
    const_cast<CUnitDesign&>(design).Save(&stream);
    for (int32_t value : state)
        WriteValue(stream, value);
    return stream.IsGood() ? 1 : 0;
}

int SSavedUnit::Load(CStream& stream)
{
    // The state values follow the design, so a failed design ends the load before they are read.
    if (!design.Load(&stream))
        return 0;
    for (int32_t& value : state)
        ReadValue(stream, value);
    return stream.IsGood() ? 1 : 0;
}

int SSavedUnitBuffer::Save(CStream& stream) const
{
    WriteValue(stream, key);
    return SaveRecordList(stream, units);
}

int SSavedUnitBuffer::Load(CStream& stream)
{
    if (!ReadValue(stream, key))
        return 0;
    // Each unit takes at least 40 + 56 = 96 bytes.
    return LoadRecordList(stream, units, SSavedUnit::kMinSavedBytes);
}
