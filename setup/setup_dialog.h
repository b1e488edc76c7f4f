#pragma once
// The setup program's main dialog: one choice per display device (at most eight), the display
// modes of the chosen device with the result and speed of their last test, a full-screen switch,
// the sound type, the intro and autorun options and the voice dialog's button. It opens on the
// device, mode and kind the game uses now. Test and Test all draw the renderer test
// (renderer_test.h) in the chosen modes; OK stores the choice in the settings for the game
// ("Graphics\Default", "Sound", "Intro", and the machine key's "NotStartAutorun"), but not a
// kind it did not offer, and Cancel stores nothing. Every caption is a translation key,
// translated when the dialog opens.
//
// Depends on the dialogs (platform/dialogs), the settings, the device list (render) and the
// renderer test.

#include "platform/dialogs/dialogs.h"

#include <functional>
#include <string>

struct SGraphicsDevice;
struct SDisplayMode;
class CRendererTest;
class IVoiceCodecs;

// Control ids of the main dialog.
namespace SetupControl {
constexpr int kOk = 1;
constexpr int kTest = 3;
constexpr int kTestAll = 4;
constexpr int kVoice = 5;
constexpr int kFullScreen = 301;
constexpr int kFirstDevice = 101;
constexpr int kModeList = 1001;
constexpr int kSoundAutodetect = 1002;
constexpr int kSoundHardware = 1003;
constexpr int kSoundSoftware = 1004;
constexpr int kSoundNone = 1005;
constexpr int kPlayIntro = 1009;
constexpr int kAutorun = 1010;
constexpr int kCancel = 1014;
constexpr int kVersion = 1015;
constexpr int kFirstRunCommand = 305;
} // namespace SetupControl

// Test flags of a display mode, per kind (full screen, windowed).
namespace ModeTest {
constexpr int32_t kFullScreenPassed = 1;
constexpr int32_t kFullScreenFailed = 2;
constexpr int32_t kWindowedPassed = 4;
constexpr int32_t kWindowedFailed = 8;
} // namespace ModeTest

// "<name> (optional)" for OpenGL, "<name> (recommended for 3dfx cards)" for Glide, else the name.
std::string FormatDeviceCaption(const SGraphicsDevice& device);
// "WxHxB@R", or "WxHxB" when the refresh rate is 0.
std::string FormatModeText(const SDisplayMode& mode);
// The dialog resource of the variant the settings ask for (203 to 206).
int ChooseSetupDialogVariant();

// The texts and services the dialog needs besides the settings and the device list.
struct SSetupDialogServices {
    // A translation key's text (the key itself when there is none).
    std::function<std::string(const char* key)> translate;
    // The program's version text.
    std::string version;
    CRendererTest* rendererTest = nullptr;
    IVoiceCodecs* voice = nullptr;
};

class CSetupDialog final : public platform::IDialogProcedure {
public:
    explicit CSetupDialog(const SSetupDialogServices& services) : m_services(services) {}

    void OnInit(platform::IDialog& dialog) override;
    void OnCommand(platform::IDialog& dialog, int id, int notification) override;

    // Rebuilds the mode list for the device (nothing for a null device).
    void FillModeList(platform::IDialog& dialog, SGraphicsDevice* device);

private:
    int CheckedDevice(platform::IDialog& dialog) const;
    bool FullScreenKind(platform::IDialog& dialog) const;
    // The current line's mode becomes the device's selected one; the full-screen flag follows
    // the check box.
    void TakeSelection(platform::IDialog& dialog, SGraphicsDevice& device);
    // One renderer test of the device's selected mode; true when it passed.
    bool TestSelectedMode(platform::IDialog& dialog, int deviceIndex);
    void RefillKeepingLine(platform::IDialog& dialog, SGraphicsDevice* device);
    // Checks the device "Graphics\Default" names and makes its mode current; false when the
    // settings name no device and mode of the list.
    bool SelectInForce(platform::IDialog& dialog);
    void RestoreSelection(platform::IDialog& dialog);
    void SaveSelection(platform::IDialog& dialog);
    void SaveOptions(platform::IDialog& dialog);
    void OnOk(platform::IDialog& dialog);
    void OnTest(platform::IDialog& dialog);
    void OnTestAll(platform::IDialog& dialog);
    void Translate(platform::IDialog& dialog, int id);
    std::string Text(const char* key) const;

    SSetupDialogServices m_services;
    bool m_failureReported = false;
};

// Runs the main dialog with the runner (RunModalDialog by default) and, after OK, writes the
// chosen device and mode to "Graphics\Default". The chosen device's index, or a negative value
// (Cancel, or no dialog could be shown).
using DialogRunner = std::function<int(const platform::SDialogTemplate&, platform::IDialogProcedure&)>;
int RunSetupDialog(const SSetupDialogServices& services, const DialogRunner& run = DialogRunner());
