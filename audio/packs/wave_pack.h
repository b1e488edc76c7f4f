#pragma once
// Wave packs: a named list of samples, each with its own volume, from which one is picked
// whenever the pack sounds, so that a unit answers with a different phrase each time. A pack has
// two groups of entries (group 0 first, then group 1); a pick never repeats the previous one of
// a group of two or more entries.
//
// The file, "sounds\<name>.wpk" (little-endian 32-bit numbers):
//   "WPK" and a zero byte, version (0), entries of group 0 (A), of group 1 (B), the byte size
//   of the entry block; then the block: A + B entries back to back, each a volume in percent and
//   the wave's name as zero-terminated 8-bit text (as the sample cache takes it).
// A file whose counts, sizes or entries do not fit its block is refused whole.
//
// CWavePackCache shares the packs by name (case ignored) without holding a reference of its own:
// a pack leaves it with its last reference. A name whose file is missing or refused resolves to
// the shared pack "SND_DEFAULT" (tried again at every later request); when that one is missing
// too there is no pack. The packs' samples come from the sample cache.
//
// Packs are acquired and released on the game side (main or game thread); the cache's lock
// guards its entries.

#include "audio/packs/record_cache.h"
#include "core/text/ref_string.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CSampleCache;
class CSoundSample;
class CStream;
class CWavePackCache;

// One entry of a pack file as read.
struct SWavePackEntry {
    uint32_t volume = 0; // percent
    std::string wave;
};

struct SWavePackFile {
    int32_t groupSizes[2] = {};
    std::vector<SWavePackEntry> entries; // group 0, then group 1
};

// Reads a pack file from the stream's position; false (and *out untouched) for a short read, a
// wrong magic or version, or counts and entries that do not fit the block.
bool ReadWavePackFile(CStream& stream, SWavePackFile* out);
// Writes a pack file; false when the stream fails or a group size does not match the entries.
bool WriteWavePackFile(CStream& stream, const SWavePackFile& pack);

// The largest entry block accepted.
constexpr uint32_t kMaxWavePackBlockBytes = 1u << 20;

class CWavePack {
public:
    void AddRef();
    // Drops one reference; the count left (0 when the pack was destroyed).
    int32_t Release();

    // Picks an entry of group 0 or 1 (any other group: entry 0) and reports its volume in
    // percent; null (volume 0) for an empty group or an entry whose wave could not be read. The
    // step from the previous pick is drawn from a generator of the pick's own, seeded from the
    // clock (or from seed when given), never from the game's random streams.
    CSoundSample* ChooseEntry(uint32_t* volume, int group);
    CSoundSample* ChooseEntry(uint32_t* volume, int group, uint32_t seed);

    const CRefString& GetName() const { return m_name; }
    int32_t GetEntryCount() const { return static_cast<int32_t>(m_entries.size()); }
    int32_t GetGroupSize(int group) const { return group == 0 || group == 1 ? m_groupSizes[group] : 0; }
    int32_t GetLastIndex() const { return m_lastIndex; }
    void SetLastIndex(int32_t index) { m_lastIndex = index; }
    CSoundSample* GetSample(int32_t index) const;
    uint32_t GetVolume(int32_t index) const;
    int32_t GetRefCount() const;

private:
    friend class CWavePackCache;
    friend class TRecordCache<CRefString, CWavePack>;
    struct SEntry {
        CSoundSample* sample = nullptr; // counted; null when the wave could not be read
        uint32_t volume = 0;
    };

    explicit CWavePack(CWavePackCache* cache) : m_cache(cache) {}
    ~CWavePack();
    void ClearEntries();
    // What the cache keeps of a pack.
    int32_t DropReference() { return m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    bool Listed() const { return m_listed; }
    void SetListed(bool listed) { m_listed = listed; }
    void ForgetCache() { m_cache = nullptr; }

    CWavePackCache* m_cache; // cleared when the cache goes first
    std::atomic<int32_t> m_refCount{1};
    bool m_listed = false; // the cache's entry of this name is this pack
    CRefString m_name;
    std::vector<SEntry> m_entries;
    int32_t m_groupSizes[2] = {};
    int32_t m_lastIndex = 0;
};

class CWavePackCache {
public:
    // The bucket count start-up gives the cache.
    static constexpr int32_t kStartBuckets = 101;
    static constexpr const char* kDefaultPackName = "SND_DEFAULT";

    // Packs read their files through the sample cache's file system and their waves from it.
    explicit CWavePackCache(CSampleCache& samples);
    // Packs still referenced when the cache goes live on, unlisted.
    CWavePackCache(const CWavePackCache&) = delete;
    CWavePackCache& operator=(const CWavePackCache&) = delete;

    // Only while the cache is empty.
    void SetBucketCount(int32_t buckets) { m_packs.SetBucketCount(buckets); }
    // The cached pack with one more reference, a newly read one, or "SND_DEFAULT" in place of a
    // pack that cannot be read; null when even that one cannot.
    CWavePack* AcquireWavePack(const char* name);
    // Reads the pack file of that name into the pack (also a reload in place): 1, or 0 with the
    // pack as it was.
    int LoadWavePack(CWavePack& pack, const char* name);
    // Reads every cached pack again under its own name (a pack whose file now fails keeps what
    // it had).
    void ReloadAllWavePacks();
    int32_t GetCount() const { return m_packs.GetCount(); }

private:
    friend class CWavePack;

    CSampleCache& m_samples;
    TRecordCache<CRefString, CWavePack> m_packs;
};

// The program's packs (set by CWavePackScope), which "Wavepack.ReloadAll" reloads; null when
// there are none.
CWavePackCache* WavePacks();

class CWavePackScope {
public:
    explicit CWavePackScope(CWavePackCache& packs);
    ~CWavePackScope();
    CWavePackScope(const CWavePackScope&) = delete;
    CWavePackScope& operator=(const CWavePackScope&) = delete;

private:
    CWavePackCache* m_previous;
};

class CConsole;
// Registers "Wavepack.ReloadAll": the program's packs read again, then its engine's samples; 1
// when added.
int RegisterWavePackCommand(CConsole& console);
