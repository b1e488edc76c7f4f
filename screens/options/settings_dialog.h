#pragma once
// The settings dialog of the game menus and the editor menu: a modal dialog (resource 15520)
// whose tab control holds the General, Interface and Keyboard pages, the Sound page except in
// the editor and the Network page only in a network game (resources 15541, 15521, 15529, 15524,
// 15523). It edits a copy of the options block (options_store.h): gamma, the light in tunnels,
// the mouse sensitivity and the music volume follow their sliders at once and are put back on
// Cancel; OK writes every page into the block and applies it. The profile is saved whenever the
// dialog closes. It pauses a running game while it is open and lifts only a pause it made.
//
// The autosave period is stepped by a small spin beside the autosave check (1 to 20 minutes),
// whose releases count only while the General page is shown.

#include "screens/options/keyboard_page.h"
#include "screens/options/options_record.h"
#include "ui/dialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTabControl;
class CTabPage;

namespace SettingsItem {
constexpr int32_t Tabs = 1262;
constexpr int32_t Ok = 1;
constexpr int32_t Cancel = 2;
// General.
constexpr int32_t Music = 1273;
constexpr int32_t MasterVolume = 1435;
constexpr int32_t DetailsLow = 1047;
constexpr int32_t DetailsMedium = 1048;
constexpr int32_t DetailsHigh = 1049;
constexpr int32_t TunnelLight = 1275;
constexpr int32_t LockedCamera = 9245;
constexpr int32_t AutoZoom = 9246;
constexpr int32_t GameSpeed = 9225;
constexpr int32_t Autosave = 1396;
constexpr int32_t AutosaveSpin = 2396;
constexpr int32_t GammaGroup = 1432;
constexpr int32_t GammaRed = 1276;
constexpr int32_t GammaGreen = 1173;
constexpr int32_t GammaBlue = 1174;
constexpr int32_t GammaLink = 1277;
constexpr int32_t GammaDefault = 1279;
constexpr int32_t GammaRedLabel = 1442;
constexpr int32_t GammaGreenLabel = 1443;
constexpr int32_t GammaBlueLabel = 1444;
// Interface.
constexpr int32_t Scheme = 1259;
constexpr int32_t MouseScroll = 9226;
constexpr int32_t KeyboardScroll = 9227;
constexpr int32_t Sensitivity = 9228;
constexpr int32_t ReverseMouse = 9229;
constexpr int32_t ToolbarTop = 9223;
constexpr int32_t ToolbarBottom = 9224;
constexpr int32_t SelectionSquare = 9225;
constexpr int32_t SelectionIsometric = 9237;
// Sound.
constexpr int32_t MusicVolume = 1268;
constexpr int32_t EffectsVolume = 1269;
constexpr int32_t UnitVolume = 1270;
constexpr int32_t BuildingVolume = 1271;
constexpr int32_t InterfaceVolume = 1274;
constexpr int32_t EnvironmentVolume = 1277;
constexpr int32_t SwapChannels = 1276;
// Network.
constexpr int32_t NetworkFrequency = 1273;
constexpr int32_t KeepAlive = 1044;
constexpr int32_t NetVoice = 1436;
} // namespace SettingsItem

namespace SettingsResource {
constexpr uint16_t Main = 15520;
constexpr uint16_t General = 15541;
constexpr uint16_t Interface = 15521;
constexpr uint16_t Keyboard = 15529;
constexpr uint16_t Sound = 15524;
constexpr uint16_t Network = 15523;
} // namespace SettingsResource

// The slider conversions of the dialog: the position a value opens at, and the value a position
// stands for.
namespace SettingsScale {
int32_t TunnelLightPosition(float light);
int32_t GammaPosition(float gamma);
int32_t MouseScrollPosition(float speed);
int32_t KeyboardScrollPosition(float speed);
int32_t SensitivityPosition(float sensitivity);
float SensitivityOf(int32_t position);
// The gamma positions after slider `moved` (0 red, 1 green, 2 blue) went to `position`: with
// link the other two move by the same difference, each kept within 5..100.
void MoveGamma(int32_t positions[3], int moved, int32_t position, bool link);
// The autosave period after a release on the spin's upper (up) or lower half: 1..20.
int32_t StepAutosave(int32_t period, bool up);
} // namespace SettingsScale

// The scheme list of the Interface page: every "Interface\*.int" but the front end's own, by
// name in ascending byte order; `names` receives the scheme names, the answer the selection (the
// entry equal to `current` without regard to case, else 0; -1 for an empty list).
int32_t ListInterfaceSchemes(const char* current, std::vector<std::string>* names);

class CSettingsDialog final : public CDialog {
public:
    enum EPage { General, Interface, Keyboard, Sound, Network, PageKinds };

    CSettingsDialog();
    ~CSettingsDialog() override;

    SOptionsBlock& Block() { return m_block; }
    bool OkPressed() const { return m_ok; }
    bool PausedGame() const { return m_pausedGame; }
    // The page of a kind; null when the dialog has none of that kind.
    CTabPage* Page(EPage kind) const { return m_pages[kind]; }
    CTabControl* Tabs() const;
    CKeyboardPage* KeyboardPage() const { return m_keyboard.get(); }
    const int32_t* WorkingGamma() const { return m_gamma; }

    int32_t HandleMessage(uint32_t message, int32_t wparam, int32_t lparam);

private:
    bool Build();
    bool AddPage(EPage kind, uint16_t resource, const char* titleKey);
    void SetControls();
    void SetGeneralPage();
    void SetInterfacePage();
    void SetSoundPage();
    void ReadPages();
    void Cancel();
    void OnSlider(int32_t id, int32_t position);
    void OnSpinRelease(int32_t lparam);
    void UpdateAutosaveText();
    void PlaceAutosaveSpin();
    void OnEnd();
    bool IsPageShown(EPage kind) const;

    SOptionsBlock m_block;
    bool m_ok = false;
    bool m_gammaDirty = false;
    bool m_pausedGame = false;
    int32_t m_gamma[3] = {25, 25, 25};
    int32_t m_openToolbarBit = 0;
    std::vector<std::string> m_schemeNames;
    CTabPage* m_pages[PageKinds] = {}; // held by the tab control
    std::unique_ptr<CKeyboardPage> m_keyboard;
};

int32_t SettingsDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
// Opens the dialog modally over the screen; false when it cannot be made.
bool ShowSettingsDialog();
