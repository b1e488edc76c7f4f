// Small operations of the computer player that other parts of the program call: the message
// shown when a player is eliminated, the place search for units a script creates, the unit-type
// classes scripts fill in, counts for the design chooser and the passive object a stuck team may
// shoot its way through.

#include "ai/ai_placement.h"
#include "ai/ai_player.h"

#include "core/text/translate_format.h"
#include "objects/game_object.h"
#include "objects/map_object.h"
#include "objects/system/object_services.h"
#include "objects_passive/passive.h"
#include "players/builtins/player_script_host.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"

#include <algorithm>

void CAIPlayer::AnnounceElimination()
{
    if (worldPlayer == nullptr || (features & AIFeature::InGame) == 0)
        return;
    features &= ~AIFeature::InGame;
    CPlayer* owner = Owner();
    IPlayerScriptHost& host = PlayerScriptHost();
    if (owner == nullptr || host.IsEndOfGameMessageShown())
        return;
    CRefWString name;
    owner->SetNameFrom(name);
    CRefWString text;
    TranslateFormat(text, "translateEliminatedMessage", {name.GetText()});
    host.ShowMessageBox(text.GetText());
}

int CAIPlayer::FindPlaceNear(CGameObject* object, int layer, int x, int y, int* outX, int* outY)
{
    return FindPlaceInRect(World(), object, layer, x, y, outX, outY);
}

void CAIPlayer::SetUnitTypeClass(const char* typeName, int32_t typeClass)
{
    if (typeName == nullptr)
        return;
    AddTemplateValue(ObjectServices::FindRecordByName(typeName), typeClass);
}

int CAIPlayer::HasFeatureBit31Clear(int /*argument*/) const { return (features & 0x80000000u) == 0 ? 1 : 0; }

int32_t CAIPlayer::CountPool1() const { return groundPools[1].Count(); }
int32_t CAIPlayer::CountPools3And6() const { return groundPools[3].Count() + groundPools[6].Count(); }
int32_t CAIPlayer::CountPools4And7() const { return groundPools[4].Count() + groundPools[7].Count(); }
int32_t CAIPlayer::CountPool9() const { return groundPools[9].Count(); }

CGameObject* CAIPlayer::FindPassiveObjectNear(int x, int y, int radius)
{
    CWorld* world = World();
    if (world == nullptr)
        return nullptr;
    radius = std::min({radius, world->rect.right - 1 - x, world->rect.bottom - 1 - y, x - world->rect.left,
                       y - world->rect.top});
    if (radius <= 0)
        return nullptr;
    const auto passiveOn = [](int tx, int ty) -> CGameObject* {
        if (!IsPlaneTile(tx, ty))
            return nullptr;
        CMapObject* found = nullptr;
        FindTileObjectInLayer(tx, ty, 0, &found);
        if (found == nullptr)
            return nullptr;
        const bool passive = (found->GetClassId() & ClassId::Passive) == ClassId::Passive &&
                             (uint32_t(found->GetTemplateValue(PassiveValue::Flags)) & PassiveFlag::BridgeBits) == 0;
        // The tile keeps the object listed: the reference the query gave is not needed.
        found->Release();
        return passive ? found : nullptr;
    };
    for (int k = 1; k <= radius; ++k) {
        for (int tx = x - k; tx <= x + k; ++tx)
            if (CGameObject* o = passiveOn(tx, y + k))
                return o;
        for (int tx = x - k; tx <= x + k; ++tx)
            if (CGameObject* o = passiveOn(tx, y - k))
                return o;
        for (int ty = y - k; ty <= y + k; ++ty)
            if (CGameObject* o = passiveOn(x + k, ty))
                return o;
        for (int ty = y - k; ty <= y + k; ++ty)
            if (CGameObject* o = passiveOn(x - k, ty))
                return o;
    }
    return nullptr;
}
