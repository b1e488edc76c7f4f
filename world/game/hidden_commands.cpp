// The hidden console commands and "AI.local".

#include "world/game/hidden_commands.h"

#include "world/game/game_session.h"

#include "core/console/console.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/lines/object_lines.h"
#include "objects/sight/fog_planes.h"
#include "objects/system/object_services.h"
#include "world/tiles/cell_lists.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/missions/missions.h"
#include "world/path/path_debug.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"
#include "world/game/world_slots.h"
#include "world/services/player_objects.h"
#include "world/missions/player_statistics.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Default targets whose methods refuse, so the handlers need no null check when nothing has been
// bound.
IHiddenCommandTargets g_noTargets;
const TServiceSlot<IHiddenCommandTargets> g_targetsSlot{"IHiddenCommandTargets", &g_noTargets};

constexpr int kAreaRadius = 8;
constexpr int kAreaDamage = 50;
constexpr int kMineFieldRadius = 12;
constexpr int kKillDamage = 0x7FFF;
constexpr uint32_t kPlatoonClass = 0x20101;
constexpr int kPaceDivisorA = TuningValue::ResearchCostDivisor;
constexpr int kPaceDivisorB = TuningValue::ResearchTimeDivisor;

// Whether the commands that change the game may act now: enabled, not a network game, and an
// interface exists.
IGameInterface* Allowed()
{
    SGameRecord& record = GameRecord();
    // A missing interface also counts as a refusal, so callers test a single pointer. The check is
    // made anew for each command, since state and interface can change in between.
    if (HiddenCommandState().enabled == 0 || record.state == eGameNetwork)
        return nullptr;
    return record.interface;
}

// The world player the interface controls, for the commands that act for the local player.
CWorldPlayer* LocalWorldPlayer()
{
    // Null has two causes, a refusal from Allowed or an interface that controls no world player,
    // and the handlers answer 0 to both.
    IGameInterface* face = Allowed();
    return face != nullptr ? face->ControlledWorldPlayer() : nullptr;
}

uint16_t LocalMask(CWorldPlayer* worldPlayer)
{
    IPlayerObjects& players = PlayerObjects::Get();
    CPlayer* owner = worldPlayer != nullptr ? players.GetOwner(worldPlayer) : nullptr;
    return owner != nullptr ? players.GetFacts(owner).bit : 0;
}

// The tile under the mouse pointer kept inside the current world, and the world at it.
bool CursorTile(int* x, int* y, CWorld** world)
{
    const CWorld* current = CurrentWorld();
    // The current world must exist, since its rectangle bounds the result. MineFieldAtCursor
    // relies on this test when it dereferences CurrentWorld().
    if (current == nullptr || !GameServices().interface->CursorTile(x, y))
        return false;
    // Right and bottom are exclusive, hence the minus 1: with left 64 and right 128, a pointer at
    // 130 gives tile 127 and one at 20 gives 64.
    const STileRect& r = current->rect;
    *x = std::clamp(*x, r.left, r.right - 1);
    *y = std::clamp(*y, r.top, r.bottom - 1);
    *world = WorldAtTile(*x, *y);
    return *world != nullptr;
}

// Hits an object with more points than any object has.
void Destroy(CGameObject& object)
{
    if (auto* target = dynamic_cast<CMapObject*>(&object))
        target->HitNoSource(object.GetPosition(), 0, kKillDamage, 0, 1);
}

bool IsLive(CGameObject* object) { return object != nullptr && IsObjectInitialised(*object); }

// The live objects of the selection, each held while the command works on it.
std::vector<TRefPtr<CGameObject>> LiveSelection(IGameInterface& face)
{
    // The references are taken before a command touches anything, so an object that the command
    // removes from the selection or the world stays valid until the loop over this list ends.
    std::vector<TRefPtr<CGameObject>> out;
    for (int i = 0; i < face.SelectionCount(); ++i)
        if (CGameObject* object = face.GetSelectionSlot(i); IsLive(object))
            out.emplace_back(object);
    return out;
}

// --- the handlers ---

int32_t EnableHiddenCommands()
{
    // Allowed is not asked here: it refuses until this flag is set, so the commands could never be
    // turned on. In a network game the flag can be set, yet Allowed goes on refusing there.
    HiddenCommandState().enabled = 1;
    return 1;
}

int32_t MirrorView()
{
    GameServices().scene->SetViewMirrored(1);
    return 1;
}

int32_t PlaceObjectFromLine(const char* line)
{
    if (Allowed() == nullptr || line == nullptr)
        return 0;
    return ParseObjectLine(line);
}

int32_t RestoreSelection()
{
    IGameInterface* face = Allowed();
    if (face == nullptr)
        return 0;
    // Only active objects are restored; others in the selection are passed over and the command
    // still answers 1.
    for (const TRefPtr<CGameObject>& object : LiveSelection(*face)) {
        auto* active = dynamic_cast<CActive*>(object.Get());
        if (active == nullptr)
            continue;
        active->RefillToMaximum();
        active->ClearDamage();
        active->RestoreShield();
        active->VisitWeaponMounts();
        active->ReloadWeaponMounts();
        active->UpgradeWeaponMounts();
        if (const int32_t shield = active->GetTemplateValue(ActiveValue::ShieldType); shield != 0)
            active->SetShieldLimited(shield);
    }
    return 1;
}

int32_t MineFieldAtCursor()
{
    CWorldPlayer* local = LocalWorldPlayer();
    const int32_t mine = ObjectServices::FindRecordByName("EDMINE");
    int x = 0, y = 0;
    CWorld* world = nullptr;
    if (local == nullptr || mine < 0 || !CursorTile(&x, &y, &world))
        return 0;
    const int layer = GameServices().interface->CurrentViewLayer();
    const STileRect& r = CurrentWorld()->rect;
    // A square of up to 25 by 25 tiles, cut at the world's edges: with left 0 and the cursor at x
    // 5, columns 0 to 17 are used. PlaceMine's answer is ignored, so a taken tile just gets no new
    // mine and the command still returns 1.
    for (int ty = std::max(y - kMineFieldRadius, r.top); ty <= std::min(y + kMineFieldRadius, r.bottom - 1); ++ty)
        for (int tx = std::max(x - kMineFieldRadius, r.left); tx <= std::min(x + kMineFieldRadius, r.right - 1); ++tx)
            HiddenCommandTargets().PlaceMine(mine, local, tx, ty, layer);
    return 1;
}

// The money of the player, and both income totals (statistics words 0 and 2) of its world player.
int32_t AddMoneyToLocalPlayer(int32_t amount)
{
    CWorldPlayer* local = LocalWorldPlayer();
    IPlayerObjects& players = PlayerObjects::Get();
    CPlayer* owner = local != nullptr ? players.GetOwner(local) : nullptr;
    if (owner == nullptr)
        return 0;
    players.AddMoney(owner, amount);
    if (SPlayerStatistics* statistics = players.GetStatistics(local)) {
        statistics->words[0] += amount;
        statistics->words[2] += amount;
    }
    return 1;
}

int32_t SetLocalMilitaryLimit(const char* text)
{
    CWorldPlayer* local = LocalWorldPlayer();
    CPlayer* owner = local != nullptr ? PlayerObjects::Get().GetOwner(local) : nullptr;
    int limit = 0;
    // sscanf must convert one number, so empty or non-numeric text is refused and the limit stays
    // as it was.
    if (owner == nullptr || text == nullptr || std::sscanf(text, "%d", &limit) != 1)
        return 0;
    PlayerObjects::Get().SetMilitaryUnitsLimit(owner, limit);
    return 1;
}

// "Test.Research <name>": the local player queues the research (with "Test.ResearchAll 1" it is
// done at once).
int32_t QueueLocalResearch(const char* text)
{
    CWorldPlayer* local = LocalWorldPlayer();
    CPlayer* owner = local != nullptr ? PlayerObjects::Get().GetOwner(local) : nullptr;
    // The width 63 in the format leaves room for the terminator in these 64 bytes. Reading stops
    // at white space, so from the text "abc def" only abc is queued.
    char name[64] = {};
    if (owner == nullptr || text == nullptr || std::sscanf(text, "%63s", name) != 1)
        return 0;
    return PlayerObjects::Get().QueueResearch(owner, name);
}

int32_t SetInstantResearchAll(int32_t value)
{
    if (Allowed() == nullptr)
        return 0;
    // The value is stored as given, so passing 0 turns the option off again.
    HiddenCommandState().instantResearchAll = value;
    return 1;
}

int32_t SetInstantResearchKind1(int32_t value)
{
    if (Allowed() == nullptr)
        return 0;
    HiddenCommandState().instantResearchKind1 = value;
    return 1;
}

// The area commands around the cursor tile on layer 0.
enum class EArea { KillEnemies, KillAll, Damage, Show, Hide };

int32_t AreaAtCursor(EArea kind)
{
    CWorldPlayer* local = LocalWorldPlayer();
    int x = 0, y = 0;
    CWorld* world = nullptr;
    if (local == nullptr || !CursorTile(&x, &y, &world))
        return 0;
    const uint16_t own = LocalMask(local);
    // Every player but the local one, with bit 15 cleared so that passive objects are spared. For
    // own 0x0004 the mask is 0x7FFB.
    const auto others = static_cast<uint16_t>(~(own | 0x8000u));
    switch (kind) {
    case EArea::KillEnemies:
        return HiddenCommandTargets().KillArea(world, others, x, y, 0, kAreaRadius);
    case EArea::KillAll:
        // All 16 bits are set, so the local player's own objects and the passive ones are selected
        // too.
        return HiddenCommandTargets().KillArea(world, 0xFFFF, x, y, 0, kAreaRadius);
    case EArea::Damage:
        return HiddenCommandTargets().DamageArea(world, others, x, y, 0, kAreaRadius, kAreaDamage);
    case EArea::Show:
        return HiddenCommandTargets().ShowArea(world, own, x, y, 0, kAreaRadius, 0);
    case EArea::Hide:
        return HiddenCommandTargets().HideArea(world, own, x, y, 0, kAreaRadius);
    }
    return 0;
}

int32_t KillAroundCursor() { return AreaAtCursor(EArea::KillEnemies); }
int32_t KillAllAroundCursor() { return AreaAtCursor(EArea::KillAll); }
int32_t DamageAroundCursor() { return AreaAtCursor(EArea::Damage); }
int32_t ShowAroundCursor() { return AreaAtCursor(EArea::Show); }
int32_t HideAroundCursor() { return AreaAtCursor(EArea::Hide); }

int32_t DestroySelection()
{
    IGameInterface* face = Allowed();
    if (face == nullptr)
        return 0;
    for (const TRefPtr<CGameObject>& object : LiveSelection(*face)) {
        // All bits of kPlatoonClass must be set; testing for a nonzero result would also accept
        // classes that share only one of them.
        if ((object->GetClassId() & kPlatoonClass) == kPlatoonClass) {
            // Every member in turn, until the platoon has none left (a member that a hit does
            // not end stops the walk rather than looping).
            CGameObject* previous = nullptr;
            while (CGameObject* member = HiddenCommandTargets().PlatoonCurrentMember(object.Get())) {
                if (member == previous)
                    break;
                Destroy(*member);
                previous = member;
            }
        } else if (object->HasFlags(ObjectFlag::Placed)) {
            Destroy(*object);
        }
    }
    face->SelectObject(nullptr);
    return 1;
}

// Works in two passes: the cells of the current view are searched and the matching objects held in
// targets, then the hits are dealt. Hitting inside the search could change the cell lists while
// ForEachLiveInCell walks them.
int32_t DestroyVisibleEnemies()
{
    CWorldPlayer* local = LocalWorldPlayer();
    IInterfaceServices& view = *GameServices().interface;
    IPlayerObjects& players = PlayerObjects::Get();
    CPlayer* localOwner = local != nullptr ? players.GetOwner(local) : nullptr;
    STileRect cells;
    if (localOwner == nullptr || !view.CurrentViewCells(&cells))
        return 0;
    const uint16_t own = LocalMask(local);
    const uint16_t enemies = players.GetFacts(localOwner).enemyMask;
    const int layer = view.CurrentViewLayer();
    const uint16_t* fog = FogPlane(layer);
    std::vector<TRefPtr<CGameObject>> targets;
    // Cells are limited to 0 to 63 on each axis, which keeps the fog index cy * 64 + cx within 0
    // to 4095. A view starting at cell -2 is searched from 0.
    for (int cy = std::max(cells.top, 0); cy < std::min(cells.bottom, 64); ++cy) {
        for (int cx = std::max(cells.left, 0); cx < std::min(cells.right, 64); ++cx) {
            // A cell still hidden from the local player shows none of its tiles.
            if (!view.ViewShowsCell(cx, cy) || (fog != nullptr && (fog[cy * 64 + cx] & own) != 0))
                continue;
            ForEachLiveInCell(cx, cy, [&](CGameObject& entry) {
                auto* active = dynamic_cast<CActive*>(&entry);
                CWorldPlayer* owner = active != nullptr ? active->GetOwner() : nullptr;
                CPlayer* player = owner != nullptr ? players.GetOwner(owner) : nullptr;
                // player is non-null only when active is, so testing it first covers both.
                // Hostility is read from the local player's enemyMask alone; a player who merely
                // counts the local one as an enemy is spared.
                if (player == nullptr || active->IsSeenBy(own) == 0 || (players.GetFacts(player).bit & enemies) == 0 ||
                    active->GetPosition().Layer() != layer)
                    return;
                targets.emplace_back(active);
            });
        }
    }
    // An earlier hit may already have ended a later target, so Alive is tested just before each
    // hit.
    for (const TRefPtr<CGameObject>& target : targets)
        if (target->HasFlags(ObjectFlag::Alive))
            Destroy(*target);
    return 1;
}

int32_t MeteorRainAtCursor()
{
    int x = 0, y = 0;
    CWorld* world = nullptr;
    if (Allowed() == nullptr || !CursorTile(&x, &y, &world) || CurrentWorld() == nullptr)
        return 0;
    CurrentWorld()->AddMeteorRain(x, y, 12, 100, 500, 100, 10, 10, 32, 53, nullptr);
    return 1;
}

int32_t ClearLocalSight()
{
    CWorldPlayer* local = LocalWorldPlayer();
    if (local == nullptr)
        return 0;
    IPlayerObjects& players = PlayerObjects::Get();
    return HiddenCommandTargets().ClearSightInRect(players.GetOwner(local), players.GetWorld(local),
                                                   GameServices().interface->CurrentViewLayer());
}

int32_t SetPaceDivisor(int which)
{
    if (Allowed() == nullptr)
        return 0;
    GameTuningValues()[which] = 10;
    return 1;
}

int32_t SetPaceDivisorATen() { return SetPaceDivisor(kPaceDivisorA); }
int32_t SetPaceDivisorBTen() { return SetPaceDivisor(kPaceDivisorB); }

// "x y [layer]": the local player's units in its world are sent to the tile (on the surface
// unless the layer is 1, the tunnel level), each given the move command 7 as the group move
// hands it to them.
int32_t MoveLocalUnits(const char* text)
{
    CWorldPlayer* local = LocalWorldPlayer();
    CWorld* world = local != nullptr ? PlayerObjects::Get().GetWorld(local) : nullptr;
    int x = 0, y = 0, layer = 0;
    // Two converted numbers are enough: without a third, layer keeps its 0, so "70 40" sends the
    // units to tile 70, 40 on the surface.
    if (world == nullptr || text == nullptr || std::sscanf(text, "%d %d %d", &x, &y, &layer) < 2)
        return 0;
    const STileRect& r = world->rect;
    // An outside tile is refused, not clamped as in CursorTile, so a mistyped number moves nobody.
    // Right and bottom already lie outside the world.
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom || layer < 0 || layer > 1)
        return 0;
    std::vector<TRefPtr<CGameObject>> units;
    ForEachLiveInRect(r, [&](CGameObject& object) {
        // This class test is what permits the static_cast to CActive below; widening it would need
        // a checked cast there.
        if (IsKind(object.GetClassId(), ClassId::Unit) && object.GetOwner() == local)
            units.emplace_back(&object);
    });
    // One command object serves all units. The creator's reference is given up only after the
    // loop, because an earlier Release could end the command while units are still to receive it.
    // With no units it is made and released just the same, and the answer is 1.
    auto* command = new CCommand(CommandNumber::Move);
    command->m_bytes[0] = uint8_t(x);
    command->m_bytes[1] = uint8_t(y);
    command->m_bytes[2] = uint8_t(layer);
    for (const TRefPtr<CGameObject>& unit : units)
        static_cast<CActive*>(unit.Get())->ReceiveCommand(command);
    command->Release();
    return 1;
}

int32_t ShowAllObjects()
{
    if (Allowed() == nullptr)
        return 0;
    HiddenCommandState().showAllObjects = 1;
    return 1;
}

} // namespace

// The state belongs to the current session, so it is looked up at each use; a reference kept
// across a change of session would not follow it.
SHiddenCommandState& HiddenCommandState() { return CurrentGameSession().HiddenCommands(); }

IHiddenCommandTargets& HiddenCommandTargets() { return g_targetsSlot.Get(); }

int RegisterHiddenCommands()
{
    using Plain = CConsoleEntry::IntHandler;
    const struct {
        const char* name;
        Plain handler;
    } plain[] = {
        {"Test.Enable", &EnableHiddenCommands},
        {"Test.Mirror", &MirrorView},
        {"Test.Restore", &RestoreSelection},
        {"Test.MineField", &MineFieldAtCursor},
        {"Test.KillEnemies", &KillAroundCursor},
        {"Test.KillAll", &KillAllAroundCursor},
        {"Test.DestroySelection", &DestroySelection},
        {"Test.DestroyVisibleEnemies", &DestroyVisibleEnemies},
        {"Test.Damage", &DamageAroundCursor},
        {"Test.Show", &ShowAroundCursor},
        {"Test.Hide", &HideAroundCursor},
        {"Test.MeteorRain", &MeteorRainAtCursor},
        {"Test.ClearSight", &ClearLocalSight},
        {"Test.PaceA", &SetPaceDivisorATen},
        {"Test.PaceB", &SetPaceDivisorBTen},
        {"Test.ShowAll", &ShowAllObjects},
    };
    // The &= form runs every registration even after one has failed, so one failure does not keep
    // the later commands out, yet the result still becomes 0.
    int all = 1;
    for (const auto& entry : plain)
        all &= CConsoleEntry().MakeIntCommand(entry.handler, "%s", entry.name).Register();
    all &= CConsoleEntry().MakeIntCommandString(&PlaceObjectFromLine, "Test.Place").Register();
    all &= CConsoleEntry().MakeIntCommandString(&MoveLocalUnits, "Test.MoveUnits").Register();
    all &= CConsoleEntry().MakeIntCommandInt(&AddMoneyToLocalPlayer, "Test.Money").Register();
    all &= CConsoleEntry().MakeIntCommandString(&SetLocalMilitaryLimit, "Test.MilitaryLimit").Register();
    all &= CConsoleEntry().MakeIntCommandInt(&SetInstantResearchAll, "Test.ResearchAll").Register();
    all &= CConsoleEntry().MakeIntCommandString(&QueueLocalResearch, "Test.Research").Register();
    all &= CConsoleEntry().MakeIntCommandInt(&SetInstantResearchKind1, "Test.ResearchKind1").Register();
    return all;
}

void ResetHiddenCommandState()
{
    // With this cleared, Test.Enable has to be given again before the other guarded commands act.
    HiddenCommandState().enabled = 0;
    HiddenCommandState().instantResearchAll = 0;
    HiddenCommandState().instantResearchKind1 = 0;
    HiddenCommandState().showAllObjects = 0;
    GameTuningValues()[kPaceDivisorA] = 1;
    GameTuningValues()[kPaceDivisorB] = 1;
    PathInfoType() = 0;
    GameServices().scene->ResetHiddenSceneState();
}

int32_t ConsoleTakeControl(int32_t index)
{
    IGameInterface* face = Allowed();
    // All refusals come before the first change, so an answer of 0 leaves the selection, the
    // controlled player and the map as they were.
    if (face == nullptr || index < 0 || index >= kPlayerSlots)
        return 0;
    CPlayer* player = GetPlayerSlot(index);
    CWorld* world = player != nullptr ? GetViewWorld(-1) : nullptr;
    if (world == nullptr)
        return 0;
    // A player has a separate world player for each world slot; the search stops at the first
    // whose world is the viewed one and skips slots that have none.
    CWorldPlayer* target = nullptr;
    for (int slot = 0; slot < kWorldSlots && target == nullptr; ++slot)
        if (CWorldPlayer* wp = PlayerObjects::Get().GetWorldPlayer(player, slot);
            wp != nullptr && PlayerObjects::Get().GetWorld(wp) == world)
            target = wp;
    if (target == nullptr)
        return 0;
    // The selection is dropped while the old world player is still in control, so nothing selected
    // for it carries over to the new one.
    face->SelectObject(nullptr);
    face->SetWorldPlayer(target);
    IWorldMapServices& map = *WorldServices().worldMap;
    // The world map is told its player separately from the interface; without these calls it would
    // go on with the former one.
    map.ClearMapPlayer();
    map.SetMapPlayer(player);
    map.RedrawAll();
    return 1;
}
