/*
 * Reads and writes pack files, picks samples from loaded packs and shares the packs by name. A
 * request runs from AcquireWavePack through LoadWavePack, which parses the file with
 * ReadWavePackFile and fetches a sample for each entry; only a pack that loaded is then listed in
 * the cache. A pack owns one reference to each of its samples and gives them back in ClearEntries.
 */
#include "audio/packs/wave_pack.h"

#include "audio/engine/sound_engine.h"
#include "audio/samples/mixer_thread.h"
#include "audio/samples/sample_cache.h"
#include "audio/samples/sound_sample.h"
#include "core/console/console.h"
#include "core/containers/tables.h"
#include "core/io/streams/file_stream.h"
#include "core/io/streams/stream.h"
#include "platform/cpu/clock.h"

#include <cassert>
#include <cstring>

namespace {

constexpr uint8_t kMagic[4] = {'W', 'P', 'K', 0};
// Magic, version, two counts and the block size, at 4 bytes each.
constexpr uint32_t kHeaderBytes = 20;
// The smallest entry: a volume and an empty name's terminator.
constexpr uint32_t kMinEntryBytes = 5;

uint32_t GetU32(const uint8_t* p)
{
    // Put together byte by byte, so neither the machine's byte order nor the alignment of p
    // matters: 2C 01 00 00 gives 300.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

CWavePackCache* g_current = nullptr;

void ReloadAllCommand()
{
    if (CWavePackCache* packs = WavePacks())
        packs->ReloadAllWavePacks();
    if (CSoundEngine* engine = SoundEngine())
        engine->ReloadAllSamples();
}

} // namespace

bool ReadWavePackFile(CStream& stream, SWavePackFile* out)
{
    uint8_t header[kHeaderBytes];
    int got = 0;
    stream.ReadCounted(header, sizeof header, &got);
    if (got != static_cast<int>(sizeof header) || std::memcmp(header, kMagic, 4) != 0 || GetU32(header + 4) != 0)
        return false;
    // Each count is checked alone before the sum, so a + b cannot wrap around to a small number. A
    // block of 100 bytes allows at most 20 entries in both groups together.
    const uint32_t a = GetU32(header + 8), b = GetU32(header + 12), blockBytes = GetU32(header + 16);
    // Counts and the block are checked before anything is allocated for them.
    if (blockBytes > kMaxWavePackBlockBytes || a > blockBytes / kMinEntryBytes || b > blockBytes / kMinEntryBytes ||
        a + b > blockBytes / kMinEntryBytes)
        return false;
    // A negative answer skips this check; the counted read below still catches a block that is cut
    // short.
    const int left = stream.GetBytesLeft();
    if (left >= 0 && blockBytes > static_cast<uint32_t>(left))
        return false;
    std::vector<uint8_t> block(blockBytes);
    // With an empty block the checks above have already forced both counts to 0, so the result is
    // a valid pack without entries.
    if (blockBytes > 0) {
        stream.ReadCounted(block.data(), static_cast<int>(blockBytes), &got);
        if (got != static_cast<int>(blockBytes))
            return false;
    }
    SWavePackFile pack;
    pack.groupSizes[0] = static_cast<int32_t>(a);
    pack.groupSizes[1] = static_cast<int32_t>(b);
    pack.entries.reserve(a + b);
    size_t at = 0;
    for (uint32_t i = 0; i < a + b; ++i) {
        // The subtraction cannot wrap, since at moves only past a terminator found inside the
        // block. The 5 bytes required also leave at least one for memchr after the volume.
        if (blockBytes - at < kMinEntryBytes)
            return false;
        SWavePackEntry entry;
        entry.volume = GetU32(block.data() + at);
        at += 4;
        const void* end = std::memchr(block.data() + at, 0, blockBytes - at);
        if (end == nullptr)
            return false; // the name runs past the block
        const size_t length = static_cast<const uint8_t*>(end) - (block.data() + at);
        entry.wave.assign(reinterpret_cast<const char*>(block.data() + at), length);
        // The name's terminator is skipped too: an entry named "ab" takes 4 + 2 + 1 = 7 bytes.
        at += length + 1;
        pack.entries.push_back(std::move(entry));
    }
    *out = std::move(pack);
    return true;
}

bool WriteWavePackFile(CStream& stream, const SWavePackFile& pack)
{
    // Negative sizes are refused before the casts, which would turn them into huge counts.
    if (pack.groupSizes[0] < 0 || pack.groupSizes[1] < 0 ||
        static_cast<size_t>(pack.groupSizes[0]) + static_cast<size_t>(pack.groupSizes[1]) != pack.entries.size())
        return false;
    std::vector<uint8_t> block;
    for (const SWavePackEntry& entry : pack.entries) {
        uint8_t volume[4];
        PutU32(volume, entry.volume);
        block.insert(block.end(), volume, volume + 4);
        block.insert(block.end(), entry.wave.begin(), entry.wave.end());
        block.push_back(0);
    }
    // The header is filled in after the block, whose size is known only once the entries are
    // packed.
    uint8_t header[kHeaderBytes];
    std::memcpy(header, kMagic, 4);
    PutU32(header + 4, 0);
    PutU32(header + 8, static_cast<uint32_t>(pack.groupSizes[0]));
    PutU32(header + 12, static_cast<uint32_t>(pack.groupSizes[1]));
    PutU32(header + 16, static_cast<uint32_t>(block.size()));
    stream.Write(header, sizeof header);
    stream.Write(block.data(), static_cast<int>(block.size()));
    return stream.IsGood();
}

// ---- CWavePack ----

CWavePack::~CWavePack() { ClearEntries(); }

// Leaves the group sizes and the last index alone; a caller that goes on using the pack has to set
// them to match its new entries.
void CWavePack::ClearEntries()
{
    for (SEntry& entry : m_entries)
        if (entry.sample != nullptr)
            entry.sample->Release();
    m_entries.clear();
}

void CWavePack::AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }

int32_t CWavePack::GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

// While the pack has a cache, the drop and the unlisting happen under one lock, so Find cannot
// hand out a pack whose count has reached 0.
int32_t CWavePack::Release()
{
    // The count left comes from the drop itself: once this reference is gone another thread may
    // destroy the pack, so it is not read again.
    const int32_t left = m_cache != nullptr ? m_cache->m_packs.Drop(this, m_name.GetText()) : DropReference();
    if (left > 0)
        return left;
    delete this;
    return 0;
}

// The sample comes without a reference of its own: it is the pack's, which gives it up on a reload
// or when the pack is destroyed.
CSoundSample* CWavePack::GetSample(int32_t index) const
{
    return index >= 0 && index < GetEntryCount() ? m_entries[static_cast<size_t>(index)].sample : nullptr;
}

uint32_t CWavePack::GetVolume(int32_t index) const
{
    return index >= 0 && index < GetEntryCount() ? m_entries[static_cast<size_t>(index)].volume : 0;
}

CSoundSample* CWavePack::ChooseEntry(uint32_t* volume, int group)
{
    return ChooseEntry(volume, group, static_cast<uint32_t>(SystemClock().NowNs()));
}

CSoundSample* CWavePack::ChooseEntry(uint32_t* volume, int group, uint32_t seed)
{
    // A group other than 0 or 1 stays at entry 0, which also becomes the last index. In a pack
    // without entries the getters below then give null and volume 0.
    uint32_t index = 0;
    if (group == 0 || group == 1) {
        const uint32_t n = static_cast<uint32_t>(m_groupSizes[group]);
        if (n == 0) {
            // An empty group has nothing to give.
            if (volume != nullptr)
                *volume = 0;
            return nullptr;
        }
        uint32_t state = seed;
        // The cast to unsigned keeps the remainder from 0 to n - 1. A remainder of 0 becomes a
        // step of 1: in a group 0 of 4 entries, after entry 3, it gives (3 + 1) % 4 = 0.
        const uint32_t r = static_cast<uint32_t>(DrawRandom(state)) % n;
        const uint32_t step = r != 0 ? r : 1;
        index = (static_cast<uint32_t>(m_lastIndex) + step) % n;
        // Group 1 is stored behind group 0, so with 3 entries in group 0 its second entry has
        // index 4.
        if (group == 1)
            index += static_cast<uint32_t>(m_groupSizes[0]);
    }
    m_lastIndex = static_cast<int32_t>(index);
    if (volume != nullptr)
        *volume = GetVolume(m_lastIndex);
    return GetSample(m_lastIndex);
}

// ---- CWavePackCache ----

CWavePackCache::CWavePackCache(CSampleCache& samples) : m_samples(samples) {}

int CWavePackCache::LoadWavePack(CWavePack& pack, const char* name)
{
    assert(!MixerThread::IsCurrent() && "the mixer never waits for a pack file");
    if (name == nullptr)
        return 0;
    // Set before the file is opened, so it stays even when the read fails. Release unlists by this
    // name, so a listed pack must be loaded under the name it is listed by.
    pack.m_name = name;
    CFileStream file(m_samples.GetFiles());
    if (!file.OpenFormatted("sounds", "%s.wpk", name))
        return 0;
    SWavePackFile read;
    if (!ReadWavePackFile(file, &read))
        return 0;
    // The new samples are fetched before the old ones are released, so a sample in both lists
    // stays referenced. A wave that cannot be read still takes its place, which keeps the indices
    // in step with the group sizes.
    std::vector<CWavePack::SEntry> entries;
    entries.reserve(read.entries.size());
    for (const SWavePackEntry& e : read.entries)
        entries.push_back({m_samples.LoadWave(e.wave.c_str(), 1), e.volume});
    pack.ClearEntries();
    pack.m_entries = std::move(entries);
    pack.m_groupSizes[0] = read.groupSizes[0];
    pack.m_groupSizes[1] = read.groupSizes[1];
    // A reloaded file may hold fewer entries than the last index assumes.
    if (pack.m_lastIndex >= pack.GetEntryCount())
        pack.m_lastIndex = 0;
    return 1;
}

CWavePack* CWavePackCache::AcquireWavePack(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // At most two rounds: the name asked for, then the default. A failed request for "snd_default"
    // itself ends after the first.
    for (const char* wanted = name;; wanted = kDefaultPackName) {
        if (CWavePack* cached = m_packs.Find(wanted))
            return cached;
        // Read outside the lock; the samples come from their own cache.
        auto* pack = new CWavePack(this);
        if (LoadWavePack(*pack, wanted)) {
            // The count of 1 that a new pack starts with becomes the caller's reference; the cache
            // adds none.
            CWavePack* listed = m_packs.Insert(CRefString(wanted), pack);
            if (listed != pack) {
                pack->m_cache = nullptr;
                delete pack;
            }
            return listed;
        }
        pack->m_cache = nullptr;
        delete pack;
        if (EqualsNoCase(CRefString(wanted), kDefaultPackName))
            return nullptr;
    }
}

void CWavePackCache::ReloadAllWavePacks()
{
    // The snapshot's references keep the packs alive while their files are read without the
    // cache's lock; each is given back after its reload.
    for (CWavePack* pack : m_packs.Snapshot()) {
        // A copy, because LoadWavePack assigns the pack's own name from this text.
        const CRefString name = pack->GetName();
        LoadWavePack(*pack, name.GetText());
        pack->Release();
    }
}

CWavePackCache* WavePacks() { return g_current; }

// Scopes nest: each restores the one before it, so they must end in the reverse order of their
// start.
CWavePackScope::CWavePackScope(CWavePackCache& packs) : m_previous(g_current) { g_current = &packs; }

CWavePackScope::~CWavePackScope() { g_current = m_previous; }

int RegisterWavePackCommand(CConsole& console)
{
    return CConsoleEntry().MakeCommand(&ReloadAllCommand, "Wavepack.ReloadAll").Register(console);
}
