/*
 * Searches the found sessions by instance, appends an entry made from a host's answer, and empties
 * the list. Add does not look for duplicates, so FindInstance has to be called first to keep one
 * entry per instance.
 */
#include "net/session_list.h"

CSessionEntry* SSessionList::FindInstance(const SNetGuid& instance) const
{
    for (const TRefPtr<CSessionEntry>& entry : entries)
        if (entry->desc.instance == instance)
            return entry.Get();
    return nullptr;
}

CSessionEntry* SSessionList::Add(const SEnumHostsResponseMsg& answer, uint64_t nowMs, bool withData)
{
    TRefPtr<CSessionEntry> entry = TRefPtr<CSessionEntry>::Adopt(new CSessionEntry());
    entry->desc = *answer.desc;
    entry->desc.password.clear();
    if (!withData)
        entry->desc.gameData.clear();
    entry->hostAddress = answer.sender;
    entry->deviceAddress = answer.device;
    entry->name = CRefWString(std::u16string_view(answer.desc->name));
    entry->latency = answer.roundTripMs;
    entry->state = SessionEntryState::kLive | SessionEntryState::kNew;
    entry->timeStampMs = nowMs;
    entries.push_back(entry);
    // The returned pointer carries no reference of its own; the list's reference keeps the entry
    // alive.
    return entry.Get();
}

void SSessionList::Clear()
{
    entries.clear();
    state = 0;
    handle = 0;
}
