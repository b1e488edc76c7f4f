/*
 * Turns the pack names of a record into counted wave packs and shares the resulting sets by id.
 * AcquireSoundSet looks for a listed set first, builds a new one outside the cache's lock and then
 * inserts it, so two threads can build the same id and the later one's set is deleted. Each
 * non-null slot owns one pack reference.
 */
#include "audio/packs/sound_set.h"

#include "audio/packs/wave_pack.h"

CSoundSet::~CSoundSet()
{
    for (CWavePack* pack : m_packs)
        if (pack != nullptr)
            pack->Release();
}

int32_t CSoundSet::Release()
{
    // The count left comes from the drop itself: once this reference is gone another thread may
    // destroy the set, so it is not read again.
    const int32_t left = m_cache != nullptr ? m_cache->m_sets.Drop(this, m_id) : DropReference();
    if (left > 0)
        return left;
    delete this;
    return 0;
}

CWavePack* CSoundSet::GetPack(int32_t slot) const
{
    return slot >= 0 && slot < GetPackCount() ? m_packs[static_cast<size_t>(slot)] : nullptr;
}

int CSoundSet::Build(uint32_t id)
{
    m_id = id;
    if (m_cache == nullptr || m_cache->m_records == nullptr)
        return 1;
    std::vector<std::string> names;
    if (!m_cache->m_records->GetPackNames(id, &names))
        names.clear();
    // Slots past the new count give up their packs first, because resize drops only the pointers.
    for (size_t i = names.size(); i < m_packs.size(); ++i)
        if (m_packs[i] != nullptr)
            m_packs[i]->Release();
    m_packs.resize(names.size(), nullptr);
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty())
            continue;
        // Acquired before the old pack is released, so a pack that stays in its slot cannot lose
        // its last reference here.
        CWavePack* pack = m_cache->m_packs.AcquireWavePack(names[i].c_str());
        if (m_packs[i] != nullptr)
            m_packs[i]->Release();
        m_packs[i] = pack;
    }
    return 1;
}

CSoundSet* CSoundSetCache::AcquireSoundSet(uint32_t id)
{
    if (CSoundSet* cached = m_sets.Find(id))
        return cached;
    auto* set = new CSoundSet(this);
    set->Build(id);
    CSoundSet* listed = m_sets.Insert(id, set);
    if (listed != set) {
        set->m_cache = nullptr;
        delete set;
    }
    return listed;
}
