// The unit designer as the player uses it: opening and closing with the pause, blocked input,
// choosing a chassis, shield, weapons and sub-slot items, completeness, the figures, and the
// design list through the controller's order path down to a production order.

#include "tests/screens/designer/designer_fixture.h"

#include "interface/controller/unit_designer_factory.h"
#include "objects/commands/command.h"
#include "players/profiles/profiles.h"
#include "players/world/building_services.h"
#include "screens/designer/unit_designer_screen.h"
#include "screens/options/key_bindings.h"

#include <algorithm>
#include <map>

namespace designertest {
namespace {

// Actions pass through two stages: Choose and Command work on the dialog and may leave an order
// pending, and RunOrders lets the world player carry it out. Only then do the design list and the
// dialog's pages show the result, so a test must call RunOrders before it looks there.
class DesignerDialogTest : public DesignerTest {
protected:
    // A design of the Rover with the Gun and the Radar, as the player puts it together.
    void BuildRoverGunRadar()
    {
        Choose(RadioCode::Chassis, K(techtest::Rover, 0));
        Choose(0, K(techtest::Gun, 0));
        Choose(1, K(techtest::Radar, 0));
    }
    // Counts every order the world player still has pending, not only those about designs, so the
    // number is useful only when the queue was empty before.
    int32_t PendingDesignOrders() { return static_cast<int32_t>(WorldPlayer()->pendingOrders.size()); }
    // A Rover with the Gun and the Radar listed for the player (as a script lists it), told apart
    // from the others by its identifier.
    int32_t ListDesign(uint8_t tag)
    {
        // The design is registered directly, without the dialog or an order, so it needs no
        // RunOrders. The returned number is the one by which the dialog and its pages know the
        // design.
        CUnitDesignEntry entry;
        entry.templateRef = K(techtest::Rover, 0);
        entry.places[0].part = K(techtest::Gun, 0);
        entry.places[1].part = K(techtest::Radar, 0);
        entry.identifier[0] = tag;
        entry.name = CRefWString(u"Listed");
        return player->RegisterDesign(CUnitDesign(entry));
    }
    const CUnitDesignList& Designs() { return player->tech->designs; }
};

// The dialog pauses only a local, running game with the option set, and it must remember whether
// the pause is its own. In the last row the game was paused before, so closing has to leave it
// paused; in a network session the pacing is left alone.
TEST_F(DesignerDialogTest, OpeningPausesARunningLocalGameOnlyWhenTheOptionsAskAndClosingGivesItBack)
{
    const struct {
        const char* what;
        int32_t option;
        bool session, pausedBefore;
        bool pausedWhileOpen, pausedAfter;
    } rows[] = {
        {"option set", 1, false, false, true, false},
        {"option cleared", 0, false, false, false, false},
        {"network session", 1, true, false, false, false},
        {"paused by someone else", 1, false, true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetPauseInConstructionDialog(row.option);
        GameSessionFlags() = row.session ? 2 : 0;
        pacing.paused = row.pausedBefore;
        // A left-over entry shows that opening empties the list; without it a count of 0 would
        // prove nothing.
        UpgradableObjects().Add(Bare());
        Open();
        EXPECT_EQ(pacing.paused, row.pausedWhileOpen);
        EXPECT_EQ(FullScreenDialogOpen(), 1);
        EXPECT_EQ(UpgradableObjects().GetCount(), 0) << "a designer starts without the lists of an earlier one";
        Close();
        EXPECT_EQ(pacing.paused, row.pausedAfter);
        EXPECT_EQ(FullScreenDialogOpen(), 0);
        GameSessionFlags() = 0;
    }
    SetPauseInConstructionDialog(1);
}

TEST_F(DesignerDialogTest, ANetworkPauseBlocksEverythingButEscapeAndTheCloseButton)
{
    GameSessionFlags() = 2;
    pacing.paused = true;
    Open();
    // These two checks make sure that the click below had something to change: a new design with
    // at least one chassis on offer.
    ASSERT_EQ(designer->Edit().editState, DesignerEdit::NewDesign);
    ASSERT_GT(designer->GetElementButtonCount(), 0);
    Command(DesignerItem::Element0);
    EXPECT_EQ(designer->Edit().editedEntry.templateRef, -1) << "the chassis button is ignored";
    // Message 517 is the release of the right button, here over the strip; Escape, code 27, must
    // still get through after it.
    designer->HandleMessage(517, 0, PackPoint(designer->Geometry().elementStripRect.left + 2,
                                              designer->Geometry().elementStripRect.top + 2));
    designer->HandleMessage(257, 0, 27);
    EXPECT_EQ(designer->IsAlive(), 0) << "Escape closes";

    Open();
    Command(DesignerItem::Close);
    EXPECT_EQ(designer->IsAlive(), 0);
}

// Takes one design from the empty state to the finished one. The radio items say what can be
// edited, and the element strip shows what fits the checked one. Completeness asks for a weapon in
// both slots; the shield is optional, as the Add button appears before one is chosen.
TEST_F(DesignerDialogTest, ANewDesignStartsWithTheChassisAndBecomesCompleteWhenEverySlotHasAWeapon)
{
    Open();
    EXPECT_EQ(RadioCaptions(), (std::vector<std::u16string>{u"Chassis"}));
    EXPECT_FALSE(Shown(designer->GetItem(DesignerItem::PrimaryAction)));
    const std::vector<int32_t> chassis = designer->Edit().elementRefs;
    EXPECT_EQ(chassis, (std::vector<int32_t>{K(techtest::Rover, 0), K(Fortress, 0)}))
        << "the available chassis of the technology, in its order";
    EXPECT_EQ(designer->Edit().elementPrices[0], 100);

    Choose(RadioCode::Chassis, K(techtest::Rover, 0));
    EXPECT_EQ(RadioCaptions(), (std::vector<std::u16string>{u"Rover", u"No shield", u"Slot 1", u"Slot 2"}));
    EXPECT_EQ(NameBoxText(), u"Rover");
    EXPECT_EQ(designer->Edit().currentRadioItem, 0);

    CheckRadio(0);
    EXPECT_EQ(designer->Edit().elementRefs, (std::vector<int32_t>{K(techtest::Gun, 0), K(Launcher, 0), K(Rack, 0)}))
        << "the weapons whose mask fits slot 1 (0x3), not the Radar (0x5) or the items";
    // The default name is built from the chassis name and the short names of the chosen parts, so
    // it grows as slots are filled: Rover, then Rover G.
    Choose(0, K(techtest::Gun, 0));
    EXPECT_EQ(NameBoxText(), u"Rover G");
    EXPECT_EQ(RadioCaptions()[2], u"Gun");
    EXPECT_EQ(designer->Edit().addEnabled, 0) << "slot 2 is still empty";
    EXPECT_FALSE(Shown(designer->GetItem(DesignerItem::PrimaryAction)));

    Choose(1, K(techtest::Radar, 0));
    EXPECT_EQ(designer->Edit().addEnabled, 1);
    EXPECT_EQ(designer->Edit().updateEnabled, 0);
    auto* primary = dynamic_cast<CButton*>(designer->GetItem(DesignerItem::PrimaryAction));
    ASSERT_NE(primary, nullptr);
    EXPECT_TRUE(Shown(primary));
    EXPECT_EQ(std::u16string(primary->GetText().View()), u"Add");
    EXPECT_FALSE(Shown(designer->GetItem(DesignerItem::SecondaryAction)));

    Choose(RadioCode::Shield, K(techtest::Shields, 0));
    EXPECT_EQ(RadioCaptions()[1], u"Shield");
    const auto text = [&](int32_t id) {
        return std::u16string(dynamic_cast<CControl*>(designer->GetItem(id))->GetText().View());
    };
    EXPECT_EQ(text(DesignerItem::BodyFigures), u"HP 500\nShield 100\nArmour 20\nSpeed 0");
    EXPECT_EQ(text(DesignerItem::CostFigure), u"Cost 175") << "chassis 100, gun 20, radar 5, shield 50";
    EXPECT_EQ(text(DesignerItem::TimeFigure), u"0 s");

    // Clearing the chassis of a new design empties it again.
    CheckRadio(RadioCode::Chassis);
    // ClearElement works on the checked radio item, which is why the chassis is checked first.
    // Without a chassis there are no slots, so the other radio items go too and Add is no longer
    // possible.
    designer->ClearElement();
    EXPECT_EQ(RadioCaptions(), (std::vector<std::u16string>{u"Chassis"}));
    EXPECT_EQ(designer->Edit().addEnabled, 0);
}

// An item in a sub-slot survives a change of weapon only when the new weapon takes it. Three
// outcomes are tried: the same weapon keeps the item, one with another mask empties the sub-slot,
// and one without a sub-slot removes the radio item as well.
TEST_F(DesignerDialogTest, ASubSlotItemComesWithItsWeaponAndGoesWhenItNoLongerFits)
{
    Open();
    Choose(RadioCode::Chassis, K(techtest::Rover, 0));
    Choose(0, K(Launcher, 0));
    // The sub-slot has code 4 and is put in right after its weapon, which pushes slot 2 from
    // position 3 to 4. Captions are read by position while Choose goes by code, so "Item 1" is
    // caption 3 but code 4.
    EXPECT_EQ(designer->Edit().radioCodes, (std::vector<int32_t>{RadioCode::Chassis, RadioCode::Shield, 0, 4, 1}));
    EXPECT_EQ(RadioCaptions()[3], u"Item 1");
    CheckRadio(4);
    EXPECT_EQ(designer->Edit().elementRefs, (std::vector<int32_t>{K(Missile, 0)})) << "items of the launcher's mask";
    Choose(4, K(Missile, 0));
    EXPECT_EQ(RadioCaptions()[3], u"Missile");
    EXPECT_EQ(NameBoxText(), u"Rover L M");

    Choose(0, K(Launcher, 0));
    EXPECT_EQ(designer->Edit().editedEntry.places[0].second, K(Missile, 0)) << "the item still fits";

    Choose(0, K(Rack, 0));
    EXPECT_EQ(designer->Edit().editedEntry.places[0].second, -1) << "a missile does not fit the rack";
    EXPECT_EQ(designer->Edit().radioCodes, (std::vector<int32_t>{RadioCode::Chassis, RadioCode::Shield, 0, 4, 1}));
    EXPECT_EQ(RadioCaptions()[3], u"Item 1");

    Choose(4, K(Bomb, 0));
    Choose(0, K(techtest::Gun, 0));
    EXPECT_EQ(designer->Edit().radioCodes, (std::vector<int32_t>{RadioCode::Chassis, RadioCode::Shield, 0, 1}))
        << "a weapon without a sub-slot takes the item and its radio item away";
    EXPECT_EQ(designer->Edit().editedEntry.places[0].flags, DesignPlace::Permitted | DesignPlace::PartChosen);
}

// A slot without a radio item still has to be filled before Add is offered. Slot 1 of this chassis
// refuses to be emptied: ClearElement leaves the gun in place.
TEST_F(DesignerDialogTest, HiddenSlotsCountForCompletenessAndFixedWeaponsStay)
{
    Open();
    Choose(RadioCode::Chassis, K(Fortress, 0));
    EXPECT_EQ(designer->Edit().radioCodes, (std::vector<int32_t>{RadioCode::Chassis, 0}))
        << "no shield table, and slot 2 is hidden";
    Choose(0, K(techtest::Gun, 0));
    EXPECT_EQ(designer->Edit().addEnabled, 0) << "the hidden slot has no weapon yet";
    designer->ClearElement();
    EXPECT_EQ(designer->Edit().editedEntry.places[0].part, K(techtest::Gun, 0)) << "slot 1 keeps its weapon";

    // The hidden slot cannot be reached through a radio item, so the test writes the entry itself.
    // The part and its PartChosen flag are set together, and CheckEditedDesign is called because a
    // direct write does not update addEnabled.
    CUnitDesignEntry& entry = designer->MutableEdit().editedEntry;
    entry.places[1].part = K(techtest::Gun, 0);
    entry.places[1].flags |= DesignPlace::PartChosen;
    designer->CheckEditedDesign();
    EXPECT_EQ(designer->Edit().addEnabled, 1);
}

TEST_F(DesignerDialogTest, TheShieldItemNeedsAShieldOfTheChassisTableOrOneChosen)
{
    Open();
    Choose(RadioCode::Chassis, K(techtest::Rover, 0));
    ASSERT_NE(designer->FindRadioItem(RadioCode::Shield), -1);
    Choose(RadioCode::Shield, K(techtest::Shields, 0));
    // With the technology's shield types gone, only the chosen shield keeps the radio item.
    // ApplyEditedEntry rebuilds the items from the entry, so it is called again after each change.
    player->tech->shieldTypes.Clear();
    designer->ApplyEditedEntry(designer->Edit().editedEntry);
    EXPECT_NE(designer->FindRadioItem(RadioCode::Shield), -1) << "a chosen shield stays";
    designer->MutableEdit().editedEntry.shieldIndex = -1;
    designer->ApplyEditedEntry(designer->Edit().editedEntry);
    EXPECT_EQ(designer->FindRadioItem(RadioCode::Shield), -1);
}

// The full way of a design: the designer adds it through the controller (opened by its toggle),
// the world player registers it, the design page lists it and the production order reaches the
// factory that makes it.
TEST_F(DesignerDialogTest, AnAddedDesignReachesTheDesignListItsPageAndProduction)
{
    // The controller makes the designer through the bound factory, so the binding has to come
    // before the toggle.
    ProgramContext().Bind<IUnitDesignerFactory>(&factory);
    controller->OpenUnitDesigner();
    IScreenDialog* screen = controller->ShownScreenDialog();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Kind(), DialogKind::UnitDesigner);
    // The kind was checked above, so the static cast holds. The fixture's pointer is set by hand
    // because Open was not used, and the steps below go through it.
    designer = static_cast<CUnitDesignerScreen*>(screen)->Dialog();
    controller->OpenUnitDesigner();
    EXPECT_EQ(controller->ShownScreenDialog(), screen) << "a second toggle keeps the designer";

    BuildRoverGunRadar();
    Command(DesignerItem::PrimaryAction);
    EXPECT_EQ(designer->Edit().editState, DesignerEdit::NewDesign) << "the edit starts over";
    EXPECT_EQ(designer->Edit().editedEntry.templateRef, -1);
    EXPECT_EQ(Designs().GetCount(), 0) << "nothing is listed before the world player takes it";
    RunOrders();
    ASSERT_EQ(Designs().GetCount(), 1);
    const CUnitDesign& listed = Designs()[0];
    EXPECT_EQ(std::u16string(listed.name.View()), u"Rover G R");
    ASSERT_GE(designer->GetPageCount(), 3);
    EXPECT_EQ(designer->GetPage(0)->designIds, (std::vector<int32_t>{listed.designNumber})) << "armed tanks";
    EXPECT_TRUE(designer->GetPage(1)->designIds.empty());

    // The production page orders it from the factory.
    class CKindBuildings : public CPlayerBuildingServices {
    public:
        // Only the test's own building reports kind 15; others get -1, so it is the one that can
        // take the production order.
        int GetBuildingKind(CGameObject* building) override { return building == factory ? 15 : -1; }
        CGameObject* factory = nullptr;
    } buildings;
    ProgramContext().Bind<CPlayerBuildingServices>(&buildings);
    buildings.factory = Bare();
    WorldPlayer()->AddBuilding(buildings.factory, 0);
    controller->ChangeProduction(listed.designNumber, 1);
    ASSERT_EQ(WorldPlayer()->pendingOrders.size(), 1u);
    EXPECT_EQ(WorldPlayer()->pendingOrders[0].command->GetNumber(), 303);
    EXPECT_EQ(WorldPlayer()->pendingOrders[0].command->m_parameter, listed.designNumber);
    // `buildings` is local to this test, so it is unbound before it goes out of scope.
    ProgramContext().Bind<CPlayerBuildingServices>(nullptr);

    screen->Close(-1);
    EXPECT_EQ(controller->ShownScreenDialog(), nullptr);
    ProgramContext().Bind<IUnitDesignerFactory>(nullptr);
}

// Three passes with the same equipment: the first lists it, the second has nothing new and sends
// no order, and the third differs only in its name, so the listed design is renamed.
TEST_F(DesignerDialogTest, TheSameEquipmentIsListedOnceAndOnlyANewNameIsSent)
{
    Open();
    BuildRoverGunRadar();
    Command(DesignerItem::PrimaryAction);
    RunOrders();
    ASSERT_EQ(Designs().GetCount(), 1);

    BuildRoverGunRadar();
    Command(DesignerItem::PrimaryAction);
    EXPECT_EQ(PendingDesignOrders(), 0) << "same equipment, same name: nothing is sent";
    EXPECT_EQ(designer->Edit().editState, DesignerEdit::NewDesign);

    BuildRoverGunRadar();
    TypeName(u"Tank");
    Command(DesignerItem::PrimaryAction);
    RunOrders();
    ASSERT_EQ(Designs().GetCount(), 1) << "the listed design takes the new name instead of a second copy";
    EXPECT_EQ(std::u16string(Designs()[0].name.View()), u"Tank");
}

// Two forms of the name are in play: the box shows it without markup, the list stores it with
// markup. Comparing the typed text with the stored name must allow for that, or typing the shown
// name again would count as a change.
TEST_F(DesignerDialogTest, ALoadedDesignOffersUpdateOnceItDiffersAndItsNameFollowsTheRules)
{
    Texts()["translateShortGun"] = u"<1>G<*>";
    Open();
    BuildRoverGunRadar();
    EXPECT_EQ(NameBoxText(), u"Rover G R") << "the box shows the default name without its markup";
    Command(DesignerItem::PrimaryAction);
    RunOrders();
    ASSERT_EQ(Designs().GetCount(), 1);
    const int32_t id = Designs()[0].designNumber;
    EXPECT_EQ(std::u16string(Designs()[0].name.View()), u"Rover <1>G<*> R") << "stored with its markup";

    // Selecting loads the design into the edit. Page and index say where it is listed, and while
    // nothing is changed no action is offered.
    designer->SelectDesignById(id);
    EXPECT_EQ(designer->Edit().editState, DesignerEdit::ListedDesign);
    EXPECT_EQ(designer->Edit().selectedPage, 0);
    EXPECT_EQ(designer->Edit().selectedIndex, 0);
    EXPECT_EQ(designer->FindRadioItem(RadioCode::Chassis), -1) << "a listed design keeps its chassis";
    EXPECT_EQ(NameBoxText(), u"Rover G R");
    EXPECT_FALSE(Shown(designer->GetItem(DesignerItem::PrimaryAction)));

    TypeName(u"Rover G R");
    EXPECT_EQ(designer->Edit().updateEnabled, 0) << "the typed default name is the stored one";
    TypeName(u"Scout");
    // A changed design can be listed as a further one or replace the loaded one, so both flags are
    // set. With two actions the primary button means Update, while for a new design it meant Add.
    EXPECT_EQ(designer->Edit().addEnabled, 1);
    EXPECT_EQ(designer->Edit().updateEnabled, 1);
    EXPECT_TRUE(Shown(designer->GetItem(DesignerItem::SecondaryAction)));
    Command(DesignerItem::PrimaryAction); // "Update"
    EXPECT_EQ(designer->Edit().awaitingDesign, 1);
    RunOrders();
    EXPECT_EQ(std::u16string(Designs()[0].name.View()), u"Scout");
    EXPECT_EQ(designer->Edit().editState, DesignerEdit::ListedDesign) << "the edit stays loaded";

    // A weapon change in the unit designer replaces the player's name by the default name.
    Choose(0, K(Launcher, 0));
    EXPECT_EQ(NameBoxText(), u"Rover L R");

    // Deleting empties the edit at once, while the list and the pages follow when the order runs.
    Command(DesignerItem::Delete);
    EXPECT_EQ(designer->Edit().editState, DesignerEdit::None);
    RunOrders();
    EXPECT_EQ(Designs().GetCount(), 0);
    EXPECT_TRUE(designer->GetPage(0)->designIds.empty()) << "the pages follow the list";
}

// The selected design keeps its selection where the list's changes take it, in view when it was
// in view or was the design that moved; when it goes, the edit goes with it.
TEST_F(DesignerDialogTest, TheSelectionFollowsItsDesignThroughTheListsChanges)
{
    Open();
    std::vector<int32_t> ids;
    for (uint8_t tag = 1; tag <= 12; ++tag)
        ids.push_back(ListDesign(tag));
    CDesignTabPanel* page = designer->GetPage(0);
    // Pages show the newest design first, so after the reversal `ids[n]` is the design at page
    // index n. That holds only until the first move below.
    std::reverse(ids.begin(), ids.end());
    ASSERT_EQ(page->designIds, ids) << "each listed design reaches its page, the newest first";
    const int32_t visible = page->GetVisibleCount();
    ASSERT_GT(visible, 0);
    ASSERT_LT(visible, 12) << "the page must scroll for this test";
    const auto inView = [&](int32_t index) {
        return index >= page->GetFirstVisible() && index < page->GetFirstVisible() + visible;
    };

    designer->SelectDesignById(ids[0]);
    // Moving index 0 behind index 11 brings the others up by one, so the selected design goes from
    // the top of the page to its end, which is out of view unless the page scrolls.
    player->MoveDesignAfter(ids[0], ids[11]);
    EXPECT_EQ(page->GetDesignId(11), ids[0]);
    EXPECT_EQ(designer->Edit().selectedIndex, 11);
    EXPECT_EQ(designer->Edit().selectedPage, 0);
    EXPECT_EQ(designer->Edit().editState, DesignerEdit::ListedDesign);
    EXPECT_TRUE(inView(11)) << "the moved design stays in view";
    // Slot buttons are numbered from the first visible design, so the scroll position is
    // subtracted from the page index.
    if (CAnimButton* button = page->GetSlotButton(11 - page->GetFirstVisible())) {
        EXPECT_NE(button->IsChecked(), 0);
    }

    // Out of view, the selection follows a move of other designs without scrolling to it.
    page->SetScrollPosition(0);
    const int32_t first = page->GetFirstVisible();
    ASSERT_FALSE(inView(11));
    player->MoveDesignAfter(ids[2], ids[1]);
    EXPECT_EQ(page->GetFirstVisible(), first);
    EXPECT_EQ(designer->Edit().selectedIndex, 11);

    // An update the designer sent is awaited: another design's notice changes nothing, its own
    // notice loads the design as it is listed now.
    designer->SelectDesignById(ids[5]);
    TypeName(u"Scout");
    Command(DesignerItem::PrimaryAction);
    ASSERT_EQ(designer->Edit().awaitingDesign, 1);
    // This notice arrives between the sending of the update and its execution. If it loaded the
    // edit again, the typed name would be lost, so the dialog waits for the notice of the design
    // it sent.
    player->MoveDesignAfter(ids[3], ids[4]);
    EXPECT_EQ(designer->Edit().awaitingDesign, 1);
    EXPECT_EQ(designer->Edit().updateEnabled, 1) << "not loaded again yet";
    RunOrders();
    EXPECT_EQ(designer->Edit().awaitingDesign, 0);
    EXPECT_EQ(designer->Edit().updateEnabled, 0) << "loaded as listed";
    EXPECT_EQ(designer->Edit().editedDesignId, ids[5]);
    EXPECT_EQ(NameBoxText(), u"Scout");

    // Removed elsewhere (a script), the selected design takes the edit with it.
    player->RemoveDesign(ids[5]);
    EXPECT_EQ(designer->Edit().selectedIndex, -1);
    EXPECT_EQ(designer->Edit().selectedPage, -1);
    EXPECT_EQ(designer->Edit().editState, DesignerEdit::None);
    EXPECT_EQ(page->GetDesignCount(), 11);
}

// The store button keeps the selected design in the player's profile (a second click takes it
// out again); the design stays selected on its page, which scrolls it into view.
TEST_F(DesignerDialogTest, TheStoreButtonKeepsTheSelectedDesignInTheProfileAndInView)
{
    // The store button depends on the current profile, so the profile is set before Open and reset
    // at the end to keep it from reaching other tests.
    CurrentProfile() = SPlayerProfile();
    CurrentProfile().folder = "Ann";
    Open();
    ASSERT_NE(designer->GetItem(DesignerItem::Store), nullptr) << "a player with a profile has the button";
    std::vector<int32_t> ids;
    for (uint8_t tag = 1; tag <= 12; ++tag)
        ids.push_back(ListDesign(tag));
    CDesignTabPanel* page = designer->GetPage(0);
    const int32_t last = page->GetDesignCount() - 1;
    designer->SelectDesignById(page->GetDesignId(last));
    // The selected design is the last of twelve; scrolling to the top puts it out of view, so the
    // check after the click shows that storing brings it back.
    page->SetScrollPosition(0);
    ASSERT_GE(last, page->GetFirstVisible() + page->GetVisibleCount()) << "out of view";
    const CUnitDesign* design = player->tech->FindDesign(page->GetDesignId(last));
    ASSERT_NE(design, nullptr);

    Command(DesignerItem::Store);
    EXPECT_EQ(controller->IsProfileDesign(*design), 1);
    EXPECT_EQ(designer->Edit().selectedIndex, last);
    EXPECT_EQ(designer->Edit().selectedPage, 0);
    EXPECT_GE(last, page->GetFirstVisible());
    EXPECT_LT(last, page->GetFirstVisible() + page->GetVisibleCount()) << "scrolled into view";
    Command(DesignerItem::Store);
    EXPECT_EQ(controller->IsProfileDesign(*design), 0);
    CurrentProfile() = SPlayerProfile();
}

TEST_F(DesignerDialogTest, DraggingTheElementStripScrollsByCellsAndItsReleaseKeepsTheChoice)
{
    Open();
    SDesignerGeometry& g = designer->MutableGeometry();
    ASSERT_GT(g.visibleElements, 0);
    // More chassis than the two rows hold.
    CUnitDesignerDialog::SEdit& edit = designer->MutableEdit();
    // Two rows hold 2 * visibleElements, so this list is long enough to scroll. For 4 columns it
    // has 18 elements in halves of 9, and the strip can scroll as far as column 5. Prices run
    // parallel to the elements, one for each, and must be resized with them.
    edit.elementRefs.assign(size_t(4 * g.visibleElements + 2), K(techtest::Rover, 0));
    edit.elementPrices.assign(edit.elementRefs.size(), 100);
    designer->FillElementStrip(0);
    designer->PickElementButton(0, false);
    ASSERT_EQ(designer->Edit().chosenElement, 0);

    const int32_t x = g.elementStripRect.left + 40, y = g.elementStripRect.top + 10;
    constexpr uint32_t kRight = 0x02;
    // The first move with the button held only sets the point from which the drag is measured; the
    // result is -1 until the drag starts and 2 from then on.
    EXPECT_EQ(designer->OnMouseMove(x, y, kRight), -1);
    EXPECT_EQ(designer->OnMouseMove(x - 3, y, kRight), -1) << "below 5 pixels the drag has not started";
    EXPECT_EQ(g.firstElement, 0);
    EXPECT_EQ(designer->OnMouseMove(x - 5, y, kRight), 2) << "the drag starts at 5 pixels";
    // The host keeps the position in eighths of a pixel, hence the factor 8. Since the cursor is
    // put back to the anchor at x - 5, later moves are measured from there and not from the
    // position reported last, so a third of a cell to either side is one column.
    EXPECT_EQ(host.mouseX8, (x - 5) * 8) << "the cursor is held at the anchor";
    EXPECT_EQ(designer->OnMouseMove(x - 5 - g.cellSize / 3, y, kRight), 2);
    EXPECT_EQ(g.firstElement, 1) << "a third of a cell to the left scrolls one column forward";
    EXPECT_EQ(designer->OnMouseMove(x - 5 + g.cellSize / 3, y, kRight), 2);
    EXPECT_EQ(g.firstElement, 0);

    // A right-button release over the strip otherwise clears the choice, so the dialog has to know
    // that this one ends a drag.
    designer->HandleMessage(517, 0, PackPoint(x, y));
    EXPECT_EQ(designer->Drag().dragging, 0);
    EXPECT_EQ(designer->Edit().chosenElement, 0) << "the release that ends a drag clears nothing";

    designer->OnMouseWheel(x, y, -120, 0);
    EXPECT_EQ(g.firstElement, 1);
    designer->OnMouseWheel(x, y, 120, 0);
    EXPECT_EQ(g.firstElement, 0);
}

TEST_F(DesignerDialogTest, TheCommandGridPagesByARowWhenItsCommandsDoNotFit)
{
    Open();
    SDesignerGeometry& g = designer->MutableGeometry();
    // The grid is forced to 3 by 2 with paging on, and seven commands are one more than its six
    // places. The arrows take one row, so a single row of three is left and the first command
    // shown goes 0, 3, 6.
    g.commandColumns = 3;
    g.commandRows = 2;
    g.commandRowsPaged = 1;
    std::vector<SDesignerCommand>& commands = designer->MutableEdit().commands;
    for (int32_t n = 0; n < 7; ++n)
        commands.push_back({10 + n, {{CRefWString(u"Option"), -1, 0}}});
    designer->ShowCommandPage(0);
    CUIElement* back = designer->GetItem(DesignerItem::CommandBack);
    CUIElement* forward = designer->GetItem(DesignerItem::CommandForward);
    EXPECT_TRUE(Shown(back));
    EXPECT_TRUE(Shown(forward));
    EXPECT_NE(dynamic_cast<CControl*>(back)->GetStateBits() & kControlDisabled, 0u);
    EXPECT_NE(designer->GetItem(DesignerItem::Command0 + 2), nullptr);
    EXPECT_EQ(designer->GetItem(DesignerItem::Command0 + 3), nullptr) << "one row while the arrows take room";

    Command(DesignerItem::CommandForward);
    EXPECT_EQ(designer->Edit().firstCommand, 3);
    EXPECT_EQ(dynamic_cast<CControl*>(back)->GetStateBits() & kControlDisabled, 0u);
    Command(DesignerItem::CommandForward);
    Command(DesignerItem::CommandForward);
    EXPECT_EQ(designer->Edit().firstCommand, 6) << "the last row is reached and no further";
    Command(DesignerItem::CommandBack);
    EXPECT_EQ(designer->Edit().firstCommand, 3);
}

} // namespace
} // namespace designertest
namespace designertest {
namespace {

// A listed design is drawn on its page: the page's own frame is made when the toolkit refreshes
// it, so its slot buttons draw too.
TEST_F(DesignerDialogTest, TheDesignPagesDrawTheirDesigns)
{
    Open();
    BuildRoverGunRadar();
    Command(DesignerItem::PrimaryAction);
    RunOrders();
    CDesignTabPanel* page = designer->GetPage(0);
    ASSERT_EQ(page->GetEntryCount(), 1);
    CAnimButton* button = page->GetSlotButton(0);
    ASSERT_NE(button, nullptr);
    const SUiRect slot = button->GetRect();
    // Earlier drawing is cleared, so only the rectangles of this one pass are counted.
    f.renderer.rects.clear();
    f.toolkit.DrawTopWindows();
    int drawn = 0;
    // Only rectangles that lie wholly inside the slot count, so anything larger drawn behind the
    // button cannot make the test pass.
    for (const SDrawnRect& d : f.renderer.rects)
        if (d.left >= float(slot.left) && d.right <= float(slot.right) && d.top >= float(slot.top) &&
            d.bottom <= float(slot.bottom))
            ++drawn;
    EXPECT_GT(drawn, 0) << "the design's button is drawn";
}

// The keys of the map view open the designer as a player opens it: the construction key (F1 by
// default) through the controller's shortcuts, once; Escape closes it; the mission can forbid it.
TEST_F(DesignerDialogTest, TheConstructionKeyOpensTheDesignerAndEscapeClosesIt)
{
    // Both services are needed: the shortcuts turn the key into the action, and the factory makes
    // the screen. `keys` is local, so it is unbound at the end of the test.
    CShortcutKeysService keys;
    ProgramContext().Bind<IShortcutKeys>(&keys);
    ProgramContext().Bind<IUnitDesignerFactory>(&factory);
    constexpr uint32_t kF1 = 0x3B;
    // Bit 0x02 of the mask forbids the designer. The key still returns 1, because a bound shortcut
    // counts as taken even when nothing opens.
    host.mask = 0x02;
    EXPECT_EQ(controller->OnKeyDown(kF1, 0), 1);
    EXPECT_EQ(controller->ShownScreenDialog(), nullptr) << "the mission disables the designer";
    host.mask = 0;
    EXPECT_EQ(controller->OnKeyDown(kF1, 0), 1);
    IScreenDialog* screen = controller->ShownScreenDialog();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->DesignerMode(), 0);
    designer = static_cast<CUnitDesignerScreen*>(screen)->Dialog();
    EXPECT_EQ(controller->OnKeyDown(kF1, 0), 1);
    EXPECT_EQ(controller->ShownScreenDialog(), screen);
    EXPECT_EQ(controller->OnKeyDown(0x2B, 0), 0) << "a key that no shortcut binds is not taken";
    EXPECT_EQ(controller->ShownScreenDialog(), screen);

    // The session is switched on while the designer is open, so Escape is also tried in a session;
    // pressing the key again then opens nothing, though it is still taken.
    GameSessionFlags() = 2;
    designer->HandleMessage(257, 0, 27);
    EXPECT_EQ(controller->ShownScreenDialog(), nullptr);
    EXPECT_EQ(controller->OnKeyDown(kF1, 0), 1);
    EXPECT_EQ(controller->ShownScreenDialog(), nullptr) << "a session waits for every player's information";
    ProgramContext().Bind<IUnitDesignerFactory>(nullptr);
    ProgramContext().Bind<IShortcutKeys>(nullptr);
}

} // namespace
} // namespace designertest
