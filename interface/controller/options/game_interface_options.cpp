// The controller's small services: the preload of the local race's unit sound sets, the usable
// world rectangle, the switch to the results screen, and the accessors through which panels and
// screens reach its members.

#include "interface/controller/game_interface.h"

#include "audio/packs/sound_set.h"

#include "objects/parameters/parameter_database.h"
#include "objects/parameters/parameter_files.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/profiles/profile_designs.h"
#include "players/profiles/profiles.h"
#include "players/world/world_player.h"
#include "render/camera/camera.h"
#include "render/camera/views.h"

#include <algorithm>

namespace {

// The template values the preload reads: a chassis' sound set (a record reference, -1 none).
constexpr int32_t kChassisCategory = 1;
// Chassis of this movement class (bits 3 to 5 of the movement word) have no unit sounds.
constexpr int kSilentMovementClass = 2;

int32_t LocalRace(const CWorldPlayer* worldPlayer)
{
    const CPlayer* owner = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    return owner != nullptr ? owner->race : -1;
}

} // namespace

void CGameInterface::PreloadRaceSoundSets()
{
    if (m_player.worldPlayer == nullptr)
        return;
    for (CSoundSet* set : m_soundSets)
        set->Release();
    m_soundSets.clear();
    const int32_t race = LocalRace(m_player.worldPlayer);
    const CParameterDatabase& database = ParameterDatabase();
    const std::vector<SParameterTable>& tables = database.GetTables();
    // The ids taken during this rebuild: templates that share a set acquire it once.
    std::vector<int32_t> taken;
    for (size_t t = 0; t < tables.size(); ++t) {
        const SParameterTable& table = tables[t];
        // A table is one type; its later records are versions of the first.
        if (table.race != race || table.category != kChassisCategory || table.records.empty())
            continue;
        const int32_t ref = static_cast<int32_t>(t << 16);
        const SParameterRecord& record = table.records.front();
        const int32_t soundSet = record.GetValue(TemplateValue::SoundSet);
        if (soundSet == -1 || database.GetTemplateMovementClass(ref) == kSilentMovementClass)
            continue;
        if (std::find(taken.begin(), taken.end(), soundSet) != taken.end())
            continue;
        taken.push_back(soundSet);
        if (CSoundSet* set = ObjectServices::AcquireSoundSet(soundSet))
            m_soundSets.push_back(set);
    }
}

bool CGameInterface::GetUsableWorldRect(STileRect* out) const
{
    SCameraWorld world;
    if (!Cameras().Host().GetWorld(m_player.currentWorld, &world))
        return false;
    const int32_t b = world.border;
    const STileRect& limit = world.area;
    out->right = world.rect.right - (b + 2);
    if (limit.right > 0)
        out->right = std::min(out->right, limit.right - 1);
    out->bottom = world.rect.bottom - (b + 2);
    if (limit.bottom > 0)
        out->bottom = std::min(out->bottom, limit.bottom - 1);
    out->left = std::max(world.rect.left + b + 1, limit.left);
    out->top = std::max(world.rect.top + b + 1, limit.top);
    return true;
}

void CGameInterface::ShowResultsScreen()
{
    if (IScreenDialog* dialog = m_panels.openDialog.Get(); dialog != nullptr && dialog->IsAlive() != 0)
        dialog->Close(-1);
    if (m_hover.frames > 0)
        CloseHoverTooltip();
    m_panels.openDialog = TRefPtr<IScreenDialog>::Adopt(ControllerServices().CreateResultsScreen());
}

int32_t CGameInterface::GetSavedPagePosition(int world, int page) const
{
    if (world < 0 || world >= kControllerWorlds || page < 0 || page >= 5)
        return 0;
    return m_panels.panelPages[world][page];
}

void CGameInterface::SetSavedPagePosition(int world, int page, int32_t value)
{
    if (world < 0 || world >= kControllerWorlds || page < 0 || page >= 5)
        return;
    m_panels.panelPages[world][page] = value;
}

SPlayerProfile* CGameInterface::GetPlayerProfile() const
{
    SPlayerProfile& profile = Profiles().Current();
    return profile.folder.IsEmpty() ? nullptr : &profile;
}

int CGameInterface::IsProfileDesign(const CUnitDesign& design) const
{
    const int32_t race = LocalRace(m_player.worldPlayer);
    return race >= 0 && GetPlayerProfile() != nullptr ? ::IsProfileDesign(Profiles(), race, design) : 0;
}

void CGameInterface::ToggleProfileDesign(const CUnitDesign& design)
{
    const int32_t race = LocalRace(m_player.worldPlayer);
    if (race >= 0 && GetPlayerProfile() != nullptr)
        ::ToggleProfileDesign(Profiles(), race, design);
}
