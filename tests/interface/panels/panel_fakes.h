/*
 * Implements the panel's query, controller and shortcut interfaces over plain public members, so
 * that a caller sets what the panel reads and afterwards checks what it ordered. Object values sit
 * in a map keyed by the object's address, orders are appended to a log as text, and translations
 * come from one static table that outlives a single test. InstallPanelSkins fills the skin numbers
 * of a toolkit, which the fixture does before it creates a panel.
 */
#pragma once
// The selection panel's surroundings without a test framework, for its tests and benchmarks: fake
// objects whose statistics and status values the caller sets, a fake controller whose selection,
// command list and orders the caller sets and reads, fake key bindings, a translation table of the
// caller's own, and the skins of the panel on a toolkit (see panel_fixture.h for their sizes).

#include "interface/panels/command_panel.h"
#include "interface/panels/panel_controller.h"
#include "interface/panels/panel_object_queries.h"
#include "interface/controller/options/shortcut_keys.h"
#include "core/text/translate_callback.h"
#include "objects/active/active.h"
#include "objects/commands/command_list.h"
#include "players/world/world_player.h"
#include "tests/ui/text_fixture.h"
#include "ui/toolkit.h"
#include "world/tiles/cell_lists.h"

#include <map>
#include <string>
#include <vector>

namespace panelfixture {

using namespace textfixture;

// Class and owner are plain fields read by the overrides, so a test can change either one while
// the object is selected. The owner is only pointed to and must outlive its use here.
class CPanelObject : public CActive {
public:
    CTypeMask classId = ClassId::Unit;
    CWorldPlayer* owner = nullptr;
    // The flags are set by hand because these objects are not initialised from a template.
    CPanelObject() { SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed); }
    uint32_t GetClassId() const override { return classId; }
    CWorldPlayer* GetOwner() override { return owner; }
    // Clears Initialised alone; Alive and Placed stay set, so code that tests only those two still
    // sees the object as present.
    void Kill() { ClearFlagBits(ObjectFlag::Initialised); }
};

// The answers for one object. One the test never set up gets these defaults: neither a building
// nor a transporter, and -1 for total damage, type kind and product.
struct SObjectData {
    CRefWString name;
    SBarValues bars{100, 100, 0, 0};
    SUnitStatistics stats;
    int32_t members = 0, totalHealth = 0, totalDamage = -1;
    bool isBuilding = false;
    SBuildingStatus building;
    bool isTransporter = false;
    STransporterStatus transporter;
    int32_t typeKind = -1, product = -1;
};

class CFakePanelQueries : public IPanelObjectQueries {
public:
    // The key is a bare address and does not keep the object alive. Entries stay when an object
    // goes, so a later object at the same address would find the earlier data.
    std::map<const CGameObject*, SObjectData> data;
    // The first access creates a default entry, so a query for an unknown object still has an
    // answer. The reference stays valid while other objects are added, as std::map does not move
    // its elements.
    SObjectData& Of(CGameObject& o) { return data[&o]; }
    CRefWString OwnName(CGameObject& o) override { return Of(o).name; }
    int32_t BuildingTypeKind(CGameObject& o) override { return Of(o).typeKind; }
    int32_t CurrentProductType(CGameObject& o) override { return Of(o).product; }
    SBarValues Bars(CGameObject& o) override { return Of(o).bars; }
    SUnitStatistics UnitStatistics(CGameObject& o) override { return Of(o).stats; }
    // All three pointers are written unconditionally, so the caller must pass valid ones.
    void PlatoonTotals(CGameObject& o, int32_t* members, int32_t* health, int32_t* damage) override
    {
        *members = Of(o).members;
        *health = Of(o).totalHealth;
        *damage = Of(o).totalDamage;
    }
    int32_t ColourIndex(CGameObject&) override { return 3; }
    // The status is copied out even when the result is false. The flag and the values are set
    // separately, so a test can fill in a status and still have the object report that it is no
    // building.
    bool BuildingStatus(CGameObject& o, SBuildingStatus* out) override
    {
        *out = Of(o).building;
        return Of(o).isBuilding;
    }
    bool TransporterStatus(CGameObject& o, STransporterStatus* out) override
    {
        *out = Of(o).transporter;
        return Of(o).isTransporter;
    }
};

class CFakeController : public IPanelController {
public:
    // Owned by this controller: assign only objects made with new, and delete the old one first,
    // as the fixture's Select does. Null means that nothing is selected.
    CObjectRefArray* selection = nullptr;
    int32_t local = 1;
    CCommandList list;
    bool advanced = false;
    // Nothing in this class raises the count, not even DeleteSelection; the caller raises it after
    // replacing the selection.
    uint32_t changes = 0;
    std::vector<std::string> log;
    ~CFakeController() override { delete selection; }
    bool Exists() override { return true; }
    CObjectRefArray* Selection() override { return selection; }
    void DeleteSelection() override
    {
        delete selection;
        // Without the reset, Selection() would hand out a deleted array and the destructor would
        // delete it a second time.
        selection = nullptr;
    }
    int32_t LocalPlayerNumber() override { return local; }
    CCommandList* CommandList() override { return &list; }
    bool IsAdvancedMode() override { return advanced; }
    uint32_t SelectionChangeCount() override { return changes; }
    // Records the order without carrying it out: command 5 in row 0 with a target gives "execute 5
    // row 0 on a target". Tests compare these strings, so a change of wording here breaks them.
    void ExecuteCommand(const CCommandListEntry& entry, int32_t row, CGameObject* target) override
    {
        log.push_back("execute " + std::to_string(entry.command) + " row " + std::to_string(row) +
                      (target != nullptr ? " on a target" : ""));
    }
    void SelectGroupMember(int32_t row) override { log.push_back("select member " + std::to_string(row)); }
    void CentreOnGroupMember(int32_t row) override { log.push_back("centre on member " + std::to_string(row)); }
    void CentreOnSelection() override { log.push_back("centre on selection"); }
};

// Key bindings in which a command with a text has a shortcut: its action is the command number,
// the text (with its prefix) the one set here.
class CFakeShortcuts : public IShortcutKeys {
public:
    std::map<int32_t, std::u16string> texts;
    // The action returned is the key that ShortcutText looks up, so both methods must keep using
    // the same number; -1 stands for a command without a shortcut.
    int32_t CommandAction(int32_t command) override { return texts.count(command) != 0 ? command : -1; }
    CRefWString ShortcutText(int32_t action, bool withPrefix) override
    {
        auto it = texts.find(action);
        // A request without the prefix gets an empty string even where a text is set, since the
        // stored text already includes the prefix.
        return it != texts.end() && withPrefix ? CRefWString(std::u16string_view(it->second)) : CRefWString();
    }
};

// The test's translations; a key without one shows itself.
inline std::map<std::string, std::u16string>& TestTexts()
{
    // Created at the first call and, as the function is inline, shared by all source files that
    // include this header.
    static std::map<std::string, std::u16string> texts;
    return texts;
}
inline int TestTranslate(CRefWString& out, const char* key)
{
    auto it = TestTexts().find(key);
    // A missing key leaves the result to TranslateKeyAsText; a found one returns 1.
    if (it == TestTexts().end())
        return TranslateKeyAsText(out, key);
    out = CRefWString(std::u16string_view(it->second));
    return 1;
}

// The panel's translations, the table of TestTranslate.
inline void SetPanelTexts()
{
    // Assigning the whole table drops what an earlier test added, so a test's own texts must be
    // added after this call.
    TestTexts() = {
        {"translateInterfaceButtonWidth", u"Button width"},
        {"translateUnitsHPFormat", u"HP %d"},
        {"translateUnitsShieldFormat", u"Shield %d"},
        {"translateUnitsArmourFormat", u"Armour %d"},
        {"translateUnitsDamageFormat", u"Damage %d"},
        {"translateUnitsAmmoFormat", u"Ammo %d"},
        {"translateUnitsAmmoMinerFormat", u"Ammo %d mines %d"},
        {"translateUnitsRangeFormat", u"Range %d"},
        {"translateUnitsCountFormat", u"Members %d"},
        {"translateUnitsTotalHPFormat", u"Total HP %d"},
        {"translateUnitsTotalDamageFormat", u"Total damage %d"},
        {"translateGroupDescrTitle", u"Group"},
        {"translateGroupDescrCountFormat", u"%d units"},
        {"translateInterfaceUnitDisabled", u"Disabled"},
        {"translateInterfaceUnitComplitelyDisabled", u"Completely disabled"},
        {"translateBuildingAccumulatorEnergy", u"Energy %d %%"},
        {"translateBuildingPowerOn", u"On"},
        {"translateBuildingPowerOff", u"Off"},
        {"translateBuildingAccumulatorCharging", u"Charging"},
        {"translateBuildingAccumulatorDischarging", u"Discharging"},
        {"translateBuildingMineExploited", u"Exploited"},
        {"translateBuildingMineMoneyLeft", u"Left %d"},
        {"translateBuildingLimitsTitle", u"Limits"},
        {"translateBuildingMilitaryUnitsLimitLeft", u"Military units still free %d"},
        {"translateBuildingMilitaryUnitsLimitLeftShort", u"MU %d"},
        {"translateBuildingCivilBuildingsLimitLeft", u"Civil %d"},
        {"translateBuildingCivilBuildingsLimitLeftShort", u"CB %d"},
        {"translateTransporterWaiting", u"Waiting"},
        {"translateTransporterCountUnits", u"%d aboard %d of %d"},
        {"translateCommandGroupDefault", u"Group command"},
    };
}

// Part 0 of a skin names a list-button skin: the record 2 with one word.
inline void SetNameRecord(CSkin* skin, int32_t listSkin)
{
    // The skin must have a part 0, because the pointer is used without a check.
    CSkinPart* part = skin->GetPart(0);
    // The third value packs the record number into the upper 16 bits and the word count into the
    // lower: (2 << 16) | 1 is 131073. The one word counted is listSkin, which follows it directly.
    part->m_data = {-1, 0, static_cast<int32_t>((uint32_t(2) << 16) | 1u), listSkin, -1};
}

// The skins of the panel; pictures are skins picture .. picture + 9.
inline void InstallPanelSkins(CToolkit& toolkit, int32_t picture)
{
    toolkit.SetSkin(0, MakeSkin(4).Get());
    toolkit.SetSkin(2, MakeTextSkin(0, 0).Get());
    TRefPtr<CSkin> textButton = MakeTextSkin(2, 0);
    textButton->m_fixedHeight = 20;
    toolkit.SetSkin(3, textButton.Get());
    toolkit.SetSkin(7, MakeSkin(2).Get());
    TRefPtr<CSkin> named = MakeSkin(0);
    // Only the number 40 is stored, so the skin it names can be installed afterwards.
    SetNameRecord(named.Get(), 40);
    toolkit.SetSkin(8, named.Get());
    TRefPtr<CSkin> listButton = MakeSkin(0, 30, 30);
    listButton->m_fixedWidth = 30;
    toolkit.SetSkin(40, listButton.Get());
    toolkit.SetSkin(19, MakeTextSkin(2, 0).Get());
    toolkit.SetSkin(20, MakeTextSkin(2, 0).Get());
    for (int32_t page : {41, 42}) {
        TRefPtr<CSkin> arrow = MakeSkin(2, 12, 8);
        arrow->m_fixedWidth = 16;
        toolkit.SetSkin(page, arrow.Get());
    }
    toolkit.SetSkin(52, MakeTextSkin(0, 0).Get());
    for (int32_t bar : {68, 69}) {
        TRefPtr<CSkin> skin = MakeSkin(1, 30, 4);
        skin->m_fixedHeight = 6;
        toolkit.SetSkin(bar, skin.Get());
    }
    TRefPtr<CSkin> separator = MakeSkin(0, 2, 2);
    separator->m_fixedWidth = 2;
    toolkit.SetSkin(85, separator.Get());
    TRefPtr<CSkin> cell = MakeSkin(0, 24, 24);
    cell->m_fixedWidth = cell->m_fixedHeight = 24;
    toolkit.SetSkin(100, cell.Get());
    // With picture 150 this fills 150 to 159. All ten share one 24 x 24 skin, so a test can tell
    // pictures apart by number but not by size.
    for (int32_t n = picture; n < picture + 10; ++n)
        toolkit.SetSkin(n, cell.Get());
}

} // namespace panelfixture
