/*
 * Supplies the meshes, sounds, template records and world that game objects reach through
 * ProgramContext. FakeServices and FakeWorld bind themselves when constructed and bind null when
 * destroyed, so keep one of each at a time and let them outlive the objects under test. Tests fill
 * the public maps, and the objects read them through the interfaces; a missing mesh, sound set or
 * record gives null. Mesh and sound set references are only counted, while created objects really
 * change hands.
 */
#pragma once
// Fakes of the services the object bases use (meshes, sound sets, template records, the world),
// installed for the life of a fixture.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/packs/sound_set.h"
#include "objects/system/object_services.h"

namespace objtest {

class FakeMesh final : public IObjectMesh {
public:
    // Starts at 1 for the library's own hold, so a count back at 1 means the objects released what
    // they took. Release never deletes; the unique_ptr in FakeServices owns the mesh.
    int refs = 1;
    int frames = 0;
    int lengths[3] = {}; // animations 1..3
    int height = 0;
    std::map<int, SMapOffset> slots; // unturned; turned only by the heading's quarter for tests
    std::map<int, int> turns;        // the turn byte of a slot (0 when absent)
    // One word per quarter turn. The getter masks the quarter with 3, so 4 reads entry 0 again and
    // -1 reads entry 3.
    uint32_t footprints[4] = {0x8000, 0x8000, 0x8000, 0x8000};
    uint64_t cornerMasks[4] = {};
    std::map<int, int> tileHeights; // missing entries: the mesh height
    int extents[4] = {};
    uint32_t GetFootprintWord(int quarter) const override { return footprints[quarter & 3]; }
    uint64_t GetCornerMask(int quarter) const override { return cornerMasks[quarter & 3]; }
    int GetTileHeight(int index) const override
    {
        // A stored 0 counts as a real height; only an absent index falls back.
        auto it = tileHeights.find(index);
        return it == tileHeights.end() ? height : it->second;
    }
    int GetExtent(int index) const override { return extents[index & 3]; }

    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    int GetFrameCount() const override { return frames; }
    int GetAnimationLength(int animation) const override
    {
        // Animation 0 takes its length from frames, 1 to 3 read lengths[0] to lengths[2], and a
        // higher number gives 0.
        return animation == 0 ? frames : animation <= 3 ? lengths[animation - 1] : 0;
    }
    int GetHeight() const override { return height; }
    // The heading is ignored: a slot at {16, -8, 0} comes back as exactly that for heading 32 too.
    bool GetSlotPositionAt(int slot, int /*heading*/, SMapOffset* out) const override
    {
        auto it = slots.find(slot);
        // On a missing slot out stays untouched, so the caller must go by the result.
        if (it == slots.end())
            return false;
        *out = it->second;
        return true;
    }
    int GetSlotTurn(int slot) const override
    {
        auto it = turns.find(slot);
        return it == turns.end() ? 0 : it->second;
    }
};

class FakeSoundSet final : public CSoundSet {
public:
    int refs = 1;
    // Overridden so that reaching 0 destroys nothing; the unique_ptr in soundSets frees the set.
    int32_t Release() override { return --refs; }
};

struct FakeRecord : CTemplateRecord {
    std::string name;
    // Sparse: an index that was not set reads as 0, so a reference meaning none has to be stored
    // as -1.
    std::map<int, int32_t> numbers;
    std::map<int, std::string> texts;

    const char* GetName() const override { return name.c_str(); }
    // Fixed at 64 however few values a test has set.
    int GetValueCount() const override { return 64; }
    int32_t GetValue(int index) const override
    {
        auto it = numbers.find(index);
        return it == numbers.end() ? 0 : it->second;
    }
    const char* GetText(int index) const override
    {
        auto it = texts.find(index);
        // The pointer is into the stored string, so it holds only while that text is neither
        // changed nor removed.
        return it == texts.end() ? nullptr : it->second.c_str();
    }
};

// Meshes, sound sets and records in one place; everything it hands out is counted, so tests can
// check that the objects give back what they took.
class FakeServices : public CMeshLibrary, public CSoundLibrary, public CTemplateSource {
public:
    std::map<std::string, std::unique_ptr<FakeMesh>> meshes;
    std::map<int32_t, std::unique_ptr<FakeSoundSet>> soundSets;
    std::map<int32_t, FakeRecord> records;
    std::vector<std::string> research;
    std::vector<std::pair<std::string, int>> meshRequests;

    FakeServices()
    {
        // Bind goes by interface type, so the one object is registered once for each of its three
        // roles.
        ProgramContext().Bind<CMeshLibrary>(this);
        ProgramContext().Bind<CSoundLibrary>(this);
        ProgramContext().Bind<CTemplateSource>(this);
    }
    ~FakeServices() override
    {
        // Clearing the bindings keeps the next test from reaching a destroyed fixture.
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ProgramContext().Bind<CSoundLibrary>(nullptr);
        ProgramContext().Bind<CTemplateSource>(nullptr);
    }

    // Adding a name again destroys the earlier mesh, so do that only while nothing holds a pointer
    // to it.
    FakeMesh& AddMesh(const std::string& name)
    {
        auto& mesh = meshes[name];
        mesh = std::make_unique<FakeMesh>();
        return *mesh;
    }
    // As with AddMesh, a repeated id replaces and frees the earlier set.
    FakeSoundSet& AddSoundSet(int32_t id)
    {
        auto& set = soundSets[id];
        set = std::make_unique<FakeSoundSet>();
        return *set;
    }
    // A record with the given name, mesh name and no optional parts (-1 for every reference).
    FakeRecord& AddRecord(int32_t ref, const std::string& name, const std::string& mesh, int32_t classId = 0)
    {
        // A second call for the same ref resets the name and numbers but keeps the texts, so an
        // empty mesh name does not remove an older one.
        FakeRecord& record = records[ref];
        record.name = name;
        record.numbers = {{0, classId}, {9, -1}, {11, -1}, {13, -1}, {15, -1}};
        if (!mesh.empty())
            record.texts[1] = mesh;
        return record;
    }

    IObjectMesh* GetMesh(const char* name, int variant) override
    {
        // Recorded before the lookup, so failed requests are seen too. The name must not be null,
        // since a std::string is built from it.
        meshRequests.emplace_back(name, variant);
        auto it = meshes.find(name);
        if (it == meshes.end())
            return nullptr;
        // The caller gets a reference of its own and has to release it.
        it->second->AddRef();
        return it->second.get();
    }
    CSoundSet* AcquireSoundSet(int32_t id) override
    {
        auto it = soundSets.find(id);
        if (it == soundSets.end())
            return nullptr;
        ++it->second->refs;
        return it->second.get();
    }
    const CTemplateRecord* GetRecord(int32_t ref) const override
    {
        auto it = records.find(ref);
        return it == records.end() ? nullptr : &it->second;
    }
    int32_t FindDataByName(const char* name) const override
    {
        // A name's position in research is its index, which GetResearchName turns back into the
        // name; of duplicates the first is found.
        for (size_t i = 0; i < research.size(); ++i)
            if (research[i] == name)
                return int32_t(i);
        return -1;
    }
    const char* GetResearchName(int32_t index) const override
    {
        return index >= 0 && size_t(index) < research.size() ? research[size_t(index)].c_str() : nullptr;
    }
    int32_t GetTableRecordCount(int32_t ref) const override
    {
        int32_t count = 0;
        // The high 16 bits of a ref select the table: 0x10000 and 0x10002 count together, 0x30000
        // does not.
        for (const auto& entry : records)
            count += (entry.first >> 16) == (ref >> 16) ? 1 : 0;
        return count;
    }
    int32_t FindRecordByName(const char* name) const override
    {
        // The map is ordered by ref, so of two records with the same name the lower ref is
        // returned.
        for (const auto& [ref, record] : records)
            if (record.name == name)
                return ref;
        return -1;
    }
};

// A world that records what the objects ask of it.
class FakeWorld : public CObjectWorld {
public:
    uint32_t tick = 0;
    // A test raises an entry to begin a new pass. The index is used unchecked and must be 0 or 1.
    uint32_t passes[2] = {1, 1};
    std::vector<std::string> calls;
    // What CreateObjectFromTemplate hands out (taken over by the caller), by template.
    std::map<int32_t, CGameObject*> creations;

    FakeWorld() { ProgramContext().Bind<CObjectWorld>(this); }
    // Objects still waiting in creations are not released here; the test that put them there has
    // to do it.
    ~FakeWorld() override { ProgramContext().Bind<CObjectWorld>(nullptr); }

    uint32_t GetGameTick() const override { return tick; }
    uint32_t GetPassCounter(int index) override { return passes[index]; }
    CGameObject* CreateObjectFromTemplate(int32_t ref, CWorldPlayer*, int) override
    {
        // Logged even when no object is waiting, so a test also sees requests that got null.
        calls.push_back("create " + std::to_string(ref));
        auto it = creations.find(ref);
        if (it == creations.end())
            return nullptr;
        CGameObject* object = it->second;
        // Taken out because the reference now belongs to the caller; a second request for the same
        // ref gets null.
        creations.erase(it);
        return object;
    }
    void StartAnimatedEffect(int32_t ref, const SMapPosition& p, int heading, uint16_t seen) override
    {
        // The seen mask is part of this text, whereas the spawn text leaves it out.
        calls.push_back("animated " + std::to_string(ref) + " at " + std::to_string(p.x) + "," + std::to_string(p.y) +
                        " heading " + std::to_string(heading) + " seen " + std::to_string(seen));
    }
    void StartSpawnSequence(int32_t ref, CWorld*, const SMapPosition& p, const SDirection& d, uint16_t) override
    {
        calls.push_back("spawn " + std::to_string(ref) + " at " + std::to_string(p.x) + "," + std::to_string(p.y) +
                        " heading " + std::to_string(d.heading));
    }
    // The cell and id texts do not name the object, so the list is clearest with one object at
    // work.
    void AddToCell(CGameObject*) override { calls.push_back("add to cell"); }
    void RemoveFromCell(CGameObject*) override { calls.push_back("remove from cell"); }
    void RegisterId(CMapObject*) override { calls.push_back("register id"); }
    void UnregisterId(CMapObject*) override { calls.push_back("unregister id"); }
    // Presence counts by (cell index, player number).
    std::map<std::pair<int, int>, int> presence;
    // Sums up instead of logging, so presence never shows in calls. A new pair starts at 0, and +1
    // followed by -1 leaves an entry holding 0, not an absent one.
    void CountPresence(int cell, int player, int delta) override { presence[{cell, player}] += delta; }
    void LaunchTargetedEffect(CMapObject*, int index) override
    {
        calls.push_back("damage effect " + std::to_string(index));
    }
};

} // namespace objtest
