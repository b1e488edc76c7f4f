// Ability pulses and mines over a full 256 x 256-tile world whose every cell holds objects of
// two enemy players: one ability equipment pulsing over radii up to 31 cells; a detection of
// radius 31 that reveals the mines lying in every cell; the periodic pass that hides them again;
// and the checks of the mines' tiles.
#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/sight/fog_planes.h"
#include "weapons/ability_equipment.h"
#include "weapons/mine.h"
#include "world/game/game_session.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"
#include "world/world_list.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kAuraRef = 0x00010000;

// Players 0 and 1, enemies of each other; player 0 plays at this computer.
struct SPlayerHandle {
    int number;
};

class CBenchPlayers : public CActiveWorld {
public:
    int GetPlayerNumber(CWorldPlayer* p) override { return reinterpret_cast<SPlayerHandle*>(p)->number; }
    uint16_t GetPlayerBit(CWorldPlayer* p) override { return uint16_t(1u << GetPlayerNumber(p)); }
    uint16_t GetSightMask(CWorldPlayer* p, int which) override
    {
        return which == 0 ? uint16_t(1u << GetPlayerNumber(p)) : 0;
    }
    uint16_t GetEnemyMask(CWorldPlayer* p) override { return uint16_t(1u << (1 - GetPlayerNumber(p))); }
    uint16_t GetLocalPlayerBit() override { return 1; }
};

class CBenchObjectWorld : public CObjectWorld {
public:
    CWorld* world = nullptr;
    uint32_t GetGameTick() const override { return 128u << 6; } // noon
    CWorld* GetPlayerWorld(CWorldPlayer*) override { return world; }
};

// The ability record: every ability bit.
class CAuraRecord : public CTemplateRecord {
public:
    int32_t radius = 31;
    const char* GetName() const override { return "Aura"; }
    int GetValueCount() const override { return 28; }
    int32_t GetValue(int index) const override
    {
        switch (index) {
        case TemplateValue::ClassId:
            return int32_t(ClassId::AbilityEquipment);
        case AbilityValue::Mask:
            return 0x1FF;
        case AbilityValue::Radius:
            return radius;
        case AbilityValue::LevelBonus:
            return 2;
        default:
            return index == TemplateValue::SoundSet || index == TemplateValue::DamageEffect ||
                           index == TemplateValue::DestructionEffect || index == TemplateValue::Remains
                       ? -1
                       : 0;
        }
    }
    const char* GetText(int index) const override { return index == TemplateValue::MeshName ? "Aura" : nullptr; }
};

// One plain mesh for every record.
class CBenchMesh final : public IObjectMesh {
public:
    void AddRef() override {}
    void Release() override {}
    int GetFrameCount() const override { return 1; }
    int GetHeight() const override { return 0; }
    bool GetSlotPositionAt(int, int, SMapOffset*) const override { return false; }
};

class CBenchMeshes : public CMeshLibrary {
public:
    CBenchMesh mesh;
    IObjectMesh* GetMesh(const char*, int) override { return &mesh; }
};

class CBenchTemplates : public CTemplateSource {
public:
    CAuraRecord aura;
    const CTemplateRecord* GetRecord(int32_t ref) const override { return ref == kAuraRef ? &aura : nullptr; }
    int32_t FindRecordByName(const char*) const override { return -1; }
};

class CBenchUnit : public CActive {
public:
    int range = 31;
    int GetSightRange() override { return range; }
    void PlaceAt(uint16_t x, uint16_t y)
    {
        m_position.x = x;
        m_position.y = y;
        m_position.z = 2048;
    }
};

uint32_t Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// The world: per cell `unitsPerCell` units of alternating players in its two lower tile rows and
// `minesPerCell` (up to 8) mines of player 1 in its two upper rows, each on a tile of its own; the
// first unit (player 0) stands in the middle.
class CBenchWorld {
    CGameSession m_session;
    CGameSessionScope m_current{m_session};

public:
    CBenchWorld(int unitsPerCell, int minesPerCell)
    {
        DeleteAllCellLists();
        ProgramContext().Bind<CActiveWorld>(&m_players);
        ProgramContext().Bind<CObjectWorld>(&m_objectWorld);
        ProgramContext().Bind<CTemplateSource>(&m_templates);
        ProgramContext().Bind<CMeshLibrary>(&m_meshes);
        m_world.rect = {0, 0, 256, 256};
        m_objectWorld.world = &m_world;
        SetCurrentWorld(&m_world);
        for (int layer = 0; layer < 2; ++layer)
            for (int i = 0; i < kFogCellCount; ++i)
                FogPlane(layer)[i] = 0;
        AddUnit(128 * 256 + 128, 130 * 256 + 128, 0);
        uint32_t state = 12345;
        for (int cell = 0; cell < kCellCount; ++cell) {
            const int cx = cell % 64;
            const int cy = cell / 64;
            for (int k = 0; k < unitsPerCell; ++k)
                AddUnit(uint16_t(cx * 1024 + Next(state) % 1024), uint16_t(cy * 1024 + 512 + Next(state) % 512), k & 1);
            for (int k = 0; k < minesPerCell && k < 8; ++k)
                AddMine(cx * 4 + k % 4, cy * 4 + k / 4);
        }
    }
    ~CBenchWorld()
    {
        for (CMine* mine : m_mines)
            mine->ClearFlagBits(ObjectFlag::Placed);
        DeleteAllCellLists();
        for (CMine* mine : m_mines)
            mine->Release();
        m_units.clear();
        SetCurrentWorld(nullptr);
        ProgramContext().Bind<CTemplateSource>(nullptr);
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ProgramContext().Bind<CObjectWorld>(nullptr);
        ProgramContext().Bind<CActiveWorld>(nullptr);
    }

    CBenchUnit& Centre() { return *m_units.front(); }
    std::vector<CMine*>& Mines() { return m_mines; }
    CBenchTemplates& Templates() { return m_templates; }

private:
    CWorldPlayer* Owner(int player) { return reinterpret_cast<CWorldPlayer*>(&m_handles[player]); }
    void AddUnit(uint16_t x, uint16_t y, int player)
    {
        auto unit = std::make_unique<CBenchUnit>();
        unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        unit->SetOwner(Owner(player));
        unit->PlaceAt(x, y);
        CWorld::AddToCell(unit.get(), -1, -1);
        Planes().playerMask[CellIndex(x >> 10, y >> 10)] |= uint16_t(1u << player);
        m_units.push_back(std::move(unit));
    }
    void AddMine(int tileX, int tileY)
    {
        auto* mine = new CMine;
        mine->InitFromTemplate(-1);
        mine->SetOwner(Owner(1));
        mine->SetPosition({uint16_t(tileX * 256 + 128), uint16_t(tileY * 256 + 128), 2048}, {}, 0);
        mine->SetFlagBits(ObjectFlag::Placed);
        CWorld::AddToCell(mine, -1, -1);
        Planes().playerMask[CellIndex(tileX >> 2, tileY >> 2)] |= 2;
        // Someone stands on every mine's tile, so that each check walks its cell.
        uint32_t& word = Planes().tileWord[TileIndex(tileX, tileY)];
        word = TileWord::WithOccupant(word, 0, 1);
        m_mines.push_back(mine);
    }

    CBenchPlayers m_players;
    CBenchObjectWorld m_objectWorld;
    CBenchTemplates m_templates;
    CBenchMeshes m_meshes;
    CWorld m_world;
    SPlayerHandle m_handles[2] = {{0}, {1}};
    std::vector<std::unique_ptr<CBenchUnit>> m_units;
    std::vector<CMine*> m_mines;
};

// One pulse of an ability equipment with every bit, carried by the unit in the middle; arguments:
// radius in cells, units per cell.
void BM_AbilityPulse(benchmark::State& state)
{
    CBenchWorld bench(int(state.range(1)), 0);
    bench.Templates().aura.radius = int32_t(state.range(0));
    auto* aura = new CAbilityEquipment;
    if (!aura->InitFromTemplate(kAuraRef))
        state.SkipWithError("the aura's record was refused");
    aura->SetCarrier(&bench.Centre()); // the unit has no mount points of its own
    aura->AfterCreate(-1);
    if (aura->GetBearer() != &bench.Centre())
        state.SkipWithError("the aura found no bearer");
    for (auto _ : state)
        aura->Pulse();
    aura->SetCarrier(nullptr);
    aura->Release();
    const int cells = int(state.range(0)) * int(state.range(0)) * 3;
    state.SetItemsProcessed(state.iterations() * std::min(cells, kCellCount) * state.range(1));
}
BENCHMARK(BM_AbilityPulse)->Args({4, 4})->Args({16, 4})->Args({31, 4})->Args({31, 1})->Unit(benchmark::kMicrosecond);

// A detection of radius 31 cells around the middle for player 0, which reveals every mine of
// player 1 on the map; argument: mines per cell.
void BM_MineRevealRadius31(benchmark::State& state)
{
    CBenchWorld bench(0, int(state.range(0)));
    const SMapPosition centre = bench.Centre().GetPosition();
    const STileRect playable{0, 0, 256, 256};
    for (auto _ : state)
        RevealMinesAround(centre, 31, 0x0001, playable);
    state.SetItemsProcessed(state.iterations() * int64_t(bench.Mines().size()));
}
BENCHMARK(BM_MineRevealRadius31)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

// The periodic pass of every mine (hidden again from all but its owner's side); 4 mines a cell.
void BM_MinePeriodicPass(benchmark::State& state)
{
    CBenchWorld bench(0, 4);
    for (auto _ : state)
        for (CMine* mine : bench.Mines())
            mine->BeginSightPass(0);
    state.SetItemsProcessed(state.iterations() * int64_t(bench.Mines().size()));
}
BENCHMARK(BM_MinePeriodicPass)->Unit(benchmark::kMicrosecond);

// Seven ticks of every mine (one check of its tile each) among 4 units a cell of both players,
// none of which stands on a mine's tile; argument: mines per cell.
void BM_MineChecks(benchmark::State& state)
{
    CBenchWorld bench(4, int(state.range(0)));
    for (auto _ : state)
        for (int tick = 0; tick < 7; ++tick)
            for (CMine* mine : bench.Mines())
                benchmark::DoNotOptimize(mine->Tick(0));
    state.SetItemsProcessed(state.iterations() * int64_t(bench.Mines().size()));
}
BENCHMARK(BM_MineChecks)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
