/*
 * Gives sight tests a complete in-memory setting: code under test asks the bound player and world
 * fakes for masks, heights, tile words and cell contents, and the answers come from plain fields a
 * test can change at any moment. Announcements, cell refreshes and local visibility changes are
 * recorded in call order, so a test can compare whole vectors. SightFixture ties the parts
 * together and hands out units. Fog planes and the ProgramContext bindings are shared by the whole
 * process, so a second fixture replaces the first one's fakes and clears the fog.
 */
#pragma once
// Fakes for sight passes and searches: world players with their masks, a small world with cell
// lists, heights, tile words and resources, and an active object whose owner, sight range and
// class id a test sets. Each fake installs itself for its lifetime.

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "objects/active/active.h"
#include "objects/sight/fog_planes.h"
#include "objects/active/active_services.h"
#include "objects/sight/sight_world.h"
#include "tests/objects/object_fakes.h"

namespace sighttest {

// Aggregate filled by position, so the field order matters to every brace initialiser. The number
// also serves as a shift count for a 16-bit mask and has to stay within 0 to 15.
struct FakeWorldPlayer {
    int number = 0;
    uint16_t firstSight = 0;
    uint16_t secondSight = 0;
    uint16_t enemies = 0;
    uint16_t allies = 0;
    uint16_t neutrals = 0;
    int world = 0;
    int32_t race = 0;

    // The handle is only this address under another type. No CWorldPlayer exists behind it, so it
    // may be passed around and turned back by Of, but never dereferenced.
    CWorldPlayer* Handle() { return reinterpret_cast<CWorldPlayer*>(this); }
};

inline FakeWorldPlayer* Of(CWorldPlayer* handle) { return reinterpret_cast<FakeWorldPlayer*>(handle); }

class FakePlayers : public CActiveWorld {
public:
    std::vector<FakeWorldPlayer*> players;
    // Zero matches no player's bit, so by default nobody counts as the local player.
    uint16_t localBit = 0;
    std::vector<std::string> talk;      // "event K to N at X,Y" and "voice K at X,Y"
    std::vector<std::string> refreshes; // "cx,cy,layer"

    FakePlayers() { ProgramContext().Bind<CActiveWorld>(this); }
    // Clears the binding rather than restoring an earlier one. With two instances alive,
    // destroying either leaves none bound.
    ~FakePlayers() override { ProgramContext().Bind<CActiveWorld>(nullptr); }

    int GetPlayerNumber(CWorldPlayer* p) override { return Of(p)->number; }
    uint16_t GetPlayerBit(CWorldPlayer* p) override { return uint16_t(1u << Of(p)->number); }
    uint16_t GetSightMask(CWorldPlayer* p, int which) override
    {
        // Any index other than 0 reads the second mask. For red the two are 0x0001 and 0x0004,
        // which together give the 0x0005 that tests expect as its side's visibility.
        return which == 0 ? Of(p)->firstSight : Of(p)->secondSight;
    }
    uint16_t GetEnemyMask(CWorldPlayer* p) override { return Of(p)->enemies; }
    uint16_t GetAllyMask(CWorldPlayer* p) override { return Of(p)->allies; }
    uint16_t GetNeutralMask(CWorldPlayer* p) override { return Of(p)->neutrals; }
    int GetWorldIndex(CWorldPlayer* p) override { return Of(p)->world; }
    CWorldPlayer* GetWorldPlayer(int number, int world) override
    {
        // Only players listed in the vector are found, by number and world together. A player a
        // test creates on its own still works through its handle, but this lookup returns null for
        // it.
        for (FakeWorldPlayer* p : players)
            if (p->number == number && p->world == world)
                return p->Handle();
        return nullptr;
    }
    bool HasInterface(CWorldPlayer*) override { return true; }
    int32_t GetRace(CWorldPlayer* p) override { return Of(p)->race; }
    CGameObject* FindBuildingOfKind(CWorldPlayer* p, int kind, int x, int y) override
    {
        talk.push_back("building " + std::to_string(kind) + " for " + std::to_string(Of(p)->number) + " from " +
                       std::to_string(x) + "," + std::to_string(y));
        // The query is logged and always finds nothing, so callers take their path for a missing
        // building.
        return nullptr;
    }
    CGameObject* FindBuildingNear(CWorldPlayer* p, int kind, int x, int y) override
    {
        talk.push_back("near " + std::to_string(kind) + " for " + std::to_string(Of(p)->number) + " from " +
                       std::to_string(x) + "," + std::to_string(y));
        return nullptr;
    }
    uint16_t GetLocalPlayerBit() override { return localBit; }
    void PlayTalkEvent(CWorldPlayer* p, int kind, const SMapPosition* at, int) override
    {
        talk.push_back("event " + std::to_string(kind) + " to " + std::to_string(Of(p)->number) + " at " +
                       std::to_string(at->x) + "," + std::to_string(at->y));
    }
    void PlayUnitTalkAt(CWorldPlayer*, CActive*, CSoundSet*, int kind, const SMapPosition& at, bool) override
    {
        talk.push_back("voice " + std::to_string(kind) + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
    }
    void RefreshCellVisibility(int cx, int cy, int layer) override
    {
        refreshes.push_back(std::to_string(cx) + "," + std::to_string(cy) + "," + std::to_string(layer));
    }
};

class FakeSightWorld : public CSightWorld {
public:
    SCellRect cells{0, 0, 16, 16};
    // Tile arrays are row by row, index y * 256 + x. A cell is 4 by 4 tiles, so 256 tiles a side
    // match the 64 cells a side of the mask below.
    std::vector<uint16_t> ground = std::vector<uint16_t>(256 * 256, 0);
    std::vector<uint32_t> tileWords = std::vector<uint32_t>(256 * 256, 0);
    std::vector<uint8_t> resources = std::vector<uint8_t>(256 * 256, 0);
    std::array<uint16_t, 64 * 64> playerMask{};
    std::set<int> weathered;
    std::map<int, std::vector<CGameObject*>> lists;

    FakeSightWorld() { ProgramContext().Bind<CSightWorld>(this); }
    ~FakeSightWorld() override { ProgramContext().Bind<CSightWorld>(nullptr); }

    // Lists the object in its cell under the player number (15 for objects without an owner).
    void List(CMapObject& object, int playerNumber)
    {
        // Positions are in 1/256 tile, so a shift by 10 yields cells of 4 tiles. Tile (37, 33) is
        // centred on 9600, 8576, giving cell (9, 8) and index 8 * 64 + 9 = 521. The cell is fixed
        // at this call: moving the object later does not relist it.
        const int cell = (object.GetY() >> 10) * 64 + (object.GetX() >> 10);
        lists[cell].push_back(&object);
        // Bits only accumulate, and both layers share one list and one mask per cell.
        playerMask[size_t(cell)] |= uint16_t(1u << playerNumber);
    }

    bool GetWorldCells(CWorldPlayer*, SCellRect* out) override
    {
        *out = cells;
        return true;
    }
    const uint16_t* GetCellPlayerMasks() override { return playerMask.data(); }
    int GetGroundHeight(int x, int y) override { return ground[size_t(y * 256 + x)]; }
    uint32_t GetTileWord(int x, int y) override { return tileWords[size_t(y * 256 + x)]; }
    uint8_t GetResources(int x, int y) override
    {
        // Coordinates off the map read as empty, so a search may step past the edge. The height
        // and tile word getters have no such check and need 0 to 255.
        return x < 0 || y < 0 || x > 255 || y > 255 ? 0 : resources[size_t(y * 256 + x)];
    }
    bool IsCellWeathered(int cx, int cy) override { return weathered.count(cy * 64 + cx) != 0; }
    void VisitCell(int cx, int cy, void (*visit)(void*, CGameObject&), void* context) override
    {
        // Uses find, not the index operator, so visiting an empty cell adds no entry to the map.
        auto it = lists.find(cy * 64 + cx);
        if (it == lists.end())
            return;
        // Walks the live vector, so the callback must not list another object in this same cell.
        for (CGameObject* entry : it->second)
            if (entry->HasFlags(ObjectFlag::Initialised))
                visit(context, *entry);
    }
};

// Template records with the category and race of their tables.
class TableServices : public objtest::FakeServices {
public:
    std::map<int32_t, std::pair<int32_t, int32_t>> tables; // template -> {category, race}
    bool GetTableOf(int32_t ref, int32_t* category, int32_t* race) const override
    {
        // An unknown template returns false and leaves both outputs untouched.
        auto it = tables.find(ref);
        if (it == tables.end())
            return false;
        *category = it->second.first;
        *race = it->second.second;
        return true;
    }
};

// An active object made from a template record, with a test-set sight range and class id.
class TestActive : public CActive {
public:
    int sight = 0;
    uint32_t classId = ClassId::Active;
    int aircraft = 0;
    int landed = 0;
    int moving = 0;
    uint32_t mountFlags = 0;
    std::vector<int> localVisibility;

    int GetSightRange() override { return sight; }
    uint32_t GetClassId() const override { return classId; }
    int IsAircraft() override { return aircraft; }
    int IsLanded() override { return landed; }
    int QueryMovementState() override { return moving; }
    uint32_t GetMountFlags() override { return mountFlags; }
    void SetLocalVisibility(int show) override { localVisibility.push_back(show); }

    // Stands at the centre of a tile, at a height on a layer.
    void PlaceAt(int tileX, int tileY, int layer = 0, int height = 0)
    {
        m_position.x = uint16_t(tileX * 256 + 128);
        m_position.y = uint16_t(tileY * 256 + 128);
        // The layer sits above the low 13 bits, so layer 1 at height 0 is 8192. A height of 8192
        // or more would spill into the layer.
        m_position.z = uint16_t((layer << 13) | height);
    }
    void SetFine(int x, int y) // 1/256 tile
    {
        // Leaves z alone, so layer and height from an earlier PlaceAt remain.
        m_position.x = uint16_t(x);
        m_position.y = uint16_t(y);
    }
};

// Services, players 0 (viewer side), 1 (enemy) and 2 (ally of 0), and the template records
// 1 (plain), 2 (camouflage, value 21 bit 2), 3 (ignored by searches, value 21 bit 3).
class SightFixture {
public:
    TableServices services;
    objtest::FakeWorld objectWorld;
    FakePlayers players;
    FakeSightWorld world;
    FakeWorldPlayer red{0, 0x0001, 0x0004, 0x0002, 0x0004, 0, 0};
    FakeWorldPlayer blue{1, 0x0002, 0, 0x0005, 0, 0, 0};
    FakeWorldPlayer green{2, 0x0004, 0x0001, 0x0002, 0x0001, 0, 0};
    // Declared last and therefore destroyed first, while the players and world fakes are still
    // bound.
    std::vector<std::unique_ptr<TestActive>> objects;

    SightFixture()
    {
        // Each fixture starts with nothing explored, also when a test makes several.
        for (int layer = 0; layer < 2; ++layer)
            std::fill_n(FogPlane(layer), kFogCellCount, kFogUnexplored);
        players.players = {&red, &blue, &green};
        services.AddMesh("m");
        services.AddRecord(1, "plain", "m");
        services.AddRecord(2, "camouflaged", "m").numbers[21] = 1 << 2;
        services.AddRecord(3, "ignored", "m").numbers[21] = 1 << 3;
        objectWorld.tick = kNoon;
    }

    static constexpr uint32_t kNoon = 128u << 6;
    static constexpr uint32_t kMidnight = 0;

    TestActive& Make(FakeWorldPlayer* owner, int tileX, int tileY, int layer = 0, int32_t templateRef = 1)
    {
        // Units are held by pointer, so references returned earlier stay valid when the vector
        // grows.
        objects.push_back(std::make_unique<TestActive>());
        TestActive& object = *objects.back();
        object.InitFromTemplate(templateRef);
        object.SetOwner(owner ? owner->Handle() : nullptr);
        // Clears the mask after the owner is set, so a unit starts with nobody seeing it, not even
        // its own side.
        object.SetSeenMask(0);
        object.PlaceAt(tileX, tileY, layer);
        return object;
    }
    // Makes the object and lists it in its cell.
    TestActive& Put(FakeWorldPlayer* owner, int tileX, int tileY, int layer = 0, int32_t templateRef = 1)
    {
        TestActive& object = Make(owner, tileX, tileY, layer, templateRef);
        // Make has already placed the unit, which listing needs to work out its cell. Without an
        // owner it sets bit 15, 0x8000, which none of the three fixture players uses.
        world.List(object, owner ? owner->number : 15);
        return object;
    }
};

} // namespace sighttest
