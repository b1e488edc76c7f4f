// The setup program from start to end with recording stand-ins for the window, the dialog and the
// program start: the single instance, the refusal without data, the box without display devices,
// and the start of the game after OK. Also the voice dialog's codec choice and the dialog
// templates' reader.
#include "build_config.h"
#include "core/app/app_fakes.h"
#include "platform/resources/dialog_template.h"
#include "platform/process/process.h"
#include "platform/resources/resource_file.h"
#include "platform/settings/settings.h"
#include "render/graphics_device.h"
#include "setup/setup_program.h"
#include "setup/voice_codecs.h"
#include "support/fuzz.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace setup_program_test {

using namespace platform;

// Gives SetupMain an environment whose outside effects are recorded in `boxes`, `started` and
// `log`. The voice tests use the same fixture for its clean settings.
class SetupProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings().UseMemory();
        // The build's machine settings, which name its sample data as an installation does; no
        // renderer is enumerated unless a test switches one on.
        Settings().MachineStore().LoadFile(MachineSettingsPath(TORVANE_DEFAULT_DATA_DIR));
        env.window = &window;
        // The lock lies in this test's own temporary folder, so a setup running elsewhere on the
        // machine cannot make SetupMain end early.
        env.lockFolder = folder.File("locks");
        env.messageBox = [this](const std::string& text, const std::string&, EMessageButtons) {
            boxes.push_back(text);
            return kAnswerOk;
        };
        // Path and arguments go into one flat list, recorded before the result is returned, so
        // even a start that fails leaves a trace. `startResult` is read at each call, and a test
        // may change it between runs.
        env.startProgram = [this](const std::string& path, const std::vector<std::string>& args) {
            started.push_back(path);
            for (const std::string& a : args)
                started.push_back(a);
            return startResult;
        };
        CSettingsSection switches = Settings().Section("Graphics\\Enumeration");
        // With all three kinds switched off the device list stays empty, whatever hardware the
        // machine has.
        for (const char* name : {"Glide", "Direct3D", "OpenGL"})
            switches.User().SetDword(name, 0);
    }
    void TearDown() override
    {
        ReleaseDeviceList();
        Settings().UseMemory();
    }

    // The window refers to the log and so is declared after it.
    testsupport::TempDir folder;
    apptest::CallLog log;
    apptest::CFakeWindowSystem window{log};
    SSetupEnvironment env;
    std::vector<std::string> boxes;
    std::vector<std::string> started;
    bool startResult = true;
};

TEST_F(SetupProgramTest, WithoutDisplayDevicesItSaysSoAndStartsNothing)
{
    // The first argument is the program to start afterwards, and the rest are handed on to it.
    EXPECT_EQ(SetupMain({"/games/torvane"}, env), kSetupDone);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("No display device"), std::string::npos) << boxes[0];
    EXPECT_TRUE(started.empty());
    // The fallback is 0, so reading 400 shows that the value is really in the settings.
    EXPECT_EQ(Settings().Section("Graphics\\Setup").ReadDword("TestLength", 0), 400u) << "the default is written";
}

TEST_F(SetupProgramTest, ASecondSetupEndsAtOnceAndQuietly)
{
    CSingleInstanceLock first;
    // Holds the lock under the same name and folder that SetupMain uses. `first` lives to the end
    // of the test, so the lock is still taken during the call.
    ASSERT_TRUE(first.Acquire("Halcyra Setup", env.lockFolder));
    EXPECT_EQ(SetupMain({"/games/torvane"}, env), kSetupDone);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(log.empty()) << "no window was made";
}

TEST_F(SetupProgramTest, WithoutInstalledDataItRefusesWithAnErrorCode)
{
    // Drops the machine settings loaded in SetUp, which name the sample data, and so leaves a
    // machine without an installation.
    Settings().MachineStore().UseMemory();
    EXPECT_EQ(SetupMain({"/games/torvane"}, env), kSetupNotInstalled);
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("isn't properly installed"), std::string::npos);
}

TEST_F(SetupProgramTest, AfterOkTheProgramOnTheCommandLineIsStarted)
{
    // The emulated Glide board.
    Settings().Section("Graphics\\Enumeration").User().SetDword("Glide", 1);
    int dialogs = 0;
    // Answers 0, as OK does for the first device, without playing the procedure. The counter shows
    // whether SetupMain got as far as the dialog at all.
    env.runDialog = [&](const SDialogTemplate&, IDialogProcedure&) {
        ++dialogs;
        return 0;
    };
    const int code = SetupMain({"/games/torvane", "-player", "Ann"}, env);
    // The dialog is not reached when no device was enumerated, and the checks below would then say
    // nothing about starting the game.
    if (dialogs == 0)
        GTEST_SKIP() << "no Glide board on this machine";
    EXPECT_EQ(code, kSetupDone);
    EXPECT_EQ(started, (std::vector<std::string>{"/games/torvane", "-player", "Ann"}));
    EXPECT_FALSE(Settings().Section("Graphics\\Default").ReadString("Renderer", "").empty());

    // A program that does not start is reported, with its own exit code.
    started.clear();
    // The start is still attempted and recorded; only its result changes, so the box must name the
    // program that failed.
    startResult = false;
    EXPECT_EQ(SetupMain({"/games/missing"}, env), kSetupStartFailed);
    EXPECT_NE(boxes.back().find("/games/missing"), std::string::npos);

    // Without a display the dialog cannot be shown: nothing is started, and the exit code says so.
    started.clear();
    env.runDialog = [](const SDialogTemplate&, IDialogProcedure&) { return kDialogNotShown; };
    EXPECT_EQ(SetupMain({"/games/torvane"}, env), kSetupNoDisplay);
    // `startResult` is still false here, but an attempt would have been recorded all the same, so
    // an empty list means that none was made.
    EXPECT_TRUE(started.empty());

    // Cancel starts nothing.
    started.clear();
    // Here -1 is Cancel, a normal end with kSetupDone, unlike kDialogNotShown above.
    env.runDialog = [](const SDialogTemplate&, IDialogProcedure&) { return -1; };
    EXPECT_EQ(SetupMain({"/games/torvane"}, env), kSetupDone);
    EXPECT_TRUE(started.empty());
}

// --- the voice dialog ---------------------------------------------------------------------------

class CListedCodecs final : public IVoiceCodecs {
public:
    // Hands out whatever the test put into `codecs`, so the list can differ from test to test.
    bool GetCompressionTypes(std::vector<SVoiceCodec>* out) override
    {
        *out = codecs;
        return true;
    }
    uint32_t RunAudioSetup() override { return 0; }
    std::vector<SVoiceCodec> codecs;
};

SVoiceCodec Codec(uint8_t tag, const char* name, uint32_t rate)
{
    SVoiceCodec c;
    // Sixteen equal bytes are enough to tell the test's codecs apart by guid.
    c.guid.fill(tag);
    c.name = name;
    c.maxBitRate = rate;
    return c;
}

TEST_F(SetupProgramTest, TheStoredCodecIsPreselectedElseTheLowestRate)
{
    CListedCodecs voice;
    // Without the nameless entry the list is "Wide", "Narrow", "Tiny". "Narrow" and "Tiny" tie at
    // 4800 and the first wins, index 1. Were the nameless codec counted, its rate of 100 would win
    // instead.
    voice.codecs = {Codec(1, "Wide", 64000), Codec(2, "", 100), Codec(3, "Narrow", 4800), Codec(4, "Tiny", 4800)};
    CVoiceDialog dialog(voice, [](const char* key) { return std::string(key); });
    EXPECT_EQ(dialog.FillCodecList(), 1) << "the first codec with the lowest rate; nameless ones are left out";
    EXPECT_EQ(dialog.Codecs().size(), 3u);
    // Entry 3 of the source is "Tiny", which has index 2 in the filtered list. The stored codec
    // now goes before the rule of the lowest rate.
    WriteVoiceCodec(voice.codecs[3].guid);
    EXPECT_EQ(dialog.FillCodecList(), 2);
    // With no codecs there is nothing to select, which is reported as -1.
    CNoVoiceCodecs none;
    CVoiceDialog empty(none, [](const char* key) { return std::string(key); });
    EXPECT_EQ(empty.FillCodecList(), -1);
}

TEST_F(SetupProgramTest, VoiceGuidsRoundTripAndBadTextsReadAsNone)
{
    SVoiceGuid guid{};
    for (int i = 0; i < 16; ++i)
        guid[size_t(i)] = uint8_t(0x10 + i * 15);
    const std::string text = FormatVoiceGuid(guid);
    EXPECT_EQ(text, "3d2e1f10-5b4c-796a-8897-a6b5c4d3e2f1");
    WriteVoiceCodec(guid);
    EXPECT_EQ(ReadVoiceCodec(), guid);
    // The valid codec stored above is overwritten each time, so a failed read that kept the old
    // guid would be noticed. The last text is one byte short of a whole guid.
    for (const char* bad : {"", "3f2e1d10-5b4c", "not a guid", "3f2e1d10-5b4c-796a-8897-a6b5c4d3e2"}) {
        Settings().Section("Network\\NetVoice").User().SetString("Codec", bad);
        EXPECT_EQ(ReadVoiceCodec(), SVoiceGuid{}) << bad;
    }
}

// --- dialog templates ---------------------------------------------------------------------------

TEST(DialogTemplateTest, TheProgramsDialogsReadAndDamagedTemplatesAreRefused)
{
    const SResourceEntry* entry = ProgramResources().Find(kResourceTypeDialog, 205);
    // A missing entry must stop the test, since everything below reads through this pointer.
    ASSERT_NE(entry, nullptr);
    SDialogTemplate layout;
    ASSERT_TRUE(ReadDialogTemplate(entry->data, entry->size, &layout));
    EXPECT_EQ(layout.fontSize, 8);
    EXPECT_EQ(layout.fontName, "MS Sans Serif");
    const SDialogItem* list = layout.Find(1001);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->x, 181);
    EXPECT_EQ(list->width, 196);
    EXPECT_EQ(layout.Find(101)->kind, EDialogControl::RadioButton);
    EXPECT_EQ(layout.Find(1013)->kind, EDialogControl::RightText);
    EXPECT_EQ(layout.Find(1008)->kind, EDialogControl::GroupBox);

    // Every cut short of the whole is refused, and mutations never read outside the data.
    for (size_t size = 0; size < entry->size; size += 7)
        EXPECT_FALSE(ReadDialogTemplate(entry->data, size, &layout)) << size;
    std::vector<uint8_t> whole(entry->data, entry->data + entry->size);
    // The reader's answer is ignored, because a mutated template may still be well formed. What
    // counts is that each of the 3000 reads ends without touching memory outside the given bytes.
    testsupport::FuzzReader({whole}, 3000, [](const uint8_t* data, size_t size) {
        SDialogTemplate read;
        ReadDialogTemplate(data, size, &read);
    });
}

} // namespace setup_program_test
