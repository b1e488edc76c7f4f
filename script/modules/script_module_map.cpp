/*
 * Chains entries by hash in buckets and takes their storage from blocks through a free list. Set
 * fills an entry from TakeEntry and Remove puts it back on that list. Removing the last one frees
 * everything, after which the next Set allocates again.
 */
#include "script/modules/script_module_map.h"

#include "core/app/game_session_parts.h"
#include "script/modules/script_module.h"

uint32_t CScriptModuleMap::Hash(const FileKey& key)
{
    uint32_t h = 0;
    // Fourteen zero bytes followed by 1 and 2 hash to 1 * 33 + 2 = 35, which falls in bucket 35 %
    // 17 = 1.
    for (uint8_t byte : key)
        h = h * 33 + byte;
    return h;
}

CScriptModuleMap::SEntry* CScriptModuleMap::FindEntry(const FileKey& key, uint32_t hash) const
{
    if (!m_buckets)
        return nullptr;
    for (SEntry* e = m_buckets[hash % kBucketCount]; e; e = e->next) {
        if (e->hash == hash && e->key == key)
            return e;
    }
    return nullptr;
}

CScriptModule* CScriptModuleMap::Find(const FileKey& key) const
{
    const SEntry* e = FindEntry(key, Hash(key));
    return e ? e->module : nullptr;
}

CScriptModuleMap::SEntry* CScriptModuleMap::TakeEntry()
{
    if (!m_free) {
        auto* block = new SBlock;
        block->next = m_blocks;
        m_blocks = block;
        for (SEntry& e : block->entries) {
            e.next = m_free;
            m_free = &e;
        }
    }
    SEntry* e = m_free;
    m_free = e->next;
    return e;
}

void CScriptModuleMap::Set(const FileKey& key, CScriptModule* module)
{
    const uint32_t hash = Hash(key);
    if (SEntry* e = FindEntry(key, hash)) {
        e->module = module;
        return;
    }
    if (!m_buckets)
        m_buckets = new SEntry* [kBucketCount] {};
    SEntry* e = TakeEntry();
    SEntry*& head = m_buckets[hash % kBucketCount];
    *e = SEntry{head, hash, key, module};
    head = e;
    ++m_count;
}

bool CScriptModuleMap::Remove(const FileKey& key, const CScriptModule* module)
{
    if (!m_buckets)
        return false;
    const uint32_t hash = Hash(key);
    for (SEntry** link = &m_buckets[hash % kBucketCount]; *link; link = &(*link)->next) {
        SEntry* e = *link;
        if (e->hash != hash || e->key != key)
            continue;
        // Set reuses a matching entry, so a key occurs once and no later entry needs checking.
        if (e->module != module)
            return false;
        *link = e->next;
        e->next = m_free;
        m_free = e;
        // Free deletes the block that holds e, so neither e nor link may be used afterwards.
        if (--m_count == 0)
            Free();
        return true;
    }
    return false;
}

void CScriptModuleMap::Free()
{
    delete[] m_buckets;
    m_buckets = nullptr;
    while (m_blocks) {
        SBlock* next = m_blocks->next;
        delete m_blocks;
        m_blocks = next;
    }
    m_free = nullptr;
    m_count = 0;
}

namespace {
// The session's cache; the modules still in it when the session ends forget it.
struct SScriptModuleCache {
    CScriptModuleMap map;
    // This body runs before `map` is destroyed, so its entries can still be walked; a module that
    // outlives the session would otherwise keep a pointer to a dead cache.
    ~SScriptModuleCache()
    {
        map.ForEach([](CScriptModule* module) { module->ForgetCache(); });
    }
};
} // namespace

CScriptModuleMap& ScriptModuleCache() { return SessionPart<SScriptModuleCache>().map; }
