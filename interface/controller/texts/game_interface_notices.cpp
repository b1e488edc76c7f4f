// What the controlled world player tells the controller about its objects (buildings and units
// joining or leaving, platoons, research, production, combat), passed on to the panels and
// screens that show them; the current builder of each world; forgetting a world's interface state;
// the bar's money and energy; the research and production commands.

#include "interface/controller/game_interface.h"

#include "interface/controller/controller_services.h"
#include "interface/cursor/cursor_object_queries.h"
#include "interface/interface_host.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/designs/unit_design.h"
#include "objects/game_object.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "players/player.h"

#include <string>

namespace {

// A design with this record flag is made by the factory of kind 13, else by the one of kind 15.
constexpr uint32_t kDesignOfKind13Factory = 0x100;
constexpr int kFactoryKind13 = 13;
constexpr int kFactoryKind15 = 15;
// Building kind 1's activity drives the music.
constexpr int32_t kMusicBuildingKind = 1;

bool IsBuilder(CGameObject* object) { return object != nullptr && IsKind(object->GetClassId(), ClassId::BuilderUnit); }

// The world comes from the owner, so a null object or one without an owner gives -1. Callers must
// check the range before using the result as an index.
int WorldOfObject(CGameObject* object)
{
    const CWorldPlayer* owner = object != nullptr ? object->GetOwner() : nullptr;
    return owner != nullptr ? owner->GetWorldIndex() : -1;
}

// The first live builder of the world player's unit list other than `except`.
CGameObject* FindLiveBuilder(CWorldPlayer* worldPlayer, CGameObject* except)
{
    if (worldPlayer == nullptr)
        return nullptr;
    CObjectRefArray** list = worldPlayer->GetUnitList();
    // The index starts at -1 because NextLiveObject moves it on before an entry is read.
    for (int32_t i = -1; NextLiveObject(list, &i) != 0;) {
        CGameObject* unit = (**list)[i];
        if (unit != except && IsBuilder(unit))
            return unit;
    }
    return nullptr;
}

} // namespace

void CGameInterface::ClearWorldState(int world, int resetPanels)
{
    IControllerServices& services = ControllerServices();
    // The panels and placement marks are not kept per world, so this flag alone decides about
    // them, whichever world is named.
    if (resetPanels != 0) {
        if (m_placementCursor)
            m_placementCursor->DropMarks();
        if (services.IsCommandPanelShown())
            services.ResetCommandPanel();
        if (services.IsConstructionPanelShown())
            services.ResetConstructionPanel();
    }
    for (int w = 0; w < kControllerWorlds; ++w) {
        if (world != -1 && world != w)
            continue;
        // The slot owns its list. It must be null after the delete, because a null slot is how an
        // empty selection is told elsewhere, as in OnObjectJoinedPlatoon.
        delete m_selection.selections[w];
        m_selection.selections[w] = nullptr;
        m_consoleTexts.ClearWorld(w);
        m_toolbar.ClearWorld(w);
    }
    // Stands outside the loop because it handles -1, meaning all worlds, by itself.
    m_groupState.ClearWorld(world);
    CloseHoverTooltip();
}

void CGameInterface::OnBuildingAdded(CGameObject* building)
{
    if (IScreenDialog* designer = m_panels.ShownDialog(DialogKind::UnitDesigner))
        designer->OnBuildingAdded(building);
    if (ControllerServices().IsConstructionPanelShown())
        ControllerServices().PanelBuildingAdded(building);
}

void CGameInterface::OnBuildingRemoved(CGameObject* building)
{
    if (IScreenDialog* designer = m_panels.ShownDialog(DialogKind::UnitDesigner))
        designer->OnBuildingRemoved(building);
    // Unlike an addition, a removal is passed on without asking whether the construction panel is
    // shown, so a hidden panel also hears that the building is gone.
    ControllerServices().PanelBuildingRemoved(building);
}

void CGameInterface::OnSecondaryBuildingAdded(CGameObject* object)
{
    if (IScreenDialog* designer = m_panels.ShownDialog(DialogKind::UnitDesigner))
        designer->OnListObjectAdded(object);
}

void CGameInterface::OnSecondaryBuildingRemoved(CGameObject* object)
{
    if (IScreenDialog* designer = m_panels.ShownDialog(DialogKind::UnitDesigner))
        designer->OnListObjectRemoved(object);
}

void CGameInterface::OnBuildingActivated(CGameObject* building, int active)
{
    if (building == nullptr || CursorObjectQueries().BuildingKind(*building) != kMusicBuildingKind)
        return;
    m_playlist.NoteBuildingActivity(active);
}

void CGameInterface::OnCombatNotice() { m_playlist.State().NoteCombat(ControllerGameTick()); }

void CGameInterface::OnPlatoonAdded(CGameObject* platoon) { SelectOnly(platoon); }

void CGameInterface::OnObjectJoinedPlatoon(CGameObject* /*platoon*/, CGameObject* object)
{
    if (object == nullptr)
        return;
    // An object that was not selected only gets its mark; the selection list stays as it is. One
    // that was already selected is instead taken out of the list as an entry of its own and keeps
    // its mark.
    if (!object->HasFlags(ObjectFlag::Selected)) {
        // The member shows as selected with its platoon; no acknowledgement is played.
        if (auto* active = dynamic_cast<CActive*>(object))
            active->SetHighFlag(1, 0);
        else
            object->SetFlagBits(ObjectFlag::Selected);
        return;
    }
    // A reference to the slot itself, so that the list can be both deleted and set to null below.
    CObjectRefArray*& selection = *GetSelectionSlot();
    if (selection == nullptr)
        return;
    for (int32_t i = 0; CGameObject* entry = selection->LiveAt(i); ++i) {
        if (entry == object) {
            selection->RemoveAt(i);
            break;
        }
    }
    // An empty selection is kept as a null slot, not as an empty list.
    if (selection->GetCount() == 0) {
        delete selection;
        selection = nullptr;
    }
    // Runs even when the object was not found in the list; only a null slot skips it.
    AfterSelectionChange(1, 0, 0);
}

void CGameInterface::OnUnitAdded(CGameObject* unit, int way, CGameObject* source)
{
    if (unit == nullptr)
        return;
    // A unit a factory made, delivered at its landing zone (way 2): it joins the production
    // group of its design.
    if (way == 2 && source != nullptr)
        OnUnitProduced(unit, source);
    if (IsBuilder(unit)) {
        const int world = WorldOfObject(unit);
        // The range test must come first, since an unowned unit gives -1. A builder fills only an
        // empty slot: when a second one joins the same world, the first stays current.
        if (world >= 0 && world < kControllerWorlds && m_selection.currentBuilders[world].Get() == nullptr) {
            m_selection.currentBuilders[world] = TRefPtr<CGameObject>(unit);
            if (world == m_player.currentWorld)
                ControllerServices().RefreshBuilderPage();
        }
    }
    if (m_placementCursor)
        m_placementCursor->OnObjectAdded(unit);
}

void CGameInterface::OnUnitRemoved(CGameObject* unit)
{
    if (unit == nullptr)
        return;
    // Looks through the slots of all worlds instead of asking the unit for its world, so a slot
    // that names the unit is found whatever its owner says now.
    for (int world = 0; world < kControllerWorlds; ++world) {
        if (m_selection.currentBuilders[world].Get() != unit)
            continue;
        // The unit may still stand in its owner's list at this point, so it is passed as the one
        // to skip. With no other live builder, or no owner, the slot becomes empty and the next
        // builder added takes it.
        m_selection.currentBuilders[world] = TRefPtr<CGameObject>(FindLiveBuilder(unit->GetOwner(), unit));
        if (world == m_player.currentWorld)
            ControllerServices().RefreshBuilderPage();
    }
    if (m_placementCursor)
        m_placementCursor->OnObjectRemoved(unit);
}

void CGameInterface::OnResearchCompleted(int32_t item, int silent)
{
    IControllerServices& services = ControllerServices();
    // The panel is told whether or not it is shown; the second argument carries that state.
    services.PanelResearchCompleted(item, services.IsConstructionPanelShown());
    // Silence holds back only the video. The waiting designs and the open dialogs are still served
    // below.
    if (silent == 0) {
        const std::string video = services.ResearchVideo(item);
        if (!video.empty())
            PlayVideoIfPresent(video.c_str());
    }
    // Waiting designs are handled before the dialogs hear of the research; those that are released
    // go out through SubmitUnitDesign. Without a controlled tech this step is left out.
    if (const CPlayerTech* tech = ControlledTech())
        m_waitingDesigns.OnResearchCompleted(item, *tech,
                                             [this](const CUnitDesign& design) { SubmitUnitDesign(design); });
    if (IScreenDialog* designer = m_panels.ShownDialog(DialogKind::UnitDesigner))
        designer->OnResearchCompleted(item);
    if (IScreenDialog* tree = m_panels.ShownDialog(DialogKind::ResearchTree))
        tree->OnResearchCompleted(item);
}

void CGameInterface::OnProductionChanged(CGameObject* factory, int32_t item, int32_t count)
{
    ControllerServices().PanelProductionChanged(factory, item, count);
    if (IScreenDialog* designer = m_panels.ShownDialog(DialogKind::UnitDesigner))
        designer->OnProductionChanged(factory, item, count);
}

void CGameInterface::OnProductionItemRemoved(int32_t item)
{
    ControllerServices().PanelProductionItemRemoved(item);
    if (IScreenDialog* designer = m_panels.ShownDialog(DialogKind::UnitDesigner))
        designer->OnProductionItemRemoved(item);
}

void CGameInterface::OnObjectNotice(CGameObject* object, int32_t value)
{
    if (ControllerServices().IsCommandPanelShown())
        ControllerServices().CommandPanelObjectNotice(object, value);
    // The designer hears of an object only in factory mode and only for buildings, while the
    // command panel above gets the notice for any object, even null.
    IScreenDialog* designer = m_panels.ShownDialog(DialogKind::UnitDesigner);
    if (designer != nullptr && designer->IsFactoryMode() != 0 && object != nullptr &&
        IsKind(object->GetClassId(), ClassId::Building))
        designer->OnObjectNotice(object, value);
}

void CGameInterface::OnResearchListChanged()
{
    if (IScreenDialog* tree = m_panels.ShownDialog(DialogKind::ResearchTree))
        tree->OnResearchListChanged();
}

void CGameInterface::OnProductionCounts(int32_t a, int32_t b)
{
    if (ControllerServices().IsConstructionPanelShown())
        ControllerServices().PanelProductionCounts(a, b);
}

void CGameInterface::PlayVideoIfPresent(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return;
    IControllerServices& services = ControllerServices();
    // The name comes without its extension, which is added only for this test: "intro" looks for
    // "intro.twv", while the two calls below get "intro". A missing file ends here, so its name is
    // not recorded either.
    if (!services.VideoFileExists(std::string(name) + ".twv"))
        return;
    services.RecordVideoName(name);
    services.ShowVideoScreen(name);
}

void CGameInterface::ResetBarValues()
{
    IControllerServices& services = ControllerServices();
    const uint32_t mask = InterfaceHost().HideMask();
    // Money belongs to the player and is reached through the world player's owner, while energy is
    // asked for the world player itself. Without a world player both are shown as 0.
    const CPlayer* player = m_player.worldPlayer != nullptr ? m_player.worldPlayer->GetOwner() : nullptr;
    m_toolbar.ShowMoney(player != nullptr ? player->money : 0, mask, true);
    m_toolbar.ShowEnergy(m_player.worldPlayer != nullptr ? services.EnergyTotal(m_player.worldPlayer) : 0, mask, true);
    m_toolbar.ForgetClockAndWind();
}

namespace {

void IssueWithParameter(CGameInterface& controller, uint16_t number, int32_t parameter, CGameObject* commander)
{
    CCommand* command = new CCommand(number);
    command->m_parameter = parameter;
    controller.IssueCommand(command, commander, nullptr);
    // Gives up the reference held since the command was created, so the command must not be
    // touched after this line.
    command->Release();
}

} // namespace

// The three research orders change nothing here themselves. They differ only in the command
// number, carry the item as the parameter and name no commander.
void CGameInterface::OrderResearch(int32_t item)
{
    IssueWithParameter(*this, CommandNumber::AddResearch, item, nullptr);
}
void CGameInterface::OrderCancelResearch(int32_t item)
{
    IssueWithParameter(*this, CommandNumber::CancelResearch, item, nullptr);
}
void CGameInterface::OrderToggleResearchPause(int32_t item)
{
    IssueWithParameter(*this, CommandNumber::ToggleResearchPause, item, nullptr);
}

void CGameInterface::ChangeProduction(int32_t design, int add)
{
    CPlayer* player = m_player.worldPlayer != nullptr ? m_player.worldPlayer->GetOwner() : nullptr;
    // A missing player, tech, design or factory ends the order without any notice, so callers
    // cannot tell that nothing was issued.
    if (player == nullptr || player->tech == nullptr)
        return;
    const CUnitDesign* found = player->tech->FindDesign(design);
    if (found == nullptr)
        return;
    // Only the one flag bit matters: flags of 0x300 contain 0x100 and choose kind 13, while 0x200
    // chooses kind 15.
    const int kind = (found->flags & kDesignOfKind13Factory) != 0 ? kFactoryKind13 : kFactoryKind15;
    CGameObject* factory = m_player.worldPlayer->FindBuildingOfKind(kind, -1, -1);
    if (factory == nullptr)
        return;
    // The design number travels as the parameter and the factory found above as the commander. Any
    // nonzero add means adding, and 0 means removing.
    IssueWithParameter(*this, add != 0 ? CommandNumber::AddToProduction : CommandNumber::RemoveFromProduction, design,
                       factory);
}
