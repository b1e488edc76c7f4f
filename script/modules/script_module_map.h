#pragma once
// CScriptModuleMap: the cache of loaded modules, from a file's 16-byte key to its module. It
// holds plain pointers (no references): a module leaves the map when it is destroyed.
//
// 17 buckets, made all empty at the first insertion; the bucket of a key is its hash modulo 17,
// the hash being h = h * 33 + byte over the 16 bytes (unsigned, modulo 2^32). The newest entry
// comes first in its bucket. Entries come from blocks of 10 reused through a free list; when the
// last entry goes, the buckets and every block are released.

#include <cstdint>

#include "core/io/saved/file_header.h"

class CScriptModule;

class CScriptModuleMap {
public:
    static constexpr uint32_t kBucketCount = 17;
    static constexpr int kBlockSize = 10;

    CScriptModuleMap() = default;
    CScriptModuleMap(const CScriptModuleMap&) = delete;
    CScriptModuleMap& operator=(const CScriptModuleMap&) = delete;
    ~CScriptModuleMap() { Free(); }

    static uint32_t Hash(const FileKey& key);

    // The module cached under the key, or null.
    CScriptModule* Find(const FileKey& key) const;
    // Makes the key lead to the module: an existing entry is pointed at it, else a new entry
    // is put in front of its bucket.
    void Set(const FileKey& key, CScriptModule* module);
    // Removes the first entry with the key, but only when it leads to this very module (a
    // module that took the key over since must stay). True when an entry was removed.
    bool Remove(const FileKey& key, const CScriptModule* module);

    int Count() const { return m_count; }
    // Whether the map holds memory (buckets or entry blocks).
    bool HoldsMemory() const { return m_buckets != nullptr || m_blocks != nullptr; }
    // Releases all memory without touching the modules (program end).
    void Free();
    // Calls visit(module) for each entry.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (uint32_t b = 0; m_buckets != nullptr && b < kBucketCount; ++b)
            for (const SEntry* e = m_buckets[b]; e != nullptr; e = e->next)
                visit(e->module);
    }

private:
    struct SEntry {
        SEntry* next = nullptr;
        uint32_t hash = 0;
        FileKey key{};
        CScriptModule* module = nullptr;
    };
    struct SBlock {
        SBlock* next = nullptr;
        SEntry entries[kBlockSize];
    };

    SEntry* FindEntry(const FileKey& key, uint32_t hash) const;
    SEntry* TakeEntry();

    SEntry** m_buckets = nullptr;
    SBlock* m_blocks = nullptr;
    SEntry* m_free = nullptr;
    int m_count = 0;
};

// The module cache of the current game session: each session links the modules its objects use
// for itself, so that what a module counts and saves (its references) is that session's alone.
// A module that outlives its session's cache (a static owner at program exit) leaves no entry.
CScriptModuleMap& ScriptModuleCache();
