#pragma once
// The unit designer on a toolkit of the test's own: a 640 x 480 screen with fixed-metric fonts
// and the designer's skins, one world and a local human player of race 1 whose technology is the
// players' small tree plus a few records of the designer's own (below), an interface controller
// that controls the player (the running controller), a pacing whose pause the test reads, and
// a translation table of the test's own.
//
// The technology (K(t, v) is version v of table t): Rover (two slots, 0x3 and 0x5, shield table
// Shields up to level 1), Hover (a second version needs research), weapons Gun (0x3, price 20),
// equipment Radar (0x5, price 5), Shield0 (price 50, strength 100), and the designer's tables:
// Launcher (0x3, takes a sub-slot item of mask 0x9), Rack (0x3, takes items of mask 0x11),
// Missile (item 0x9) and Bomb (item 0x11), and Fortress, a chassis whose second slot (0x3) is
// hidden from the radio list and whose first slot (0x3) keeps its weapon; Arm, a tool that can
// upgrade, and Tower, a building with one weapon slot (0x3).

#include "interface/controller/game_interface.h"
#include "interface/controller/options/interface_options.h"
#include "interface/interface_host.h"
#include "interface/panels/panel_console_variables.h"
#include "objects/parameters/parameter_files.h"
#include "players/player.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "screens/designer/design_tab_panel.h"
#include "screens/designer/unit_designer_dialog.h"
#include "screens/designer/unit_designer_screen.h"
#include "tests/interface/game_interface_access.h"
#include "tests/players/tech/tech_fixture.h"
#include "tests/ui/controls_fixture.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/tab_control.h"
#include "core/text/translate_callback.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/services/object_id_registry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace designertest {

using techtest::K;
using techtest::Rec;
using namespace controlsfixture;

enum DesignerTable : int32_t { Launcher = 11, Rack, Missile, Bomb, Fortress, Arm, Tower };

inline SParameterFile DesignerFile()
{
    SParameterFile f = techtest::TechFile();
    using partest::Table;
    f.tables.push_back(
        Table(1, 2, {Rec("Launcher", techtest::kWeaponClass, {{6, 40}, {7, 4}, {18, 0x3}, {19, 0x9}, {29, 1}})}));
    f.tables.push_back(
        Table(1, 2, {Rec("Rack", techtest::kWeaponClass, {{6, 30}, {7, 3}, {18, 0x3}, {19, 0x11}, {29, 1}})}));
    f.tables.push_back(Table(1, 6, {Rec("Missile", 0x402, {{6, 12}, {18, 0x9}})}));
    f.tables.push_back(Table(1, 6, {Rec("Bomb", 0x402, {{6, 9}, {18, 0x11}})}));
    f.tables.push_back(Table(1, 1,
                             {Rec("Fortress", techtest::kChassisClass,
                                  {{6, 500},
                                   {7, 50},
                                   {16, 900},
                                   {18, 30},
                                   {21, 2},
                                   {27, -1},
                                   {29, static_cast<int32_t>(0x80000003u)},
                                   {30, 0x40000003},
                                   {43, 0x08}})}));
    // A repairer's arm that can upgrade (ability 0x10), fitting no slot of the chassis above.
    f.tables.push_back(Table(1, 6, {Rec("Arm", techtest::kEquipmentClass, {{6, 8}, {18, 0x40000}, {22, 0x10}})}));
    // A building with one weapon slot (0x3) and no shields, drawn with the fixture's mesh.
    std::vector<partest::Value> tower(64, partest::Value(int32_t{0}));
    tower[0] = int32_t(0x10101);
    tower[1] = "unit";
    tower[16] = 400;
    tower[27] = -1;
    tower[29] = 0x3;
    f.tables.push_back(Table(1, 4, {partest::Record("Tower", tower, {})}));
    return f;
}

// The texts of the designer the tests read.
inline std::map<std::string, std::u16string>& Texts()
{
    static std::map<std::string, std::u16string> texts;
    return texts;
}

inline int Translate(CRefWString& out, const char* key)
{
    const auto it = Texts().find(key);
    if (it == Texts().end()) {
        TranslateKeyAsText(out, key);
        return 0;
    }
    out = CRefWString(std::u16string_view(it->second));
    return 1;
}

class CPacing : public IGamePacingService {
public:
    int SetGamePaused(bool pause) override
    {
        const bool changed = paused != pause;
        paused = pause;
        return changed ? 1 : 0;
    }
    bool IsGamePaused() override { return paused; }
    bool paused = false;
};

// Counts the pause texts the interface shows.
class CHost : public IInterfaceHost {
public:
    void PlaceMouse(int32_t x8, int32_t y8, float) override
    {
        mouseX8 = x8;
        mouseY8 = y8;
    }
    uint32_t HideMask() override { return mask; }
    int32_t mouseX8 = -1, mouseY8 = -1;
    uint32_t mask = 0;
};

class DesignerTest : public playertest::PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        techtest::LoadProgramDatabase(DesignerFile());
        optionsSaved = PanelOptions();
        consoleSaved = PanelConsoleVariables();
        PanelOptions().showDescriptionsAsTooltips = 0;
        previousTranslate = ProgramContext().Bind<ITranslator>(&translator);
        Texts() = {
            {"translateRover", u"Rover"},
            {"translateFortress", u"Fortress"},
            {"translateGun", u"Gun"},
            {"translateRadar", u"Radar"},
            {"translateLauncher", u"Launcher"},
            {"translateRack", u"Rack"},
            {"translateMissile", u"Missile"},
            {"translateBomb", u"Bomb"},
            {"translateShield0", u"Shield"},
            {"translateShortGun", u"G"},
            {"translateShortRadar", u"R"},
            {"translateShortLauncher", u"L"},
            {"translateShortMissile", u"M"},
            {"translateConstructorRadioChassis", u"Chassis"},
            {"translateConstructorRadioShield", u"No shield"},
            {"translateConstructorEmptySlot", u"Slot %d"},
            {"translateConstructorEmptySubSlot", u"Item %d"},
            {"translateConstructorAddToList", u"Add"},
            {"translateConstructorUpdate", u"Update"},
            {"translateConstructorHP", u"HP %d"},
            {"translateConstructorShield", u"Shield %d"},
            {"translateConstructorArmour", u"Armour %d"},
            {"translateConstructorSpeed", u"Speed %d"},
            {"translateConstructorToGround", u"Ground"},
            {"translateConstructorToAir", u"Air"},
            {"translateConstructorDamage", u"Damage %d"},
            {"translateConstructorRange", u"Range %d"},
            {"translateConstructorAmmo", u"Ammo %d"},
            {"translateConstructorAmmoMiner", u"Ammo %d mines %d"},
            {"translateConstructorCost", u"Cost %d"},
            {"translateConstructorTimeSec", u"%d s"},
            {"translateConstructorTimeMinSec", u"%d min %d s"},
            {"translateConstructorTimeMin", u"%d min"},
            {"translateFullDialogInfoGamePaused", u"Paused"},
        };
        InstallSkins();
        GameServices().pacing = &pacing;
        GameRecord().state = eGameSingle;
        ProgramContext().Bind<IInterfaceHost>(&host);

        EnterWorld(0, 0, 0, 64, 64);
        player = EnterPlayer(0);
        player->race = 1;
        player->playerType = 1;
        player->tech->BuildAvailableTypes(player, 1);
        controller = new CGameInterface();
        controller->SetWorldPlayer(player->GetWorldPlayer(0));
        GameRecord().interface = controller;
    }
    void TearDown() override
    {
        Close();
        for (TRefPtr<playertest::RecordingActive>& object : bare)
            object->ClearFlagBits(ObjectFlag::Alive);
        bare.clear();
        GameRecord().interface = nullptr;
        controller->Release();
        GameSessionFlags() = 0;
        ProgramContext().Bind<IInterfaceHost>(nullptr);
        ProgramContext().Bind<ITranslator>(previousTranslate);
        PanelOptions() = optionsSaved;
        PanelConsoleVariables() = consoleSaved;
        CPlayerTech::SetDesignNamer(nullptr);
        StopParameterDatabase();
        PlayersTest::TearDown();
    }

    void InstallSkins()
    {
        CToolkit& t = f.toolkit;
        t.AddTexture(TRefPtr<CToolkitTexture>::Adopt(new CToolkitTexture("Frames", 64, 64, 1)).Get());
        t.SetSkin(0, MakeSkin(0).Get());
        t.SetSkin(2, MakeTextSkin(0, 0).Get());
        TRefPtr<CSkin> textButton = MakeTextSkin(2, 0);
        textButton->m_fixedHeight = 20;
        t.SetSkin(3, textButton.Get());
        // Radio items: a 12-pixel box with its caption (skin 2) beside it.
        TRefPtr<CSkin> radio = MakeTextSkin(0, 0);
        radio->m_fixedWidth = radio->m_fixedHeight = 12;
        SetRecords(radio.Get(), 0, {{2, {2}}});
        t.SetSkin(5, radio.Get());
        TRefPtr<CSkin> box = MakeTextSkin(2, 0);
        SetRecords(box.Get(), 0, {{1, {16}}, {2, {13, 10, 12, 18}}});
        t.SetSkin(6, box.Get());
        t.SetSkin(7, MakeSkin(2).Get());
        for (int32_t n : {10, 13, 12, 14, 16, 18})
            t.SetSkin(n, MakeSkin(0, 16, 16).Get());
        TRefPtr<CSkin> tab = MakeTextSkin(3, 0);
        tab->m_fixedHeight = 20;
        t.SetSkin(22, tab.Get());
        TRefPtr<CSkin> tabs = MakeTextSkin(4, 0);
        SetRecords(tabs.Get(), 0, {{2, {22}}});
        t.SetSkin(8, tabs.Get());
        t.SetSkin(19, MakeTextSkin(2, 0).Get());
        t.SetSkin(20, MakeTextSkin(2, 0).Get());
        t.SetSkin(21, MakeSkin(0).Get());
        TRefPtr<CSkin> combo = MakeTextSkin(2, 0);
        SetRecords(combo.Get(), 0, {{2, {13, 10, 12, 18, 6, 47}}});
        t.SetSkin(54, combo.Get());
        t.SetSkin(47, MakeTextSkin(0, 0).Get());
        for (int32_t n : {41, 42, 43, 44}) {
            TRefPtr<CSkin> arrow = MakeSkin(0, 16, 10);
            arrow->m_fixedWidth = 16;
            t.SetSkin(n, arrow.Get());
        }
        for (int32_t n : {37, 39, 45, 46, 53, 55}) {
            TRefPtr<CSkin> square = MakeSkin(0, 16, 16);
            square->m_fixedWidth = square->m_fixedHeight = 16;
            t.SetSkin(n, square.Get());
        }
        for (int32_t n : {52, 56, 61})
            t.SetSkin(n, MakeTextSkin(0, 0).Get());
        TRefPtr<CSkin> cell = MakeSkin(0, 24, 24);
        cell->m_fixedWidth = cell->m_fixedHeight = 24;
        t.SetSkin(100, cell.Get());
    }

    // The designer made by the program's factory and held by the controller as its screen
    // dialog, so that the controller's notices reach it.
    CUnitDesignerDialog* Open(int32_t mode = 0, CGameObject* building = nullptr)
    {
        TRefPtr<IScreenDialog> screen = TRefPtr<IScreenDialog>::Adopt(factory.CreateUnitDesigner(mode, building));
        EXPECT_TRUE(screen);
        TestAccess::Panels(*controller).openDialog = screen;
        designer = screen ? static_cast<CUnitDesignerScreen*>(screen.Get())->Dialog() : nullptr;
        return designer.Get();
    }
    // A live object of the world player on the map, without a template.
    CGameObject* Bare()
    {
        bare.push_back(TRefPtr<playertest::RecordingActive>::Adopt(new playertest::RecordingActive));
        CGameObject* object = bare.back().Get();
        object->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed);
        object->SetOwner(WorldPlayer());
        return object;
    }
    void Close()
    {
        if (designer && designer->IsAlive() != 0)
            designer->EndDialog(-1);
        designer = TRefPtr<CUnitDesignerDialog>();
    }

    // The dialog procedure's messages.
    void Command(int32_t id) { designer->HandleMessage(0, id, 0); }
    // Checks the radio item of the code (it must be listed) and shows its elements.
    void CheckRadio(int32_t code)
    {
        const std::vector<int32_t>& codes = designer->Edit().radioCodes;
        const auto at = std::find(codes.begin(), codes.end(), code);
        ASSERT_NE(at, codes.end()) << "no radio item " << code;
        Command(DesignerItem::Radio0 + static_cast<int32_t>(at - codes.begin()));
    }
    // Chooses the offered element with that template reference for the radio item of the code.
    void Choose(int32_t code, int32_t ref)
    {
        CheckRadio(code);
        const std::vector<int32_t>& refs = designer->Edit().elementRefs;
        const auto at = std::find(refs.begin(), refs.end(), ref);
        ASSERT_NE(at, refs.end()) << "element " << std::hex << ref << " is not offered";
        designer->ChooseElement(static_cast<int32_t>(at - refs.begin()));
    }
    std::vector<std::u16string> RadioCaptions() const
    {
        std::vector<std::u16string> out;
        for (int32_t i = 0; i < designer->GetRadioCount(); ++i)
            out.emplace_back(designer->GetRadioButton(i)->GetText().View());
        return out;
    }
    std::u16string NameBoxText() const
    {
        auto* box = dynamic_cast<CEditBox*>(designer->GetItem(DesignerItem::NameBox));
        return box != nullptr ? std::u16string(box->GetText().View()) : u"<none>";
    }
    void TypeName(const char16_t* text)
    {
        auto* box = dynamic_cast<CEditBox*>(designer->GetItem(DesignerItem::NameBox));
        ASSERT_NE(box, nullptr);
        box->SetText(CRefWString(text));
        designer->HandleMessage(kMessageEditChanged, DesignerItem::NameBox, 0);
    }
    static bool Shown(CUIElement* element)
    {
        auto* control = dynamic_cast<CControl*>(element);
        return control != nullptr && (control->GetStateBits() & kControlHidden) == 0;
    }
    CWorldPlayer* WorldPlayer() { return player->GetWorldPlayer(0); }
    // The world player carries out what the controller queued.
    void RunOrders() { WorldPlayer()->Tick(0); }

    STextFixture f;
    CPacing pacing;
    CHost host;
    CPlayer* player = nullptr;
    CGameInterface* controller = nullptr;
    CUnitDesignerScreenFactory factory;
    TRefPtr<CUnitDesignerDialog> designer;
    std::vector<TRefPtr<playertest::RecordingActive>> bare;
    SPanelOptions optionsSaved;
    SPanelConsoleVariables consoleSaved;
    CTranslateFunction translator{&Translate};
    ITranslator* previousTranslate = nullptr;
};

} // namespace designertest
