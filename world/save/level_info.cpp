/*
 * Reads and writes the level record field by field and keeps its player slots. Load accepts two
 * layouts that differ in how the land is named, while Save writes the newer one, with the key.
 * Both must list the remaining fields in the same order. SetPlayerStart is what marks a slot as
 * used, and CountUsedSlots counts those marks.
 */
#include "world/save/level_info.h"

#include "core/io/files/file_system.h"
#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"

#include <cstring>

int CLevelInfo::Load(CStream& stream, uint32_t version)
{
    const uint32_t major = version >> 16;
    if (major != (kMissionBareValue >> 16) && major != (kMissionValue >> 16))
        return stream.IsGood() ? 1 : 0;
    CRefString text;
    ReadString(stream, text);
    name = text.GetText();
    if (major == (kMissionValue >> 16)) {
        stream.Read(landKey, sizeof landKey);
    } else {
        // Older files name their land; its key is that of the land file the file system knows.
        ReadString(stream, text);
        // Cleared before the lookup, so a land that is not found, or has no key, leaves a zero key
        // and not the one from an earlier load.
        std::memset(landKey, 0, sizeof landKey);
        CRefString file;
        file.Format("Levels\\%s.lnd", text.GetText());
        SFileInfo info;
        if (FileSystem().FindFile(file.GetText(), &info) != nullptr && info.hasKey)
            std::memcpy(landKey, info.key.bytes, sizeof landKey);
    }
    ReadValue(stream, waterKind);
    ReadValue(stream, totalResources);
    ReadValue(stream, width);
    ReadValue(stream, height);
    ReadValue(stream, infoFlags);
    for (SLevelPlayerSlot& slot : slots) {
        ReadValue(stream, slot.slotFlags);
        ReadValue(stream, slot.startX);
        ReadValue(stream, slot.startY);
    }
    return stream.IsGood() ? 1 : 0;
}

int CLevelInfo::Save(CStream& stream) const
{
    WriteString(stream, CRefString(name.c_str()));
    stream.Write(landKey, sizeof landKey);
    WriteValue(stream, waterKind);
    WriteValue(stream, totalResources);
    WriteValue(stream, width);
    WriteValue(stream, height);
    WriteValue(stream, infoFlags);
    for (const SLevelPlayerSlot& slot : slots) {
        WriteValue(stream, slot.slotFlags);
        WriteValue(stream, slot.startX);
        WriteValue(stream, slot.startY);
    }
    return stream.IsGood() ? 1 : 0;
}

void CLevelInfo::InitBase()
{
    name.clear();
    std::memset(landKey, 0, sizeof landKey);
    waterKind = 0;
    totalResources = 0;
    width = 0;
    height = 0;
    infoFlags = 0;
    // The start points keep their old values; without the used flag they do not count as set.
    for (SLevelPlayerSlot& slot : slots)
        slot.slotFlags = 0;
}

int CLevelInfo::SetPlayerStart(int slot, int x, int y)
{
    if (slot < 0 || slot >= 16)
        return slot;
    SLevelPlayerSlot& s = slots[slot];
    // Stored as bytes even when the slot is being freed: a start of (-1, 5) is kept as 255 and 5
    // and clears the used flag. The other flag bits, such as the race, are untouched.
    s.startX = static_cast<uint8_t>(x);
    s.startY = static_cast<uint8_t>(y);
    if (x == -1 || y == -1)
        s.slotFlags &= ~kSlotUsed;
    else
        s.slotFlags |= kSlotUsed;
    return slot;
}

int CLevelInfo::CountUsedSlots() const
{
    int n = 0;
    for (const SLevelPlayerSlot& slot : slots)
        n += (slot.slotFlags & kSlotUsed) ? 1 : 0;
    return n;
}
