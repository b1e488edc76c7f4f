// The setup program's main dialog driven through a recording dialog: what it shows when it opens,
// what the renderer test marks in the mode list, and what OK, Cancel and the questions store in
// the settings for the game.
#include "core/app/app_fakes.h"
#include "platform/settings/settings.h"
#include "render/graphics_device.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "render/renderer_table.h"
#include "setup/renderer_test.h"
#include "setup/setup_dialog.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

namespace setup_dialog_test {

using namespace platform;

// A dialog that keeps its controls in memory: the test reads them and plays the user.
class CRecordingDialog final : public IDialog {
public:
    // One control as the procedure left it. A current line of -1 means that nothing is selected,
    // and a control counts as shown until Show hides it.
    struct SControl {
        std::string text;
        bool shown = true;
        bool checked = false;
        std::vector<std::string> lines;
        int current = -1;
        int tabStop = 0;
    };

    // Only the ids and texts are taken from the layout; items that share an id share one entry,
    // and the last text wins. The procedure is kept by reference, so the user's actions belong
    // inside the callback given to Run. Afterwards the tests read only what was recorded here.
    explicit CRecordingDialog(const SDialogTemplate& layout, IDialogProcedure& procedure) : procedure(procedure)
    {
        caption = layout.caption;
        for (const SDialogItem& item : layout.items)
            controls[item.id].text = item.text;
    }

    bool HasControl(int id) const override { return controls.count(id) != 0; }
    std::string GetText(int id) const override { return id == 0 ? caption : Get(id).text; }
    void SetText(int id, const std::string& text) override
    {
        // Id 0 stands for the dialog itself, so its text is the caption. A text for an id that the
        // template lacks is dropped: indexing the map would create the control and make HasControl
        // true from then on.
        if (id == 0)
            caption = text;
        else if (HasControl(id))
            controls[id].text = text;
    }
    void Show(int id, bool shown) override
    {
        if (HasControl(id))
            controls[id].shown = shown;
    }
    void Check(int id, bool checked) override
    {
        // Leaves before the map is indexed, so checking a control that this variant lacks does not
        // create it.
        if (!HasControl(id))
            return;
        // Radio buttons of the devices and of the sound types are groups: one checked at a time.
        for (auto [first, last] : {std::pair{101, 108}, std::pair{1002, 1005}})
            if (checked && id >= first && id <= last)
                for (int other = first; other <= last; ++other)
                    if (HasControl(other))
                        controls[other].checked = false;
        // Set after the loop, because the loop clears the whole group, this button included.
        // Check(102, true) clears 101 to 108 and then marks 102, while the sound group keeps its
        // choice. Unchecking a button leaves the others as they are.
        controls[id].checked = checked;
    }
    bool IsChecked(int id) const override { return HasControl(id) && Get(id).checked; }
    void ClearList(int id) override
    {
        // An emptied list also loses its selection, so a line number from the previous device's
        // modes does not carry over to the new lines.
        controls[id].lines.clear();
        controls[id].current = -1;
    }
    void AddLine(int id, const std::string& line) override { controls[id].lines.push_back(line); }
    int CurrentLine(int id) const override { return HasControl(id) ? Get(id).current : -1; }
    void SetCurrentLine(int id, int line) override { controls[id].current = line; }
    void SetTabStop(int id, int units) override { controls[id].tabStop = units; }
    // Counts the calls that disable the dialog and ignores those that enable it again, so one
    // complete renderer test adds one.
    void Enable(bool enabled) override { disabledCount += enabled ? 0 : 1; }
    // Only queues the command. Open delivers it once OnInit has returned, as a posted message
    // would arrive.
    void PostCommand(int id) override { posted.push_back(id); }
    void End(int value) override
    {
        // Records the end and returns to the caller, so the test's remaining actions still run and
        // can check `ended`.
        ended = true;
        result = value;
    }
    int MessageBox(const std::string& text, const std::string&, EMessageButtons buttons) override
    {
        // The text is kept before the answer is chosen, so a box is recorded whichever way it is
        // answered.
        boxes.push_back(text);
        // A box with a single button takes nothing from `answers`; a test queues replies for real
        // questions only.
        if (buttons == EMessageButtons::Ok)
            return kAnswerOk;
        // With no reply queued the user says No, so an unexpected question does not pass for
        // consent.
        const int answer = answers.empty() ? kAnswerNo : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    // The child dialog is not played: its layout and procedure are ignored and the caller gets 2
    // at once.
    int RunChild(const SDialogTemplate&, IDialogProcedure&) override { return 2; }

    // The user's actions.
    void Open()
    {
        // OnInit must come first, since it may post commands that need a dialog already filled.
        // Commands posted by later clicks stay in `posted`, as only this method delivers them.
        procedure.OnInit(*this);
        for (int id : posted)
            procedure.OnCommand(*this, id, kNotifyClicked);
        posted.clear();
    }
    void Click(int id)
    {
        // A device button is marked before the procedure hears of the click, so the procedure can
        // find the chosen device with IsChecked. Other ids are not changed: for a check box the
        // test calls Check itself and then Click.
        if (id >= 101 && id <= 108)
            Check(id, true);
        procedure.OnCommand(*this, id, kNotifyClicked);
    }
    void ChooseLine(int line)
    {
        // The selection moves before the notification, so CurrentLine already gives the new line
        // when the procedure asks.
        controls[1001].current = line;
        procedure.OnCommand(*this, 1001, kNotifySelectionChanged);
    }

    // An id that is not there throws std::out_of_range, so reading a control also proves that the
    // chosen template has it.
    const SControl& Get(int id) const { return controls.at(id); }

    IDialogProcedure& procedure;
    std::string caption;
    std::map<int, SControl> controls;
    std::vector<int> posted;
    std::vector<std::string> boxes;
    std::deque<int> answers;
    int disabledCount = 0;
    bool ended = false;
    int result = 0;
};

// A renderer whose frames the test controls, in the place of the Glide renderer.
struct SProbe {
    // Zero makes ProbeStart report failure, and a zero endFrameResult makes each frame fail. SetUp
    // restores the defaults before each test.
    int32_t startResult = 1;
    int32_t endFrameResult = 1;
    int frames = 0;
    bool open = false;
};
SProbe g_probe;

int32_t ProbeBeginFrame(const SColor4*, int32_t) { return 1; }
int32_t ProbeEndFrame(int32_t)
{
    // Counts frames that reached their end. A run stopped earlier in a frame does not count that
    // frame.
    ++g_probe.frames;
    return g_probe.endFrameResult;
}
int32_t ProbeFlush() { return 0; }
void ProbeDepthWrite(int32_t) {}
int32_t ProbeStart(SGraphicsDevice&, IWindowSystem&)
{
    // The renderer table is shared by the whole program, so a back end fills in its own functions
    // when it starts. They are installed even when the start is set to fail; the state and the
    // return value carry the failure.
    SRendererTable& table = RendererTable();
    table.BeginFrame = &ProbeBeginFrame;
    table.EndFrame = &ProbeEndFrame;
    table.FlushTriangleQueue = &ProbeFlush;
    table.SetDepthWrite = &ProbeDepthWrite;
    RenderState().rendererOpen = g_probe.startResult;
    g_probe.open = g_probe.startResult != 0;
    return g_probe.startResult;
}
int32_t ProbeClose(int32_t)
{
    g_probe.open = false;
    // Empties the whole table, so no pointer to the probe's functions is left for a later
    // renderer.
    RendererTable() = SRendererTable{};
    return 1;
}
// Has static storage because the back end is registered by its address, which must stay valid
// until TearDown puts the previous one back.
const SRendererBackEnd kProbeBackEnd{&ProbeStart, &ProbeClose};

class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are global: without a fresh store, the choices saved by one test would
        // preselect devices in the next.
        Settings().UseMemory();
        g_probe = SProbe{};
        // Only the Glide back end is replaced. Tests that press the test button therefore do so
        // with a Glide device selected; "Mesa" is an OpenGL device and would not reach the probe.
        m_previous = SetRendererBackEnd(ERendererType::Glide, &kProbeBackEnd);
        // The order of adding decides the buttons: "Voodoo" becomes 101 and "Mesa" 102. Each mode
        // is width, height, bit depth and refresh rate, where a rate of 0 is left out of the
        // mode's text.
        AddDevice("Voodoo", ERendererType::Glide, {{640, 480, 16, 0}, {800, 600, 16, 75}});
        AddDevice("Mesa", ERendererType::OpenGL, {{640, 480, 32, 60}, {1024, 768, 32, 0}});
        test.SetFrames(5);
        uint64_t now = 0;
        // The clock counts nanoseconds. The lambda owns its counter by copy, so it goes on
        // counting after SetUp has returned, and the measured times do not depend on the machine.
        test.SetClock([now]() mutable { return now += 2000000; }); // 2 ms a call
        // The brackets show which texts went through translation: a key without them in a control
        // was shown raw.
        services.translate = [](const char* key) { return std::string("<") + key + ">"; };
        services.version = "1.0";
        services.rendererTest = &test;
    }
    void TearDown() override
    {
        ReleaseDeviceList();
        // Puts back what SetRendererBackEnd returned in SetUp, so tests outside this fixture do
        // not meet the probe.
        SetRendererBackEnd(ERendererType::Glide, m_previous);
        Settings().UseMemory();
    }

    void AddDevice(const char* name, ERendererType type, std::vector<std::array<int, 4>> modes)
    {
        auto* device = new SGraphicsDevice;
        device->name = name;
        device->type = type;
        for (const auto& m : modes)
            device->AddMode(m[0], m[1], m[2], m[3]);
        DeviceList().Add(device);
        // Gives up the reference held since creation. The list now keeps the device alive until
        // ReleaseDeviceList.
        device->Release();
    }

    // Runs the dialog through RunSetupDialog with the user's actions; the recording dialog stays
    // for the test to look at.
    int Run(const std::function<void(CRecordingDialog&)>& play)
    {
        // The callback takes the place of showing a real dialog: it builds the recording dialog,
        // opens it and plays the actions before returning. A dialog that was not ended yields -1.
        // Cancel yields -1 too, so tests that must tell the two apart look at `ended` or `result`.
        return RunSetupDialog(services, [&](const SDialogTemplate& layout, IDialogProcedure& procedure) {
            dialog = std::make_unique<CRecordingDialog>(layout, procedure);
            dialog->Open();
            play(*dialog);
            return dialog->ended ? dialog->result : -1;
        });
    }

    std::string Stored(const char* section, const char* name)
    {
        SSettingValue value;
        std::string text;
        uint32_t number = 0;
        // The section is tested first, so a missing one is not queried. A missing section and a
        // missing value both read as "-", which lets a test state that nothing was stored.
        if (!Settings().Section(section).User().IsValid() ||
            Settings().Section(section).User().QueryValue(name, &value) != eSettingsOk)
            return "-";
        if (value.GetString(&text))
            return text;
        // Numbers come back as decimal text, so one comparison serves both kinds of value; "?"
        // marks a value that is neither a string nor a number.
        return value.GetDword(&number) ? std::to_string(number) : "?";
    }

    // The order of these members matters: the window refers to the log and the renderer test to
    // the window, so each must be built before its user and destroyed after it.
    apptest::CallLog log;
    apptest::CFakeWindowSystem window{log};
    CRendererTest test{window};
    SSetupDialogServices services;
    std::unique_ptr<CRecordingDialog> dialog;

private:
    const SRendererBackEnd* m_previous = nullptr;
};

TEST_F(SetupDialogTest, CaptionsAndModeTextsAreFormattedAsStored)
{
    SGraphicsDevice device;
    device.name = "Card";
    const std::pair<ERendererType, const char*> captions[] = {
        {ERendererType::Glide, "Card (recommended for 3dfx cards)"},
        {ERendererType::OpenGL, "Card (optional)"},
        {ERendererType::Direct3D, "Card"}};
    for (const auto& [type, caption] : captions) {
        device.type = type;
        EXPECT_EQ(FormatDeviceCaption(device), caption);
    }
    SDisplayMode mode;
    mode.width = 1024, mode.height = 768, mode.bitDepth = 32;
    EXPECT_EQ(FormatModeText(mode), "1024x768x32");
    mode.refreshRate = 85;
    EXPECT_EQ(FormatModeText(mode), "1024x768x32@85");
}

TEST_F(SetupDialogTest, TheVariantFollowsTheSoundAndIntroSettings)
{
    // The two settings choose among four templates. With hardware sound allowed and the intro
    // button off, for example, 203 is used, which has the sound controls but not the intro box.
    const struct {
        uint32_t hardware, intro;
        int variant;
        bool sound, misc;
    } cases[] = {
        {1, 1, 205, true, true}, {1, 0, 203, true, false}, {0, 1, 206, false, true}, {0, 0, 204, false, false}};
    for (const auto& c : cases) {
        Settings().Section("Sound\\Setup").User().SetDword("AllowHardware", c.hardware);
        Settings().Section("Intro\\Setup").User().SetDword("IntroButton", c.intro);
        EXPECT_EQ(ChooseSetupDialogVariant(), c.variant);
        SDialogTemplate layout;
        ASSERT_TRUE(LoadProgramDialog(uint16_t(c.variant), &layout)) << c.variant;
        EXPECT_EQ(layout.width, 500);
        EXPECT_EQ(layout.caption, "translateSetupCaption");
        EXPECT_EQ(layout.Find(SetupControl::kSoundNone) != nullptr, c.sound) << c.variant;
        EXPECT_EQ(layout.Find(SetupControl::kPlayIntro) != nullptr, c.misc) << c.variant;
        // Asserted rather than expected, because the next line dereferences the result.
        ASSERT_NE(layout.Find(SetupControl::kModeList), nullptr);
        EXPECT_EQ(layout.Find(SetupControl::kModeList)->kind, EDialogControl::ListBox);
        EXPECT_EQ(layout.Find(SetupControl::kOk)->kind, EDialogControl::DefaultPushButton);
    }
    SDialogTemplate voice;
    ASSERT_TRUE(LoadProgramDialog(111, &voice));
    EXPECT_EQ(voice.Find(1016)->kind, EDialogControl::ComboBox);
}

TEST_F(SetupDialogTest, OpeningShowsTheDevicesTheirModesAndTheStoredOptions)
{
    Settings().Section("Sound").User().SetDword("SoundType", 3);
    Settings().Section("Sound\\Setup").User().SetDword("AllowHardware", 1);
    Settings().Section("Intro").User().SetDword("ShowOnStart", 0);
    // No action is played, so the dialog stays open and Run gives -1. Whatever is found in the
    // settings afterwards was written by opening alone.
    EXPECT_EQ(Run([](CRecordingDialog&) {}), -1);
    const CRecordingDialog& d = *dialog;
    EXPECT_EQ(d.caption, "<translateSetupCaption>");
    EXPECT_EQ(d.Get(SetupControl::kVersion).text, "<translateSetupVersionPrefix>1.0");
    EXPECT_EQ(d.Get(SetupControl::kOk).text, "<translateDialogButtonOK>");
    EXPECT_EQ(d.Get(101).text, "Voodoo (recommended for 3dfx cards)");
    EXPECT_EQ(d.Get(102).text, "Mesa (optional)");
    EXPECT_TRUE(d.Get(101).checked);
    // Eight buttons are laid out for devices and two devices exist, so the other six are hidden.
    for (int id = 103; id <= 108; ++id)
        EXPECT_FALSE(d.Get(id).shown) << id;
    EXPECT_FALSE(d.Get(SetupControl::kTestAll).shown) << "hidden unless \"ButtonTestAll\" is set";
    EXPECT_FALSE(d.Get(SetupControl::kFullScreen).shown) << "the kind is not offered";
    EXPECT_FALSE(d.Get(SetupControl::kFullScreen).checked) << "the kind in force: windowed";
    EXPECT_EQ(d.Get(SetupControl::kModeList).tabStop, 60);
    EXPECT_EQ(d.Get(SetupControl::kModeList).lines,
              (std::vector<std::string>{"640x480x16\t\t<translateSetupNotTested>",
                                        "800x600x16@75\t\t<translateSetupNotTested>"}));
    EXPECT_EQ(d.Get(SetupControl::kModeList).current, 0) << "the device's selected mode";
    EXPECT_TRUE(d.Get(SetupControl::kSoundHardware).checked);
    // Reading this control also shows that the intro box is offered when "IntroButton" has not
    // been set, since Get throws for a missing id.
    EXPECT_FALSE(d.Get(SetupControl::kPlayIntro).checked);
    EXPECT_FALSE(d.Get(SetupControl::kAutorun).shown) << "the machine store is not writable";
    // The one value checked here that opening the dialog writes without OK.
    EXPECT_EQ(Stored("Network\\NetVoice\\Setup", "FirstRun"), "0");
    EXPECT_EQ(Stored("Graphics\\Default", "Renderer"), "-") << "Cancel stores nothing";
}

TEST_F(SetupDialogTest, TheLastChoiceIsRestoredByCaptionAndModeText)
{
    // The device is remembered by the caption on its button, not by its bare name, so the stored
    // text must match what FormatDeviceCaption gives.
    Settings().Section("Graphics\\Setup").User().SetString("SelRenderer", "Mesa (optional)");
    Settings().Section("Graphics\\Setup").User().SetString("SelMode", "1024x768x32");
    Run([](CRecordingDialog&) {});
    EXPECT_FALSE(dialog->Get(101).checked);
    EXPECT_TRUE(dialog->Get(102).checked);
    EXPECT_EQ(dialog->Get(SetupControl::kModeList).lines.size(), 2u);
    // The first 13 characters are exactly "640x480x32@60"; the tabs and the test mark that follow
    // are cut off.
    EXPECT_EQ(dialog->Get(SetupControl::kModeList).lines[0].substr(0, 13), "640x480x32@60");
    EXPECT_EQ(dialog->Get(SetupControl::kModeList).current, 1);

    // A stored mode the device no longer has changes nothing.
    Settings().Section("Graphics\\Setup").User().SetString("SelMode", "320x200x8");
    // The stored caption still matches "Mesa", yet the first device is selected: device and mode
    // are restored together or not at all.
    Run([](CRecordingDialog&) {});
    EXPECT_TRUE(dialog->Get(101).checked);
    EXPECT_EQ(dialog->Get(SetupControl::kModeList).current, 0);
}

// The dialog opens on what the game uses now: the device "Graphics\Default" names (of its type)
// and its mode, before the last choice made here, and the kind in force.
TEST_F(SetupDialogTest, TheDeviceModeAndKindInForceArePreselected)
{
    // This third device gets button 103. Its mode would fit as well, so only the stored type, 1
    // for OpenGL, leads to button 102 and not here.
    AddDevice("Mesa", ERendererType::Glide, {{1024, 768, 32, 0}}); // the same name, another type
    Settings().Section("Graphics\\Setup").User().SetString("SelRenderer", "Voodoo (recommended for 3dfx cards)");
    Settings().Section("Graphics\\Setup").User().SetString("SelMode", "800x600x16@75");
    CSettingsKey inForce = Settings().Section("Graphics\\Default").User();
    inForce.SetString("Renderer", "Mesa");
    inForce.SetDword("RendererType", 1);
    inForce.SetDword("Width", 1024);
    inForce.SetDword("Height", 768);
    inForce.SetDword("BitDepth", 32);
    inForce.SetDword("FullScreen", 1);
    Run([](CRecordingDialog&) {});
    EXPECT_FALSE(dialog->Get(101).checked);
    EXPECT_TRUE(dialog->Get(102).checked);
    EXPECT_FALSE(dialog->Get(103).checked);
    EXPECT_EQ(dialog->Get(SetupControl::kModeList).current, 1);
    EXPECT_TRUE(dialog->Get(SetupControl::kFullScreen).checked);

    // A mode in force that the device does not list: the last choice made here.
    inForce.SetDword("Width", 1280);
    Run([](CRecordingDialog&) {});
    EXPECT_TRUE(dialog->Get(101).checked);
    EXPECT_EQ(dialog->Get(SetupControl::kModeList).current, 1);
}

// OK writes the kind (full screen or a window) only when the dialog offers it.
TEST_F(SetupDialogTest, TheKindIsStoredOnlyWhenOffered)
{
    // The mode is tested first so that OK has nothing to ask. Otherwise the question would get the
    // default No and the dialog would stay open.
    const auto choose = [](CRecordingDialog& d) {
        d.Click(SetupControl::kTest);
        d.Click(SetupControl::kOk);
    };
    EXPECT_EQ(Run(choose), 0);
    EXPECT_EQ(Stored("Graphics\\Default", "FullScreen"), "-");
    Settings().Section("Graphics\\Setup").User().SetDword("AllowWindowedScreen", 1);
    EXPECT_EQ(Run([&](CRecordingDialog& d) {
                  // Click does not toggle a check box, so the mark is set by hand before the
                  // procedure is told.
                  d.Check(SetupControl::kFullScreen, true);
                  d.Click(SetupControl::kFullScreen);
                  choose(d);
              }),
              0);
    EXPECT_EQ(Stored("Graphics\\Default", "FullScreen"), "1");
}

TEST_F(SetupDialogTest, OkStoresATestedModeAndAsksAboutAnUntestedOne)
{
    // Untested: No keeps the dialog open, Yes stores it.
    EXPECT_EQ(Run([](CRecordingDialog& d) {
                  d.Click(102);
                  d.ChooseLine(1);
                  // Each OK on the untested mode takes one reply, so the queue is filled anew
                  // before each click.
                  d.answers = {kAnswerNo};
                  d.Click(SetupControl::kOk);
                  EXPECT_FALSE(d.ended);
                  d.answers = {kAnswerYes};
                  d.Click(SetupControl::kOk);
              }),
              1);
    EXPECT_EQ(dialog->boxes,
              (std::vector<std::string>{"<translateSetupTestRecomended>", "<translateSetupTestRecomended>"}));
    EXPECT_EQ(Stored("Graphics\\Default", "Renderer"), "Mesa");
    EXPECT_EQ(Stored("Graphics\\Default", "Width"), "1024");
    EXPECT_EQ(Stored("Graphics\\Default", "Height"), "768");
    EXPECT_EQ(Stored("Graphics\\Default", "BitDepth"), "32");
    // The rate is stored even when it is 0 and the mode's text leaves it out.
    EXPECT_EQ(Stored("Graphics\\Default", "RefreshRate"), "0");
    EXPECT_EQ(Stored("Graphics\\Default", "RendererType"), "1");
    EXPECT_EQ(Stored("Graphics\\Default", "FullScreen"), "-") << "the kind is not offered";
    EXPECT_EQ(Stored("Graphics\\Setup", "SelRenderer"), "Mesa (optional)");
    EXPECT_EQ(Stored("Graphics\\Setup", "SelMode"), "1024x768x32");
    EXPECT_EQ(Stored("Sound", "SoundType"), "2") << "software sound when the types are not offered";
    EXPECT_EQ(Stored("Intro", "ShowOnStart"), "1");

    // Tested and passed: stored without a question.
    Settings().UseMemory();
    EXPECT_EQ(Run([](CRecordingDialog& d) {
                  d.Click(SetupControl::kTest);
                  d.Click(SetupControl::kOk);
              }),
              0);
    EXPECT_TRUE(dialog->boxes.empty());
    EXPECT_EQ(Stored("Graphics\\Default", "Renderer"), "Voodoo");
    EXPECT_EQ(Stored("Graphics\\Default", "RendererType"), "2");
}

TEST_F(SetupDialogTest, TestMarksTheModeAndAFailedModeCannotBeChosen)
{
    Run([&](CRecordingDialog& d) {
        d.Click(SetupControl::kTest);
        EXPECT_EQ(g_probe.frames, 5);
        EXPECT_FALSE(g_probe.open) << "the renderer is closed after the test";
        EXPECT_EQ(d.disabledCount, 1) << "the dialog is greyed while the test draws";
        // 5 frames at 2 ms a clock reading: 12 ms in all, a figure of 100 / 0.012.
        EXPECT_EQ(d.Get(SetupControl::kModeList).lines[0], "640x480x16\t\t<translateSetupTestOK>  8333.33");
        EXPECT_EQ(d.Get(SetupControl::kModeList).current, 0);
        EXPECT_TRUE(d.boxes.empty());

        // From here on each frame ends in failure, so the second mode is marked as failed while
        // the first keeps its good result.
        g_probe.endFrameResult = 0;
        d.ChooseLine(1);
        d.Click(SetupControl::kTest);
        // The same failing mode is tested twice on purpose: the single warning expected below
        // shows that the second failure is silent.
        d.Click(SetupControl::kTest);
        EXPECT_EQ(d.Get(SetupControl::kModeList).lines[1], "800x600x16@75\t\t<translateSetupTestFailed>");
        EXPECT_EQ(d.boxes, std::vector<std::string>{"<translateSetupFailedWarning>"}) << "reported once a run";
        // A failed mode is refused outright, unlike an untested one, which the user may accept
        // with Yes.
        d.Click(SetupControl::kOk);
        EXPECT_FALSE(d.ended);
        EXPECT_EQ(d.boxes.back(), "<translateSetupSelectImpossible>");
    });
    EXPECT_EQ(Stored("Graphics\\Default", "Renderer"), "-");
}

TEST_F(SetupDialogTest, TheRendererTestFailsOnEscapeSlowFramesAndAClosedRenderer)
{
    ASSERT_TRUE(test.Open(0));
    // One answer is used per frame, and it is asked for before the frame is ended: two frames are
    // counted and the third is abandoned.
    window.escapeAnswers = {false, false, true};
    EXPECT_EQ(test.Run(), 0u) << "Escape at the third frame";
    EXPECT_EQ(g_probe.frames, 2);

    // Frames of 1.5 s: the first frame already averages more than a second.
    uint64_t now = 0;
    test.SetClock([now]() mutable { return now += 1500000000; });
    // The counter still holds the two frames of the run before.
    g_probe.frames = 0;
    EXPECT_EQ(test.Run(), 0u);
    EXPECT_EQ(g_probe.frames, 0);

    // No frames: the test passes with a time below a millisecond.
    test.SetClock([] { return uint64_t(7); });
    test.SetFrames(0);
    EXPECT_GT(test.Run(), 0u);
    test.Close();

    g_probe.startResult = 0;
    EXPECT_FALSE(test.Open(0));
    // Close is also called after an Open that failed, so it must cope with a renderer that never
    // started.
    test.Close();
}

TEST_F(SetupDialogTest, OkOrTestWithoutAModeLineDoesNothing)
{
    AddDevice("Empty", ERendererType::Glide, {});
    Run([](CRecordingDialog& d) {
        // Selecting the device without modes empties the list, so no line is current when test and
        // OK are pressed.
        d.Click(103);
        EXPECT_TRUE(d.Get(SetupControl::kModeList).lines.empty());
        d.Click(SetupControl::kTest);
        d.Click(SetupControl::kOk);
        EXPECT_FALSE(d.ended);
        EXPECT_TRUE(d.boxes.empty());
        EXPECT_EQ(g_probe.frames, 0);
        d.Click(SetupControl::kCancel);
    });
    // `result` starts at 0, so -1 here proves that Cancel reached End; the -1 that Run gives for
    // an open dialog is not stored in it.
    EXPECT_EQ(dialog->result, -1);
}

} // namespace setup_dialog_test
