/*
 * Keeps one record for each file key: a bit mask of the players who hold the file and one of them
 * as its source. Build starts the list with the local player's files, then AddHolder and
 * RemovePlayer follow the others. A record always has a holder, and its source is one of them.
 */
#include "screens/multiplayer/shared_file_list.h"

void CSharedFileList::Build(const std::vector<FileKey>& keys, int localPlayer)
{
    m_records.clear();
    // Repeated keys are taken once. The local player must be 0 to 31, as it is a bit number in the
    // mask.
    for (const FileKey& key : keys)
        if (Find(key) == nullptr)
            m_records.push_back({key, 1u << localPlayer, localPlayer});
}

bool CSharedFileList::AddHolder(const FileKey& key, int player)
{
    if (player < 0 || player >= 32)
        return false;
    if (SRecord* record = Find(key)) {
        record->holders |= 1u << player;
        // True is returned only for a new key; a further holder does not change the source.
        return false;
    }
    m_records.push_back({key, 1u << player, player});
    return true;
}

void CSharedFileList::RemovePlayer(int player, std::vector<SRecord>* newSources)
{
    if (player < 0 || player >= 32)
        return;
    for (size_t i = 0; i < m_records.size();) {
        SRecord& record = m_records[i];
        record.holders &= ~(1u << player);
        if (record.holders == 0) {
            m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
            // The next record has moved to this index, so it is not advanced.
            continue;
        }
        if (record.source == player) {
            int lowest = 0;
            // Ends because the mask is not zero here. If source 1 leaves holders 1, 2 and 4,
            // player 2 takes over.
            while ((record.holders & (1u << lowest)) == 0)
                ++lowest;
            record.source = lowest;
            if (newSources != nullptr)
                newSources->push_back(record);
        }
        ++i;
    }
}

// The pointer holds only until records are added or removed.
const CSharedFileList::SRecord* CSharedFileList::Find(const FileKey& key) const
{
    for (const SRecord& record : m_records)
        if (record.key == key)
            return &record;
    return nullptr;
}

CSharedFileList::SRecord* CSharedFileList::Find(const FileKey& key)
{
    return const_cast<SRecord*>(static_cast<const CSharedFileList*>(this)->Find(key));
}

std::vector<FileKey> CSharedFileList::Keys() const
{
    std::vector<FileKey> keys;
    for (const SRecord& record : m_records)
        keys.push_back(record.key);
    return keys;
}
