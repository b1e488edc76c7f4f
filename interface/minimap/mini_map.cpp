/*
 * Fills the mini-map window and keeps the picture of each mode button in step with the shown
 * world's flags. One function turns flags into a picture, and the step to the next mode starts
 * from that picture, so both read the bits in the same way. A press stores the new flags in the
 * world first and then makes the button again from them. Buttons are looked up in the window by
 * number when needed, so one that was left out for lack of room is simply passed over.
 */
#include "interface/minimap/mini_map.h"

#include "core/text/translation.h"
#include "interface/controller/game_interface.h"
#include "interface/controller/options/shortcut_keys.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/world_map_host.h"
#include "interface/minimap/world_map_view.h"
#include "ui/controls/button.h"
#include "ui/skin.h"
#include "ui/text/attached_text.h"
#include "ui/toolkit.h"
#include "world/world.h"
#include "world/world_map.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t kButtonStyle = 0x90000000;
constexpr int32_t kMaxButtons = 5;

namespace Picture {
constexpr int32_t ZoomIn = 72, ZoomOut = 73, Backdrop = 74;
constexpr int32_t Altitudes = 75, Rendered = 76, Flat = 77;
constexpr int32_t AllSides = 78, OwnSide = 79, EnemySide = 80;
constexpr int32_t AllKinds = 81, Buildings = 82, Units = 83;
} // namespace Picture

// The actions whose shortcuts the buttons name, in button order (8485..8489).
constexpr int32_t kActions[5] = {228, 229, 230, 231, 232};

// A missing skin counts as width 0, which BuildMiniMapContents checks before it divides by the
// width.
int32_t W(int32_t record)
{
    const CSkin* skin = GetSkinRecord(record);
    return skin != nullptr ? skin->m_fixedWidth : 0;
}
int32_t H(int32_t record)
{
    const CSkin* skin = GetSkinRecord(record);
    return skin != nullptr ? skin->m_fixedHeight : 0;
}

// The units picture has no case of its own and takes the default text.
const char* TooltipKey(int32_t picture)
{
    switch (picture) {
    case Picture::ZoomIn:
        return "translateMapZoomIn";
    case Picture::ZoomOut:
        return "translateMapZoomOut";
    case Picture::Altitudes:
        return "translateMapTerrainAltitudes";
    case Picture::Rendered:
        return "translateMapTerrainRendered";
    case Picture::Flat:
        return "translateMapTerrainFlat";
    case Picture::AllSides:
        return "translateMapUnitsSideAll";
    case Picture::OwnSide:
        return "translateMapUnitsSideOur";
    case Picture::EnemySide:
        return "translateMapUnitsSideEnemy";
    case Picture::AllKinds:
        return "translateMapUnitsTypeAll";
    case Picture::Buildings:
        return "translateMapUnitsTypeBuildings";
    default:
        return "translateMapUnitsTypeUnits";
    }
}

CWorld* MapWorld() { return WorldMap().ShownWorld(); }

CDialog* Window() { return InterfaceState().miniMap.Get(); }

// The button's tooltip, moved sideways by the client width while the map is hidden (to the left
// in a mirrored layout).
void AttachTooltip(CButton* button, int32_t id, int32_t picture)
{
    if (button == nullptr || ControllerFlags().showOtherToolTips == 0)
        return;
    // The old tooltip is destroyed and taken off the button before a new one is made, so the
    // button never keeps a destroyed one.
    if (CAttachedText* old = button->GetAttached()) {
        old->Destroy();
        button->AttachText(nullptr);
    }
    std::u16string text = Translate(TooltipKey(picture));
    // The button numbers are consecutive, so their distance from the first is the index: 8487
    // gives 2 and so action 230. A number outside 8485 to 8489 would read past the table.
    const CRefWString shortcut = CommandShortcutText(kActions[id - kMiniMapZoomIn]);
    if (!shortcut.IsEmpty())
        text += u"\n" + std::u16string(shortcut.View());
    TRefPtr<CAttachedText> tooltip = TRefPtr<CAttachedText>::Adopt(new CAttachedText(Toolkit()));
    const SInterfaceState& s = InterfaceState();
    SUiRect hot = button->GetRect();
    // With the map hidden the tooltip is laid out for a rectangle other than the button's own, so
    // layout and attaching are separate steps here; Attach below works from the button alone.
    if (!s.Has(kInterfaceMapShown) && Window() != nullptr) {
        const int32_t width = Window()->GetClientRect().Width();
        hot.Offset(s.Has(kInterfaceMirrored) ? -width : width, 0);
        tooltip->Layout(CRefWString(text.c_str()), hot, 0, nullptr, nullptr, button);
        button->AttachText(tooltip.Get());
        return;
    }
    tooltip->Attach(CRefWString(text.c_str()), button);
}

CButton* MakeButton(CDialog* window, int32_t id, int32_t picture, const SUiRect& rect)
{
    TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
    if (!button->CreateEx(CRefWString(u""), kButtonStyle, 0, rect, window, id, GetSkinRecord(picture)))
        return nullptr;
    AttachTooltip(button.Get(), id, picture);
    return button.Get(); // held by the window
}

CButton* Button(CDialog* window, int32_t id)
{
    // A null window, a missing item and an item of another class all give null.
    return window != nullptr ? dynamic_cast<CButton*>(window->GetItem(id)) : nullptr;
}

// The mode button made again with the picture the flags call for, at its rectangle.
void ReplaceButton(CDialog* window, int32_t id, int32_t picture)
{
    // A button that does not exist is not created here, so buttons dropped when the window was
    // built stay dropped.
    CButton* old = Button(window, id);
    if (old == nullptr)
        return;
    // The rectangle has to be read before the button is destroyed; the new one takes the same
    // place and number.
    const SUiRect rect = old->GetRect();
    old->Destroy();
    MakeButton(window, id, picture, rect);
}

int32_t CurrentPicture(int32_t id)
{
    // Without a shown world the mode buttons fall back to altitudes, all sides and all kinds.
    const CWorld* world = MapWorld();
    return MiniMapButtonPicture(id, world != nullptr ? world->flags : 0, world != nullptr);
}

} // namespace

int32_t MiniMapButtonPicture(int32_t id, uint32_t flags, bool hasPicture)
{
    switch (id) {
    case kMiniMapZoomIn:
        return Picture::ZoomIn;
    case kMiniMapZoomOut:
        return Picture::ZoomOut;
    case kMiniMapTerrain:
        // Altitudes wins when both bits are set: 0x600000 gives picture 75, 0x400000 gives 76, and
        // neither bit gives 77.
        if (!hasPicture || (flags & MiniMapFlag::Altitudes) != 0)
            return Picture::Altitudes;
        return (flags & MiniMapFlag::Rendered) != 0 ? Picture::Rendered : Picture::Flat;
    case kMiniMapSides:
        // One bit stands for each side's pair: 0x100 for the own side (0x300) and 0x800 for the
        // enemy (0xC00). So 0xF00 shows all, 0x300 own and 0xC00 enemy; flags with neither bit
        // also show enemy.
        if (!hasPicture || ((flags & 0x100) != 0 && (flags & 0x800) != 0))
            return Picture::AllSides;
        return (flags & 0x100) != 0 ? Picture::OwnSide : Picture::EnemySide;
    case kMiniMapKinds:
        // Bit 0x10000 stands for the whole units mask. When neither kind is set, the units picture
        // is shown.
        if (!hasPicture || ((flags & 0x10000) != 0 && (flags & MiniMapFlag::Buildings) != 0))
            return Picture::AllKinds;
        return (flags & MiniMapFlag::Buildings) != 0 ? Picture::Buildings : Picture::Units;
    default:
        return -1;
    }
}

uint32_t NextMiniMapFlags(int32_t id, uint32_t flags)
{
    // The current picture serves as the state of the cycle. Terrain goes rendered, altitudes,
    // flat; sides go all, own, enemy; kinds go all, buildings, units. Zoom buttons and unknown
    // numbers reach the default and leave the flags as they are.
    switch (MiniMapButtonPicture(id, flags, true)) {
    case Picture::Rendered:
        // Both terrain bits are cleared before one is set, so a step never leaves the two on
        // together.
        return (flags & ~(MiniMapFlag::Altitudes | MiniMapFlag::Rendered)) | MiniMapFlag::Altitudes;
    case Picture::Altitudes:
        return flags & ~(MiniMapFlag::Altitudes | MiniMapFlag::Rendered);
    case Picture::Flat:
        return flags | MiniMapFlag::Rendered;
    case Picture::AllSides:
        // The mask 0xF00 covers both sides' bits, so presses take them from 0xF00 to 0x300, then
        // 0xC00, then back to 0xF00. The other flags are untouched.
        return (flags & ~0xF00u) | MiniMapFlag::OwnSide;
    case Picture::OwnSide:
        return (flags & ~MiniMapFlag::OwnSide) | MiniMapFlag::EnemySide;
    case Picture::EnemySide:
        return flags | 0xF00u;
    case Picture::AllKinds:
        // The kind bits run from 0xF0000 to 0x80000, then 0x70000, then back to 0xF0000.
        return (flags & ~MiniMapFlag::Units) | MiniMapFlag::Buildings;
    case Picture::Buildings:
        return (flags & ~MiniMapFlag::Buildings) | MiniMapFlag::Units;
    case Picture::Units:
        return flags | MiniMapFlag::Units | MiniMapFlag::Buildings;
    default:
        return flags;
    }
}

int BuildMiniMapContents(CDialog* window, CWorldMap& map)
{
    if (window == nullptr)
        return 1;
    const SUiRect client = window->GetClientRect();
    const int32_t side = ComputeInterfaceMetrics().mapBase;
    const int32_t rowHeight = H(Picture::ZoomIn);
    // The map square: centred across the client area and in the room above the button row.
    const int32_t mapLeft = client.left + (client.Width() - side) / 2;
    // With a client height of 260, a button row of 24 and a side of 220 the map starts 8 below the
    // top. A side too large for the room would give a negative offset, which is held at 0.
    const int32_t mapTop = client.top + std::max(0, (client.Height() - rowHeight - side) / 2);
    TRefPtr<CWorldMapView> view = TRefPtr<CWorldMapView>::Adopt(new CWorldMapView(map));
    // The map control is made before the button skins are checked, so a window without them still
    // gets its map.
    view->Create({mapLeft, mapTop, mapLeft + side, mapTop + side}, window);
    // Also keeps the division below from dividing by zero.
    if (GetSkinRecord(Picture::ZoomIn) == nullptr || W(Picture::ZoomIn) <= 0)
        return 1;
    const int32_t width = W(Picture::ZoomIn);
    // Room is counted in zoom-in widths: a side of 200 and a width of 48 give 4, which leaves out
    // only the terrain button.
    const int32_t fitting = std::min(side / width, kMaxButtons);
    const int32_t top = client.bottom - rowHeight, bottom = client.bottom;
    if (GetSkinRecord(Picture::Backdrop) != nullptr) {
        TRefPtr<CButton> plate = TRefPtr<CButton>::Adopt(new CButton);
        // The backdrop is a picture that takes no clicks: a disabled, frameless button of its skin.
        plate->CreateEx(CRefWString(u""), kButtonStyle, 0, {client.left, top, client.right, bottom}, window,
                        kMiniMapBackdrop, GetSkinRecord(Picture::Backdrop));
        plate->Enable(0);
    }
    struct SPlace {
        int32_t id, needed, left, width;
    };
    const int32_t middle = client.left + client.Width() / 2;
    // The second value is the least number of fitting buttons at which this one is made. The zoom
    // buttons are placed from the left edge, the filters from the right edge, and the terrain
    // button around the middle.
    const SPlace places[5] = {
        {kMiniMapZoomIn, 1, client.left, W(Picture::ZoomIn)},
        {kMiniMapZoomOut, 2, client.left + W(Picture::ZoomIn), W(Picture::ZoomOut)},
        {kMiniMapTerrain, 5, middle - W(Picture::Altitudes) / 2, W(Picture::Altitudes)},
        {kMiniMapKinds, 3, client.right - W(Picture::AllKinds), W(Picture::AllKinds)},
        {kMiniMapSides, 4, client.right - W(Picture::AllKinds) - W(Picture::AllSides), W(Picture::AllSides)},
    };
    for (const SPlace& place : places) {
        // Passing over one button must not end the loop, because the needed counts are not in
        // rising order: terrain (5) stands before kinds (3).
        if (place.needed > fitting)
            continue;
        const SUiRect rect{place.left, top, place.left + place.width, bottom};
        // A button that would cross the window's right edge ends the row, including the places
        // after it.
        if (rect.right > window->GetRect().right)
            break;
        MakeButton(window, place.id, CurrentPicture(place.id), rect);
    }
    return 1;
}

void OnMiniMapButton(int32_t id)
{
    CDialog* window = Window();
    CWorld* world = MapWorld();
    // The zoom calls need a map picture and the mode buttons a world to keep the flags in, so a
    // press without them is dropped.
    if (window == nullptr || world == nullptr || !WorldMap().Exists())
        return;
    switch (id) {
    case kMiniMapZoomIn:
        WorldMap().ZoomWorldMapIn();
        return;
    case kMiniMapZoomOut:
        WorldMap().ZoomWorldMapOut();
        return;
    case kMiniMapTerrain:
    case kMiniMapSides:
    case kMiniMapKinds:
        // The flags must be stored first, because CurrentPicture reads them back from the world.
        world->SetFlags(NextMiniMapFlags(id, world->flags));
        ReplaceButton(window, id, CurrentPicture(id));
        return;
    default:
        return;
    }
}

void RefreshMiniMapButtons(int withZoom)
{
    CDialog* window = Window();
    if (window == nullptr)
        return;
    // Relies on the three mode buttons having consecutive numbers.
    for (int32_t id = kMiniMapTerrain; id <= kMiniMapKinds; ++id) {
        const CButton* button = Button(window, id);
        if (button == nullptr)
            continue;
        const int32_t picture = CurrentPicture(id);
        // A button whose skin already matches is left alone. With withZoom set it is made again
        // anyway, because its tooltip may name an old shortcut.
        if (withZoom != 0 || button->GetSkin() != GetSkinRecord(picture))
            ReplaceButton(window, id, picture);
    }
    if (withZoom == 0)
        return;
    // The zoom pictures do not depend on the flags, so 0 will do, and only the tooltips are made
    // again.
    for (int32_t id : {kMiniMapZoomIn, kMiniMapZoomOut})
        if (CButton* button = Button(window, id))
            AttachTooltip(button, id, MiniMapButtonPicture(id, 0, true));
}
