// The object passes in the program's frame: the steps the frame view runs, and the program's
// passes bound to the current world, the terrain scene, the camera system and the game.

#include "objects/active/active.h"
#include "objects/game_object.h"
#include "render/camera/views.h"
#include "scene/objects/object_passes.h"
#include "scene/scene_graphics.h"
#include "scene/terrain/terrain_scene.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

namespace {

// The game state in which RunObjectPassStep collects without the visibility test; every other
// value keeps the test.
constexpr int32_t kEditorState = 3;

// What the program's passes read of the game: the controlled world player and its world.
class CProgramObjectPassHost final : public IObjectPassHost {
public:
    int32_t LocalSide() override
    {
        // The -1 lies outside the 0..15 that Collect turns into a side bit, so without a player
        // the seen-by mask is 0.
        const CPlayer* player = Controlled() != nullptr ? Controlled()->GetOwner() : nullptr;
        return player != nullptr ? player->playerIndex : -1;
    }
    int32_t WorldTick() override
    {
        const CWorld* world = Controlled() != nullptr ? Controlled()->GetWorld() : nullptr;
        return world != nullptr ? world->tickCount : 0;
    }
    uint16_t FriendlyMask() override
    {
        const CPlayer* player = Controlled() != nullptr ? Controlled()->GetOwner() : nullptr;
        return player != nullptr ? uint16_t(Controlled()->playerBit | player->allyMask) : 0;
    }
    CGameObject* HoverObject() override
    {
        IGameInterface* ui = GameRecord().interface;
        return ui != nullptr ? ui->HoverObject() : nullptr;
    }
    int32_t GroupByte(CMapObject& object) override
    {
        const CActive* active = dynamic_cast<const CActive*>(&object);
        // Through int8_t a byte of 255 reads as -1, the same answer as for an object that is not a
        // CActive.
        return active != nullptr ? int8_t(active->GetGroupByte()) : -1;
    }
    int32_t TileClass(int32_t x, int32_t y) override
    {
        // The bounds test comes first because the index goes straight into the plane's array.
        return IsPlaneTile(x, y) ? int32_t(TileWord::Class(Planes().tileWord[TileIndex(x, y)], 0)) : 0;
    }

private:
    static CWorldPlayer* Controlled()
    {
        IGameInterface* ui = GameRecord().interface;
        return ui != nullptr ? ui->ControlledWorldPlayer() : nullptr;
    }
};

void TakeSettings(SObjectPassSettings& s)
{
    const SSceneGraphics& g = SceneGraphics();
    s.lowResDistance = g.lowResDistance;
    s.angle = g.angle;
    s.showSideColour = g.showSidecolor;
    s.selection = g.selection;
    s.meshShadow = g.meshShadow;
    s.objectShadows = g.objectShadows;
    s.meshSpots = g.meshSpots;
    s.strangeShadow = g.strangeShadow;
    s.shadowShip = g.shadowShip;
    s.selectionShowHP = g.selectionShowHP;
    s.selectionShowShield = g.selectionShowShield;
    s.selectionShowAmmo = g.selectionShowAmmo;
    s.selectionShowExperience = g.selectionShowExperience;
    s.selectionShowDamaged = g.selectionShowDamaged;
    s.damagedSelectionTicks = g.damagedSelectionTicks;
    s.selectionShowRepair = g.selectionShowRepair;
    s.repairSelectionTicks = g.repairSelectionTicks;
    s.dynamicSelection = g.dynamicSelection;
}

} // namespace

// A collect step must come before the drawing steps, which read the lists it fills. The three
// bucket steps take half-open ranges that together cover buckets 0 to 11 once.
void RunObjectPassStep(CObjectPasses& passes, EObjectPassStep step, TRefPtr<CGameObject>& underCursor,
                       int32_t gameState)
{
    const int32_t ignoreVisibility = gameState == kEditorState ? 1 : 0;
    switch (step) {
    case eCollectSurfaceObjects:
        passes.CollectViewObjects(ignoreVisibility, 0);
        break;
    case eCollectTunnelObjects:
        passes.CollectViewObjects(ignoreVisibility, 1);
        // Collecting leaves the decal list alone, so an earlier view's batch numbers would
        // otherwise remain for the second shadow pass.
        passes.ClearDecals();
        break;
    case eFirstShadowPass:
        passes.DrawShadowPassOne();
        break;
    case eMainObjectPass:
        passes.DrawMainObjects(underCursor);
        break;
    case eBuckets0To3:
        passes.DrawObjectBuckets(0, 4);
        break;
    case eSecondShadowPass:
        passes.DrawShadowPassTwo();
        break;
    case eBuckets4To7:
        passes.DrawObjectBuckets(4, 8);
        break;
    case eLightSpots:
        passes.DrawObjectSpots();
        break;
    case eBuckets8To11:
        passes.DrawObjectBuckets(8, 12);
        break;
    case eSelectionMarks:
        // Needs the main pass to have run, since that is what replaces underCursor.
        passes.DrawSelectionMarks(underCursor.Get());
        break;
    default:
        break;
    }
}

CObjectPasses& ObjectPasses()
{
    // Built on the first call, the host first because the passes keep a reference to it. The
    // settings are copied again on every call, so a value written directly into passes.settings
    // lasts until the next one.
    static CProgramObjectPassHost host;
    static CObjectPasses passes(TerrainScene(), Cameras(), host);
    TakeSettings(passes.settings);
    return passes;
}
