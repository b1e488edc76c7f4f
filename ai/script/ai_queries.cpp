// Small operations of the computer player that other parts of the program call: the message
// shown when a player is eliminated, the place search for units a script creates, the unit-type
// classes scripts fill in, counts for the design chooser and the passive object a stuck team may
// shoot its way through.

#include "ai/base/ai_placement.h"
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
