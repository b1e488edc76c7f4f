/*
 * Loads an interface scheme and builds the windows of the game or editor interface from it.
 * LayoutInterface stores the screen size, closes the old windows, reads the scheme's file names
 * and loads skins and textures, then shows a front-end screen or calls BuildInterfaceWindows.
 * Geometry is kept apart from building: the rectangle functions compute from skin sizes, flags and
 * the bar's window, and the builders open windows at those places. The order of building matters,
 * because later windows are measured from earlier ones or stacked against them. The windows are
 * held in the shared interface state, where an empty pointer means that one is absent.
 */
#include "interface/layout/interface_layout.h"

#include "core/io/files/data_file_report.h"
#include "core/io/streams/file_stream.h"
#include "core/text/resource_path.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_bar.h"
#include "render/textures/texture.h"
#include "render/camera/views.h"
#include "render/screen_text.h"
#include "ui/controls/control.h"
#include "ui/text/game_font.h"
#include "ui/skin.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// String-table entries of the interface files.
constexpr uint32_t kStringStyleFile = 5634;   // "%s.dat"
constexpr uint32_t kStringLayoutFile = 5635;  // "%s.int"
constexpr uint32_t kStringTexture = 5640;     // "%s.tex"
constexpr uint32_t kStringPanelLights = 5648; // "%s.ild"

// Differs from kHiddenStyle in the bit 0x10000000 alone.
constexpr uint32_t kShownStyle = 0x10400001;
// Visible texts in screen pixels with markup.
constexpr uint32_t kStripTextStyle = 0x90800000;
// The clock and wind ids equal BarItem::Money and BarItem::Energy. Items are looked up within a
// window, so an id means something only together with the strip or the bar.
constexpr int32_t kStripClockItem = 8482;
constexpr int32_t kStripWindItem = 8483;
constexpr int32_t kStripMessageItem = 8484;
constexpr uint32_t kHiddenStyle = 0x400001;
constexpr int32_t kLineLength = 260;

// Can still be null when the fallback is missing as well; the size helpers below then give 0.
CSkin* SkinOr(int32_t index, int32_t fallback)
{
    CSkin* skin = GetSkinRecord(index);
    return skin != nullptr ? skin : GetSkinRecord(fallback);
}

// The record's sign is kept, and fixed sizes may be negative. Callers that need a length take
// std::abs; the map rectangles subtract the raw value, so a base of 128 and a frame width of -8
// give 128 + 8 = 136.
int32_t W(const CSkin* skin) { return skin != nullptr ? skin->m_fixedWidth : 0; }
int32_t H(const CSkin* skin) { return skin != nullptr ? skin->m_fixedHeight : 0; }
int32_t W(int32_t index) { return W(GetSkinRecord(index)); }
int32_t H(int32_t index) { return H(GetSkinRecord(index)); }

// A rectangle of the frame part (part 0) of a skin; empty without one.
SUiRect FrameRect(const CSkin* skin, int index)
{
    if (skin == nullptr || skin->GetPart(0) == nullptr)
        return {};
    return skin->GetPartRect(0, index);
}

// These four measure the pieces of a skin's frame that neighbouring panels overlap or leave out.
// Without a skin or a frame part the rectangle is empty and the result 0.
int32_t R0h(const CSkin* skin) { return FrameRect(skin, kRectCentre).Height(); }
int32_t R1h(const CSkin* skin) { return FrameRect(skin, kRectTop).Height(); }
int32_t R2w(const CSkin* skin) { return FrameRect(skin, kRectBottom).Width(); }
int32_t B3(const CSkin* skin) { return FrameRect(skin, kRectLeft).Width(); }

// The record that tagged record 2 of the frame part of a skin names, or null.
CSkin* NamedRecord(const CSkin* skin)
{
    if (skin == nullptr)
        return nullptr;
    int32_t length = 0;
    const int32_t* record = skin->FindPartRecord(0, 2, &length);
    // The length is checked before the first entry is read, as a record may be present but empty.
    return record != nullptr && length >= 1 ? GetSkinRecord(record[0]) : nullptr;
}

// The list button record: the one the list panel's top piece names, else the one its fallback
// names (a top piece that names none, or names a record the table lacks, does not hide it).
CSkin* ListButtonRecord()
{
    CSkin* named = NamedRecord(GetSkinRecord(kSkinListTop));
    return named != nullptr ? named : NamedRecord(GetSkinRecord(kSkinFrameSide));
}

// The editor's panel unit: trunc(80 x scale) less the frame pieces, plus the named record.
int32_t EditorPanelUnit()
{
    // At scale 2.0 with pieces of 10, 12 and 8 and a named record of 20, this is 160 - 30 + 20 =
    // 150. The fraction of the scaled 80 is cut off before the rest is added.
    return static_cast<int32_t>(80.0f * Toolkit().GetVerticalScale()) - H(kSkinFrameCorner) - H(kSkinFrameSide) -
           H(kSkinFrame) + H(NamedRecord(GetSkinRecord(kSkinFrameSide)));
}

bool IsEditor() { return InterfaceState().mode == kInterfaceModeEditor; }
// The panels test 0x4000000 for the mini-map, 0x2000000 for the information panel and 0x1000000
// for the list. The editor's builders do not consult the mask.
bool MissionHides(uint32_t bit) { return (InterfaceHost().HideMask() & bit) != 0; }

DialogProc WindowProc() { return InterfaceHost().InterfaceWindowProc(); }

// Makes and opens a plain interface window; null when it cannot be placed.
TRefPtr<CDialog> OpenWindow(uint32_t style, const SUiRect& rect, CSkin* skin, DialogProc procedure, int32_t parameter,
                            int modal = 0)
{
    // A failed Create or Open returns an empty pointer, and the dialog's reference is dropped with
    // the local one. Callers must test the result before they use it.
    TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
    if (dialog->Create(style, rect, skin) == 0)
        return {};
    if (dialog->Open(procedure, parameter, modal, 0) != 1)
        return {};
    return dialog;
}

// The two positions of a sliding panel; one that starts hidden is moved to its hidden place.
void GiveSlide(CDialog* dialog, int vertical, int32_t shown, int32_t hidden, bool isShown)
{
    // SetSlide takes absolute positions, OffsetBy a distance. The dialog has been created at its
    // shown place, so with shown top 640 and hidden top 768 it is moved down by 128. The hidden
    // style does not move it by itself.
    dialog->SetSlide(vertical, shown, hidden);
    if (isShown)
        return;
    if (vertical != 0)
        dialog->OffsetBy(0, hidden - dialog->GetRect().top);
    else
        dialog->OffsetBy(hidden - dialog->GetRect().left, 0);
}

void EndWindow(TRefPtr<CDialog>& window)
{
    if (!window)
        return;
    // The slide is cleared before the dialog ends, and the reference goes last, so the dialog is
    // still held during both calls. The emptied pointer tells the geometry code that the window is
    // gone.
    window->SetSlide(0, 0, 0);
    window->EndDialog(-1);
    window = TRefPtr<CDialog>();
}

// Reports a finished panel: 1 for the information panel, 2 for the list. It goes to the interface
// window procedure even for the editor's list, which runs on a procedure of its own, so call it
// after the panel's slide and stacking are set.
void SendBuilt(CDialog* panel, int32_t which)
{
    if (DialogProc procedure = WindowProc())
        procedure(panel, kMessagePanelBuilt, which, 0);
}

int BuildViewDividers()
{
    SInterfaceState& s = InterfaceState();
    // The dividers are made even without side views, just hidden, because the mini-map and the
    // lists are stacked relative to the horizontal one. Their places here are provisional;
    // PlaceViewDividers moves them once the panels exist.
    const uint32_t style = s.Has(kInterfaceSideViews) ? kShownStyle : kHiddenStyle;
    const SUiRect vertical{0, 0, std::abs(W(kSkinVerticalDivider)), s.screenHeight};
    const SUiRect horizontal{0, 0, s.screenWidth / 3, std::abs(H(kSkinHorizontalDivider))};
    s.verticalDivider = OpenWindow(style, vertical, GetSkinRecord(kSkinVerticalDivider), WindowProc(), 0);
    s.horizontalDivider = OpenWindow(style, horizontal, GetSkinRecord(kSkinHorizontalDivider), WindowProc(), 0);
    if (!s.verticalDivider || !s.horizontalDivider)
        return 0;
    InterfaceHost().AddDividerElements(s.verticalDivider.Get(), s.horizontalDivider.Get());
    return 1;
}

int BuildMiniMap()
{
    SInterfaceState& s = InterfaceState();
    // The old window ends before the mission's mask is checked, so a map that has become hidden
    // disappears on a rebuild. Hidden by the mission counts as success, since 0 would stop the
    // whole build.
    EndWindow(s.miniMap);
    const bool editor = IsEditor();
    if (!editor && MissionHides(0x4000000))
        return 1;
    const SInterfaceMetrics m = ComputeInterfaceMetrics();
    const bool shown = s.Has(kInterfaceMapShown);
    const SUiRect rect = editor ? EditorMiniMapRect(m) : GameMiniMapRect(m);
    s.miniMap = OpenWindow(shown ? kShownStyle : kHiddenStyle, rect, GetSkinRecord(kSkinMapFrame), WindowProc(), 0);
    if (!s.miniMap)
        return 0;
    // The editor's map slides sideways out of the edge it stands at: to the right when mirrored,
    // else to the left by its own width. The game's map slides down until its top is at the bottom
    // edge of the free area.
    if (editor) {
        const bool mirrored = s.Has(kInterfaceMirrored);
        GiveSlide(s.miniMap.Get(), 0, rect.left, mirrored ? s.screenWidth : -rect.Width(), shown);
    } else {
        GiveSlide(s.miniMap.Get(), 1, rect.top, m.bottomEdge, shown);
    }
    InterfaceHost().AddMiniMapElements(s.miniMap.Get());
    if (editor)
        Toolkit().PlaceWindowBelow(s.miniMap.Get(), s.bar.Get());
    else
        Toolkit().ReorderWindow(s.miniMap.Get(), s.horizontalDivider.Get());
    return 1;
}

// Works from the flag and the mask instead of the window, because BuildInfoPanel runs before the
// list panel is built and has to leave room for it.
bool ListShown() { return InterfaceState().Has(kInterfaceListShown) && !MissionHides(0x1000000); }

int BuildInfoPanel()
{
    SInterfaceState& s = InterfaceState();
    EndWindow(s.infoPanel);
    if (MissionHides(0x2000000))
        return 1;
    const SInterfaceMetrics m = ComputeInterfaceMetrics();
    const bool besideMap = s.Has(kInterfacePanelBesideMap);
    // -1 makes the panel start at the left edge of the screen. That also happens when the mission
    // hides the map, so the map must be built before this panel.
    const int32_t mapWidth = besideMap && s.miniMap ? s.miniMap->GetRect().Width() : -1;
    const SUiRect rect = GameInfoPanelRect(m, mapWidth, ListShown(), GameListRect(m));
    const bool shown = s.Has(kInterfacePanelShown);
    CDialog* panel = InterfaceHost().CreateSelectionPanel(rect, shown ? kShownStyle : kHiddenStyle,
                                                          SkinOr(kSkinPanelFrame, kSkinFrame), besideMap);
    if (panel == nullptr)
        return 0;
    // The host hands over a new panel and its reference is adopted here without adding another.
    s.infoPanel = TRefPtr<CDialog>::Adopt(panel);
    GiveSlide(panel, 1, rect.top, m.bottomEdge, shown);
    Toolkit().PlaceWindowBelow(panel, s.bar.Get());
    SendBuilt(panel, 1);
    return 1;
}

int BuildEditorPanel()
{
    SInterfaceState& s = InterfaceState();
    EndWindow(s.infoPanel);
    const SInterfaceMetrics m = ComputeInterfaceMetrics();
    // The panel is measured from the actual map window where there is one, else from the place the
    // map would take.
    const SUiRect map = s.miniMap ? s.miniMap->GetVisibleRect() : EditorMiniMapRect(m);
    const SUiRect rect = EditorPanelRect(m, map);
    const bool shown = s.Has(kInterfacePanelShown);
    s.infoPanel =
        OpenWindow(shown ? kShownStyle : kHiddenStyle, rect, SkinOr(kSkinPanelFrame, kSkinFrame), WindowProc(), 0);
    if (!s.infoPanel)
        return 0;
    GiveSlide(s.infoPanel.Get(), 1, rect.top, m.bottomEdge, shown);
    InterfaceHost().AddEditorPanelElements(s.infoPanel.Get());
    Toolkit().PlaceWindowBelow(s.infoPanel.Get(), s.miniMap.Get());
    SendBuilt(s.infoPanel.Get(), 1);
    return 1;
}

int BuildListPanel()
{
    SInterfaceState& s = InterfaceState();
    EndWindow(s.listPanel);
    if (MissionHides(0x1000000))
        return 1;
    const SInterfaceMetrics m = ComputeInterfaceMetrics();
    const SUiRect rect = GameListRect(m);
    const bool shown = s.Has(kInterfaceListShown);
    CDialog* list = InterfaceHost().CreateConstructionPanel(rect, shown ? kShownStyle : kHiddenStyle,
                                                            SkinOr(kSkinListFrame, kSkinFrame));
    if (list == nullptr)
        return 0;
    s.listPanel = TRefPtr<CDialog>::Adopt(list);
    GiveSlide(list, 1, rect.top, m.bottomEdge, shown);
    Toolkit().ReorderWindow(list, s.horizontalDivider.Get());
    SendBuilt(list, 2);
    return 1;
}

int BuildEditorListPanel()
{
    SInterfaceState& s = InterfaceState();
    EndWindow(s.listPanel);
    const SInterfaceMetrics m = ComputeInterfaceMetrics();
    SUiRect panel;
    const bool besidePanel = s.Has(kInterfaceListBesidePanel) && s.infoPanel;
    // The list gives way to the information panel only if the flag is set and that panel exists,
    // hence the panel is built first.
    if (besidePanel)
        panel = s.infoPanel->GetVisibleRect();
    const SUiRect rect = EditorListRect(m, besidePanel ? &panel : nullptr);
    const bool shown = s.Has(kInterfaceListShown);
    s.listPanel = OpenWindow(shown ? kShownStyle : kHiddenStyle, rect, SkinOr(kSkinListFrame, kSkinFrame),
                             InterfaceHost().EditorListProc(), 0);
    if (!s.listPanel)
        return 0;
    const bool mirrored = s.Has(kInterfaceMirrored);
    // The list stands at the side opposite the map, so its hidden places are the reverse of the
    // map's: left of the screen when mirrored, else just past the right edge.
    GiveSlide(s.listPanel.Get(), 0, rect.left, mirrored ? -rect.Width() : s.screenWidth, shown);
    Toolkit().ReorderWindow(s.listPanel.Get(), s.horizontalDivider.Get());
    SendBuilt(s.listPanel.Get(), 2);
    return 1;
}

int32_t FontLineHeight(int32_t skinIndex);

int BuildConsoleStrip()
{
    SInterfaceState& s = InterfaceState();
    s.messageLines.SetSize(0);
    {
        // The lock covers the emptying of the text alone and is released before any window is
        // made.
        std::lock_guard<std::mutex> lock(s.consoleTextLock);
        s.consoleTexts[0].Empty();
    }
    int atTop = 0;
    // The first free text row is rounded up: a strip ending at pixel 30 with cells 16 high gives
    // (30 + 15) / 16 = 2, and row 2 starts at 32, clear of the strip.
    const SUiRect rect = ConsoleStripRect(&atTop);
    // The screen text's messages (script errors) start below a strip at the top of the screen.
    SetScreenTextFirstRow(atTop != 0 ? (rect.bottom + kScreenTextCellHeight - 1) / kScreenTextCellHeight : 0);
    // Modal: it takes the toolkit focus, which the build sequence removes at its end.
    s.consoleStrip = OpenWindow(kShownStyle, rect, GetSkinRecord(kSkinFullScreen), WindowProc(), 0, 1);
    if (!s.consoleStrip)
        return 0;
    // The clock (clickable), the wind and the message line side by side, one line high.
    const SUiRect client = s.consoleStrip->GetClientRect();
    const int32_t line = FontLineHeight(kSkinConsoleFont);
    // The fifths must add up to 5 to fill the strip. On 1024 pixels the labels span 0 to 204, 204
    // to 408 and 408 to 1022; each width is cut to whole pixels, so the last may end a little
    // short.
    const struct {
        int32_t id, fifths;
    } texts[] = {{kStripClockItem, 1}, {kStripWindItem, 1}, {kStripMessageItem, 3}};
    int32_t left = client.left;
    for (const auto& text : texts) {
        const int32_t right = left + text.fifths * s.screenWidth / 5;
        TRefPtr<CStaticText> label = TRefPtr<CStaticText>::Adopt(new CStaticText);
        // Only the clock becomes clickable, and only if its label was created. A label that fails
        // does not make the strip fail.
        if (label->Create(CRefWString(u""), kStripTextStyle, {left, client.top, right, client.top + line},
                          s.consoleStrip.Get(), text.id, GetSkinRecord(kSkinConsoleFont)) &&
            text.id == kStripClockItem)
            label->SetStateBits(kTextClickable, true);
        left = right;
    }
    InterfaceHost().AddConsoleStripElements(s.consoleStrip.Get());
    return 1;
}

// 0 without a skin or a font. The strip's rectangle and its labels both use this height, so they
// stay equal.
int32_t FontLineHeight(int32_t skinIndex)
{
    const CSkin* skin = GetSkinRecord(skinIndex);
    const CGameFont* font = skin != nullptr ? skin->GetPartFont(0) : nullptr;
    return font != nullptr ? font->GetLineHeight() : 0;
}

void CentreVertically(CDialog* dialog, int32_t mid)
{
    const SUiRect& r = dialog->GetRect();
    // The shift is taken from the present top, so repeating the call with the same middle moves
    // nothing. Height 21, top 100 and middle 300 give 300 - 10 - 100 = 190, a new top of 290.
    dialog->OffsetBy(0, mid - r.Height() / 2 - r.top);
}

} // namespace

CSkin* GetSkinRecord(int32_t index) { return Toolkit().GetSkin(index); }

// Replaces this one panel and leaves the others open. Its place is measured from the bar and the
// map as they stand.
int RebuildInfoPanel() { return IsEditor() ? BuildEditorPanel() : BuildInfoPanel(); }
int RebuildEditorListPanel() { return BuildEditorListPanel(); }

int32_t SkinCentreHeight(const CSkin* skin) { return R0h(skin); }
int32_t SkinBottomWidth(const CSkin* skin) { return R2w(skin); }

// Five thirds of the button's width: 48 gives 80, a missing record 0.
int32_t GetListButtonSpacing() { return 5 * std::abs(W(ListButtonRecord())) / 3; }

SInterfaceMetrics ComputeInterfaceMetrics()
{
    const SInterfaceState& s = InterfaceState();
    SInterfaceMetrics m;
    // Needs the bar's window: without it the free area is the whole screen. A scale of 1.6 gives a
    // map base of 128, one of 2.0 gives 256.
    m.mapBase = Toolkit().GetHorizontalScale() < 2.0f ? 128 : 256;
    // With a unit 60 high, a frame of 16 and a scale of 1.6 the height is 120 + 16 + 3 * 3 = 145;
    // the 3.2 is cut to 3 before it is tripled. Without the unit record the structure's initial
    // height stays.
    if (GetSkinRecord(kSkinPanelUnit) != nullptr)
        m.panelHeight = 2 * std::abs(H(kSkinPanelUnit)) + std::abs(H(SkinOr(kSkinPanelFrame, kSkinFrame))) +
                        3 * static_cast<int32_t>(2.0f * Toolkit().GetHorizontalScale());
    const SUiRect bar = s.bar ? s.bar->GetRect() : SUiRect{};
    const bool barAtBottom = s.Has(kInterfaceBarAtBottom) && s.bar;
    const bool barAtTop = !s.Has(kInterfaceBarAtBottom) && s.bar;
    // A bar 32 high at the bottom of a 768-pixel screen leaves rows 0 to 736, and the panels then
    // stand on 736, the bar's top.
    m.freeArea = {0, barAtTop ? bar.bottom : 0, s.screenWidth, barAtBottom ? bar.top : s.screenHeight};
    m.bottomEdge = m.freeArea.bottom;
    return m;
}

SUiRect BarRect()
{
    const SInterfaceState& s = InterfaceState();
    // Computed from the skin and the flags alone, so it can be asked before the bar's window
    // exists.
    const int32_t height = std::abs(H(kSkinBar));
    if (s.Has(kInterfaceBarAtBottom))
        return {0, s.screenHeight - height, s.screenWidth, s.screenHeight};
    return {0, 0, s.screenWidth, height};
}

SUiRect ConsoleStripRect(int* atTop)
{
    const SInterfaceState& s = InterfaceState();
    const int32_t line = FontLineHeight(kSkinConsoleFont);
    const bool barAtBottom = s.Has(kInterfaceBarAtBottom);
    const int32_t barHeight = s.bar ? s.bar->GetRect().Height() : 0;
    int32_t top;
    // Any variant but 0 puts the strip at the top, below a top bar; variant 0 puts it at the
    // bottom, above a bottom bar. With a bar top at 736 and a line of 14 the strip starts at 722.
    // A missing bar takes no room.
    if (s.LayoutVariant() != 0) {
        *atTop = 1;
        top = barAtBottom ? 0 : barHeight;
    } else {
        *atTop = 0;
        top = barAtBottom && s.bar ? s.bar->GetRect().top - line : s.screenHeight - line;
    }
    return {0, top, s.screenWidth, top + line};
}

bool GetInfoLineArea(SInfoLineArea* out)
{
    const SInterfaceState& s = InterfaceState();
    // On false the structure is left untouched. The window pointer handed out is a plain one and
    // must not be kept across a rebuild, which replaces the strip.
    if (!s.consoleStrip)
        return false;
    out->window = s.consoleStrip.Get();
    out->area = s.consoleStrip->GetClientRect();
    out->downwards = s.LayoutVariant() != 0;
    out->lineHeight = FontLineHeight(kSkinConsoleFont);
    out->textSkin = GetSkinRecord(kSkinConsoleFont);
    return true;
}

SUiRect GameMiniMapRect(const SInterfaceMetrics& m)
{
    const CSkin* frame = SkinOr(kSkinMapFrame, kSkinFrame);
    const int32_t width = m.mapBase - W(frame);
    // The larger of the two heights, so the map is at least as tall as the information panel
    // beside it.
    const int32_t height = std::max(m.mapBase - H(frame) + H(kSkinMapButton), m.panelHeight);
    return {0, m.bottomEdge - height, width, m.bottomEdge};
}

SUiRect EditorMiniMapRect(const SInterfaceMetrics& m)
{
    const SInterfaceState& s = InterfaceState();
    const CSkin* frame = SkinOr(kSkinMapFrame, kSkinFrame);
    const int32_t width = m.mapBase - W(frame);
    const int32_t unit = EditorPanelUnit() - R0h(GetSkinRecord(kSkinFrameSide));
    const int32_t height = std::max(m.mapBase - H(frame) + H(kSkinMapButton), unit);
    const int32_t left = s.Has(kInterfaceMirrored) ? s.screenWidth - width : 0;
    // Variant 0 hangs the map from the top of the free area, variant 1 stands it on the bottom,
    // and the others stretch it over the full height, where the computed height is not used.
    switch (s.LayoutVariant()) {
    case 0:
        return {left, m.freeArea.top, left + width, m.freeArea.top + height};
    case 1:
        return {left, m.freeArea.bottom - height, left + width, m.freeArea.bottom};
    default:
        return {left, m.freeArea.top, left + width, m.freeArea.bottom};
    }
}

SUiRect GameListRect(const SInterfaceMetrics& m)
{
    const SInterfaceState& s = InterfaceState();
    const CSkin* frame = SkinOr(kSkinListFrame, kSkinFrame);
    const CSkin* side = SkinOr(kSkinListSide, kSkinFrameCorner);
    const CSkin* top = SkinOr(kSkinListTop, kSkinFrameSide);
    // The list is five buttons wide plus its frame pieces. The button area is ten thirds of a
    // button high, so a width of 48 gives 240 across and 160 down.
    const int32_t button = std::abs(W(ListButtonRecord()));
    const int32_t width = std::abs(W(frame)) + std::abs(W(top)) + std::abs(W(side)) + 5 * button;
    const int32_t height = (2 * 5 * button) / 3 - std::abs(R0h(top)) + std::abs(H(frame)) + std::abs(H(side)) +
                           std::abs(H(ListButtonRecord())) + std::abs(H(top)) + std::abs(H(kSkinListExtra));
    return {s.screenWidth - width, m.bottomEdge - height, s.screenWidth, m.bottomEdge};
}

SUiRect GameInfoPanelRect(const SInterfaceMetrics& m, int32_t besideMapWidth, bool listShown, const SUiRect& list)
{
    const SInterfaceState& s = InterfaceState();
    const CSkin* mapFrame = SkinOr(kSkinMapFrame, kSkinFrame);
    // The panel's left border is laid over the map's, or pushed off the screen when there is no
    // map beside it. With a map 136 wide and a border of 6 it starts at 130, otherwise at -6. A
    // shown list on the right is overlapped in the same way.
    const int32_t left = besideMapWidth >= 0 ? besideMapWidth - B3(mapFrame) : -B3(mapFrame);
    const int32_t right = listShown ? list.left + R2w(SkinOr(kSkinListFrame, kSkinFrame))
                                    : s.screenWidth + B3(SkinOr(kSkinPanelFrame, kSkinFrame));
    return {left, m.bottomEdge - m.panelHeight, right, m.bottomEdge};
}

SUiRect EditorPanelRect(const SInterfaceMetrics& m, const SUiRect& editorMap)
{
    const SInterfaceState& s = InterfaceState();
    const CSkin* mapFrame = SkinOr(kSkinMapFrame, kSkinFrame);
    // Less the top piece of the frame side, whereas the editor's map takes off its centre piece,
    // so the two heights can differ.
    const int32_t height = EditorPanelUnit() - R1h(GetSkinRecord(kSkinFrameSide));
    return {editorMap.right - B3(mapFrame), m.bottomEdge - height, s.screenWidth + B3(mapFrame), m.bottomEdge};
}

SUiRect EditorListRect(const SInterfaceMetrics& m, const SUiRect* panel)
{
    const SInterfaceState& s = InterfaceState();
    const int32_t width = static_cast<int32_t>(80.0f * Toolkit().GetHorizontalScale()) - W(kSkinFrame) -
                          W(kSkinFrameCorner) - W(kSkinFrameSide);
    const int32_t left = s.Has(kInterfaceMirrored) ? 0 : s.screenWidth - width;
    SUiRect rect{left, m.freeArea.top, left + width, m.freeArea.bottom};
    if (panel != nullptr) {
        if (s.LayoutVariant() == 0) {
            rect.top += panel->Height();
        } else {
            // The bottom rises by the panel's height less one frame strip, so the two frames
            // overlap: a panel of 150 with a strip of 6 moves it up by 144.
            rect.bottom -= panel->Height() - std::abs(R0h(SkinOr(kSkinPanelFrame, kSkinFrame)));
            rect.top -= std::abs(R0h(SkinOr(kSkinListFrame, kSkinFrame)));
        }
    }
    return rect;
}

void PlaceViewDividers()
{
    SInterfaceState& s = InterfaceState();
    CDialog* vertical = s.verticalDivider.Get();
    CDialog* horizontal = s.horizontalDivider.Get();
    // Both are needed, as the horizontal divider is placed against the vertical one.
    if (vertical == nullptr || horizontal == nullptr)
        return;
    SUiRect area = ComputeInterfaceMetrics().freeArea;
    if (s.infoPanel) {
        const SUiRect panel = s.infoPanel->GetRect();
        if (s.LayoutVariant() == 0)
            area.top = panel.bottom;
        else if (s.LayoutVariant() == 1)
            area.bottom = panel.top;
    }
    const int32_t mid = (area.top + area.bottom) / 2;
    const SUiRect v = vertical->GetRect();
    int32_t centre;
    // The vertical divider leaves a third of the width on the list's side. With the list starting
    // at 900 its centre is 600; mirrored, with the list ending at 124 on a 1024 screen, it is 124
    // + 300 = 424. A hidden editor list has been moved off the screen, so the full width is
    // divided then.
    if (!s.Has(kInterfaceMirrored)) {
        const int32_t far = s.listPanel ? s.listPanel->GetRect().left : s.screenWidth;
        centre = 2 * far / 3;
    } else {
        const int32_t listRight = s.listPanel ? s.listPanel->GetRect().right : 0;
        centre = listRight + (s.screenWidth - listRight) / 3;
    }
    vertical->OffsetBy(centre - v.Width() / 2 - v.left, 0);
    // Read again after the move, since the horizontal divider has to touch the new edge: the right
    // one, or the left one when mirrored.
    const SUiRect placed = vertical->GetRect();
    const SUiRect h = horizontal->GetRect();
    if (!s.Has(kInterfaceMirrored))
        horizontal->OffsetBy(placed.right - h.left, 0);
    else
        horizontal->OffsetBy(placed.left - h.right, 0);
    CentreVertically(vertical, mid);
    CentreVertically(horizontal, mid);
    vertical->Refresh();
    horizontal->Refresh();
}

int BuildInterfaceWindows()
{
    SInterfaceState& s = InterfaceState();
    IInterfaceHost& host = InterfaceHost();
    Toolkit().SetLayoutVariant(static_cast<int32_t>(s.LayoutVariant()));
    CloseInterfaceWindows(1);
    const bool editor = IsEditor();
    // The chain stops at the first failure, and its order is needed: the panels stack against the
    // dividers, the metrics read the bar, the information panel measures the map, and the editor's
    // list measures that panel.
    int ok = BuildViewDividers() && BuildInterfaceBar() && BuildMiniMap() &&
             (editor ? BuildEditorPanel() : BuildInfoPanel()) && (editor ? BuildEditorListPanel() : BuildListPanel()) &&
             BuildConsoleStrip();
    if (!ok)
        return 0;
    if (GameRecord().state == eGameEditor)
        host.EditorLayoutHook();
    PlaceViewDividers();
    host.LayoutViewports();
    const bool sideViews = s.Has(kInterfaceSideViews);
    // Starts at 1, so the visibility of view 0 is not touched here.
    for (int view = 1; view < kViewportCount; ++view)
        if (host.HasViewport(view))
            host.SetViewportVisible(view, sideViews);
    Toolkit().SetFocusElement(nullptr, 0);
    // The new bar and info line show the money, the energy, the clock, the wind, the pause notice
    // and the mission's console texts afresh.
    if (IControllerFrame* controller = RunningControllerFrame())
        controller->RefreshInfoLine();
    return 1;
}

int LayoutInterface(int32_t width, int32_t height, const char* scheme, int noBuild)
{
    SInterfaceState& s = InterfaceState();
    IInterfaceHost& host = InterfaceHost();
    s.flags &= ~(kInterfaceInputOff | kInterfaceScrollOff);
    s.screenWidth = width;
    s.screenHeight = height;
    // With no interface mode the new size is still stored and input and scrolling are switched on
    // again, but nothing is loaded.
    if (s.mode >= kInterfaceModeNone)
        return 1;
    // Closed before the skins are reloaded, because the windows were opened with records of the
    // present table.
    CloseInterfaceWindows(0);
    host.CloseMissionLoadingPicture();

    // The first four lines that are neither empty nor comments, each unchanged; a missing file
    // leaves them empty and every loader falls back on its own.
    char names[4][kLineLength] = {};
    CRefString path;
    FormatResourcePath(&path, kStringLayoutFile, "", scheme != nullptr ? scheme : "");
    CFileStream file(&Toolkit().Files());
    if (file.Open(path.GetText(), kStreamRead) != 0) {
        for (auto& name : names)
            file.ReadToken(name, kLineLength, kTokenLineComments, nullptr);
    } else {
        ReportUnusableDataFile(path.GetText(), nullptr);
    }

    FormatResourcePath(&path, kStringStyleFile, "", names[0]);
    Toolkit().ReloadInterfaceSkins(path.GetText());
    FormatResourcePath(&path, kStringTexture, "", names[1]);
    host.SetPointerTexture(path.GetText());
    FormatResourcePath(&path, kStringTexture, "", names[2]);
    // The old compass is released first, as the next line overwrites the pointer to it.
    s.ReleaseCompass();
    s.compass = GetTexture(path.GetText(), true);
    // A missing fourth name gives an empty path, not a bare extension. The first three are put
    // through their patterns even when empty.
    if (names[3][0] != '\0')
        FormatResourcePath(&path, kStringPanelLights, "", names[3]);
    else
        path.Empty();
    host.LoadPanelLights(path.GetText());

    // The mouse goes to the middle of the screen in eighths of a pixel. The halving is done first
    // and drops the remainder: a width of 1025 gives 512 * 8 = 4096.
    host.PlaceMouse(width / 2 * 8, height / 2 * 8, static_cast<float>(width) * 0.0125f);
    host.ClearCornerWindowState();
    // With noBuild the scheme is loaded but no window is opened; the caller gets 1 all the same.
    if (noBuild != 0)
        return 1;
    // The front end gets a screen instead of the bar and panels: -1 when the quit flag is set,
    // else the low 16 bits of the screen code.
    if (s.mode == kInterfaceModeFrontEnd)
        return host.ShowFrontEndScreen(s.Has(kInterfaceQuitOnFrontEnd) ? -1 : static_cast<int>(s.screenCode & 0xFFFF));
    return BuildInterfaceWindows();
}

void SetInterfaceLayoutOptions(int barAtBottom, int variant, int mirrored)
{
    SInterfaceState& s = InterfaceState();
    // The low four flag bits are replaced as a group and the others kept. The variant is masked,
    // so a value too large for its bits cannot spill into the neighbouring ones.
    s.flags = (s.flags & ~0xFu) | (barAtBottom != 0 ? kInterfaceBarAtBottom : 0) |
              (mirrored != 0 ? kInterfaceMirrored : 0) | (static_cast<uint32_t>(variant) & kInterfaceLayoutVariant);
    // Outside the game and the editor the choice is just stored, for the next build to use.
    if (GameRecord().state > eGameEditor)
        return;
    BuildInterfaceWindows();
}

int32_t SetInterfaceScheme(int32_t value)
{
    SInterfaceState& s = InterfaceState();
    // Sets the same four bits in one go: 0x1B stores 0xB. Unlike SetInterfaceLayoutOptions it
    // rebuilds in every game state.
    s.flags = (s.flags & ~0xFu) | (static_cast<uint32_t>(value) & 0xFu);
    return BuildInterfaceWindows();
}

int RebuildGameInterface()
{
    // The result is dropped, so the 1 returned says nothing about whether the windows were built.
    BuildInterfaceWindows();
    InterfaceHost().ForgetHoverValues();
    return 1;
}
