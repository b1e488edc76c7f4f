#pragma once
// The campaign's mission globe. While the campaign leaves the choice of the next mission to the
// player (its mission button offer) or the current world's mission lets the player end it, a
// small window with two animated buttons stands in the corner of the first viewport: the
// mission button, in its choose or end state. In the choose state a click opens the mission
// dialog: a full-screen globe turning in front of a space sphere, a marker for every mission at
// its longitude and latitude, a pointer that travels to the mission the player looks at, the
// mission's description, the list of the missions open to him, the computer players' difficulty
// ("AI.Level") and the buttons to start the chosen mission or cancel. In the end state a click
// asks whether to end the mission and a yes ends it. Nothing of this runs in a network game.
//
// CMissionGlobe keeps what the button and the dialog share between frames; MissionGlobe() is the
// program's one, which the interface's frame steps (UpdateMissionScreen answers 1 while the
// dialog is wanted or up: the frame then only keeps the pointer on the screen). The campaign is
// reached through the current session's mission manager. Main thread only.

#include "ui/dialog.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SMissionEntry;

namespace MissionScreen {
constexpr uint32_t kDialogOpen = 0x1;
constexpr uint32_t kChooseState = 0x2;
constexpr uint32_t kEndState = 0x4;
constexpr uint32_t kDialogWanted = 0x8;
constexpr uint32_t kPointerLongitude = 0x10;
constexpr uint32_t kPointerLatitude = 0x20;
constexpr uint32_t kTurnYaw = 0x40;
constexpr uint32_t kTurnPitch = 0x80;
constexpr uint32_t kPausedGame = 0x100;
constexpr uint32_t kTurnPending = 0x200;
constexpr uint32_t kBlink = 0x400;
constexpr uint32_t kTravelling = kPointerLongitude | kPointerLatitude | kTurnYaw | kTurnPitch;
} // namespace MissionScreen

namespace MissionItem {
constexpr int32_t Button = 1374;
constexpr int32_t Space = 1375;
constexpr int32_t Description = 1376;
constexpr int32_t List = 1377;
constexpr int32_t Difficulty = 1378;
constexpr int32_t Start = 1379;
constexpr int32_t Cancel = 1380;
constexpr int32_t Globe = 1381;
constexpr int32_t Glow = 1382;
constexpr uint32_t PointerKey = 4096;
} // namespace MissionItem

// A mission the player may choose: every one under "AI.AllMissions", else one in state 0 with
// both open bits.
bool IsMissionSelectable(uint32_t flags, bool allMissions);
// The marker mesh of a mission on the globe, null for none.
const char* MissionMarkerMesh(uint32_t flags, bool allMissions);
// The mission index of list position `position` (counting the selectable missions); -1 beyond.
int32_t MissionOfListPosition(const std::vector<uint32_t>& flags, bool allMissions, int32_t position);
// The difficulty box's selection for an "AI.Level" value: 0..2 (a negative level is easy).
int32_t DifficultySelection(int32_t level);
// The description taken apart at line feeds and broken into lines of at most `width` (measured
// by `measure`) at spaces; a word wider than the line is cut where it overflows (at least one
// character a line), so that every line takes something.
std::vector<std::u16string> BreakDescription(std::u16string_view text, int32_t width,
                                             const std::function<int32_t(std::u16string_view)>& measure);
// An angle brought into 0 .. 2 pi, and into -pi .. pi.
float WrapAngle(float angle);
float WrapSigned(float angle);

class CMissionGlobe {
public:
    // The globe's and the pointer's angles and steps (radians).
    struct SMotion {
        float yaw = 0, pitch = 0;
        float pointerLongitude = 0, pointerLatitude = 0;
        float pointerStep[2] = {};
        float pointerTarget[2] = {};
        float yawTarget = 0, pitchTarget = 0, yawStep = 0, pitchStep = 0;
        int32_t lastCursorX = 0, lastCursorY = 0;
    };

    // Once a frame: 1 while the mission dialog is wanted or open.
    int UpdateMissionScreen();
    void ShowMissionButton();
    void CloseMissionButtonState();
    void CloseMissionButton();
    void RelayoutMissionButton(bool firstViewportShown, bool worldSetting);

    int32_t MissionButtonProc(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam);
    int32_t MissionDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
    void BuildMissionDialog(CDialog* dialog);
    void BuildMissionDialogControls(CDialog* dialog);
    void ShowMissionDescription(CDialog* dialog, int32_t position);
    // The turn toward the current mission, on the timer tick after it became current.
    void StartMissionGlobeTurn(CDialog* dialog);
    // One timer tick of the globe's spin, the mouse drag, the pointer's travel and the turn.
    void AnimateMissionGlobe(CDialog* dialog);

    uint32_t& Flags() { return m_flags; }
    int32_t CurrentMission() const { return m_currentMission; }
    int32_t PreviousMission() const { return m_previousMission; }
    int32_t Blink() const { return m_blink; }
    SMotion& Motion() { return m_motion; }
    CDialog* ButtonWindow() const { return m_buttonWindow.Get(); }
    // Steps the pointer and the globe turn by one tick (part of AnimateMissionGlobe); true when
    // the pointer arrived in this step.
    bool StepTravel();

private:
    void OpenButtonWindow(uint32_t state);
    void EndButtonWindow();
    SUiRect MissionButtonRect() const;
    void MovePointerMarker(CDialog* dialog);
    void ShowGlobeAngles(CDialog* dialog);

    uint32_t m_flags = 0;
    TRefPtr<CDialog> m_buttonWindow;
    int32_t m_currentMission = -1;
    int32_t m_previousMission = -1;
    int32_t m_endMissionAnswer = -1;
    int32_t m_blink = 0;
    SMotion m_motion;
};

CMissionGlobe& MissionGlobe();
// The mission button laid out again after the options changed: with whether the current
// viewport is the first and the end-mission setting of the world it shows.
void RelayoutMissionButtonForCurrentView();
