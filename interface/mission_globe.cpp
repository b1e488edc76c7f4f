/*
 * Offers the campaign's next mission or the end of the running one through a small button window,
 * and shows a full-screen dialog with a turning globe, a mission list, a description and a
 * difficulty box. UpdateMissionScreen picks between the two by m_flags: ending the button window
 * in its choice state sets kDialogWanted, and a later update opens the dialog. Selecting a mission
 * only records it and sets kTurnPending; message 275 then starts and steps the movement held in
 * m_motion. The lasting effects happen in message 2, so m_flags and m_currentMission must be right
 * before either window is ended.
 */
#include "interface/mission_globe.h"

#include "core/console/console_entry.h"
#include "core/text/resource_path.h"
#include "core/text/translation.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/viewport_placement.h"
#include "interface/layout/viewports.h"
#include "interface/panels/panel_console_variables.h"
#include "objects/system/object_services.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "ui/skin.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"
#include "ui/text/attached_text.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/missions/mission_manager.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
// Larger than kTurnStep: a turn stepping by 0.2 cannot jump over the band of 0.25 on each side of
// its target, so it is sure to end.
constexpr float kSnap = 0.25f;
constexpr float kTurnStep = 0.2f;
// Radians taken off the globe's own angle at each animation step; a full turn takes about 1257
// steps.
constexpr float kSpin = 0.005f;
// A drag of 600 pixels is half a turn, so 60 pixels turn the view by about 0.31 radians.
constexpr float kDragPerPixel = kPi / 600.0f;
constexpr uint32_t kStateMask = 0x0F;
// Both bits must be set for a mission to count as open; one of them alone is not enough.
constexpr uint32_t kOpenBits = 0x30;
constexpr int32_t kGlobeSkin = 62;
// Shown, in pixels; without the style's sliding frame, which would keep it off the screen.
constexpr uint32_t kButtonWindowStyle = 0x10000001;
constexpr uint32_t kDialogStyle = 0x10400801;
constexpr uint32_t kAnimStyle = 0x90000000;
constexpr uint32_t kAnimStillStyle = 0x90004000;
constexpr uint32_t kAnimStillNoDepthStyle = 0x90006000;
constexpr uint32_t kMarkerBlinkTicks = 12;
// The mission button window's side and its distance from the first viewport's top right corner.
constexpr int32_t kButtonSide = 72;
constexpr int32_t kButtonInset = 8;
constexpr uint32_t kStringGlobe = 4611; // "NEXGLOBE%d"
constexpr uint32_t kStringGlow = 4612;  // "NEXGLOW%d"
constexpr int32_t kMaxCampaignNumber = 8;

// The console variables of the globe's viewing distances.
float g_globeZ = 2.8f;
// Separate from g_globeZ, so that the space background and the globe can be viewed from different
// distances. ShowGlobeAngles reads both anew each time, so a changed value shows at the next turn
// or drag.
float g_sphereZ = 2.8f;
const int g_globeZRegistered =
    CConsoleEntry().MakeFloatVariable(&g_globeZ, "MissionDialog.GlobeZ").SetRange(0, 50).Register();
const int g_sphereZRegistered =
    CConsoleEntry().MakeFloatVariable(&g_sphereZ, "MissionDialog.SphereZ").SetRange(0, 50).Register();

// The globe's skin entry; a style without one draws the globe's controls as animated buttons.
CSkin* GlobeSkin()
{
    CSkin* skin = GetSkinRecord(kGlobeSkin);
    return skin != nullptr ? skin : GetSkinRecord(kAnimButtonSkin);
}

SMissionState& Campaign() { return MissionManager().State(); }
bool AllMissions() { return Campaign().allMissions != 0; }
bool ChoicePending() { return Campaign().missionChoiceOffer != 0; }

// The running campaign's number 1..8 (its value byte; anything outside counts as 1).
int32_t CampaignNumber()
{
    const int32_t n = Campaign().campaignByte;
    return n >= 1 && n <= kMaxCampaignNumber ? n : 1;
}

bool WorldAllowsEnding()
{
    CWorld* world = CurrentWorld();
    return world != nullptr && world->missionScript != nullptr && (world->missionScript->GetFlags() & 1) != 0;
}

bool NetworkGame() { return GameRecord().state == eGameNetwork; }

// The caller owns the reference that comes back and must release it, directly or by passing the
// mesh to SetMesh. Null when there is no mesh library.
IObjectMesh* Mesh(const std::string& name)
{
    CMeshLibrary* library = ObjectServices::MeshLibrary();
    return library != nullptr ? library->GetMesh(name.c_str(), 0) : nullptr;
}

// A mesh named by a string resource formatted with the campaign number.
std::string NumberedMesh(uint32_t resource, const char* fallback)
{
    CRefString format;
    std::string pattern = fallback;
    if (LoadResourceString(resource, &format) && !format.IsEmpty())
        pattern = format.GetText();
    // Replaces the text "%d" itself instead of using the resource as a printf format, so other
    // percent signs in it stay plain text. Campaign 3 turns "NEXGLOBE%d" into "NEXGLOBE3"; a
    // pattern without "%d" is used as it is.
    const size_t at = pattern.find("%d");
    if (at != std::string::npos)
        pattern.replace(at, 2, std::to_string(CampaignNumber()));
    return pattern;
}

// Uses up the caller's reference to the mesh: it is released here once the button has been given
// it, so the caller must not touch the mesh afterwards. A null mesh is passed on and not released.
void SetMesh(CAnimButton* button, IObjectMesh* mesh, float distance, float alpha, float beta)
{
    // The remaining eight entries are null.
    IObjectMesh* meshes[9] = {mesh};
    button->SetMeshes(meshes, 0, distance, 0.0f, 0.0f, alpha, beta);
    if (mesh != nullptr)
        mesh->Release();
}

CAnimButton* AnimItem(CDialog* dialog, int32_t id) { return dynamic_cast<CAnimButton*>(dialog->GetItem(id)); }

CListBox* ListItem(CDialog* dialog, int32_t id) { return dynamic_cast<CListBox*>(dialog->GetItem(id)); }

// The flags in mission order, so that an index found in this vector is also an index into the
// campaign's mission list.
std::vector<uint32_t> MissionFlags()
{
    std::vector<uint32_t> flags;
    for (const SMissionEntry& entry : Campaign().missions)
        flags.push_back(entry.flags);
    return flags;
}

// Null for an index outside the list, which covers the -1 that stands for no mission.
const SMissionEntry* Mission(int32_t index)
{
    CMissionList& missions = Campaign().missions;
    return index >= 0 && index < missions.GetCount() ? &missions[index] : nullptr;
}

// The stored values are whole degrees, read as signed. Longitude runs the other way round on the
// globe: 30 degrees gives 2*pi - 0.524 = 5.760, and -30 gives 0.524 after wrapping. Latitude keeps
// its sign and is not wrapped.
void MissionAngles(const SMissionEntry& mission, float* longitude, float* latitude)
{
    *longitude = WrapAngle(kTwoPi - float(int32_t(mission.values[0])) * kPi / 180.0f);
    *latitude = float(int32_t(mission.values[1])) * kPi / 180.0f;
}

// A mission's description: the translation of "translateMissionDescription<level>".
std::u16string MissionDescription(const SMissionEntry& mission)
{
    const std::string key = std::string("translateMissionDescription") + mission.levelName.GetText();
    return HasTranslation(key.c_str()) != 0 ? std::u16string(Translate(key.c_str())) : std::u16string();
}

// Moves `value` by `step` toward `target`; true when it came within the snap distance and
// took the target.
bool StepToward(float* value, float step, float target, bool wrap)
{
    *value += step;
    if (wrap)
        *value = WrapAngle(*value);
    // The rest of a wrapped angle is measured the short way round: from 6.2 to a target of 0.1
    // about 0.18 is left, not -6.1, so the value snaps instead of going on round the circle.
    const float left = wrap ? WrapSigned(target - *value) : target - *value;
    if (std::fabs(left) > kSnap)
        return false;
    *value = target;
    return true;
}

int32_t MissionDialogProcedure(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    return MissionGlobe().MissionDialogProc(dialog, message, wparam, lparam);
}

int32_t MissionButtonProcedure(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam)
{
    return MissionGlobe().MissionButtonProc(window, message, wparam, lparam);
}

} // namespace

// With allMissions every mission can be picked. Otherwise the low four bits must be zero and both
// open bits set: 0x30 passes, 0x10 and 0x31 do not. List filling, list positions and globe clicks
// all rely on this one test and would disagree if one of them used another.
bool IsMissionSelectable(uint32_t flags, bool allMissions)
{
    return allMissions || ((flags & kStateMask) == 0 && (flags & kOpenBits) == kOpenBits);
}

// Null means the mission gets no marker, as for flags 0x10, which are in state 0 but not open.
// States 1 to 3 have markers of their own although such missions cannot be selected.
const char* MissionMarkerMesh(uint32_t flags, bool allMissions)
{
    if (allMissions)
        return "NEXMISSION1";
    switch (flags & kStateMask) {
    case 0:
        return (flags & kOpenBits) == kOpenBits ? "NEXMISSION1" : nullptr;
    case 1:
        return "NEXMISSION5";
    case 2:
        return "NEXMISSION3";
    case 3:
        return "NEXMISSION4";
    default:
        return nullptr;
    }
}

// The list box holds only selectable missions, so its positions are not mission indices. With
// flags 0x30, 0x01, 0x30 and allMissions off, position 1 skips the middle mission and gives index
// 2. A negative position, or one past the last selectable mission, gives -1.
int32_t MissionOfListPosition(const std::vector<uint32_t>& flags, bool allMissions, int32_t position)
{
    if (position < 0)
        return -1;
    for (size_t i = 0; i < flags.size(); ++i)
        if (IsMissionSelectable(flags[i], allMissions) && position-- == 0)
            return int32_t(i);
    return -1;
}

int32_t DifficultySelection(int32_t level) { return std::clamp(level, 0, 2); }

float WrapAngle(float angle)
{
    // fmod keeps the sign of its input, so a negative rest needs one more full turn: -0.5 becomes
    // about 5.783.
    angle = std::fmod(angle, kTwoPi);
    return angle < 0.0f ? angle + kTwoPi : angle;
}

// The short way round as a signed angle, at most pi: 5.783 becomes -0.5. Used for differences,
// where the sign gives the direction to turn.
float WrapSigned(float angle)
{
    angle = WrapAngle(angle);
    return angle > kPi ? angle - kTwoPi : angle;
}

// Splits at line feeds first, then wraps each part at spaces so that a line measures less than
// `width`; a line exactly as wide as `width` does not fit. A line feed that ends a part is used up
// with it, so "a", two feeds and "b" give three lines with an empty one between, while a feed at
// the very end adds no line.
std::vector<std::u16string> BreakDescription(std::u16string_view text, int32_t width,
                                             const std::function<int32_t(std::u16string_view)>& measure)
{
    std::vector<std::u16string> lines;
    while (!text.empty()) {
        if (text.front() == u'\n') {
            lines.emplace_back();
            text.remove_prefix(1);
            continue;
        }
        const size_t feed = text.find(u'\n');
        std::u16string_view part = text.substr(0, feed);
        text = feed == std::u16string_view::npos ? std::u16string_view() : text.substr(feed + 1);
        // At least 1, since the width is a divisor below and a part may measure zero.
        const int32_t partWidth = std::max(measure(part), 1);
        // The first guess of a line's length by the part's mean character width.
        const size_t guess = size_t(int64_t(part.size()) * std::max(width, 0) / partWidth);
        while (!part.empty()) {
            size_t end = part.size();
            // The guess saves measuring word by word. A part of 100 characters that measures 800
            // gives 25 for a width of 200; the line is first tried up to the next space from there
            // and then shortened. The guess is kept for the later lines of the part, and a rest no
            // longer than it is tried whole.
            if (guess < part.size()) {
                const size_t space = part.find(u' ', guess);
                end = space == std::u16string_view::npos ? part.size() : space;
            }
            while (end > 0 && measure(part.substr(0, end)) >= width) {
                const size_t space = part.rfind(u' ', end - 1);
                // A space at position 0 is no use as a break, since the line before it would be
                // empty; the cut inside the word below takes over.
                if (space == std::u16string_view::npos || space == 0)
                    break;
                end = space;
            }
            if (measure(part.substr(0, end)) >= width) {
                // One word wider than the line: it is cut before the character that overflows.
                size_t fit = 1;
                // Starts from one character, which is kept even when it is too wide. Something is
                // thus taken off the part each time, and the loop ends even with a width of 0.
                while (fit < end && measure(part.substr(0, fit + 1)) < width)
                    ++fit;
                end = fit;
            }
            lines.emplace_back(part.substr(0, end));
            part.remove_prefix(end);
            // The space at which the line was broken is dropped, so the next line does not begin
            // with it. Just one goes; further spaces stay.
            if (!part.empty() && part.front() == u' ')
                part.remove_prefix(1);
        }
    }
    return lines;
}

// The one instance, made at first use. The window procedures are plain functions and reach their
// state through it, so the view angles outlast a closed dialog.
CMissionGlobe& MissionGlobe()
{
    static CMissionGlobe globe;
    return globe;
}

// Returns 1 while the mission dialog is up and 0 otherwise, including in a network game, where
// neither the button nor the dialog is opened from here.
int CMissionGlobe::UpdateMissionScreen()
{
    if (NetworkGame())
        return 0;
    if ((m_flags & MissionScreen::kDialogWanted) == 0) {
        ShowMissionButton();
        return 0;
    }
    if ((m_flags & MissionScreen::kDialogOpen) == 0) {
        const SInterfaceState& s = InterfaceState();
        TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
        // Set before Open and not after it: message 2 clears this bit, and setting it later would
        // mark a dialog that had already ended as open.
        m_flags |= MissionScreen::kDialogOpen;
        if (dialog->Create(kDialogStyle, {0, 0, s.screenWidth, s.screenHeight}, GetSkinRecord(2)) == 0 ||
            dialog->Open(MissionDialogProcedure, 0, 1, 1) != 1) {
            // A dialog that cannot be made leaves no choice waiting on it.
            m_flags &= ~(MissionScreen::kDialogOpen | MissionScreen::kDialogWanted);
            return 0;
        }
        Toolkit().SetFocusElement(dialog.Get(), 1);
    }
    if ((m_flags & MissionScreen::kBlink) != 0) {
        // StartMissionGlobeTurn sets the counter to 1; it then runs up to 12, and the update that
        // would make it 13 puts it back to 0 and ends the blink.
        if (++m_blink > int32_t(kMarkerBlinkTicks)) {
            m_blink = 0;
            m_flags &= ~MissionScreen::kBlink;
        }
        // The markers' meshes blink through the interface's animation counters.
        Toolkit().SetMeshAnimationCounters(uint16_t(m_blink));
    }
    return 1;
}

// With a first viewport of 1024 by 768 at the origin and a screen as wide, the button is at left
// 944, top 8, right 1016, bottom 80. A compass box from the top edge down to 100 in that corner
// moves its top to 108. Without a viewport the screen's width and a top of 0 are used.
SUiRect CMissionGlobe::MissionButtonRect() const
{
    const CViewport* first = GetViewport(0);
    const SUiRect view = first != nullptr ? first->rect : SUiRect{0, 0, InterfaceState().screenWidth, 0};
    // The viewport may reach past the screen's edge: the button stays on the screen.
    const int32_t right = std::min(view.right, InterfaceState().screenWidth) - kButtonInset;
    int32_t top = view.top + kButtonInset;
    // Below the compass when it stands in that corner.
    const SUiRect& compass = InterfaceState().cornerBox;
    if (compass.Width() > 0 && compass.right > right - kButtonSide && compass.top <= top)
        top = std::max(top, compass.bottom + kButtonInset);
    return {right - kButtonSide, top, right, top + kButtonSide};
}

// Opens the button window when a choice or a possible mission end is new. The state bits remember
// what has been offered, so repeated calls do not open it again; a bit is dropped as soon as its
// condition no longer holds. A window left with neither bit ends itself at its next message 275.
void CMissionGlobe::ShowMissionButton()
{
    const bool screenFree = InterfaceState().fullScreenDialogOpen == 0;
    uint32_t add = 0;
    if (ChoicePending()) {
        if ((m_flags & MissionScreen::kChooseState) == 0 && screenFree)
            add = MissionScreen::kChooseState;
    } else {
        m_flags &= ~MissionScreen::kChooseState;
    }
    if (WorldAllowsEnding()) {
        if ((m_flags & MissionScreen::kEndState) == 0 && screenFree)
            add = MissionScreen::kEndState;
    } else {
        m_flags &= ~MissionScreen::kEndState;
    }
    // No state bit has been set yet, so a button held back by another viewport is tried again at a
    // later call.
    if (add == 0 || InterfaceState().currentViewport != 0)
        return;
    // One window at a time: the end state takes over a window that shows the choice, and a
    // window in the end state keeps it while a choice is pending too.
    if (m_buttonWindow && m_buttonWindow->IsAlive() != 0) {
        if (add != MissionScreen::kEndState || (m_flags & MissionScreen::kEndState) != 0)
            return;
        // Both bits go before the window is ended, since its message 2 would otherwise act on the
        // choice and ask for the dialog.
        m_flags &= ~(MissionScreen::kChooseState | MissionScreen::kEndState);
        EndButtonWindow();
    }
    OpenButtonWindow(add);
}

void CMissionGlobe::OpenButtonWindow(uint32_t state)
{
    // Set before the window opens, because message 1 chooses the mesh and the tooltip by it. Both
    // failure paths take it back, so that a later call can try again.
    m_flags |= state;
    TRefPtr<CDialog> window = TRefPtr<CDialog>::Adopt(new CDialog);
    if (window->Create(kButtonWindowStyle, MissionButtonRect(), GlobeSkin()) == 0) {
        m_flags &= ~state;
        return;
    }
    m_buttonWindow = window;
    if (window->Open(MissionButtonProcedure, 0, 0, 0) != 1) {
        m_buttonWindow = {};
        m_flags &= ~state;
        return;
    }
}

void CMissionGlobe::EndButtonWindow()
{
    // A reference of its own keeps the window alive through EndDialog, during which message 2 may
    // clear m_buttonWindow.
    TRefPtr<CDialog> window = m_buttonWindow;
    if (window && window->IsAlive() != 0)
        window->EndDialog(-1);
    m_buttonWindow = {};
}

void CMissionGlobe::CloseMissionButtonState() { m_flags &= ~(MissionScreen::kChooseState | MissionScreen::kEndState); }

void CMissionGlobe::CloseMissionButton()
{
    CloseMissionButtonState();
    EndButtonWindow();
}

// Closes the button, moves it, or opens it anew with the same state when its width has changed.
// `worldSetting` is whether a mission choice is pending: a choice button needs it, and an end
// button is closed by it. Closing here does not set off the button's action, because
// CloseMissionButton clears the states first.
void CMissionGlobe::RelayoutMissionButton(bool firstViewportShown, bool worldSetting)
{
    if (!m_buttonWindow || m_buttonWindow->IsAlive() == 0)
        return;
    // Kept aside, since CloseMissionButton clears these bits and the new window needs them.
    const uint32_t states = m_flags & (MissionScreen::kChooseState | MissionScreen::kEndState);
    if (!firstViewportShown || ((states & MissionScreen::kEndState) != 0 && worldSetting) ||
        ((states & MissionScreen::kChooseState) != 0 && !worldSetting)) {
        CloseMissionButton();
        return;
    }
    const SUiRect rect = MissionButtonRect();
    if (rect.Width() == m_buttonWindow->GetRect().Width()) {
        m_buttonWindow->MoveTo(rect.left, rect.top, 0);
        return;
    }
    // Cleared for the moment, so that ending the window neither opens the dialog nor ends the
    // mission.
    CloseMissionButton();
    OpenButtonWindow(states);
}

int32_t CMissionGlobe::MissionButtonProc(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam)
{
    // The end state wins over the choice.
    const bool end = (m_flags & MissionScreen::kEndState) != 0;
    const bool choose = !end && (m_flags & MissionScreen::kChooseState) != 0;
    switch (message) {
    case 1: {
        const SUiRect at = window->GetClientRect();
        const int32_t n = CampaignNumber();
        // The frame has item id 0 and only decorates; the button made after it over the same area
        // carries the id that message 0 checks.
        TRefPtr<CAnimButton> frame = TRefPtr<CAnimButton>::Adopt(new CAnimButton);
        if (frame->Create(kAnimStyle, at, window, 0, GlobeSkin())) {
            SetMesh(frame.Get(), Mesh(n < 8 ? "NEXSTART" : "NEXSTART8"), 3.2f, 0.0f, kPi / 2);
            frame->SetRotation(-0.1f, 0.0f, 0.0f);
        }
        TRefPtr<CAnimButton> button = TRefPtr<CAnimButton>::Adopt(new CAnimButton);
        if (button->Create(kAnimStillNoDepthStyle, at, window, MissionItem::Button, GlobeSkin())) {
            const char* mesh = end ? (n < 8 ? "NEXEND" : "NEXEND8") : (n <= 7 ? "NEXSTARTG" : "NEXSTARTG8");
            SetMesh(button.Get(), Mesh(mesh), 3.2f, 0.0f, kPi / 2);
            if (PanelConsoleVariables().showOtherToolTips != 0) {
                TRefPtr<CAttachedText> tip = TRefPtr<CAttachedText>::Adopt(new CAttachedText(Toolkit()));
                tip->Attach(CRefWString(Translate(end ? "translateEndMission" : "translateChooseMission")),
                            button.Get(), CAttachedText::kPlaceMarkup);
            }
        }
        break;
    }
    case 0:
        if (wparam == MissionItem::Button) {
            if (end) {
                // Reset before the question is put, so that an answer left from an earlier one
                // cannot count. The box writes its result here, and message 275 looks at it later.
                m_endMissionAnswer = -1;
                ShowMessageBox(CRefWString(Translate("translateMenuEndMissionQuestion")), 4, nullptr,
                               &m_endMissionAnswer);
            } else if (choose) {
                // Ending the window is all that happens here; message 2 then asks for the mission
                // dialog while the choice state is still set.
                window->EndDialog(-1);
            }
            return 1;
        }
        break;
    case 275:
        if (end && m_endMissionAnswer == 6) {
            m_endMissionAnswer = -1;
            window->EndDialog(-1);
            return 1;
        }
        if (!choose && !end)
            window->EndDialog(-1);
        break;
    case 2:
        // The state still set decides what the end of the window means. Whoever closes it without
        // that effect must clear both bits first, as CloseMissionButton does.
        if (choose) {
            m_flags &= ~MissionScreen::kChooseState;
            m_flags |= MissionScreen::kDialogWanted;
        } else if (end) {
            m_flags &= ~MissionScreen::kEndState;
            MissionManager().RequestMissionEndFromInterface();
        }
        m_blink = 0;
        Toolkit().SetMeshAnimationCounters(0);
        if (auto* button = dynamic_cast<CControl*>(window->GetItem(MissionItem::Button)))
            button->AttachText(nullptr);
        // Only if it is still this window, so that a newer one is not forgotten.
        if (m_buttonWindow.Get() == window)
            m_buttonWindow = {};
        break;
    default:
        break;
    }
    (void)lparam;
    return DefaultDialogProc(window, message, wparam, lparam);
}

int32_t CMissionGlobe::MissionDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    switch (message) {
    case 1: {
        BuildMissionDialog(dialog);
        IGamePacingService* pacing = GameServices().pacing;
        if (pacing == nullptr || !pacing->IsGamePaused()) {
            m_flags |= MissionScreen::kPausedGame;
            PauseGame(1);
        }
        // Without this bit the first message 275 would end the dialog at once. Clearing it from
        // elsewhere is therefore a way to close the dialog.
        m_flags |= MissionScreen::kDialogWanted;
        break;
    }
    case 0:
        if (wparam == MissionItem::Start) {
            CListBox* list = ListItem(dialog, MissionItem::List);
            const int32_t mission =
                list != nullptr ? MissionOfListPosition(MissionFlags(), AllMissions(), list->GetCurSel()) : -1;
            // Nothing selected: the command counts as handled and the dialog stays open.
            if (mission < 0)
                return 1;
            m_currentMission = mission;
            auto* difficulty = dynamic_cast<CComboBox*>(dialog->GetItem(MissionItem::Difficulty));
            const int32_t level =
                difficulty != nullptr && difficulty->GetList() != nullptr ? difficulty->GetList()->GetCurSel() : -1;
            // A missing box or an empty selection keeps the campaign's level; either way the
            // result is held to 0..2.
            Campaign().level = DifficultySelection(level >= 0 ? level : Campaign().level);
            dialog->EndDialog(-1);
            return 1;
        }
        if (wparam == MissionItem::Cancel) {
            // Selecting a mission in the list already sets m_currentMission, and message 2 starts
            // whatever is in it. It must be -1 before the dialog ends, or cancelling would start
            // the mission last looked at. The key handled under message 256 does the same.
            m_currentMission = -1;
            dialog->EndDialog(-1);
            return 1;
        }
        if (wparam == MissionItem::Glow) {
            CAnimButton* globe = AnimItem(dialog, MissionItem::Globe);
            // The glow covers the globe's square and is made after it, so its command stands for a
            // click on the globe. Keys are mission indices; the first one reported by GetKeyDrawn
            // decides, and if that mission is not selectable nothing changes.
            for (int32_t i = 0; globe != nullptr && i < Campaign().missions.GetCount(); ++i) {
                if (globe->GetKeyDrawn(uint32_t(i)) == 0)
                    continue;
                if (IsMissionSelectable(Campaign().missions[i].flags, AllMissions())) {
                    int32_t position = 0;
                    for (int32_t j = 0; j < i; ++j)
                        position += IsMissionSelectable(Campaign().missions[j].flags, AllMissions()) ? 1 : 0;
                    if (CListBox* list = ListItem(dialog, MissionItem::List))
                        list->SetCurSel(position);
                    ShowMissionDescription(dialog, position);
                }
                break;
            }
            return 1;
        }
        break;
    case 17:
        if (wparam == MissionItem::List)
            if (CListBox* list = ListItem(dialog, MissionItem::List))
                ShowMissionDescription(dialog, list->GetCurSel());
        break;
    case 256:
        if ((lparam & 0xFF) == 27) {
            m_currentMission = -1;
            dialog->EndDialog(-1);
            return 1;
        }
        break;
    case 275:
        if ((m_flags & MissionScreen::kDialogWanted) == 0) {
            dialog->EndDialog(-1);
            break;
        }
        // The turn starts before the step, so a new selection moves within the same message.
        if ((m_flags & MissionScreen::kTurnPending) != 0)
            StartMissionGlobeTurn(dialog);
        AnimateMissionGlobe(dialog);
        break;
    case 2:
        m_flags &= ~(MissionScreen::kDialogOpen | MissionScreen::kDialogWanted);
        if (m_currentMission >= 0) {
            MissionManager().RequestMissionStart(m_currentMission);
            m_currentMission = -1;
        }
        // Makes the first selection of the next dialog place the pointer directly instead of
        // moving it from an old mission.
        m_previousMission = -1;
        // Only a pause the dialog made is lifted.
        if ((m_flags & MissionScreen::kPausedGame) != 0) {
            m_flags &= ~MissionScreen::kPausedGame;
            PauseGame(0);
        }
        break;
    default:
        break;
    }
    return DefaultDialogProc(dialog, message, wparam, lparam);
}

// Gives the space background and the globe the same yaw and pitch, so that they turn together.
// Must follow each change of m_motion's yaw or pitch, which does not reach the controls by itself.
void CMissionGlobe::ShowGlobeAngles(CDialog* dialog)
{
    for (const int32_t id : {MissionItem::Space, MissionItem::Globe}) {
        CAnimButton* button = AnimItem(dialog, id);
        if (button == nullptr)
            continue;
        const float distance = id == MissionItem::Space ? g_sphereZ : g_globeZ;
        button->SetView(0, distance, 0.0f, id == MissionItem::Space ? -0.3f : 0.0f, m_motion.yaw,
                        kPi / 2 - m_motion.pitch);
    }
}

// Layers space, globe and glow, in that order, and then the controls. On a 1024 by 768 screen w is
// 960, h 192 and m 32, so the globe's square has a side of 768 - 32 - 192 = 544 and a left edge of
// 240: centered, and ending where the control panel begins.
void CMissionGlobe::BuildMissionDialog(CDialog* dialog)
{
    const SUiRect v = dialog->GetClientRect();
    const SInterfaceState& s = InterfaceState();
    TRefPtr<CAnimButton> space = TRefPtr<CAnimButton>::Adopt(new CAnimButton);
    if (space->Create(kAnimStillStyle, v, dialog, MissionItem::Space, GlobeSkin()))
        SetMesh(space.Get(), Mesh(CampaignNumber() < 8 ? "NEXSPACE1" : "NEXSPACE2"), g_sphereZ, m_motion.yaw,
                kPi / 2 - m_motion.pitch);
    const int32_t w = int32_t(float(s.screenWidth) * 600.0f / 640.0f);
    const int32_t h = int32_t(float(s.screenHeight) * 120.0f / 480.0f);
    const int32_t m = (v.right - v.left - w) / 2;
    const int32_t wide = int32_t(float(w) * 1.2f);
    // At least 1, so that a very low dialog does not give an empty or reversed square.
    const int32_t side = std::max(v.bottom - v.top - m - h, 1);
    const int32_t left = v.left + (v.right - v.left - wide) / 2 + (wide - side) / 2;
    const SUiRect square{left, v.top, left + side, v.top + side};
    TRefPtr<CAnimButton> globe = TRefPtr<CAnimButton>::Adopt(new CAnimButton);
    if (globe->Create(kAnimStillStyle, square, dialog, MissionItem::Globe, GlobeSkin()))
        SetMesh(globe.Get(), Mesh(NumberedMesh(kStringGlobe, "NEXGLOBE%d")), g_globeZ, m_motion.yaw,
                kPi / 2 - m_motion.pitch);
    TRefPtr<CAnimButton> glow = TRefPtr<CAnimButton>::Adopt(new CAnimButton);
    if (glow->Create(kAnimStillNoDepthStyle, square, dialog, MissionItem::Glow, GlobeSkin()))
        SetMesh(glow.Get(), Mesh(NumberedMesh(kStringGlow, "NEXGLOW%d")), g_globeZ - 0.2f, 0.0f, kPi / 2);
    const CMissionList& missions = Campaign().missions;
    for (int32_t i = 0; i < missions.GetCount() && globe->IsAlive() != 0; ++i) {
        const char* marker = MissionMarkerMesh(missions[i].flags, AllMissions());
        if (marker == nullptr)
            continue;
        float longitude = 0, latitude = 0;
        MissionAngles(missions[i], &longitude, &latitude);
        IObjectMesh* mesh = Mesh(marker);
        // The key number is the mission's index; the click search and StartMissionGlobeTurn find
        // the marker by it.
        globe->SetKey(uint32_t(i), mesh, longitude, latitude, 0.0f, 0.0f, 0.0f, 0.0f);
        if (mesh != nullptr)
            mesh->Release();
    }
    BuildMissionDialogControls(dialog);
}

// Uses the same w, h and m as BuildMissionDialog; changing them in one place only would make the
// globe and the panel overlap or drift apart.
void CMissionGlobe::BuildMissionDialogControls(CDialog* dialog)
{
    const SUiRect v = dialog->GetClientRect();
    const SInterfaceState& s = InterfaceState();
    const int32_t w = int32_t(float(s.screenWidth) * 600.0f / 640.0f);
    const int32_t h = int32_t(float(s.screenHeight) * 120.0f / 480.0f);
    const int32_t m = (v.right - w) / 2;
    const SUiRect panel{m, v.bottom - m - h, m + w, v.bottom - m};
    constexpr uint32_t kControl = kStyleVisible | kStylePopup;
    TRefPtr<CStaticText> frame = TRefPtr<CStaticText>::Adopt(new CStaticText);
    frame->Create(CRefWString(u""), kControl, panel, dialog, 0, GetSkinRecord(0));
    const CSkin* frameSkin = GetSkinRecord(0);
    const SUiRect border = frameSkin != nullptr ? const_cast<CSkin*>(frameSkin)->GetFrame() : SUiRect{};
    const int32_t lc = panel.left + border.left + 4, tc = panel.top + border.top + 4;
    const int32_t rc = panel.right - border.right - 4, bc = panel.bottom - border.bottom - 4;
    const CSkin* rowSkin = GetSkinRecord(3);
    int32_t row = rowSkin != nullptr ? rowSkin->m_fixedHeight : 0;
    if (row <= 0) {
        CGameFont* font = rowSkin != nullptr ? rowSkin->GetPartFont(0) : nullptr;
        // A fixed height of zero or less is taken off the text height and so adds to it: text 16
        // high with -4 gives rows of 20. Without a skin the result is 16, which the next step
        // raises to 18.
        row = (font != nullptr ? MeasureMarkupText(Translate("translateAIPlayerHard"), 0, font, 0).height : 16) -
              (rowSkin != nullptr ? rowSkin->m_fixedHeight : 0);
    }
    row = std::max(row, 18);
    const int32_t middle = rc - (rc - lc) / 2;
    TRefPtr<CListBox> description = TRefPtr<CListBox>::Adopt(new CListBox);
    description->Create(0x90004C44, {lc, tc, middle - 3, bc - 3 - row}, dialog, MissionItem::Description,
                        nullptr);
    TRefPtr<CListBox> list = TRefPtr<CListBox>::Adopt(new CListBox);
    list->Create(0x90000400 | 0x1, {middle, tc, rc, bc - 3 - row}, dialog, MissionItem::List, nullptr);
    // A third of the right half sets the widths of the lower row. With lc 36 and rc 988, middle is
    // 512 and u 158: difficulty spans 194 to 352, start 355 to 669 and cancel 672 to 830.
    const int32_t u = (rc - middle) / 3;
    TRefPtr<CComboBox> difficulty = TRefPtr<CComboBox>::Adopt(new CComboBox);
    if (difficulty->Create(0x90000003, {lc + u, bc - row, lc + 2 * u, bc + 3 * row}, dialog,
                           MissionItem::Difficulty, nullptr) &&
        difficulty->GetList() != nullptr) {
        // The order matters: the position in this list is stored as the campaign's level, 0 to 2.
        for (const char* key : {"translateAIPLayerEasy", "translateAIPlayerMedium", "translateAIPlayerHard"})
            difficulty->GetList()->InsertString(difficulty->GetList()->GetCount(), CRefWString(Translate(key)));
        difficulty->SetCurSel(DifficultySelection(Campaign().level));
    }
    TRefPtr<CButton> start = TRefPtr<CButton>::Adopt(new CButton);
    start->Create(CRefWString(Translate("translateChooseMission")), kControl,
                  {lc + 2 * u + 3, bc - row, rc - 2 * u - 3, bc}, dialog, MissionItem::Start, nullptr);
    TRefPtr<CButton> cancel = TRefPtr<CButton>::Adopt(new CButton);
    cancel->Create(CRefWString(Translate("translateDialogButtonCancel")), kControl,
                   {rc - 2 * u, bc - row, rc - u, bc}, dialog, MissionItem::Cancel, nullptr);
    // Mission order and the same filter as MissionOfListPosition; sorting or filtering this list
    // differently would start the wrong mission.
    for (const SMissionEntry& mission : Campaign().missions)
        if (IsMissionSelectable(mission.flags, AllMissions()))
            list->InsertString(list->GetCount(), mission.title);
    m_flags &= ~(MissionScreen::kTravelling);
}

// Fills the description for a list position and leaves the globe's movement to the next message
// 275. Selecting the current mission again, or a position without a mission, changes nothing, so
// the movement is not started over.
void CMissionGlobe::ShowMissionDescription(CDialog* dialog, int32_t position)
{
    const int32_t index = MissionOfListPosition(MissionFlags(), AllMissions(), position);
    const SMissionEntry* mission = Mission(index);
    if (index == m_currentMission || mission == nullptr)
        return;
    if (CListBox* box = ListItem(dialog, MissionItem::Description)) {
        box->ResetContent();
        const CSkin* scroll = GetSkinRecord(10);
        // The width is taken as an absolute value, since a skin's fixed size may be negative;
        // twice that is kept free beside the text.
        const int32_t width = box->GetRect().Width() - 2 * (scroll != nullptr ? std::abs(scroll->m_fixedWidth) : 0);
        const CSkin* textSkin = GetSkinRecord(2);
        CGameFont* font = textSkin != nullptr ? textSkin->GetPartFont(0) : nullptr;
        const auto measure = [font](std::u16string_view text) {
            return font != nullptr ? MeasureMarkupText(text, 0, font, 0).width : int32_t(text.size()) * 8;
        };
        for (const std::u16string& line : BreakDescription(MissionDescription(*mission), width, measure))
            box->InsertString(box->GetCount(), CRefWString(line.c_str()));
    }
    m_flags |= MissionScreen::kTurnPending;
    m_previousMission = m_currentMission;
    m_currentMission = index;
}

void CMissionGlobe::MovePointerMarker(CDialog* dialog)
{
    if (CAnimButton* globe = AnimItem(dialog, MissionItem::Globe))
        globe->SetKeyAngles(MissionItem::PointerKey, m_motion.pointerLongitude, m_motion.pointerLatitude, 0.0f);
}

// Marks the chosen mission, sends the pointer marker to it and sets up the turn of the view. It
// only fills in targets, steps and flags; StepTravel does the moving.
void CMissionGlobe::StartMissionGlobeTurn(CDialog* dialog)
{
    const SMissionEntry* mission = Mission(m_currentMission);
    CAnimButton* globe = AnimItem(dialog, MissionItem::Globe);
    m_flags &= ~MissionScreen::kTurnPending;
    if (mission == nullptr)
        return;
    float a = 0, b = 0;
    MissionAngles(*mission, &a, &b);
    SMotion& mo = m_motion;
    mo.pointerTarget[0] = a;
    mo.pointerTarget[1] = b;
    if (globe != nullptr) {
        IObjectMesh* current = Mesh("NEXMISSION2");
        globe->SetKey(uint32_t(m_currentMission), current, a, b, 0.0f, 0.0f, 0.0f, 0.0f);
        if (current != nullptr)
            current->Release();
    }
    // First selection since the dialog opened: there is no place to come from, so the pointer is
    // put on the mission and blinks right away.
    if (m_previousMission < 0) {
        mo.pointerLongitude = a;
        mo.pointerLatitude = b;
        if (globe != nullptr) {
            IObjectMesh* pointer = Mesh("NEXMISSIONS");
            globe->SetKey(MissionItem::PointerKey, pointer, a, b, 0.0f, 0.0f, 0.0f, 0.0f);
            if (pointer != nullptr)
                pointer->Release();
        }
        m_flags |= MissionScreen::kBlink;
        m_blink = 1;
        Toolkit().SetMeshAnimationCounters(1);
    } else {
        if (const SMissionEntry* previous = Mission(m_previousMission); previous != nullptr && globe != nullptr) {
            float pa = 0, pb = 0;
            MissionAngles(*previous, &pa, &pb);
            // The mission left behind gets back the marker its flags call for.
            const char* marker = MissionMarkerMesh(previous->flags, AllMissions());
            IObjectMesh* mesh = Mesh(marker != nullptr ? marker : "NEXMISSION1");
            globe->SetKey(uint32_t(m_previousMission), mesh, pa, pb, 0.0f, 0.0f, 0.0f, 0.0f);
            if (mesh != nullptr)
                mesh->Release();
        }
        // A tenth of the way per step, longitude by the shorter way: from 6.0 to 0.5 the
        // difference is 0.783 and not -5.5. Because of the snap distance the pointer arrives at
        // the seventh step.
        mo.pointerStep[0] = WrapSigned(a - mo.pointerLongitude) / 10.0f;
        mo.pointerStep[1] = (b - mo.pointerLatitude) / 10.0f;
        // No blinking on the way; StepTravel sets the bit again when the pointer has arrived in
        // both directions.
        m_flags &= ~MissionScreen::kBlink;
        m_flags |= MissionScreen::kPointerLongitude | MissionScreen::kPointerLatitude;
        m_blink = 1;
        Toolkit().SetMeshAnimationCounters(1);
    }
    // The globe turns so that the mission comes to the front, when it is far from there.
    float spin = 0;
    if (globe != nullptr) {
        float y = 0, z = 0;
        globe->GetAngles(0, &spin, &y, &z);
    }
    // The globe's own spin shifts where the mission now is, so it is added to the longitude. With
    // a = 1.0, spin = 0.5 and yaw = 3.0 the target is about 4.64 and the difference 1.64: above
    // pi/4, so the view turns by +0.2 a step and snaps at the seventh.
    float target = WrapAngle(a + spin) + kPi;
    const float d = WrapSigned(target - mo.yaw);
    if (d > kPi / 4 || d < -kPi / 4) {
        mo.yawStep = d > 0 ? kTurnStep : -kTurnStep;
        m_flags |= MissionScreen::kTurnYaw;
        mo.yawTarget = target > kTwoPi ? target - kTwoPi : target;
    } else {
        // If an earlier turn is still running, its flag stays set; its next step ends 0.2 from
        // this target, within the snap distance, and finishes it.
        mo.yawTarget = mo.yaw;
    }
    // The same limits as for dragging. A mission nearer a pole than 45 degrees is thus not brought
    // fully to the middle.
    const float pitchTarget = std::clamp(b, -kPi / 4, kPi / 4);
    if (std::fabs(pitchTarget - mo.pitch) > kPi / 8) {
        mo.pitchStep = pitchTarget > mo.pitch ? kTurnStep : -kTurnStep;
        mo.pitchTarget = pitchTarget;
        m_flags |= MissionScreen::kTurnPitch;
    } else {
        mo.pitchTarget = mo.pitch;
    }
}

// Advances the pointer and the view by one step each and clears a part's flag when it reaches its
// target. True only on the step at which the pointer has finished both longitude and latitude; the
// view may still be turning then.
bool CMissionGlobe::StepTravel()
{
    SMotion& mo = m_motion;
    bool arrived = false;
    if ((m_flags & (MissionScreen::kPointerLongitude | MissionScreen::kPointerLatitude)) != 0) {
        if ((m_flags & MissionScreen::kPointerLongitude) != 0 &&
            StepToward(&mo.pointerLongitude, mo.pointerStep[0], mo.pointerTarget[0], true))
            m_flags &= ~MissionScreen::kPointerLongitude;
        if ((m_flags & MissionScreen::kPointerLatitude) != 0 &&
            StepToward(&mo.pointerLatitude, mo.pointerStep[1], mo.pointerTarget[1], false))
            m_flags &= ~MissionScreen::kPointerLatitude;
        if ((m_flags & (MissionScreen::kPointerLongitude | MissionScreen::kPointerLatitude)) == 0) {
            m_flags |= MissionScreen::kBlink;
            arrived = true;
        }
    }
    if ((m_flags & MissionScreen::kTurnYaw) != 0 && StepToward(&mo.yaw, mo.yawStep, mo.yawTarget, true))
        m_flags &= ~MissionScreen::kTurnYaw;
    if ((m_flags & MissionScreen::kTurnPitch) != 0 && StepToward(&mo.pitch, mo.pitchStep, mo.pitchTarget, false))
        m_flags &= ~MissionScreen::kTurnPitch;
    return arrived;
}

void CMissionGlobe::AnimateMissionGlobe(CDialog* dialog)
{
    CAnimButton* globe = AnimItem(dialog, MissionItem::Globe);
    if (globe != nullptr) {
        float x = 0, y = 0, z = 0;
        globe->GetAngles(0, &x, &y, &z);
        globe->SetAngles(WrapAngle(x - kSpin), y, z);
    }
    CInput* input = InterfaceInput();
    SMotion& mo = m_motion;
    const int32_t cx = input != nullptr ? input->GetMouseX() / 8 : 0;
    const int32_t cy = input != nullptr ? input->GetMouseY() / 8 : 0;
    const bool turned = (m_flags & (MissionScreen::kTurnYaw | MissionScreen::kTurnPitch)) != 0;
    // Only the right button held alone, with the cursor over the globe, drags the view.
    if (input != nullptr && globe != nullptr && (input->GetFlags() & (kInputLeft | kInputRight | kInputMiddle)) == kInputRight &&
        globe->GetRect().Contains(cx, cy)) {
        mo.yaw = WrapAngle(mo.yaw + float(cx - mo.lastCursorX) * kDragPerPixel);
        mo.pitch = std::clamp(mo.pitch + float(cy - mo.lastCursorY) * kDragPerPixel, -kPi / 4, kPi / 4);
        ShowGlobeAngles(dialog);
        // The pointer is put back to where the drag began, so each step measures only new movement
        // and the pointer never leaves the globe while dragging. Mouse positions are in eighths of
        // a pixel, hence the factor.
        input->SetMousePosition(mo.lastCursorX * 8, mo.lastCursorY * 8);
    } else {
        // Followed while there is no drag, so that a drag starts from the current place without a
        // jump.
        mo.lastCursorX = cx;
        mo.lastCursorY = cy;
    }
    // Read before StepTravel, as is `turned` above: the last step clears the flags, and the final
    // position would otherwise not be shown.
    const bool pointerMoving = (m_flags & (MissionScreen::kPointerLongitude | MissionScreen::kPointerLatitude)) != 0;
    StepTravel();
    if (pointerMoving)
        MovePointerMarker(dialog);
    if (turned)
        ShowGlobeAngles(dialog);
}

void RelayoutMissionButtonForCurrentView()
{
    MissionGlobe().RelayoutMissionButton(InterfaceState().currentViewport == 0, ChoicePending());
}
