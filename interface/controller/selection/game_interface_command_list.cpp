// The command list of the selection: every selected object adds its commands, the group commands
// that only make sense for several objects are added to them (formation, rotation, platoon,
// giving units), the commands the mission disabled are taken out, and once a frame the entries
// follow the objects that changed (their flag bits 8 to 10).

#include "interface/controller/game_interface.h"

#include "core/text/translation.h"
#include "interface/cursor/cursor_object_queries.h"
#include "objects/active/active.h"
#include "objects/system/type_mask.h"
#include "players/player.h"
#include "players/race_table.h"
#include "players/world/computer_players.h"
#include "players/world/world_player.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t kStateChanged = 1u << 8;
constexpr uint32_t kListChanged = 1u << 9;
constexpr uint32_t kInterfaceNotice = 1u << 10;
// An object with none of these bits is passed over by the update each frame; BuildCommandList
// clears all three together when asked to.
constexpr uint32_t kChangeBits = kStateChanged | kListChanged | kInterfaceNotice;
constexpr int kRaceFlagsValue = 40;
constexpr int32_t kRacePlatoons = 0x4;
// The mission hides the give-units command.
constexpr uint32_t kHideGiveUnits = 0x20;
constexpr int32_t kFormPlatoon = 332;
constexpr int32_t kFormation = 134;
constexpr int32_t kRotate = 129;
constexpr int32_t kRotateBack = 130;
constexpr int32_t kGiveUnits = 152;
// The mission hides the upgrade designer; the action that opens it for the selected building.
constexpr uint32_t kHideUpgradeDesigner = 0x04;
constexpr int32_t kUpgradeDesigner = 150;
constexpr int32_t kUpgradeDesignerSkin = 143;

CRefWString TranslatedKey(const char* key) { return CRefWString(Translate(key)); }

CRefWString TranslatedDescription(const char* key)
{
    const std::string description = std::string(key) + "Description";
    return CRefWString(Translate(description.c_str()));
}

// A group entry: the six flag words, the label key (its description is the key followed by
// "Description"), the state word, the key word and the skin of both pictures.
CCommandListEntry GroupEntry(int32_t command, const int32_t (&flags)[6], const char* key, int32_t state,
                             int32_t keyWord, int32_t skin)
{
    CCommandListEntry entry;
    entry.command = command;
    // The flags are given in the order of these six lines: {1, 0, 0, 0, 0, 1} sets hasValueList
    // and stateB.
    entry.hasValueList = flags[0];
    entry.contributor = flags[1];
    entry.optionBit2 = flags[2];
    entry.textsDiffer = flags[3];
    entry.stateA = flags[4];
    entry.stateB = flags[5];
    entry.caption = TranslatedKey(key);
    entry.value = state;
    entry.optionCaption = entry.caption;
    entry.optionFlags = keyWord;
    entry.valueHint = TranslatedDescription(key);
    entry.titleHint = entry.valueHint;
    entry.valueData = skin;
    entry.titleData = skin;
    return entry;
}

bool RaceAllowsPlatoons(const CWorldPlayer* worldPlayer)
{
    // A missing world player, player or race record counts as a race without platoons.
    const CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    const SParameterRecord* race = player != nullptr ? GetRaceRecord(player->race) : nullptr;
    return race != nullptr && (race->GetValue(kRaceFlagsValue) & kRacePlatoons) != 0;
}

bool IsOwnUnit(CGameObject& object, int32_t playerIndex)
{
    const CWorldPlayer* owner = object.GetOwner();
    if (owner == nullptr || owner->playerIndex != playerIndex)
        return false;
    // A platoon counts as a unit here, so both can be offered the give-units command.
    return IsKind(object.GetClassId(), ClassId::Unit) || IsKind(object.GetClassId(), ClassId::Platoon);
}

bool IsCommandOwner(CGameObject& object, int32_t playerIndex)
{
    const CWorldPlayer* owner = object.GetOwner();
    return owner != nullptr && owner->playerIndex == playerIndex;
}

bool SameText(const CRefWString& a, const CRefWString& b)
{
    // Equal pointers spare the comparison of characters. A null text counts as empty, so null and
    // an empty string are the same.
    const char16_t* x = a.GetText();
    const char16_t* y = b.GetText();
    if (x == y)
        return true;
    return std::u16string_view(x != nullptr ? x : u"") == std::u16string_view(y != nullptr ? y : u"");
}

} // namespace

const char* FormationLabelKey(int32_t mode)
{
    switch (mode) {
    case 1:
        return "translateCommandFormationKeepFormation";
    case 2:
        return "translateCommandFormationSquare";
    case 3:
        return "translateCommandFormationLine";
    default:
        return "translateCommandFormationNone";
    }
}

int32_t FormationSkin(int32_t mode)
{
    // Mode 1 and any unknown mode share skin 120, although FormationLabelKey gives them different
    // labels.
    switch (mode) {
    case 2:
        return 122;
    case 3:
        return 121;
    default:
        return 120;
    }
}

// Removes null and uninitialised objects from the front only and stops at the first initialised
// one; those behind it stay. A list that ends up empty is deleted and the slot set to null, so a
// list pointer read from the slot before the call must not be used after it.
void DropDeadLeadingObjects(CObjectRefArray** slot)
{
    if (slot == nullptr || *slot == nullptr)
        return;
    CObjectRefArray* list = *slot;
    // Looks at index 0 each time, because a removal moves the rest up.
    while (list->GetCount() > 0 && ((*list)[0] == nullptr || !IsObjectInitialised(*(*list)[0])))
        list->RemoveAt(0);
    if (list->GetCount() == 0) {
        delete list;
        *slot = nullptr;
    }
}

// Builds the list from scratch: the objects' own entries, then the group entries for more than one
// live object, then the entries that hang on the first object, and at last the removal of disabled
// commands. A null slot or null list leaves it empty. A nonzero `clear` also takes the change bits
// from the live objects, so that the next update does not react to them again.
void CGameInterface::BuildCommandList(CCommandList& list, CObjectRefArray** slot, int clear)
{
    list.Clear();
    CObjectRefArray* objects = slot != nullptr ? *slot : nullptr;
    if (objects == nullptr)
        return;
    // The objects' own entries (the queries walk the live objects and drop the dead ones).
    CursorObjectQueries().BuildCommandList(list, *objects);
    // Compared with the final count to tell whether group entries joined. Replacing the rotate
    // entry keeps the count, but the rotate-back entry is then added as well, so the sort still
    // runs.
    const int32_t ownEntries = list.GetCount();
    int32_t live = 0;
    bool firstOwnUnit = false;
    bool firstUpgradable = false;
    for (int32_t i = 0;; ++i) {
        CGameObject* object = objects->LiveAt(i);
        if (object == nullptr)
            break;
        if (clear != 0)
            object->ClearFlagBits(kChangeBits);
        // The first live object alone decides on the give-units and upgrade entries; the others
        // only count towards `live`.
        if (live == 0) {
            firstOwnUnit = IsOwnUnit(*object, m_player.playerIndex);
            firstUpgradable = IsKind(object->GetClassId(), ClassId::Building) &&
                              object->GetOwner() == m_player.worldPlayer && CarriesEquipment(object);
        }
        ++live;
    }

    // Counts selected objects, not units: one selected platoon is a single object and gets no
    // group entries.
    if (live > 1) {
        if (RaceAllowsPlatoons(m_player.worldPlayer))
            list.Add(GroupEntry(kFormPlatoon, {0, 0, 1, 0, 0, 1}, "translateCommandFormPlatoon", 0, 0, 122));
        // The formation entry carries the present mode as its value, with matching label and skin:
        // mode 3 gives the line label and skin 121.
        const int32_t mode = m_order.formationKind;
        list.Add(GroupEntry(kFormation, {1, 0, 0, 0, 0, 1}, FormationLabelKey(mode), mode, 255,
                               FormationSkin(mode)));
        // The objects may have brought a rotate command of their own. It is replaced instead of
        // joined by a second one, so the command stands once, with a label that covers formation
        // and building.
        const int32_t rotate = list.Find(kRotate);
        if (rotate >= 0)
            list[rotate] = GroupEntry(kRotate, {0, 0, 0, 0, 0, 1},
                                      "translateCommandRotateFormationOrBuilding", 0, 256, 137);
        else
            list.Add(GroupEntry(kRotate, {0, 0, 0, 0, 0, 1}, "translateCommandRotateFormation", 0,
                                   256, 137));
        list.Add(GroupEntry(kRotateBack, {0, 0, 0, 0, 1, 1}, "translateCommandRotateFormation", 0,
                               257, 137));
    }
    const CPlayer* player = m_player.worldPlayer != nullptr ? m_player.worldPlayer->GetOwner() : nullptr;
    // A non-null `player` was reached through the world player, so the world player can be
    // dereferenced here without a check of its own.
    if (firstOwnUnit && player != nullptr && player->canGiveUnits != 0 && HasAlliedAI(*m_player.worldPlayer) != 0 &&
        (InterfaceHost().HideMask() & kHideGiveUnits) == 0)
        list.Add(GroupEntry(kGiveUnits, {0, 0, 0, 0, 0, 1}, "translateCommandGiveUnits", 0, 255, 184));

    // The player's building that carries equipment opens the upgrade designer for itself.
    if (firstUpgradable && (InterfaceHost().HideMask() & kHideUpgradeDesigner) == 0)
        list.Add(GroupEntry(kUpgradeDesigner, {0, 0, 0, 0, 0, 1}, "translateCommandUpgradeDesigner", 0, 255,
                            kUpgradeDesignerSkin));

    // The objects' entries came sorted; the sort (which keeps no order among equal entries) runs
    // again only when group entries joined them.
    if (list.GetCount() != ownEntries)
        list.Sort();

    if (m_player.worldPlayer == nullptr)
        return;
    const CDynArray<int32_t>& disabled = m_player.worldPlayer->disabledCommands;
    if (disabled.GetCount() == 0)
        return;
    // Element 0 exists because an empty array has returned above. The binary search needs
    // disabledCommands in ascending order; otherwise a disabled command could stay in the list.
    const int32_t* begin = &disabled[0];
    const int32_t* end = begin + disabled.GetCount();
    // Runs backwards, so that a removal shifts only rows that were already checked: taking out row
    // 5 moves row 6 to 5, and row 4 comes next.
    for (int32_t i = list.GetCount() - 1; i >= 0; --i)
        if (std::binary_search(begin, end, list[i].command))
            list.RemoveAt(i);
}

// Brings the command list up to date with the selection. The scan ends at the first object with a
// state or list change, since one refresh serves the whole selection, and also at the first object
// that is not the player's. Notices met on the way are cleared and answered together by one
// rebuild of the cursor table at the end.
void CGameInterface::UpdateCommandList()
{
    CObjectRefArray** slot = GetSelectionSlot();
    DropDeadLeadingObjects(slot);
    // Read only after the drop above, which may have deleted the list and set the slot to null.
    CObjectRefArray* selection = *slot;
    if (selection == nullptr)
        return;

    bool notice = false;
    CGameObject* changed = nullptr;
    for (int32_t i = 0;; ++i) {
        CGameObject* object = selection->LiveAt(i);
        if (object == nullptr || !IsCommandOwner(*object, m_player.playerIndex))
            break;
        const uint32_t flags = object->GetFlags();
        if ((flags & kChangeBits) == 0)
            continue;
        if ((flags & kInterfaceNotice) != 0) {
            object->ClearFlagBits(kInterfaceNotice);
            notice = true;
        }
        if ((flags & (kStateChanged | kListChanged)) != 0) {
            changed = object;
            break;
        }
    }

    if (changed != nullptr) {
        IControllerServices& services = ControllerServices();
        const uint32_t classId = changed->GetClassId();
        const bool building = IsKind(classId, ClassId::Building) || IsKind(classId, ClassId::Transporter);
        // Must be read before the next line clears the bit.
        const bool listChanged = changed->HasFlags(kListChanged);
        changed->ClearFlagBits(kStateChanged | kListChanged);
        // A pending rebuild turns a mere state change into a full rebuild. Without one, only the
        // texts of the existing rows are refreshed.
        if (listChanged || m_countdowns.commandListRebuild != 0) {
            const int32_t before = m_commandList.GetCount();
            BuildCommandList(m_commandList, slot, 1);
            // When the list did not change by flag and still has, say, 12 rows after the rebuild,
            // refreshing the buttons is enough; otherwise the panels are refreshed.
            if (listChanged || before != m_commandList.GetCount())
                services.RefreshCommandPanels();
            else
                services.RefreshCommandPanelButtons();
        } else {
            RefreshMixedEntries(building);
        }
        m_countdowns.commandListRebuild = 0;
    }

    if (notice)
        RebuildCursorTable();
}

// Asks the selection anew for the texts of rows with a value list or a contributor, without adding
// or removing rows. The first object to answer sets the reference, and a later one with another
// label or skin makes the row mixed. With `building` set, the texts come from a fresh list of the
// first object, so the answers for a row are all alike and it is not mixed.
void CGameInterface::RefreshMixedEntries(bool building)
{
    CObjectRefArray* selection = *GetSelectionSlot();
    if (selection == nullptr)
        return;
    CCommandList single;
    if (building) {
        CGameObject* first = selection->LiveAt(0);
        if (first != nullptr && IsKind(first->GetClassId(), ClassId::Active))
            static_cast<CActive*>(first)->BuildCommandList(single);
    }
    IControllerServices& services = ControllerServices();
    for (int32_t row = 0; row < m_commandList.GetCount(); ++row) {
        CCommandListEntry& entry = m_commandList[row];
        if (entry.hasValueList == 0 && entry.contributor == 0)
            continue;
        // Keeps a row nobody answered for apart from one answered with an empty label: the first
        // is left untouched, the second is stored.
        bool answered = false;
        bool mixed = false;
        CRefWString label, description;
        int32_t skin = -1;
        for (int32_t i = 0;; ++i) {
            CGameObject* object = selection->LiveAt(i);
            if (object == nullptr)
                break;
            CRefWString objectLabel, objectDescription;
            int32_t objectSkin = -1;
            if (building) {
                const int32_t at = single.Find(entry.command);
                if (at < 0)
                    continue;
                objectLabel = single[at].caption;
                objectDescription = single[at].valueHint;
                objectSkin = single[at].valueData;
            } else {
                if (!IsKind(object->GetClassId(), ClassId::Active))
                    continue;
                if (static_cast<CActive*>(object)->GetCommandTexts(entry.command, &objectLabel, &objectDescription,
                                                                   &objectSkin) == 0)
                    continue;
            }
            if (!answered) {
                answered = true;
                label = objectLabel;
                description = objectDescription;
                skin = objectSkin;
                continue;
            }
            // Only label and skin decide, not the description. One difference settles the row, so
            // the remaining objects need not be asked.
            if (!SameText(label, objectLabel) || skin != objectSkin) {
                mixed = true;
                break;
            }
        }
        if (!answered)
            continue;
        const int32_t wasMixed = entry.textsDiffer;
        bool changedText = false;
        entry.textsDiffer = mixed ? 1 : 0;
        // Even a mixed row takes label and skin from the first object that answered. The
        // description is replaced only together with one of them.
        if (!SameText(entry.caption, label)) {
            entry.caption = label;
            entry.valueHint = description;
            changedText = true;
        }
        if (entry.valueData != skin) {
            entry.valueData = skin;
            entry.valueHint = description;
            changedText = true;
        }
        // A row that stays mixed is not refreshed when its reference text changes: labels A, B
        // becoming C, B leave the button alone, while A, A becoming C, C refresh it, as does any
        // change into or out of mixed.
        if (wasMixed != entry.textsDiffer || (changedText && !mixed))
            services.RefreshCommandButton(row);
    }
}
