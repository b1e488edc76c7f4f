/*
 * Runs the settings dialog on a private copy of the options. Opening gathers the live settings
 * into m_block, builds the tab pages the game state allows, fills their controls and pauses the
 * game if it was running. Moving the gamma, tunnel light, sensitivity or music slider changes the
 * live setting at once or shortly after, while m_block keeps the opening value, so Cancel can put
 * it back. OK reads the controls into m_block, and the closing message then applies it. The
 * autosave period and the key bindings are the exception: they are edited in m_block directly and
 * reach the game only through that apply.
 */
#include "screens/options/settings_dialog.h"

#include "core/io/files/file_system.h"
#include "core/text/code_page.h"
#include "core/text/resource_path.h"
#include "core/text/translate_format.h"
#include "core/text/translation.h"
#include "interface/controller/controller_services.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/interface_mode.h"
#include "interface/layout/viewport_placement.h"
#include "platform/resources/dialog_template.h"
#include "players/profiles/profiles.h"
#include "render/render_state.h"
#include "screens/options/options_store.h"
#include "interface/mission_globe.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tab_control.h"
#include "ui/input.h"
#include "ui/skin.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

constexpr int32_t kTabControlSkinRecord = 27;
constexpr int32_t kTabPageSkinRecord = 29;
constexpr int32_t kVerticalScrollSkin = 10;
constexpr int32_t kDefaultTextSkin = 2;
constexpr uint32_t kStringSchemePattern = 5647; // "Interface\*.int"
constexpr const char* kFrontEndScheme = "Interface";
constexpr int32_t kMessageSpinRelease = 514;
constexpr int32_t kMinAutosave = 1, kMaxAutosave = 20;
// Gamma slider positions are steps of 0.04: 5 stands for 0.2, 25 for 1.0 and 100 for 4.0.
constexpr int32_t kMinGammaPosition = 5, kMaxGammaPosition = 100;
constexpr int32_t kGammaIds[3] = {SettingsItem::GammaRed, SettingsItem::GammaGreen, SettingsItem::GammaBlue};

// The autosave spin: a vertical scroll bar showing its arrows whose releases go to the dialog
// procedure with the point; the dialog steps the period by the half that was hit.
class CAutosaveSpin final : public CScrollBar {
public:
    // Any point inside the bar answers with the bar itself, so the release arrives here and not at
    // a part of it.
    CUIElement* ElementFromPoint(int32_t x, int32_t y) override { return HitTest(x, y) ? this : nullptr; }
    // Presses and moves do nothing, which keeps the scroll bar's own handling out; only the
    // release counts.
    int OnLeftDown(int32_t, int32_t, uint32_t) override { return 1; }
    int OnLeftUp(int32_t x, int32_t y, uint32_t) override { return Forward(kMessageSpinRelease, x, y); }
    int OnMouseMove(int32_t, int32_t, uint32_t) override { return 0; }
};

// Gives null for a page that does not exist, an unknown id or a control of another type, so
// callers need a single test. This is what lets the page code run for pages the current game state
// leaves out.
template <class T>
T* Item(CDialog* page, int32_t id)
{
    return page != nullptr ? dynamic_cast<T*>(page->GetItem(id)) : nullptr;
}

void SetTrack(CDialog* page, int32_t id, int32_t minimum, int32_t maximum, int32_t position)
{
    if (auto* track = Item<CTrackBar>(page, id)) {
        // The range is set before the position, and the position is clamped to it: a stored value
        // beyond the slider shows at its end. A keyboard scroll factor of 100 gives position 400,
        // shown as 16, and OK then reads it back as 4.0.
        track->SetRange(minimum, maximum, 0);
        track->SetPos(std::clamp(position, minimum, maximum));
    }
}

// The fallback is a position, not a setting: callers that scale the result must pass it in slider
// steps.
int32_t TrackPos(CDialog* page, int32_t id, int32_t fallback)
{
    auto* track = Item<CTrackBar>(page, id);
    return track != nullptr ? track->GetPos() : fallback;
}

void SetCheck(CDialog* page, int32_t id, bool on)
{
    if (auto* button = Item<CButton>(page, id))
        button->SetChecked(on ? 1 : 0);
}

bool IsChecked(CDialog* page, int32_t id)
{
    auto* button = Item<CButton>(page, id);
    return button != nullptr && button->IsChecked() != 0;
}

void ShowItem(CDialog* page, int32_t id, bool show)
{
    if (auto* control = Item<CControl>(page, id))
        control->ShowControl(show ? 1 : 0);
}

bool GammaSupported() { return RenderState().gammaSupported != 0; }

CRefWString SchemeTitle(const std::string& name)
{
    std::u16string wide;
    // The cast to uint8_t keeps characters above 127 from becoming negative before the code page
    // lookup.
    for (const char c : name)
        wide.push_back(CodePageCharToWide(uint8_t(c)));
    return CRefWString(wide.c_str());
}

} // namespace

namespace SettingsScale {

int32_t TunnelLightPosition(float light) { return int32_t(light * 100.0f); }
int32_t GammaPosition(float gamma) { return int32_t(gamma * 25.0f); }
// The added half rounds to the nearest step, so a speed of 1.0 lands on 100 here and on 4 for the
// keyboard.
int32_t MouseScrollPosition(float speed) { return int32_t(speed * 100.0f + 0.5f); }
int32_t KeyboardScrollPosition(float speed) { return int32_t(speed * 4.0f + 0.5f); }
// The two sensitivity formulas undo each other up to rounding: 1.0 gives 26.6 - 5.6 = 21, and 21
// gives 0.7875 + 0.2125 = 1.0. The slider's 1 to 100 covers 0.25 to 3.9625.
int32_t SensitivityPosition(float sensitivity) { return int32_t(sensitivity * 26.6f - 5.6f); }
float SensitivityOf(int32_t position) { return float(position) * 0.0375f + 0.2125f; }

void MoveGamma(int32_t positions[3], int moved, int32_t position, bool link)
{
    if (moved < 0 || moved > 2)
        return;
    // Taken before the moved colour is overwritten, since the linked colours shift by the same
    // distance. From 25, 25, 90, moving the first to 40 shifts the others by 15: the second
    // reaches 40 and the third stops at 100 instead of 105, so the spacing between colours shrinks
    // at the ends.
    const int32_t difference = position - positions[moved];
    if (link)
        for (int i = 0; i < 3; ++i)
            if (i != moved)
                positions[i] = std::clamp(positions[i] + difference, kMinGammaPosition, kMaxGammaPosition);
    positions[moved] = position;
}

int32_t StepAutosave(int32_t period, bool up)
{
    // Stops at the ends without wrapping round: 20 stepped up stays 20, and 1 stepped down stays
    // 1.
    return up ? std::min(period + 1, kMaxAutosave) : std::max(period - 1, kMinAutosave);
}

} // namespace SettingsScale

// Fills the names sorted and returns the row to select: the one matching the current scheme
// without regard to case, 0 when none matches, or -1 when there are no schemes at all.
int32_t ListInterfaceSchemes(const char* current, std::vector<std::string>* names)
{
    names->clear();
    CRefString resource;
    // A missing or empty resource string falls back to the same pattern written out, so the search
    // does not depend on the resources.
    const std::string pattern = LoadResourceString(kStringSchemePattern, &resource) && !resource.IsEmpty()
                                    ? std::string(resource.GetText())
                                    : std::string("Interface\\*.int");
    const size_t folderEnd = pattern.rfind('\\');
    // Counts the backslash too: for "Interface\*.int" it stands at index 9, so the folder part is
    // 10 characters.
    const size_t folderLength = folderEnd == std::string::npos ? 0 : folderEnd + 1;
    CFileSystem& files = FileSystem();
    CRefString found;
    std::vector<std::string> collected;
    const int handle = files.FindFirst(pattern.c_str(), &found);
    if (handle >= 0) {
        // Starting at 0 lets the FindFirst result through the body before FindNext overwrites it;
        // a negative result ends the loop.
        for (int more = 0; more >= 0; more = files.FindNext(handle, &found)) {
            std::string name = found.GetText();
            // The name without its folder and extension.
            const size_t slash = name.rfind('\\');
            // "Interface\Blue.int" becomes "Blue" after this and the next step. The min keeps
            // substr within the string, as a start beyond its end would throw.
            name = name.substr(slash == std::string::npos ? std::min(folderLength, name.size()) : slash + 1);
            if (const size_t dot = name.rfind('.'); dot != std::string::npos)
                name.resize(dot);
            // The front end's own scheme is not one a player picks for his games.
            if (!name.empty() && strcasecmp(name.c_str(), kFrontEndScheme) != 0)
                collected.push_back(std::move(name));
        }
        files.FindClose(handle);
    }
    // Sorting must come first, because std::unique only removes equal neighbours.
    std::sort(collected.begin(), collected.end());
    collected.erase(std::unique(collected.begin(), collected.end()), collected.end());
    *names = std::move(collected);
    if (names->empty())
        return -1;
    for (size_t i = 0; i < names->size(); ++i)
        if (current != nullptr && strcasecmp((*names)[i].c_str(), current) == 0)
            return int32_t(i);
    return 0;
}

CSettingsDialog::CSettingsDialog() = default;
CSettingsDialog::~CSettingsDialog() = default;

CTabControl* CSettingsDialog::Tabs() const
{
    // Looked up by id on each call and not kept, because Build destroys the resource's control and
    // puts a new one under the same id.
    return dynamic_cast<CTabControl*>(const_cast<CSettingsDialog*>(this)->GetItem(SettingsItem::Tabs));
}

bool CSettingsDialog::AddPage(EPage kind, uint16_t resource, const char* titleKey)
{
    CTabControl* tabs = Tabs();
    platform::SDialogTemplate layout;
    if (tabs == nullptr || !platform::LoadProgramDialog(resource, &layout))
        return false;
    TRefPtr<CTabPage> page = TRefPtr<CTabPage>::Adopt(new CTabPage);
    if (page->CreateFromTemplate(layout, GetSkinRecord(kTabPageSkinRecord)) == 0)
        return false;
    const CRefWString title(Translate(titleKey));
    if (tabs->InsertPage(tabs->GetPageCount(), page.Get(), &title, nullptr) == 0)
        return false;
    // Set only once the tab control has accepted the page, so an entry is never a page that failed
    // to load or to insert. The rest of the dialog tests these entries to learn which pages exist.
    m_pages[kind] = page.Get();
    return true;
}

bool CSettingsDialog::Build()
{
    // The resource's tab control has the toolkit's default look: it is made again in its place
    // with the interface's tab look, whose tabs hold titled pages (as the save dialog does).
    auto* resourceTabs = Item<CTabControl>(this, SettingsItem::Tabs);
    if (resourceTabs == nullptr)
        return false;
    // The rectangle has to be read before the control is destroyed, as the new one takes its
    // place.
    const SUiRect at = resourceTabs->GetRect();
    resourceTabs->Destroy();
    TRefPtr<CTabControl> tabs = TRefPtr<CTabControl>::Adopt(new CTabControl);
    if (!tabs->Create(kStyleVisible | kStylePopup, at, this, SettingsItem::Tabs, GetSkinRecord(kTabControlSkinRecord)))
        return false;
    const int32_t state = GameRecord().state;
    // The order of these calls is the order of the tabs, so page 0, selected on opening, is
    // General. The first failure stops the chain and the dialog is not built.
    if (!AddPage(General, SettingsResource::General, "translateSettingsTabGeneral") ||
        !AddPage(Interface, SettingsResource::Interface, "translateSettingsTabInterface") ||
        !AddPage(Keyboard, SettingsResource::Keyboard, "translateSettingsTabKeyboard"))
        return false;
    // The editor gets no Sound page, and only a network game gets the Network page; filling and
    // reading skip a page that was not made.
    if (state != eGameEditor && !AddPage(Sound, SettingsResource::Sound, "translateSettingsTabSound"))
        return false;
    if (state == eGameNetwork && !AddPage(Network, SettingsResource::Network, "translateSettingsTabNetwork"))
        return false;
    return true;
}

void CSettingsDialog::SetGeneralPage()
{
    CTabPage* page = m_pages[General];
    const SOptionsBlock& b = m_block;
    SetCheck(page, SettingsItem::Music, (b.generalFlags & OptionsGeneral::Music) != 0);
    SetCheck(page, SettingsItem::LockedCamera, (b.generalFlags & OptionsGeneral::LockedCamera) != 0);
    SetCheck(page, SettingsItem::AutoZoom, (b.generalFlags & OptionsGeneral::AutoZoom) != 0);
    SetCheck(page, SettingsItem::Autosave, (b.generalFlags & OptionsGeneral::Autosave) != 0);
    SetTrack(page, SettingsItem::MasterVolume, 0, 255, b.masterVolume);
    const int32_t details[3] = {SettingsItem::DetailsLow, SettingsItem::DetailsMedium, SettingsItem::DetailsHigh};
    for (int32_t level = 0; level < 3; ++level)
        SetCheck(page, details[level], b.detailsLevel == level);
    SetTrack(page, SettingsItem::TunnelLight, 0, 100, SettingsScale::TunnelLightPosition(b.tunnelAmbient));
    SetTrack(page, SettingsItem::GameSpeed, 5, 50, b.gameSpeed);
    if (GammaSupported()) {
        for (int i = 0; i < 3; ++i) {
            // m_gamma holds slider positions, not gamma values. It tracks the three sliders while
            // they move, and message 275 sends it on.
            m_gamma[i] = SettingsScale::GammaPosition(b.gamma[i]);
            SetTrack(page, kGammaIds[i], kMinGammaPosition, kMaxGammaPosition, m_gamma[i]);
        }
        // The link is not stored in the options block: it is on each time the dialog opens.
        SetCheck(page, SettingsItem::GammaLink, true);
    } else {
        // Without renderer support the whole group is hidden, and ReadPages then leaves the
        // gathered gamma as it was.
        for (const int32_t id : {SettingsItem::GammaGroup, kGammaIds[0], kGammaIds[1], kGammaIds[2],
                                 SettingsItem::GammaLink, SettingsItem::GammaDefault, SettingsItem::GammaRedLabel,
                                 SettingsItem::GammaGreenLabel, SettingsItem::GammaBlueLabel})
            ShowItem(page, id, false);
    }
    PlaceAutosaveSpin();
    UpdateAutosaveText();
}

void CSettingsDialog::SetInterfacePage()
{
    CTabPage* page = m_pages[Interface];
    const SOptionsBlock& b = m_block;
    const char* scheme = nullptr;
    // A name without a NUL is passed as an empty string, which leads to the first scheme being
    // selected.
    const int32_t selected = ListInterfaceSchemes(b.SchemeName(&scheme) ? scheme : "", &m_schemeNames);
    if (auto* combo = Item<CComboBox>(page, SettingsItem::Scheme); combo != nullptr && combo->GetList() != nullptr) {
        combo->GetList()->ResetContent();
        // Rows go in at the end, in the order of m_schemeNames, because ReadPages uses the
        // selected row as an index into that vector.
        for (const std::string& name : m_schemeNames) {
            // The scheme files carry no title of their own: the list shows their names.
            combo->GetList()->InsertString(combo->GetList()->GetCount(), SchemeTitle(name));
        }
        if (selected >= 0)
            combo->SetCurSel(selected);
    }
    // Remembers where the toolbar was on opening; ReadPages compares with it to decide whether a
    // move must be requested.
    m_openToolbarBit = int32_t(b.interfaceFlags & OptionsInterface::BarAtBottom);
    SetCheck(page, SettingsItem::ToolbarTop, m_openToolbarBit == 0);
    SetCheck(page, SettingsItem::ToolbarBottom, m_openToolbarBit != 0);
    const bool square = (b.interfaceFlags & OptionsInterface::SquareSelection) != 0;
    SetCheck(page, SettingsItem::SelectionSquare, square);
    SetCheck(page, SettingsItem::SelectionIsometric, !square);
    SetCheck(page, SettingsItem::ReverseMouse, (b.interfaceFlags & OptionsInterface::MouseReversed) != 0);
    // In factors these ranges are 0.58 to 2.40 for the mouse and 0.25 to 4.0 for the keyboard.
    SetTrack(page, SettingsItem::MouseScroll, 58, 240, SettingsScale::MouseScrollPosition(b.mouseScroll));
    SetTrack(page, SettingsItem::KeyboardScroll, 1, 16, SettingsScale::KeyboardScrollPosition(b.keyboardScroll));
    SetTrack(page, SettingsItem::Sensitivity, 1, 100, SettingsScale::SensitivityPosition(b.sensitivity));
}

void CSettingsDialog::SetSoundPage()
{
    CTabPage* page = m_pages[Sound];
    if (page == nullptr)
        return;
    const SOptionsBlock& b = m_block;
    SetCheck(page, SettingsItem::SwapChannels, (b.stereoFlags & 1) != 0);
    // The master volume has its slider on the General page. The movie, interface track and
    // briefing volumes have none in this dialog, so they go from gathering to applying unchanged.
    const std::pair<int32_t, int32_t> volumes[] = {
        {SettingsItem::MusicVolume, b.musicVolume},         {SettingsItem::EffectsVolume, b.effectsVolume},
        {SettingsItem::UnitVolume, b.unitVolume},           {SettingsItem::BuildingVolume, b.buildingVolume},
        {SettingsItem::InterfaceVolume, b.interfaceVolume}, {SettingsItem::EnvironmentVolume, b.environmentVolume}};
    for (const auto& [id, volume] : volumes)
        SetTrack(page, id, 0, 255, volume);
}

void CSettingsDialog::SetControls()
{
    SetGeneralPage();
    SetInterfacePage();
    SetSoundPage();
    if (CTabPage* network = m_pages[Network]) {
        SetCheck(network, SettingsItem::NetVoice, (m_block.voiceFlags & 1) != 0);
        ShowItem(network, SettingsItem::KeepAlive, false);
    }
    CListBox* actions = m_pages[Keyboard] != nullptr ? CKeyboardPage::ActionsList(*m_pages[Keyboard]) : nullptr;
    CListBox* keys = m_pages[Keyboard] != nullptr ? CKeyboardPage::KeysList(*m_pages[Keyboard]) : nullptr;
    // m_keyboard is made only when both lists were found, so it stays null if the page lacks one;
    // its later uses test for that.
    if (actions != nullptr && keys != nullptr) {
        m_keyboard = std::make_unique<CKeyboardPage>(*actions, *keys);
        m_keyboard->Reset();
        m_keyboard->Fill(m_block.bindings, CurrentShortcutContext());
    }
}

void CSettingsDialog::PlaceAutosaveSpin()
{
    CTabPage* page = m_pages[General];
    auto* check = Item<CButton>(page, SettingsItem::Autosave);
    if (check == nullptr)
        return;
    CRefWString sample;
    // Measured with a fixed two digit number, as the period can step up to 20. The spin is placed
    // once and does not shift when the text changes.
    FormatTranslatedText(sample, "translateOptionsAutosaveFormat", {88});
    const CSkin* textSkin = GetSkinRecord(kDefaultTextSkin);
    CGameFont* font = textSkin != nullptr ? textSkin->GetPartFont(0) : nullptr;
    const int32_t textWidth = font != nullptr ? MeasureMarkupText(sample.View(), 0, font, 0).width : 0;
    const CSkin* boxSkin = GetSkinRecord(kCheckBoxSkin);
    // The absolute value is taken because a skin's fixed width may be negative.
    const int32_t boxWidth = boxSkin != nullptr ? std::abs(boxSkin->m_fixedWidth) : 0;
    const CSkin* barSkin = GetSkinRecord(kVerticalScrollSkin);
    const int32_t width = barSkin != nullptr && barSkin->m_fixedWidth > 0 ? barSkin->m_fixedWidth : 16;
    const int32_t height = barSkin != nullptr && barSkin->m_fixedHeight > 0 ? barSkin->m_fixedHeight : 24;
    const SUiRect at = check->GetRect();
    // Box, gap, text, gap: a check box at 10 with a 13 pixel box and 100 pixels of text puts the
    // spin at 10 + 13 + 4 + 100 + 10 = 137.
    const int32_t left = at.left + boxWidth + 4 + textWidth + 10;
    // Centres the spin on the check box: between 100 and 120 the middle is 110, and a height of 24
    // starts it at 98.
    const int32_t top = (at.top + at.bottom) / 2 - height / 2;
    TRefPtr<CAutosaveSpin> spin = TRefPtr<CAutosaveSpin>::Adopt(new CAutosaveSpin);
    // Vertical (style bit 0), placed in pixels.
    spin->Create(kStyleVisible | kStylePopup | 0x1, {left, top, left + width, top + height}, page,
                 SettingsItem::AutosaveSpin, nullptr);
}

void CSettingsDialog::UpdateAutosaveText()
{
    CRefWString text;
    // The text is built from the block, so it must be refreshed after every change of the period.
    FormatTranslatedText(text, "translateOptionsAutosaveFormat", {m_block.autosavePeriod});
    if (auto* check = Item<CButton>(m_pages[General], SettingsItem::Autosave))
        check->SetText(text);
}

bool CSettingsDialog::IsPageShown(EPage kind) const
{
    CTabControl* tabs = Tabs();
    return tabs != nullptr && m_pages[kind] != nullptr && tabs->GetPage(tabs->GetCurrent()) == m_pages[kind];
}

void CSettingsDialog::OnSpinRelease(int32_t lparam)
{
    auto* spin = Item<CControl>(m_pages[General], SettingsItem::AutosaveSpin);
    if (spin == nullptr || !IsPageShown(General))
        return;
    // The point's y is in the upper 16 bits. Going through int16_t keeps the sign, so a point
    // above the origin does not become a large positive number.
    const int32_t y = int16_t(uint32_t(lparam) >> 16);
    const SUiRect at = spin->GetRect();
    // The upper half steps up and the lower half down. With the spin between 98 and 122 the middle
    // is 110, so 109 steps up and 110 steps down.
    m_block.autosavePeriod = SettingsScale::StepAutosave(m_block.autosavePeriod, y < (at.top + at.bottom) / 2);
    UpdateAutosaveText();
}

void CSettingsDialog::ReadPages()
{
    // The block already holds the gathered values, and only fields with a control are replaced; a
    // missing page leaves its fields alone.
    SOptionsBlock& b = m_block;
    if (CTabPage* page = m_pages[General]) {
        b.generalFlags = (IsChecked(page, SettingsItem::Music) ? OptionsGeneral::Music : 0) |
                         (IsChecked(page, SettingsItem::LockedCamera) ? OptionsGeneral::LockedCamera : 0) |
                         (IsChecked(page, SettingsItem::Autosave) ? OptionsGeneral::Autosave : 0) |
                         (IsChecked(page, SettingsItem::AutoZoom) ? OptionsGeneral::AutoZoom : 0);
        b.masterVolume = TrackPos(page, SettingsItem::MasterVolume, b.masterVolume);
        // High is what remains when neither of the other two is checked.
        b.detailsLevel = IsChecked(page, SettingsItem::DetailsLow) ? 0 : IsChecked(page, SettingsItem::DetailsMedium) ? 1 : 2;
        b.tunnelAmbient = float(TrackPos(page, SettingsItem::TunnelLight, 0)) * 0.01f;
        // The inverse of GammaPosition: position 25 times 0.04 is 1.0 again.
        if (GammaSupported())
            for (int i = 0; i < 3; ++i)
                b.gamma[i] = float(TrackPos(page, kGammaIds[i], m_gamma[i])) * 0.04f;
        b.gameSpeed = TrackPos(page, SettingsItem::GameSpeed, b.gameSpeed);
    }
    if (CTabPage* page = m_pages[Interface]) {
        const char* open = nullptr;
        const std::string openScheme = b.SchemeName(&open) ? open : "";
        uint32_t flags = 0;
        auto* combo = Item<CComboBox>(page, SettingsItem::Scheme);
        const int32_t chosen = combo != nullptr && combo->GetList() != nullptr ? combo->GetList()->GetCurSel() : -1;
        // A selection outside the list leaves the scheme as it was and asks for no change.
        if (chosen >= 0 && size_t(chosen) < m_schemeNames.size()) {
            const std::string& name = m_schemeNames[size_t(chosen)];
            b.SetSchemeName(name.c_str());
            // Compared with the scheme in use, so confirming the dialog without picking another
            // one does not load it again.
            if (name != Profiles().GetModeProfileRecord(-1).GetText())
                flags |= OptionsInterface::SchemeChanged;
        }
        const bool bottom = IsChecked(page, SettingsItem::ToolbarBottom);
        if (bottom)
            flags |= OptionsInterface::BarAtBottom;
        if (int32_t(bottom ? 1 : 0) != m_openToolbarBit)
            flags |= OptionsInterface::BarMoved;
        if (IsChecked(page, SettingsItem::SelectionSquare))
            flags |= OptionsInterface::SquareSelection;
        if (IsChecked(page, SettingsItem::ReverseMouse))
            flags |= OptionsInterface::MouseReversed;
        // The word is replaced as a whole, so a request bit is present only if this reading found
        // a change.
        b.interfaceFlags = flags;
        // The fallback positions 100, 4 and 21 all stand for a factor of 1.0.
        b.mouseScroll = float(TrackPos(page, SettingsItem::MouseScroll, 100)) * 0.01f;
        b.keyboardScroll = float(TrackPos(page, SettingsItem::KeyboardScroll, 4)) * 0.25f;
        b.sensitivity = SettingsScale::SensitivityOf(TrackPos(page, SettingsItem::Sensitivity, 21));
    }
    if (CTabPage* page = m_pages[Sound]) {
        b.stereoFlags = IsChecked(page, SettingsItem::SwapChannels) ? 1 : 0;
        b.musicVolume = TrackPos(page, SettingsItem::MusicVolume, b.musicVolume);
        b.effectsVolume = TrackPos(page, SettingsItem::EffectsVolume, b.effectsVolume);
        b.unitVolume = TrackPos(page, SettingsItem::UnitVolume, b.unitVolume);
        b.buildingVolume = TrackPos(page, SettingsItem::BuildingVolume, b.buildingVolume);
        b.interfaceVolume = TrackPos(page, SettingsItem::InterfaceVolume, b.interfaceVolume);
        b.environmentVolume = TrackPos(page, SettingsItem::EnvironmentVolume, b.environmentVolume);
    }
    if (CTabPage* page = m_pages[Network]) {
        b.voiceFlags = IsChecked(page, SettingsItem::NetVoice) ? 1 : 0;
        b.networkFrequency = TrackPos(page, SettingsItem::NetworkFrequency, b.networkFrequency);
    }
}

void CSettingsDialog::Cancel()
{
    m_ok = false;
    // ReadPages runs only on OK, so these fields still hold what was gathered on opening. Only the
    // previewed settings need putting back; the other edits never left the dialog.
    const SOptionsBlock& b = m_block;
    // All three are restored together or not at all: a gathered gamma with a component under 0.1
    // is not sent to the renderer.
    if (b.gamma[0] >= 0.1f && b.gamma[1] >= 0.1f && b.gamma[2] >= 0.1f)
        SetLiveGamma(b.gamma[0], b.gamma[1], b.gamma[2]);
    SetLiveMouseSensitivity(b.sensitivity);
    SetLiveTunnelLight(b.tunnelAmbient);
    SetLiveMusicVolume(b.musicVolume);
}

void CSettingsDialog::OnSlider(int32_t id, int32_t position)
{
    CTabPage* general = m_pages[General];
    // The General page's gamma and tunnel light, the Interface page's sensitivity and the Sound
    // page's music share ids with other pages' controls: the slider's page decides.
    if (id == SettingsItem::TunnelLight && Item<CTrackBar>(general, id) != nullptr) {
        SetLiveTunnelLight(float(position) * 0.01f);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (id != kGammaIds[i] || Item<CTrackBar>(general, id) == nullptr)
            continue;
        // Updates m_gamma for all three colours; the loop below then moves only the other two
        // sliders, since the dragged one is already in position.
        SettingsScale::MoveGamma(m_gamma, i, position, IsChecked(general, SettingsItem::GammaLink));
        for (int other = 0; other < 3; ++other)
            if (other != i)
                if (auto* track = Item<CTrackBar>(general, kGammaIds[other]))
                    track->SetPos(m_gamma[other]);
        // Gamma is only marked here and sent on the next message 275, so several moves in between
        // cost one renderer call. The other previews act at once.
        m_gammaDirty = true;
        return;
    }
    if (id == SettingsItem::MusicVolume && Item<CTrackBar>(m_pages[Sound], id) != nullptr) {
        // Only the live volume changes; m_block.musicVolume keeps the opening value that Cancel
        // needs.
        SetLiveMusicVolume(position);
        return;
    }
    if (id == SettingsItem::Sensitivity && Item<CTrackBar>(m_pages[Interface], id) != nullptr)
        SetLiveMouseSensitivity(SettingsScale::SensitivityOf(position));
}

void CSettingsDialog::OnEnd()
{
    if (GameRecord().state != eGameEditor)
        ControllerServices().ConstructionPanelTabTooltips(1);
    if (m_ok) {
        // Asked before the page is reset further down, and kept until the new bindings have been
        // applied, because the layout rebuild must come after them.
        const bool keysChanged = m_keyboard != nullptr && m_keyboard->BindingsChanged();
        ApplyOptions(m_block);
        if (keysChanged && GameRecord().state < eGameFrontEnd)
            RebuildInterfaceLayout();
        RelayoutMissionButtonForCurrentView();
    }
    // Runs after Cancel too, by which time the previews have been put back; after OK it follows
    // the apply, so the new settings are live.
    Profiles().SaveProfile();
    if (m_keyboard != nullptr)
        m_keyboard->Reset();
    // Lifts only the pause this dialog set: a game that was paused before it opened stays paused.
    if (m_pausedGame) {
        m_pausedGame = false;
        PauseGame(0);
    }
}

int32_t CSettingsDialog::HandleMessage(uint32_t message, int32_t wparam, int32_t lparam)
{
    switch (message) {
    case 1: {
        // Closing by any way other than OK finds this false, and OnEnd then applies nothing.
        m_ok = false;
        if (GameRecord().state != eGameEditor)
            ControllerServices().ConstructionPanelTabTooltips(0);
        // Comes before the pages are made and filled, as SetControls takes its values from the
        // block.
        GatherOptions(&m_block);
        if (!Build())
            return 0;
        SetControls();
        if (CTabControl* tabs = Tabs())
            tabs->SelectPage(0);
        IGamePacingService* pacing = GameServices().pacing;
        // Noting the pause in m_pausedGame is what later allows OnEnd to undo it.
        if (pacing == nullptr || !pacing->IsGamePaused()) {
            m_pausedGame = true;
            PauseGame(1);
        }
        break;
    }
    case 0:
        switch (wparam) {
        case SettingsItem::Ok:
            m_ok = true;
            // The controls are read before EndDialog, while the dialog still has them; m_block
            // then carries the choices to OnEnd.
            ReadPages();
            EndDialog(-1);
            return 1;
        case SettingsItem::Cancel:
            Cancel();
            EndDialog(-1);
            return 1;
        case SettingsItem::GammaDefault:
            for (int i = 0; i < 3; ++i) {
                // 25 is a gamma of 1.0. The stored positions change along with the sliders, so a
                // linked drag starts from here; m_block is left alone, so Cancel still restores
                // the old gamma.
                m_gamma[i] = 25;
                if (auto* track = Item<CTrackBar>(m_pages[General], kGammaIds[i]))
                    track->SetPos(25);
            }
            SetLiveGamma(1.0f, 1.0f, 1.0f);
            return 1;
        case kKeyboardResetButton:
            // Changes the bindings in the block only; the live table follows when OK applies it.
            if (m_keyboard != nullptr)
                m_keyboard->ResetBindings(m_block.bindings, CurrentShortcutContext());
            return 1;
        default:
            break;
        }
        break;
    case 17:
        if (m_keyboard != nullptr && (wparam == kKeyboardActionsList || wparam == kKeyboardKeysList))
            m_keyboard->OnSelectionChanged(m_block.bindings, wparam == kKeyboardKeysList);
        break;
    case 276:
    case 277:
        // The keyboard lists and the sliders report through the same messages, so the control's id
        // separates them: the two lists go to the keyboard page and everything else is tried as a
        // slider.
        if (m_keyboard != nullptr && (wparam == kKeyboardActionsList || wparam == kKeyboardKeysList))
            m_keyboard->OnScrolled(m_block.bindings, wparam == kKeyboardKeysList);
        else
            OnSlider(wparam, lparam);
        break;
    case 515:
        if (m_keyboard != nullptr && wparam == kKeyboardActionsList)
            if (CListBox* list = CKeyboardPage::ActionsList(*m_pages[Keyboard]))
                m_keyboard->OnDoubleClick(SelectedRow(*list));
        break;
    case 257:
        // Keys count as bindings only while the Keyboard page is in front; on other pages they go
        // on to the default procedure.
        if (m_keyboard != nullptr && IsPageShown(Keyboard)) {
            const uint32_t key = uint32_t(lparam);
            const CInput* input = InterfaceInput();
            const uint32_t scan = input != nullptr ? input->ScanCodeOfKey(key) : 0;
            // The scan code is looked up with the full key value, while the binding itself
            // receives only the low byte, in line with the 255 limit SanitizeOptions sets for
            // keys.
            m_keyboard->OnKey(m_block.bindings, CurrentShortcutContext(), key & 0xFF, scan, GetModifierKeyHeld());
            return 1;
        }
        break;
    case kMessageSpinRelease:
        if (wparam == SettingsItem::AutosaveSpin) {
            OnSpinRelease(lparam);
            return 1;
        }
        break;
    case 275:
        if (m_gammaDirty) {
            // Cleared before sending, so later messages do nothing until a slider moves again.
            m_gammaDirty = false;
            SetLiveGamma(float(m_gamma[0]) * 0.04f, float(m_gamma[1]) * 0.04f, float(m_gamma[2]) * 0.04f);
        }
        break;
    case 2:
        OnEnd();
        break;
    default:
        break;
    }
    // Cases that break, opening and closing among them, also get the default handling; those that
    // return have dealt with the message completely.
    return DefaultDialogProc(this, message, wparam, lparam);
}

int32_t SettingsDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    // The procedure receives a plain CDialog, so the cast finds out whether it is this dialog; any
    // other gets the default handling.
    auto* settings = dynamic_cast<CSettingsDialog*>(dialog);
    return settings != nullptr ? settings->HandleMessage(message, wparam, lparam)
                               : DefaultDialogProc(dialog, message, wparam, lparam);
}

bool ShowSettingsDialog()
{
    platform::SDialogTemplate layout;
    if (!platform::LoadProgramDialog(SettingsResource::Main, &layout))
        return false;
    TRefPtr<CSettingsDialog> dialog = TRefPtr<CSettingsDialog>::Adopt(new CSettingsDialog);
    if (dialog->CreateFromTemplate(layout, nullptr) == 0 || dialog->Open(SettingsDialogProc, 0, 1, 0) != 1)
        return false;
    // Only the position changes: the size from the template is kept and centred on the screen.
    const SUiRect at = dialog->GetRect();
    const SUiRect centred = CenterRectOnScreen(at.Width(), at.Height());
    dialog->MoveTo(centred.left, centred.top, 0);
    Toolkit().SetFocusElement(dialog.Get(), 1);
    return true;
}
