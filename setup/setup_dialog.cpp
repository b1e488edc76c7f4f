/*
 * Shows the setup dialog over the renderer's device list and turns its controls into stored
 * settings. RunSetupDialog loads the layout, runs CSetupDialog on it and, for a result of 0 or
 * more, writes that device and its mode for the game. In between, OnInit fills the controls and
 * OnCommand routes clicks to the OK, Test and Test all handlers. The handlers share state through
 * the device list itself: the checked device's currentMode and fullScreen carry the selection, and
 * each mode's testFlags and test times carry the results from a test to the mode list and to OK. A
 * list line number doubles as a mode's position in its device's chain, so both must keep the same
 * order.
 */
#include "setup/setup_dialog.h"

#include "platform/settings/settings.h"
#include "platform/window/main_window.h"
#include "render/graphics_device.h"
#include "setup/renderer_test.h"
#include "setup/voice_codecs.h"

#include <cstdio>

using namespace platform;

namespace {

// Bounds every walk over the devices and the range of device buttons, whose ids run from
// kFirstDevice (101) to 108.
constexpr int kMaxDevices = 8;
constexpr int kVoiceDialog = 111;
// The product's key in the machine store, where the autorun choice is kept; only a writable
// machine store (an administrator's run) may change it.
CSettingsKey ProductKey() { return Settings().MachineStore().Root().OpenKey("Software\\Kestrune\\Torvane"); }
bool ProductKeyWritable() { return !Settings().MachineStore().IsReadOnly(); }

// True only when the value exists and can be read as a string, so that a caller can tell an absent
// value from a stored one.
bool IsStringValue(const CSettingsSection& section, const char* name, std::string* out)
{
    SSettingValue value;
    return section.Find(name, &value) && value.GetString(out);
}

bool IsDwordValue(const CSettingsSection& section, const char* name, uint32_t* out)
{
    SSettingValue value;
    return section.Find(name, &value) && value.GetDword(out);
}

// Whether the dialog offers the choice of full screen or a window ("AllowWindowedScreen").
bool OffersWindowedScreen() { return Settings().Section("Graphics\\Setup").ReadDword("AllowWindowedScreen", 0) != 0; }

// The game's choice in force: full screen when "Graphics\Default" says so (read without writing
// a default, since the dialog may not offer the value at all).
bool FullScreenInForce()
{
    // Starts at 0 and needs the value to be found, so a missing "FullScreen" counts as windowed.
    uint32_t fullScreen = 0;
    return IsDwordValue(Settings().Section("Graphics\\Default"), "FullScreen", &fullScreen) && fullScreen != 0;
}

// Each kind has its own pair of bits, so one mode can hold both results: 1 | 8 = 9 means passed in
// full screen and failed in a window.
int32_t PassedBit(bool fullScreen) { return fullScreen ? ModeTest::kFullScreenPassed : ModeTest::kWindowedPassed; }
int32_t FailedBit(bool fullScreen) { return fullScreen ? ModeTest::kFullScreenFailed : ModeTest::kWindowedFailed; }

// Follows the chain as many steps as the line number, which works because FillModeList adds one
// line per mode in chain order. A negative line (nothing chosen) and a line past the end both give
// null.
SDisplayMode* ModeAt(SGraphicsDevice& device, int line)
{
    SDisplayMode* mode = device.firstMode.Get();
    for (int i = 0; mode != nullptr && i < line; ++i)
        mode = mode->next.Get();
    return line < 0 ? nullptr : mode;
}

} // namespace

std::string FormatDeviceCaption(const SGraphicsDevice& device)
{
    // The caption is also what SaveSelection stores and RestoreSelection compares, so a changed
    // suffix makes earlier stored choices match no device.
    const std::string name = device.name.GetText();
    switch (device.type) {
    case ERendererType::Glide:
        return name + " (recommended for 3dfx cards)";
    case ERendererType::OpenGL:
        return name + " (optional)";
    default:
        return name;
    }
}

std::string FormatModeText(const SDisplayMode& mode)
{
    // Four 32-bit numbers of at most 11 characters, three separators and the end mark need 48
    // bytes, so nothing is cut. A mode of 800 by 600 in 16 bits at 75 gives "800x600x16@75"; this
    // text is also the stored form of the mode.
    char text[64];
    if (mode.refreshRate != 0)
        std::snprintf(text, sizeof text, "%dx%dx%d@%d", mode.width, mode.height, mode.bitDepth, mode.refreshRate);
    else
        std::snprintf(text, sizeof text, "%dx%dx%d", mode.width, mode.height, mode.bitDepth);
    return text;
}

int ChooseSetupDialogVariant()
{
    // Two switches choose among four layouts. With neither setting stored, hardware is off and the
    // intro button on, which gives 206.
    const bool hardware = Settings().Section("Sound\\Setup").ReadDword("AllowHardware", 0) != 0;
    const bool intro = Settings().Section("Intro\\Setup").ReadDword("IntroButton", 1) != 0;
    if (hardware)
        return intro ? 205 : 203;
    return intro ? 206 : 204;
}

std::string CSetupDialog::Text(const char* key) const
{
    // Without a translate function the key itself is shown.
    return m_services.translate ? m_services.translate(key) : std::string(key);
}

void CSetupDialog::Translate(IDialog& dialog, int id)
{
    // The control's own text is the key, so this must run once per control: a second pass would
    // look up the translated text. Controls that the loaded variant lacks are skipped, which lets
    // OnInit use one id list for all four layouts.
    if (dialog.HasControl(id))
        dialog.SetText(id, Text(dialog.GetText(id).substr(0, 259).c_str()));
}

void CSetupDialog::OnInit(IDialog& dialog)
{
    dialog.SetText(0, Text(dialog.GetText(0).c_str()));
    dialog.SetText(SetupControl::kVersion, Text("translateSetupVersionPrefix") + m_services.version);
    for (int id : {1, 301, 303, 304, 3, 4, 1010, 1009, 1003, 1004, 1005, 1002, 1006, 1007, 1008, 1013, 1014, 5})
        Translate(dialog, id);
    // The switch shows the kind in force; hidden, it keeps it, so that tests run in that kind.
    dialog.Check(SetupControl::kFullScreen, FullScreenInForce());
    // The settings decide whether "Test all" is shown; it stays hidden unless "ButtonTestAll" is
    // stored as nonzero.
    CSettingsSection graphics = Settings().Section("Graphics\\Setup");
    if (graphics.ReadDword("ButtonTestAll", 0) == 0)
        dialog.Show(SetupControl::kTestAll, false);
    if (!OffersWindowedScreen())
        dialog.Show(SetupControl::kFullScreen, false);
    // Sets the column at which the test result starts, after the tabs FillModeList puts behind the
    // mode text.
    dialog.SetTabStop(SetupControl::kModeList, 60);
    for (int i = 0; i < kMaxDevices; ++i) {
        if (SGraphicsDevice* device = DeviceAt(i))
            dialog.SetText(SetupControl::kFirstDevice + i, FormatDeviceCaption(*device));
        else
            dialog.Show(SetupControl::kFirstDevice + i, false);
    }
    // A starting choice that SelectInForce or RestoreSelection may replace below. The list can be
    // filled only after the full-screen box is set, because FillModeList reads the box to pick
    // which results to show.
    dialog.Check(SetupControl::kFirstDevice, true);
    if (SGraphicsDevice* first = DeviceAt(0))
        FillModeList(dialog, first);
    // The device and mode the game uses now; without one, the last choice made here.
    if (!SelectInForce(dialog))
        RestoreSelection(dialog);

    // Numbers other than 1, 2 and 3 check "none", so 0 and an unexpected 7 look alike; a missing
    // value counts as 2, software.
    const uint32_t sound = Settings().Section("Sound").ReadDword("SoundType", 2);
    dialog.Check(sound == 1   ? SetupControl::kSoundAutodetect
                 : sound == 2 ? SetupControl::kSoundSoftware
                 : sound == 3 ? SetupControl::kSoundHardware
                              : SetupControl::kSoundNone,
                 true);
    if (Settings().Section("Intro\\Setup").ReadDword("IntroButton", 1) == 0)
        dialog.Show(SetupControl::kPlayIntro, false);
    else
        dialog.Check(SetupControl::kPlayIntro, Settings().Section("Intro").ReadDword("ShowOnStart", 1) != 0);

    // The autorun choice lives in the machine store, which only an administrator may change.
    dialog.Check(SetupControl::kAutorun, true);
    if (!ProductKeyWritable()) {
        dialog.Show(SetupControl::kAutorun, false);
    } else {
        // The stored value has the opposite sense of the box: only "1" clears it, while a missing
        // key or another text leaves it checked.
        std::string value;
        if (ProductKey().QueryString("NotStartAutorun", &value) == eSettingsOk && value == "1")
            dialog.Check(SetupControl::kAutorun, false);
    }
    // Comes back through OnCommand, where it marks the first run as done.
    dialog.PostCommand(SetupControl::kFirstRunCommand);
}

void CSetupDialog::FillModeList(IDialog& dialog, SGraphicsDevice* device)
{
    // Cleared before the null check, so a missing device leaves an empty list rather than the
    // previous device's modes.
    dialog.ClearList(SetupControl::kModeList);
    if (device == nullptr)
        return;
    const bool fullScreen = FullScreenKind(dialog);
    int line = 0;
    for (SDisplayMode* mode = device->firstMode.Get(); mode != nullptr; mode = mode->next.Get(), ++line) {
        std::string text = FormatModeText(*mode);
        // Short texts need a second tab to reach the result column: "640x480x16@60" has 13
        // characters and gets two, "1024x768x32@100" has 15 and gets one.
        text += text.size() < 15 ? "\t\t" : "\t";
        if (mode->testFlags & PassedBit(fullScreen))
            text += Text("translateSetupTestOK");
        else if (mode->testFlags & FailedBit(fullScreen))
            text += Text("translateSetupTestFailed");
        else
            text += Text("translateSetupNotTested");
        // Time and flags are taken for the kind the box shows, which is why a click on the box
        // refills the list.
        const float seconds = fullScreen ? mode->fullScreenTestTime : mode->windowedTestTime;
        // The figure is a speed, so higher is faster: a test of 8 seconds shows 12.50. The
        // threshold avoids dividing by zero for a mode without a time, such as one whose test
        // failed.
        if (seconds > 0.0001f) {
            char figure[32];
            std::snprintf(figure, sizeof figure, "  %.2f", 100.0 / seconds);
            text += figure;
        }
        dialog.AddLine(SetupControl::kModeList, text);
        // Marks the device's selected mode; callers that want another line must set it after this
        // method returns.
        if (mode == device->currentMode.Get())
            dialog.SetCurrentLine(SetupControl::kModeList, line);
    }
}

// The index of the first checked button that has a device behind it, or -1. Callers hand the
// result straight to DeviceAt and test the pointer for null. OnOk also ends the dialog with this
// index.
int CSetupDialog::CheckedDevice(IDialog& dialog) const
{
    for (int i = 0; i < kMaxDevices; ++i)
        if (DeviceAt(i) != nullptr && dialog.IsChecked(SetupControl::kFirstDevice + i))
            return i;
    return -1;
}

bool CSetupDialog::FullScreenKind(IDialog& dialog) const { return dialog.IsChecked(SetupControl::kFullScreen); }

// With no line chosen the device keeps the mode it had, and OnOk relies on that to accept an
// earlier selection. The full-screen flag is updated either way.
void CSetupDialog::TakeSelection(IDialog& dialog, SGraphicsDevice& device)
{
    if (SDisplayMode* mode = ModeAt(device, dialog.CurrentLine(SetupControl::kModeList)))
        device.currentMode = mode;
    device.fullScreen = FullScreenKind(dialog) ? 1 : 0;
}

// Tests whatever currentMode points to, so callers must set it first. A device without a mode
// returns false and records nothing.
bool CSetupDialog::TestSelectedMode(IDialog& dialog, int deviceIndex)
{
    SGraphicsDevice* device = DeviceAt(deviceIndex);
    SDisplayMode* mode = device != nullptr ? device->currentMode.Get() : nullptr;
    if (mode == nullptr)
        return false;
    const bool fullScreen = FullScreenKind(dialog);
    uint64_t ticks = 0;
    // Without a renderer test, or when it does not open, ticks stays 0 and the mode is recorded as
    // failed.
    CRendererTest* test = m_services.rendererTest;
    const bool opened = test != nullptr && test->Open(deviceIndex);
    if (opened) {
        // Disabled only while the frames are drawn, so that the dialog takes no input during the
        // run.
        dialog.Enable(false);
        ticks = test->Run();
        dialog.Enable(true);
    }
    // Also called after an unsuccessful Open.
    if (test != nullptr)
        test->Close();
    if (ticks != 0) {
        // Sets one result and clears its opposite, leaving the other kind alone: flags of 8
        // (windowed failed) become (8 | 4) & ~8 = 4 when a windowed test passes. So passed and
        // failed are not both set for one kind.
        mode->testFlags = (mode->testFlags | PassedBit(fullScreen)) & ~FailedBit(fullScreen);
    } else {
        mode->testFlags = (mode->testFlags | FailedBit(fullScreen)) & ~PassedBit(fullScreen);
    }
    // The division is in whole milliseconds: 8,000,000,000 ticks give 8000, then 8.0 seconds. A
    // failed test stores 0, which replaces an older time and removes the figure from the list.
    const float seconds = float(ticks / CRendererTest::kTicksPerMillisecond) * 0.001f;
    (fullScreen ? mode->fullScreenTestTime : mode->windowedTestTime) = seconds;
    return ticks != 0;
}

void CSetupDialog::RefillKeepingLine(IDialog& dialog, SGraphicsDevice* device)
{
    // Read before the refill, which clears the list and then marks currentMode. After "Test all"
    // that is the last mode tested, not the line the user had.
    const int line = dialog.CurrentLine(SetupControl::kModeList);
    FillModeList(dialog, device);
    dialog.SetCurrentLine(SetupControl::kModeList, line);
}

// Looks for the caption and mode text that SaveSelection stored. Both must be present and not
// empty; otherwise the choice made by OnInit stays.
void CSetupDialog::RestoreSelection(IDialog& dialog)
{
    CSettingsSection graphics = Settings().Section("Graphics\\Setup");
    std::string renderer, modeText;
    if (!IsStringValue(graphics, "SelRenderer", &renderer) || !IsStringValue(graphics, "SelMode", &modeText) ||
        renderer.empty() || modeText.empty())
        return;
    for (int i = 0; i < kMaxDevices; ++i) {
        SGraphicsDevice* device = DeviceAt(i);
        if (device == nullptr || FormatDeviceCaption(*device) != renderer)
            continue;
        int line = 0;
        for (SDisplayMode* mode = device->firstMode.Get(); mode != nullptr; mode = mode->next.Get(), ++line) {
            if (FormatModeText(*mode) != modeText)
                continue;
            // Every device button is set, not just the chosen one, so that the previous check is
            // cleared and CheckedDevice finds this device.
            for (int other = 0; other < kMaxDevices; ++other)
                if (DeviceAt(other) != nullptr)
                    dialog.Check(SetupControl::kFirstDevice + other, other == i);
            FillModeList(dialog, device);
            // Comes after FillModeList, which may have marked the device's currentMode instead.
            dialog.SetCurrentLine(SetupControl::kModeList, line);
            return;
        }
        return; // the caption matched but no mode did
    }
}

// Compares the bare device name, not the caption, with what RunSetupDialog wrote. Unlike
// RestoreSelection, it goes on to later devices when a matching one lacks the mode.
bool CSetupDialog::SelectInForce(IDialog& dialog)
{
    const CSettingsSection inForce = Settings().Section("Graphics\\Default");
    std::string name;
    if (!IsStringValue(inForce, "Renderer", &name) || name.empty())
        return false;
    // Missing numbers stay 0, so a stored choice without a width matches no mode that has one.
    uint32_t type = 0, width = 0, height = 0, depth = 0, refresh = 0;
    // The type tells apart devices of the same name under different renderers; when none is
    // stored, the name is enough.
    const bool typed = IsDwordValue(inForce, "RendererType", &type);
    IsDwordValue(inForce, "Width", &width);
    IsDwordValue(inForce, "Height", &height);
    IsDwordValue(inForce, "BitDepth", &depth);
    IsDwordValue(inForce, "RefreshRate", &refresh);
    for (int i = 0; i < kMaxDevices; ++i) {
        SGraphicsDevice* device = DeviceAt(i);
        if (device == nullptr || name != device->name.GetText() || (typed && type != uint32_t(int(device->type))))
            continue;
        int line = 0;
        for (SDisplayMode* mode = device->firstMode.Get(); mode != nullptr; mode = mode->next.Get(), ++line) {
            // A stored refresh rate of 0 accepts any rate, so 800x600x16 with 0 takes the first
            // mode of that size and depth.
            if (uint32_t(mode->width) != width || uint32_t(mode->height) != height ||
                uint32_t(mode->bitDepth) != depth || (refresh != 0 && uint32_t(mode->refreshRate) != refresh))
                continue;
            for (int other = 0; other < kMaxDevices; ++other)
                if (DeviceAt(other) != nullptr)
                    dialog.Check(SetupControl::kFirstDevice + other, other == i);
            FillModeList(dialog, device);
            dialog.SetCurrentLine(SetupControl::kModeList, line);
            return true;
        }
    }
    return false;
}

void CSetupDialog::SaveSelection(IDialog& dialog)
{
    // Takes the mode from the highlighted line, not from currentMode. With no device or no line
    // the earlier stored choice is kept.
    const int index = CheckedDevice(dialog);
    SGraphicsDevice* device = DeviceAt(index);
    SDisplayMode* mode = device != nullptr ? ModeAt(*device, dialog.CurrentLine(SetupControl::kModeList)) : nullptr;
    if (mode == nullptr)
        return;
    CSettingsSection graphics = Settings().Section("Graphics\\Setup");
    graphics.User().SetString("SelRenderer", FormatDeviceCaption(*device));
    graphics.User().SetString("SelMode", FormatModeText(*mode));
}

void CSetupDialog::SaveOptions(IDialog& dialog)
{
    // Stored as it is when hardware sound is not allowed, whatever the sound buttons show.
    uint32_t sound = 2;
    if (Settings().Section("Sound\\Setup").ReadDword("AllowHardware", 0) != 0) {
        sound = dialog.IsChecked(SetupControl::kSoundNone)         ? 0
                : dialog.IsChecked(SetupControl::kSoundAutodetect) ? 1
                : dialog.IsChecked(SetupControl::kSoundSoftware)   ? 2
                : dialog.IsChecked(SetupControl::kSoundHardware)   ? 3
                                                                   : 0;
    }
    Settings().Section("Sound").User().SetDword("SoundType", sound);
    // The choice is written only under the condition that showed the box in OnInit, so a hidden
    // box does not overwrite the stored value.
    if (Settings().Section("Intro\\Setup").ReadDword("IntroButton", 1) != 0)
        Settings().Section("Intro").User().SetDword("ShowOnStart", dialog.IsChecked(SetupControl::kPlayIntro) ? 1 : 0);
    // Same condition as the box's visibility. CreateKey is used here where OnInit only opens the
    // key, and the sense is reversed again: checked stores "0".
    if (ProductKeyWritable())
        Settings()
            .MachineStore()
            .Root()
            .CreateKey("Software\\Kestrune\\Torvane")
            .SetString("NotStartAutorun", dialog.IsChecked(SetupControl::kAutorun) ? "0" : "1");
    SaveSelection(dialog);
}

void CSetupDialog::OnOk(IDialog& dialog)
{
    const int index = CheckedDevice(dialog);
    SGraphicsDevice* device = DeviceAt(index);
    if (device == nullptr)
        return;
    // OK with no line chosen and no mode to fall back on does nothing.
    if (device->currentMode.Get() == nullptr && dialog.CurrentLine(SetupControl::kModeList) < 0)
        return;
    TakeSelection(dialog, *device);
    SDisplayMode* mode = device->currentMode.Get();
    if (mode == nullptr)
        return;
    // The result must be for the kind being chosen: a mode that passed only in a window still
    // counts as untested in full screen. Passed ends the dialog, failed refuses and keeps it open,
    // and untested asks first.
    const bool fullScreen = FullScreenKind(dialog);
    if (mode->testFlags & PassedBit(fullScreen)) {
        SaveOptions(dialog);
        // Options are saved before the dialog ends because they are read from its controls; the
        // index becomes RunSetupDialog's result.
        dialog.End(index);
    } else if (mode->testFlags & FailedBit(fullScreen)) {
        dialog.MessageBox(Text("translateSetupSelectImpossible"), Text("translateSetupCaption"), EMessageButtons::Ok);
    } else if (dialog.MessageBox(Text("translateSetupTestRecomended"), Text("translateSetupCaption"),
                                 EMessageButtons::YesNo) == kAnswerYes) {
        SaveOptions(dialog);
        dialog.End(index);
    }
}

void CSetupDialog::OnTest(IDialog& dialog)
{
    const int index = CheckedDevice(dialog);
    SGraphicsDevice* device = DeviceAt(index);
    // Test with no mode line chosen does nothing.
    if (device == nullptr || dialog.CurrentLine(SetupControl::kModeList) < 0)
        return;
    TakeSelection(dialog, *device);
    const bool passed = TestSelectedMode(dialog, index);
    // Shows the new result and speed while the tested line stays chosen.
    RefillKeepingLine(dialog, device);
    // Sets up the main window again at the setup program's size after the test has used it.
    if (m_services.rendererTest != nullptr)
        m_services.rendererTest->Window().CreateMainWindow(640, 480, Text("translateSetupCaption"));
    // The warning appears for the first failed test only; later failures show just in the list,
    // for as long as this dialog object lives.
    if (!passed && !m_failureReported) {
        dialog.MessageBox(Text("translateSetupFailedWarning"), Text("translateSetupCaption"), EMessageButtons::Ok);
        m_failureReported = true;
    }
}

void CSetupDialog::OnTestAll(IDialog& dialog)
{
    if (dialog.MessageBox(Text("translateSetupTestAllWarning"), Text("translateSetupCaption"),
                          EMessageButtons::YesNo) != kAnswerYes)
        return;
    const int index = CheckedDevice(dialog);
    SGraphicsDevice* device = DeviceAt(index);
    if (device == nullptr)
        return;
    // Each mode is made current in turn because TestSelectedMode takes no mode of its own. Its
    // result is ignored here: a failure neither stops the round nor opens a message, and is seen
    // in the flags once the list is refilled.
    for (SDisplayMode* mode = device->firstMode.Get(); mode != nullptr; mode = mode->next.Get()) {
        device->currentMode = mode;
        device->fullScreen = FullScreenKind(dialog) ? 1 : 0;
        TestSelectedMode(dialog, index);
        if (m_services.rendererTest != nullptr)
            m_services.rendererTest->Window().CreateMainWindow(640, 480, Text("translateSetupCaption"));
    }
    RefillKeepingLine(dialog, device);
}

void CSetupDialog::OnCommand(IDialog& dialog, int id, int notification)
{
    // Another device or another kind changes which modes and results belong in the list. These ids
    // have no case in the switch below, which looks at the id whatever the notification is.
    if (notification == kNotifyClicked) {
        if (id >= SetupControl::kFirstDevice && id < SetupControl::kFirstDevice + kMaxDevices)
            FillModeList(dialog, DeviceAt(id - SetupControl::kFirstDevice));
        else if (id == SetupControl::kFullScreen)
            FillModeList(dialog, DeviceAt(CheckedDevice(dialog)));
    }
    switch (id) {
    case SetupControl::kOk:
        OnOk(dialog);
        break;
    case SetupControl::kTest:
        OnTest(dialog);
        break;
    case SetupControl::kTestAll:
        OnTestAll(dialog);
        break;
    case SetupControl::kVoice: {
        SDialogTemplate layout;
        // Stands in when no voice service was given. It is declared before the voice dialog that
        // may refer to it, so it is destroyed after it.
        CNoVoiceCodecs none;
        CVoiceDialog voice(m_services.voice != nullptr ? *m_services.voice : none, m_services.translate);
        if (LoadProgramDialog(kVoiceDialog, &layout))
            dialog.RunChild(layout, voice);
        break;
    }
    case SetupControl::kFirstRunCommand: {
        CSettingsSection voice = Settings().Section("Network\\NetVoice\\Setup");
        SSettingValue value;
        uint32_t firstRun = 1;
        // Writes 0 unless a readable 0 is already there; a missing or unreadable value counts as a
        // first run.
        if (!voice.Find("FirstRun", &value) || !value.GetDword(&firstRun) || firstRun != 0)
            voice.User().SetDword("FirstRun", 0);
        break;
    }
    case SetupControl::kCancel:
        // A negative result keeps RunSetupDialog from writing the graphics choice.
        dialog.End(-1);
        break;
    default:
        break;
    }
}

int RunSetupDialog(const SSetupDialogServices& services, const DialogRunner& run)
{
    SDialogTemplate layout;
    // A layout that cannot be loaded gives the same result as Cancel.
    if (!LoadProgramDialog(uint16_t(ChooseSetupDialogVariant()), &layout))
        return -1;
    CSetupDialog procedure(services);
    const int result = run ? run(layout, procedure) : RunModalDialog(layout, procedure);
    // An index without a device becomes -1, while a negative result is passed on unchanged so that
    // the caller can tell its reasons apart.
    SGraphicsDevice* device = result >= 0 ? DeviceAt(result) : nullptr;
    if (device == nullptr)
        return result >= 0 ? -1 : result;
    CSettingsKey out = Settings().Section("Graphics\\Default").User();
    // The bare name is stored, since SelectInForce compares it with the device's name at the next
    // start.
    out.SetString("Renderer", device->name.GetText());
    // A device without a mode is stored with zeros for size, depth and rate.
    const SDisplayMode* mode = device->currentMode.Get();
    out.SetDword("Width", uint32_t(mode != nullptr ? mode->width : 0));
    out.SetDword("Height", uint32_t(mode != nullptr ? mode->height : 0));
    out.SetDword("BitDepth", uint32_t(mode != nullptr ? mode->bitDepth : 0));
    out.SetDword("RefreshRate", uint32_t(mode != nullptr ? mode->refreshRate : 0));
    out.SetDword("RendererType", uint32_t(int(device->type)));
    // Only what the dialog offered: without its switch the kind in force stays as it is.
    if (OffersWindowedScreen())
        out.SetDword("FullScreen", uint32_t(device->fullScreen));
    return result;
}
