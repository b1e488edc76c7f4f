// The tool panel's pages, built in code over the tab area: every page covers the whole area,
// its controls are placed by the measured sizes of their translated texts and its buttons by
// the button grid, so that the panel fits any screen and any language. Coordinates are screen
// pixels (the controls are created with the pop-up style, which places them in pixels).

#include "editor/button_grid.h"
#include "editor/editor_object_panel.h"

#include "core/text/translation.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/control.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tab_control.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <algorithm>

namespace {

// These values go unchanged into the controls' Create calls. kLabelStyle also serves the three
// small buttons in the player row of the objects page, so a change to it reaches them as well.
constexpr uint32_t kLabelStyle = 0x90000000;
constexpr uint32_t kPageStyle = 0x10000001;
constexpr uint32_t kListStyle = 0x90200420;
constexpr uint32_t kMultiListStyle = 0x90200428;
constexpr uint32_t kBorderedListStyle = 0x90800400;
constexpr uint32_t kComboStyle = 0x90000023;
constexpr uint32_t kReadOnlyEditStyle = 0x90000800;
constexpr uint32_t kTrackStyle = 0x90000008;
constexpr uint32_t kCheck = 0x1003, kRadio = 0x1009, kPush = 0;
constexpr int32_t kStaticTextSkin = 2;
// The interface scheme's tab pages (frameless).
constexpr int32_t kTabPageSkinRecord = 29;

struct SPageKind {
    const char* switchName;
    const char* titleKey;
};
// The entries must follow the order of the PanelPage values, because BuildPages uses one number
// both to index this table and to pick the function that fills the page; swapping two would put
// controls under the wrong title. A kind added without an entry here would leave null pointers at
// the end.
constexpr SPageKind kPageKinds[PanelPage::kCount] = {
    {"TabTextures", "translateTabTextures"},          {"TabAltitudes", "translateEditorAltitiudes"},
    {"TabObjects", "translateTabEditorBuildings"},    {"TabSpecials", "translateEditorTabSpecial"},
    {"TabTunnels", "translateEditorTabTunnels"},      {"TabGenerator", "translateEditorGenerator"},
    {"TabView", "translateEditorView"}};

// Measures the translated text in the font of the static-text skin, so that layouts follow the
// language. Without that skin a null font is passed on.
STextSize Measure(const char* key)
{
    CSkin* skin = Toolkit().GetSkin(kStaticTextSkin);
    return MeasureMarkupText(std::u16string_view(Translate(key)), 0, skin != nullptr ? skin->GetPartFont(0) : nullptr,
                             0);
}

// Translates the same key that Measure takes, so a caller should use one key for both or the
// rectangle will not suit the text. The local pointer gives up its reference on return, as in the
// helpers below.
void Label(CDialog* page, const char* key, const SUiRect& r, int32_t id = 0)
{
    TRefPtr<CStaticText> label = TRefPtr<CStaticText>::Adopt(new CStaticText);
    label->Create(CRefWString(Translate(key)), kLabelStyle, r, page, id, nullptr);
}

void Track(CDialog* page, int32_t id, const SUiRect& r)
{
    TRefPtr<CTrackBar> bar = TRefPtr<CTrackBar>::Adopt(new CTrackBar);
    bar->Create(kTrackStyle, r, page, id, nullptr);
}

void List(CDialog* page, int32_t id, uint32_t style, const SUiRect& r)
{
    TRefPtr<CListBox> list = TRefPtr<CListBox>::Adopt(new CListBox);
    list->Create(style, r, page, id, nullptr);
}

void Combo(CDialog* page, int32_t id, const SUiRect& r)
{
    TRefPtr<CComboBox> combo = TRefPtr<CComboBox>::Adopt(new CComboBox);
    combo->Create(kComboStyle, r, page, id, nullptr);
}

void Edit(CDialog* page, int32_t id, const SUiRect& r)
{
    TRefPtr<CEditBox> edit = TRefPtr<CEditBox>::Adopt(new CEditBox);
    edit->Create(kReadOnlyEditStyle, r, page, id, nullptr);
}

// Takes finished text instead of a translation key, since its callers show signs such as < and >
// or no text.
void Button(CDialog* page, int32_t id, uint32_t style, const CRefWString& text, const SUiRect& r)
{
    TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
    button->Create(text, style, r, page, id, nullptr);
}

// Two lists, each a quarter of the width, stand on the left under their headings; buttons and
// brush slider share the rest. The division drops the remainder: with a width of 403, q is 100 and
// the extra 3 pixels go to the right part.
void TexturesPage(CDialog* p, const SUiRect& R)
{
    const int32_t q = R.Width() / 4;
    const STextSize terrain = Measure("translateTabTerrain"), hold = Measure("translateEditorHold");
    Label(p, "translateTabTerrain", {R.left, R.top, R.left + terrain.width, R.top + terrain.height});
    List(p, 1439, kListStyle, {R.left, R.top + terrain.height, R.left + q, R.bottom});
    Label(p, "translateEditorHold", {R.left + q, R.top, R.left + q + hold.width, R.top + hold.height});
    List(p, 1440, kMultiListStyle, {R.left + q, R.top + hold.height, R.left + 2 * q, R.bottom});
    const STextSize a = LayoutButtonGrid(p, {R.left + 2 * q, R.top, R.right, R.bottom},
                                         {{1052, kPush, "translateEditorTextureAddTrash"},
                                          {1053, kPush, "translateEditorTextureDelTrash"},
                                          {1168, kPush, "translateEditorTextureFill"}},
                                         false, true);
    // The first grid's measured width places what follows: this grid starts where the first one
    // ends, and the brush label and slider take that same width below it.
    const STextSize b = LayoutButtonGrid(p, {R.left + 2 * q + a.width, R.top, R.right, R.bottom},
                                         {{1269, kCheck, "translateEditorTextureAuto"},
                                          {1268, kCheck, "translateEditorTextureTrash"}},
                                         false, true, a.width);
    const int32_t x = R.left + 2 * q + a.width;
    const STextSize size = Measure("translateEditorBrushSize");
    Label(p, "translateEditorBrushSize", {x, R.top + b.height, x + a.width, R.top + b.height + size.height});
    Track(p, 1056, {x, R.top + b.height + size.height, x + a.width, R.bottom});
}

// On a wide panel the remaining controls stand to the right of the radio buttons, on a tall one
// below them. Only x0 and y0 differ; the later rectangles are counted from that point.
void AltitudesPage(CDialog* p, const SUiRect& R, bool wide)
{
    std::vector<SGridButton> kinds;
    static constexpr const char* kKeys[] = {
        "translateEditorAltitudeSmooth",   "translateEditorAltitudeCone",      "translateEditorAltitudeRandom",
        "translateEditorAltitudeFlat",     "translateEditorAltitudeMinMax",    "translateEditorAltitudeAverage",
        "translateEditorAltitudeEnlarge",  "translateEditorAltitudePassable",  "translateEditorAltitudeConstance",
        "translateEditorAltitudeCrack",    "translateEditorAltitudeNormalize"};
    // The place in kKeys fixes the id: index 3 becomes 1075. A key inserted in the middle would
    // shift the ids of those after it, and the loop's bound has to match the number of keys.
    for (int i = 0; i < 11; ++i)
        kinds.push_back({1072 + i, kRadio, kKeys[i]});
    const STextSize c = LayoutButtonGrid(p, R, kinds, false, false);
    const int32_t x0 = wide ? R.left + c.width : R.left, y0 = wide ? R.top : R.top + c.height;
    const STextSize d =
        LayoutButtonGrid(p, {x0, y0, R.right, R.bottom}, {{1236, kPush, "translateEditorSmoothAll"}}, false, false);
    const STextSize size = Measure("translateEditorBrushSize");
    // Labels and sliders are rows of one height under the button. With y0 = 0, d.height = 20 and
    // hb = 16 they start at 20, 36, 52 and 68, and the last ends at 84.
    const int32_t hb = size.height, w = std::max(d.width, size.width);
    Label(p, "translateEditorBrushSize", {x0, y0 + d.height, x0 + w, y0 + d.height + hb});
    Track(p, 1097, {x0, y0 + d.height + hb, x0 + w, y0 + d.height + 2 * hb});
    Label(p, "translateEditorBrushForce", {x0, y0 + d.height + 2 * hb, x0 + w, y0 + d.height + 3 * hb});
    Track(p, 1057, {x0, y0 + d.height + 3 * hb, x0 + w, y0 + d.height + 4 * hb});
}

void ObjectsPage(CDialog* p, const SUiRect& R)
{
    const STextSize player = Measure("translateEditorPlayer"), start = Measure("translateEditorStartingPoint");
    // C is the right end of the first column, one and three quarters of the measured text: a width
    // of 100 puts it 200 - 25 = 175 pixels from the left.
    const int32_t C = R.left + 2 * start.width - start.width / 4;
    const int32_t x1 = R.left + player.height / 2, y1 = R.top + 4 * player.height + player.height / 2;
    const int32_t y2 = y1 + player.height + 4;
    // The combo boxes' rectangles reach down over their drop-down lists: they come first, so that
    // the player row lies above them and takes its clicks.
    Combo(p, 1435, {R.left, R.top + start.height + start.height / 2, C, R.bottom + 5});
    Combo(p, 1434, {R.left, R.top, C, R.bottom + 5});
    Label(p, "translateEditorPlayer", {x1, y1, x1 + player.width, y1 + player.height}, 1373);
    const int32_t xe = x1 + player.width;
    Edit(p, 1280, {xe, y1, xe + player.width / 2, y2});
    // Both arrow buttons are squares as wide as the row is high. With a = 20 and xa = 60 they
    // cover 60 to 80 and 80 to 100; the third button starts half a square later, at 110, and
    // reaches to C but at least to 130, so it is never narrower than a square.
    const int32_t a = y2 - y1, xa = xe + player.width / 2;
    Button(p, 1281, kLabelStyle, ToWideString("<"), {xa, y1, xa + a, y2});
    Button(p, 1282, kLabelStyle, ToWideString(">"), {xa + a, y1, xa + 2 * a, y2});
    Button(p, 1327, kLabelStyle, ToWideString("?"), {xa + 2 * a + a / 2, y1, std::max(C, xa + 3 * a + a / 2), y2});
    const int32_t hb = Measure("translateEditorBuildings").height;
    // The list starts half a text line to the right of C and takes about five twelfths of the
    // page's width, cut to whole pixels.
    const int32_t x2 = C + hb / 2, v = static_cast<int32_t>(static_cast<float>(R.Width()) * 0.41666666f);
    List(p, 1436, kBorderedListStyle, {x2, R.top, x2 + v, R.bottom});
    const int32_t x3 = x2 + v + hb / 2, hh = Measure("translateEditorHPlevel").height;
    const int32_t hz = Measure("translateEditorBrushSize").height;
    Label(p, "translateEditorHPlevel", {x3, R.top, R.right, R.top + hh}, 1444);
    Track(p, 1443, {x3, R.top + hh, x3 + R.Height(), R.top + 2 * hh});
    Label(p, "translateEditorBrushSize", {x3, R.top + 2 * hh, R.right, R.top + 3 * hh}, 1446);
    const int32_t y3 = R.top + 2 * hh + hz;
    Track(p, 1445, {x3, y3, x3 + R.Height(), R.top + 3 * hh + hz});
    LayoutButtonGrid(p, {x3, R.top + 4 * hz, R.right, R.bottom + 4 * hz}, {{1108, kCheck, "translateEditorDisabled"}},
                     false, false);
    // Six buttons in two rows of three. A column is a third of the room up to the right edge,
    // capped by twice the height below y3, which limits the buttons on a broad, low page. Button 4
    // falls in column 1 of row 1, at x3 + cw, y3 + rh, with id 1453.
    const int32_t cw = std::min(2 * (R.bottom + 4 * hz - y3), R.right - x3) / 3, rh = hz + 6;
    for (int i = 0; i < 6; ++i) {
        const int32_t x = x3 + (i % 3) * cw, y = y3 + (i / 3) * rh;
        Button(p, 1449 + i, i == 0 ? 0x80021009 : 0x80001009, CRefWString(), {x, y, x + cw, y + rh});
    }
}

// Without resources the page is a single grid of water tools and nothing else is built. Those
// tools have the same ids in both branches, so a lookup by id works with either layout.
void SpecialsPage(CDialog* p, const SUiRect& R, bool wide, bool resources)
{
    const int32_t wr = Measure("translateEditorRemoveWater").width;
    if (!resources) {
        LayoutButtonGrid(p, R,
                         {{1267, kRadio, "translateEditorWater"},
                          {1238, kPush, "translateEditorUndoWater"},
                          {1389, kPush, "translateEditorRemoveWater"}},
                         false, true, wr);
        return;
    }
    const STextSize f = LayoutButtonGrid(p, R,
                                         {{1248, kRadio, "translateEditorResources"},
                                          {1267, kRadio, "translateEditorWater"},
                                          {1238, kPush, "translateEditorUndoWater"},
                                          {1389, kPush, "translateEditorRemoveWater"}},
                                         false, true, wr);
    const int32_t x0 = wide ? R.left + f.width : R.left, y0 = wide ? R.top : R.top + f.height;
    const STextSize size = Measure("translateEditorBrushSize"), force = Measure("translateEditorBrushForce");
    const int32_t m = std::max(size.width, force.width), xa = x0 + m / 4, hs = size.height, hf = force.height;
    Label(p, "translateEditorBrushSize", {xa, y0, xa + m, y0 + hs});
    Track(p, 1447, {xa, y0 + hs, xa + m, y0 + 2 * hs});
    Label(p, "translateEditorBrushForce", {xa, y0 + 2 * hs, xa + m, y0 + 3 * hs});
    Track(p, 1448, {xa, y0 + 2 * hs + hf, xa + m, y0 + 3 * hs + hf});
    const int32_t xb = xa + force.width + force.width / 4, e = hs + 6;
    const STextSize all = Measure("translateEditorResourcesAll"), deposit = Measure("translateEditorResourcesInDeposit");
    // The labels span twice mr and both fields start right after the width of the deposit text, so
    // they line up. With xb = 300 and texts 60 and 90 wide, mr is 90, the labels run from 300 to
    // 480 and the fields from 390 to 480.
    const int32_t mr = std::max(all.width, deposit.width);
    Label(p, "translateEditorResourcesAll", {xb, y0, xb + 2 * mr, y0 + e});
    Label(p, "translateEditorResourcesInDeposit", {xb, y0 + all.height, xb + 2 * mr, y0 + e + all.height});
    Edit(p, 1326, {xb + deposit.width, y0 + all.height, xb + deposit.width + mr, y0 + e + all.height});
    Edit(p, 1325, {xb + deposit.width, y0 + all.height - deposit.height, xb + deposit.width + mr,
                   y0 + e + all.height - deposit.height});
}

void TunnelsPage(CDialog* p, const SUiRect& R, bool wide)
{
    int32_t x = R.left, y = R.top;
    // Moves the starting point past the grid just laid out, to the right on a wide panel and down
    // on a tall one. The argument is evaluated first, so that grid is still placed at the old x
    // and y.
    auto next = [&](const STextSize& g) {
        if (wide)
            x += g.width;
        else
            y += g.height;
    };
    next(LayoutButtonGrid(p, {x, y, R.right, R.bottom},
                          {{1209, kRadio, "translateTunnelType1"},
                           {1210, kRadio, "translateTunnelType2"},
                           {1211, kRadio, "translateTunnelType3"},
                           {1212, kRadio, "translateTunnelType4"}},
                          false, false));
    std::vector<SGridButton> variants;
    // The variants take the ids 1213 to 1228 and the next grid begins at 1229, so a seventeenth
    // would collide with it.
    for (int i = 0; i < 16; ++i)
        variants.push_back({1213 + i, kCheck, nullptr});
    next(LayoutButtonGrid(p, {x, y, R.right, R.bottom}, variants, true, false));
    next(LayoutButtonGrid(p, {x, y, R.right, R.bottom},
                          {{1229, kRadio, "translateEditorTunnelSingle"},
                           {1230, kRadio, "translateEditorTunnelDouble"},
                           {1231, kRadio, "translateEditorTunnelTriple"}},
                          false, true));
    LayoutButtonGrid(p, {x, y, R.right, R.bottom},
                     {{1239, kCheck, "translateEditorTunnelsShow"},
                      {1316, kCheck, "translateEditorTunnelsDrag"},
                      {1324, kCheck, "translateEditorTunnelsRock"}},
                     false, true);
}

// The sliders have a fixed size of 80 by 15 pixels; only the texts are measured. With y = 0 and
// texts 16 high, the first slider covers 16 to 31, the second label 31 to 47 and its slider 47 to
// 62.
void GeneratorPage(CDialog* p, const SUiRect& R, bool wide)
{
    const STextSize altitude = Measure("translateEditorAltitude"), sharpness = Measure("translateEditorSharpness");
    const int32_t x = wide ? R.left + altitude.width / 8 : R.left, y = wide ? R.top : R.top + altitude.height / 8;
    Label(p, "translateEditorAltitude", {x, y, x + altitude.width, y + altitude.height});
    Track(p, 1305, {x, y + altitude.height, x + 80, y + altitude.height + 15});
    const int32_t ys = y + altitude.height + 15;
    Label(p, "translateEditorSharpness", {x, ys, x + sharpness.width, ys + sharpness.height});
    Track(p, 1307, {x, ys + sharpness.height, x + 80, ys + sharpness.height + 15});
    const STextSize k = LayoutButtonGrid(p, {x + 80, y, R.right, R.bottom},
                                         {{1304, kPush, "translateEditorSpectral"},
                                          {1306, kPush, "translateEditorPerlin"},
                                          {1318, kPush, "translateEditorNoise"}},
                                         false, true);
    const int32_t x2 = wide ? x + 80 + k.width : x + 80, y2 = wide ? y : y + k.height;
    LayoutButtonGrid(p, {x2, y2, R.right, R.bottom},
                     {{1317, kCheck, "translateEditorAltitudeMode"},
                      {1303, kPush, "translateEditorInvert"},
                      {1302, kPush, "translateEditorAddTextures"},
                      {1321, kPush, "translateEditorAltitudeUndo"}},
                     false, true);
}

void ViewPage(CDialog* p, const SUiRect& R, bool wide)
{
    LayoutButtonGrid(p, {R.left + (wide ? Measure("translateEditorViewMargin").width : 0), R.top, R.right, R.bottom},
                     {{1308, kCheck, "translateEditorViewMargin"},
                      {1309, kCheck, "translateEditorViewEditor"},
                      {1310, kCheck, "translateEditorViewGame"}},
                     false, true);
}

} // namespace

// Returns 0 when the dialog has no tab control or a page cannot be inserted. Positions count only
// the pages built: with TabAltitudes off, textures gets 0 and objects 1. m_pages therefore goes by
// position, and m_pageOfKind leads from a kind to its position.
int CEditorObjectPanel::BuildPages(CDialog* dialog, const SUiRect& R)
{
    auto* tabs = dynamic_cast<CTabControl*>(dialog->GetItem(kToolPanelTabsId));
    if (tabs == nullptr)
        return 0;
    // -1 marks a kind without a page; resetting every entry first keeps positions of an earlier
    // build from surviving.
    for (int& index : m_pageOfKind)
        index = -1;
    // Decided once from the whole panel and not from a page's client area, so that the pages agree
    // on one arrangement. A square counts as tall.
    const bool wide = R.Width() > R.Height();
    int n = 0;
    for (int kind = 0; kind < PanelPage::kCount; ++kind) {
        if (!Switch(kPageKinds[kind].switchName))
            continue;
        TRefPtr<CTabPage> page = TRefPtr<CTabPage>::Adopt(new CTabPage);
        page->Create(kPageStyle, R, Toolkit().GetSkin(kTabPageSkinRecord));
        m_pages[n] = page;
        m_pageOfKind[kind] = n;
        CRefWString title(Translate(kPageKinds[kind].titleKey));
        // On a tall panel the tab shows only the title's first character.
        if (!wide && title.GetLength() > 1) {
            CRefWString first;
            title.Left(first, 1);
            title = first;
        }
        // The tab shows the page's title; a tab look of a fixed width that does not fit the title
        // takes the page with the look's own width.
        page->m_title = title;
        // The second call is made only if the first returns 0, and offers the page without a
        // title. If that fails too, building stops and m_pageCount covers the pages inserted
        // before this one.
        if (tabs->InsertPage(n, page.Get(), &title, nullptr) == 0 && tabs->InsertPage(n, page.Get(), nullptr, nullptr) == 0) {
            m_pageCount = n;
            return 0;
        }
        // The page's own coordinates: its controls are placed over its client area.
        const SUiRect area = page->GetClientRect();
        switch (kind) {
        case PanelPage::kTextures: TexturesPage(page.Get(), area); break;
        case PanelPage::kAltitudes: AltitudesPage(page.Get(), area, wide); break;
        case PanelPage::kObjects: ObjectsPage(page.Get(), area); break;
        // This page depends on two switches: TabSpecials for the page itself and Resources for its
        // resource tools.
        case PanelPage::kSpecials: SpecialsPage(page.Get(), area, wide, Switch("Resources")); break;
        case PanelPage::kTunnels: TunnelsPage(page.Get(), area, wide); break;
        case PanelPage::kGenerator: GeneratorPage(page.Get(), area, wide); break;
        case PanelPage::kView: ViewPage(page.Get(), area, wide); break;
        default: break;
        }
        ++n;
    }
    m_pageCount = n;
    return 1;
}
