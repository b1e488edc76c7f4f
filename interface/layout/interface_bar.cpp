/*
 * Builds the interface bar with its buttons, labels and menu, and brings it up to date with the
 * world of the current viewport. BuildInterfaceBar lays everything out in one pass with
 * SBarCursors, whose two edges close in as elements take their widths, so the order of the calls
 * is the order on the bar. The host's hide mask decides which elements are made. The finished bar
 * is kept in the interface state, where BarMenuProc, RefreshInterfaceBar and SetBarButtonChecked
 * look it up. RefreshInterfaceBar does nothing until there is both a bar and a world in the
 * current viewport.
 */
#include "interface/layout/interface_bar.h"

#include "core/text/translation.h"
#include "interface/controller/controller_menu.h"
#include "interface/controller/game_interface.h"
#include "interface/controller/options/shortcut_keys.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/input_dispatch.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/viewport_placement.h"
#include "ui/controls/button.h"
#include "ui/controls/control.h"
#include "ui/menu.h"
#include "ui/skin.h"
#include "ui/text/attached_text.h"
#include "ui/text/game_font.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_map.h"

#include <string>

namespace {

constexpr uint32_t kBarStyle = 0x10400001;
constexpr uint32_t kToggleStyle = 0x90000003;
constexpr uint32_t kButtonStyle = 0x90000000;
// Visible, centred text in the skin's font.
constexpr uint32_t kLabelStyle = 0x90800201;

// Skin records of the bar's elements.
constexpr int32_t kSkinBarLabel = 24;
constexpr int32_t kSkinNextLand = 25;
constexpr int32_t kSkinTunnels = 26;
constexpr int32_t kSkinMap = 27;
constexpr int32_t kSkinPanel = 28;
constexpr int32_t kSkinResearch = 57;
constexpr int32_t kSkinConstructor = 58;
constexpr int32_t kSkinAdvanced = 86;
constexpr int32_t kSkinAlliance = 176;
constexpr int32_t kSkinGiveMoney = 177;
constexpr int32_t kSkinObjectives = 178;

// Hide-mask bits of the bar and its elements.
constexpr uint32_t kHideBar = 0x40;
constexpr uint32_t kHideMap = 0x80;
constexpr uint32_t kHidePanel = 0x100;
constexpr uint32_t kHideNextLand = 0x200;
constexpr uint32_t kHideLandLabel = 0x400;
constexpr uint32_t kHideTunnels = 0x800;
constexpr uint32_t kHideAdvanced = 0x1000;
constexpr uint32_t kHideResearch = 0x2000;
constexpr uint32_t kHideConstructor = 0x4000;
constexpr uint32_t kHideAlliance = 0x8000;
constexpr uint32_t kHideGiveMoney = 0x10000;
constexpr uint32_t kHideObjectives = 0x20000;
constexpr uint32_t kHideMenu = 0x40000;
constexpr uint32_t kHideMoneyLabel = 0x80000;
constexpr uint32_t kHideEnergyLabel = 0x100000;
// The labels that show the mission's toolbar texts instead of their values.
constexpr uint32_t kToolbarLandName = 0x200000;
constexpr uint32_t kToolbarMoney = 0x400000;
constexpr uint32_t kToolbarEnergy = 0x800000;

// The commands whose shortcut keys the buttons' tooltips name; -1 none.
constexpr int32_t kActionMap = 220;
constexpr int32_t kActionPanel = 221;
constexpr int32_t kActionTunnels = 222;
constexpr int32_t kActionNextLand = 223;
constexpr int32_t kActionAdvanced = 265;
constexpr int32_t kActionResearch = 149;
constexpr int32_t kActionConstructor = 148;
constexpr int32_t kActionAlliance = 151;
constexpr int32_t kActionGiveMoney = 153;
constexpr int32_t kNoAction = -1;

// The measuring flags of the land name.
constexpr uint32_t kMeasureFlags = 64;

// Also used for the kToolbar bits, where a set bit means that the mission's text replaces the
// usual one, not that something is hidden.
bool Hides(uint32_t mask, uint32_t bit) { return (mask & bit) != 0; }
bool OtherTooltips() { return ControllerFlags().showOtherToolTips != 0; }

// The free places of the bar: a left cursor moving right and a right cursor moving left.
struct SBarCursors {
    // The free strip runs from left to right; margin is the gap left after each element taken.
    int32_t left, right, top, bottom, margin;

    // With left at 12, a margin of 12 and a width of 40, the element spans 12 to 52 and left moves
    // to 64. A width of 0 still uses up a margin.
    SUiRect TakeLeft(int32_t width)
    {
        const SUiRect rect{left, top, left + width, bottom};
        left = rect.right + margin;
        return rect;
    }
    // The mirror of TakeLeft: with right at 788, a margin of 12 and a width of 56, the element
    // spans 732 to 788 and right moves to 720.
    SUiRect TakeRight(int32_t width)
    {
        const SUiRect rect{right - width, top, right, bottom};
        right = rect.left - margin;
        return rect;
    }
};

// A missing record or one without a positive fixed width gives 0, so the element is still created,
// but with no width.
int32_t FixedWidth(int32_t record)
{
    const CSkin* skin = GetSkinRecord(record);
    return skin != nullptr && skin->m_fixedWidth > 0 ? skin->m_fixedWidth : 0;
}

// The width of an average character of the labels' font: the advance of '0' (0 without a font).
int32_t AverageCharacterWidth()
{
    // Measured with the font of the same skin record that AddLabel uses, so label widths follow
    // the font actually drawn.
    const CSkin* skin = GetSkinRecord(kSkinBarLabel);
    const CGameFont* font = skin != nullptr ? skin->GetPartFont(0) : nullptr;
    return font != nullptr ? font->GetAdvance(u'0') : 0;
}

// Replaces a control's tooltip by the text (none when it is empty).
void SetTooltip(CControl* control, const std::u16string& text)
{
    // Lets callers pass on the result of AddLabel unchecked, which is null when the label could
    // not be created.
    if (control == nullptr)
        return;
    // The old tooltip goes first in every case, which is why calling this with an empty text
    // simply removes it.
    if (CAttachedText* old = control->GetAttached()) {
        old->Destroy();
        control->AttachText(nullptr);
    }
    if (text.empty())
        return;
    TRefPtr<CAttachedText> tooltip = TRefPtr<CAttachedText>::Adopt(new CAttachedText(Toolkit()));
    tooltip->Attach(CRefWString(text.c_str()), control);
}

// A button's tooltip: the translation of its key, and on a line of its own the key bound to its
// command when there is one; only while the bar's tooltips are on.
void AttachButtonTooltip(CControl* button, const char* key, int32_t action)
{
    // With the switch off, a tooltip already on the button is left as it is. A null button, from a
    // failed AddButton, is accepted.
    if (!OtherTooltips() || button == nullptr)
        return;
    std::u16string text = Translate(key);
    const CRefWString shortcut = CommandShortcutText(action);
    if (!shortcut.IsEmpty())
        text += u"\n" + std::u16string(shortcut.View());
    SetTooltip(button, text);
}

// The result is a borrowed pointer, null on failure: the local reference ends with the function,
// so callers must not keep the pointer beyond the life of the bar.
CButton* AddButton(CDialog* bar, int32_t id, uint32_t style, int32_t record, const SUiRect& rect)
{
    TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
    if (!button->CreateEx(CRefWString(u""), style, 0, rect, bar, id, GetSkinRecord(record)))
        return nullptr;
    return button.Get(); // held by the bar
}

// Labels start empty. The land name is filled in by RefreshInterfaceBar. The pointer is borrowed
// under the same terms as that of AddButton.
CStaticText* AddLabel(CDialog* bar, int32_t id, const SUiRect& rect)
{
    TRefPtr<CStaticText> label = TRefPtr<CStaticText>::Adopt(new CStaticText);
    if (!label->Create(CRefWString(u""), kLabelStyle, rect, bar, id, GetSkinRecord(kSkinBarLabel)))
        return nullptr;
    return label.Get();
}

// The world slot the current viewport shows, -1 for none.
int CurrentWorldSlot()
{
    // Both tests are needed: a current viewport may be set in the state while the host has no such
    // viewport.
    const SInterfaceState& s = InterfaceState();
    return s.currentViewport >= 0 && InterfaceHost().HasViewport(s.currentViewport)
               ? InterfaceHost().ViewportWorldIndex(s.currentViewport)
               : -1;
}

// The mission's toolbar tooltip of a slot for the current world; empty without a controller.
std::u16string ToolbarTooltip(int32_t slot)
{
    const CGameInterface* controller = InterfaceController();
    const int world = CurrentWorldSlot();
    // The world is checked because it indexes the tooltip table. The slot is not, so callers must
    // pass a valid one; here they use 0 for the land name, 1 for money and 2 for energy.
    if (controller == nullptr || world < 0 || world >= kControllerWorlds)
        return {};
    return std::u16string(controller->Toolbar().tooltips[world][slot].View());
}

bool NextLandShown()
{
    int filled = 0;
    bool beyondFirst = false;
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (GetWorldSlot(slot) != nullptr) {
            ++filled;
            beyondFirst = beyondFirst || slot > 0;
        }
    // There is somewhere to go with two or more worlds, or with a single one outside slot 0. A
    // world in slot 0 alone gives false, one in slot 2 alone gives true.
    return filled > 1 || beyondFirst;
}

bool TunnelsShown(bool editor)
{
    // The editor shows the button whatever the worlds contain; in a game, one world with tunnels
    // is enough.
    if (editor || GameRecord().state == eGameEditor)
        return true;
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (const CWorld* world = GetWorldSlot(slot); world != nullptr && world->hasTunnels != 0)
            return true;
    return false;
}

// The game menu's choices reach the interface window procedure as the bar's commands.
int32_t BarMenuProc(CMenu* /*menu*/, uint32_t message, int32_t wparam, int32_t lparam)
{
    CDialog* bar = InterfaceState().bar.Get();
    DialogProc procedure = InterfaceHost().InterfaceWindowProc();
    // Other menu messages, and choices made while there is no bar, are answered 1 and go no
    // further.
    if (message != kMenuCommandMessage || bar == nullptr || procedure == nullptr)
        return 1;
    // The bar is passed as the sender in place of the menu, so the procedure handles a menu choice
    // like a command from the bar.
    return procedure(bar, message, wparam, lparam);
}

void EndBarMenu()
{
    SInterfaceState& s = InterfaceState();
    // The menu is held apart from the bar, so it has to be dismissed and released on its own.
    // Without an open menu nothing happens.
    if (s.barMenu) {
        s.barMenu->Dismiss();
        s.barMenu = TRefPtr<CMenu>();
    }
}

// The controller's menu as a row of titles ending at the right cursor, opening downwards from a
// bar at the top and upwards from one at the bottom.
void AddGameMenu(SBarCursors& cursors, bool atBottom)
{
    CGameInterface* controller = InterfaceController();
    const CControllerMenu* menu = controller != nullptr ? controller->GetMenu() : nullptr;
    if (menu == nullptr)
        return;
    TRefPtr<CMenu> built = TRefPtr<CMenu>::Adopt(new CMenu(menu->Items()));
    // Goes in as the whole free strip. Its left edge is read back after Open to move the right
    // cursor, so that later elements stay clear of the titles.
    SUiRect anchor{cursors.left, cursors.top, cursors.right, cursors.bottom};
    const uint32_t flags = kMenuLayoutLeftward | (atBottom ? kMenuLayoutUpward : 0);
    if (!built->Open(&anchor, BarMenuProc, flags, 0))
        return;
    cursors.right = anchor.left - cursors.margin;
    // Stored only once it has opened, so EndBarMenu never finds a menu that failed to open.
    InterfaceState().barMenu = built;
}

} // namespace

int BuildInterfaceBar()
{
    SInterfaceState& s = InterfaceState();
    // Comes before the hide test, so that hiding the bar also removes the menu of the previous
    // build.
    EndBarMenu();
    const uint32_t mask = InterfaceHost().HideMask();
    // A hidden bar counts as success; 0 is kept for a dialog that could not be created or opened.
    if (Hides(mask, kHideBar))
        return 1;
    const bool atBottom = s.Has(kInterfaceBarAtBottom);
    TRefPtr<CDialog> bar = TRefPtr<CDialog>::Adopt(new CDialog);
    if (bar->Create(kBarStyle, BarRect(), GetSkinRecord(kSkinBar)) == 0 ||
        bar->Open(InterfaceHost().InterfaceWindowProc(), 0, 0, 0) != 1)
        return 0;
    // Set only after a successful open, so a failed build leaves the state's bar as it was.
    s.bar = bar;

    const SUiRect client = bar->GetClientRect();
    // Half the bar's height serves as border and gap: a client area 800 wide and 24 high gives a
    // margin of 12 and cursors at 12 and 788.
    const int32_t margin = client.Height() / 2;
    SBarCursors cursors{client.left + margin, client.right - margin, client.top, client.bottom, margin};
    const bool editor = s.mode == kInterfaceModeEditor;
    // Modes above the editor's are neither game nor editor; they get no command buttons and no
    // money or energy label.
    const bool game = s.mode < kInterfaceModeEditor;

    // The map and panel buttons: at the left cursor, or the right one in a mirrored layout; the
    // panel button follows the side the map button took, the left one when the map button is
    // hidden.
    bool mapOnRight = false;
    if (!Hides(mask, kHideMap)) {
        mapOnRight = s.Has(kInterfaceMirrored);
        const int32_t width = FixedWidth(kSkinMap);
        CButton* map = AddButton(bar.Get(), BarItem::Map, kToggleStyle, kSkinMap,
                                 mapOnRight ? cursors.TakeRight(width) : cursors.TakeLeft(width));
        if (map != nullptr)
            map->SetChecked(s.Has(kInterfaceMapShown) ? 1 : 0);
        AttachButtonTooltip(map, "translateInterfaceBarMap", kActionMap);
    }
    if (!Hides(mask, kHidePanel)) {
        const int32_t width = FixedWidth(kSkinPanel);
        CButton* panel = AddButton(bar.Get(), BarItem::Panel, kToggleStyle, kSkinPanel,
                                   mapOnRight ? cursors.TakeRight(width) : cursors.TakeLeft(width));
        if (panel != nullptr)
            panel->SetChecked(s.Has(kInterfacePanelShown) ? 1 : 0);
        AttachButtonTooltip(panel, "translateInterfaceBarPanel", kActionPanel);
    }
    // An element that is left out never asks the cursors for room, so those after it close up and
    // leave no gap.
    if (!Hides(mask, kHideNextLand) && NextLandShown())
        AttachButtonTooltip(AddButton(bar.Get(), BarItem::NextLand, kButtonStyle, kSkinNextLand,
                                      cursors.TakeLeft(FixedWidth(kSkinNextLand))),
                            "translateInterfaceBarNextLand", kActionNextLand);
    // Labels are sized in characters: with an advance of 8, the land name gets 80 pixels and the
    // money and energy labels 56 each. Without a font they have no width.
    const int32_t average = AverageCharacterWidth();
    if (!Hides(mask, kHideLandLabel)) {
        CStaticText* label = AddLabel(bar.Get(), BarItem::LandName, cursors.TakeLeft(10 * average));
        // The mission's toolbar tooltip stands whatever the tooltip switch says.
        if (Hides(mask, kToolbarLandName))
            SetTooltip(label, ToolbarTooltip(0));
    }
    if (!Hides(mask, kHideTunnels) && TunnelsShown(editor)) {
        CButton* tunnels = AddButton(bar.Get(), BarItem::Tunnels, kToggleStyle, kSkinTunnels,
                                     cursors.TakeLeft(FixedWidth(kSkinTunnels)));
        // Pressed in when the camera flag is not clear. Without a world in the current viewport
        // the button keeps its initial state.
        if (tunnels != nullptr && CurrentWorldSlot() >= 0)
            tunnels->SetChecked(IsViewportCameraFlagClear(-1) == 0 ? 1 : 0);
        AttachButtonTooltip(tunnels, "translateInterfaceBarTunnels", kActionTunnels);
    }
    if (game) {
        const CGameInterface* controller = InterfaceController();
        if (!Hides(mask, kHideAdvanced)) {
            // A skin without a record of its own for this button lends it the research button's;
            // the same record then gives both look and width.
            const int32_t record = GetSkinRecord(kSkinAdvanced) != nullptr ? kSkinAdvanced : kSkinResearch;
            CButton* advanced =
                AddButton(bar.Get(), BarItem::Advanced, kButtonStyle, record, cursors.TakeLeft(FixedWidth(record)));
            if (advanced != nullptr && controller != nullptr)
                advanced->SetChecked(controller->AdvancedCommands());
            AttachButtonTooltip(advanced, "translateInterfaceBarSwitchSimpleAdvMode", kActionAdvanced);
        }
        // The order of the rows is the order of the buttons from left to right, since each takes
        // its place at the left cursor in turn.
        const struct {
            int32_t id;
            uint32_t hide;
            int32_t record;
            const char* key;
            int32_t action;
        } commands[] = {
            {BarItem::Research, kHideResearch, kSkinResearch, "translateInterfaceBarResearch", kActionResearch},
            {BarItem::Constructor, kHideConstructor, kSkinConstructor, "translateInterfaceBarConstructor",
             kActionConstructor},
            {BarItem::Alliance, kHideAlliance, kSkinAlliance, "translateInterfaceBarAlliance", kActionAlliance},
            {BarItem::GiveMoney, kHideGiveMoney, kSkinGiveMoney, "translateInterfaceBarGiveMoney", kActionGiveMoney},
            {BarItem::Objectives, kHideObjectives, kSkinObjectives, "translateInterfaceBarObjectives", kNoAction},
        };
        for (const auto& c : commands)
            if (!Hides(mask, c.hide))
                AttachButtonTooltip(AddButton(bar.Get(), c.id, kButtonStyle, c.record,
                                              cursors.TakeLeft(FixedWidth(c.record))),
                                    c.key, c.action);
        // These are taken from the right, so energy, listed first, stands at the far right and
        // money to the left of it.
        const struct {
            int32_t id;
            uint32_t hide, toolbar;
            int32_t slot;
            const char* key;
        } labels[] = {
            {BarItem::Energy, kHideEnergyLabel, kToolbarEnergy, 2, "translateInterfaceBarEnergy"},
            {BarItem::Money, kHideMoneyLabel, kToolbarMoney, 1, "translateInterfaceBarMoney"},
        };
        for (const auto& l : labels) {
            if (Hides(mask, l.hide))
                continue;
            CStaticText* label = AddLabel(bar.Get(), l.id, cursors.TakeRight(7 * average));
            // Here the tooltip switch governs the mission's text too, unlike that of the land name
            // above.
            if (OtherTooltips())
                SetTooltip(label, Hides(mask, l.toolbar) ? ToolbarTooltip(l.slot) : std::u16string(Translate(l.key)));
        }
    }
    // The menu is offered all the room still free between the cursors, so it has to come after the
    // buttons and labels.
    if (!Hides(mask, kHideMenu))
        AddGameMenu(cursors, atBottom);
    InterfaceHost().AddBarElements(bar.Get());
    Toolkit().ReorderWindow(bar.Get(), s.horizontalDivider.Get());
    // Fills in the land name and the controller's values at once; without a world there is nothing
    // to show yet.
    if (CurrentWorldSlot() >= 0 && GetWorldSlot(CurrentWorldSlot()) != nullptr)
        InterfaceHost().RefreshInterfaceBar();
    return 1;
}

void RefreshInterfaceBar()
{
    SInterfaceState& s = InterfaceState();
    const int slot = CurrentWorldSlot();
    CWorld* world = slot >= 0 ? GetWorldSlot(slot) : nullptr;
    if (!s.bar || world == nullptr)
        return;
    // When the mission supplies the toolbar text, the label and the tooltip set by
    // BuildInterfaceBar must not be overwritten.
    if (!Hides(InterfaceHost().HideMask(), kToolbarLandName)) {
        if (auto* label = dynamic_cast<CStaticText*>(s.bar->GetItem(BarItem::LandName))) {
            // A world without a name gives an empty label; the empty key is not sent to the
            // translation.
            const std::u16string name = world->levelInfo.name.empty() ? u"" : Translate(world->levelInfo.name.c_str());
            label->SetText(CRefWString(name.c_str()));
            // Removes the tooltip of the world shown before; otherwise it would remain when the
            // new name fits its label.
            SetTooltip(label, u"");
            const CSkin* skin = GetSkinRecord(kSkinBarLabel);
            // Measured in the label's own font, so the width can be compared with the label's: in
            // a label of 80 pixels, a name of 95 gets the tooltip and one of exactly 80 does not.
            const STextSize size =
                MeasureMarkupText(name, kMeasureFlags, skin != nullptr ? skin->GetPartFont(0) : nullptr, 0);
            // A name wider than its label shows whole in its tooltip.
            if (label->GetRect().Width() < size.width && OtherTooltips())
                SetTooltip(label, name);
        }
    }
    // Outside the label's condition, so the map follows the world even when the land name is
    // hidden or belongs to the mission.
    WorldMap().SelectMapWorld(world);
    // The editor is left out; in other modes the controller, if there is one, resets its bar
    // values for the new world.
    if (s.mode != kInterfaceModeEditor)
        if (CGameInterface* controller = InterfaceController())
            controller->ResetBarValues();
}

void SetBarButtonChecked(int32_t item, bool checked)
{
    CDialog* bar = InterfaceState().bar.Get();
    // Without a bar, or when the item was hidden at build time or is not a button, the call has no
    // effect, so callers need not check the hide mask.
    if (auto* button = bar != nullptr ? dynamic_cast<CButton*>(bar->GetItem(item)) : nullptr)
        button->SetChecked(checked ? 1 : 0);
}
