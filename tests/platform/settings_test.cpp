/*
 * Exercises a registry-like tree of keys and typed values that is kept as REGEDIT4 text, with a
 * writable user file over a read-only machine file. The fixture tests go through CSettings on real
 * files in a temporary folder, and several open the same files with a second object to see what
 * reached the disk. The store tests use CSettingsStore in memory, passing text through LoadText
 * and SaveText, for damaged input, value types and mutated files. The last test checks how the
 * paths of the two files are chosen.
 */
#include "platform/settings/settings.h"

#include "support/fuzz.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

using testsupport::ReadTextFile;
using testsupport::TempDir;
using testsupport::WriteTextFile;

namespace {

// Machine file contents as an installation would write them.
const char kMachineText[] = "REGEDIT4\n"
                            "\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Kestrune\\Torvane\\BaseGame\\Sound]\n"
                            "\"Frequency\"=dword:0000ac44\n"
                            "\"SoundType\"=dword:00000001\n"
                            "\n"
                            "[HKEY_LOCAL_MACHINE\\Software\\Kestrune\\Torvane\\BaseGame\\FileSystem]\n"
                            "\"DataPath\"=\"/opt/torvane/data/>\"\n";

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the machine file is written. The user file and its folders do not exist yet, and
        // OpenFiles must accept that as an empty store.
        WriteTextFile(dir.File("machine.reg"), kMachineText);
        ASSERT_TRUE(settings.OpenFiles(UserPath(), dir.File("machine.reg")));
    }
    std::string UserPath() const { return dir.File("config/torvane/user.reg"); }
    // A second program reading the same files.
    void Reopen(CSettings& other) const { ASSERT_TRUE(other.OpenFiles(UserPath(), dir.File("machine.reg"))); }

    // Declared before settings, so it is destroyed after it and the folder object outlives the
    // store that writes there.
    TempDir dir;
    CSettings settings;
};

TEST_F(SettingsTest, ReadTakesUserThenMachineThenWritesDefaultIntoUser)
{
    CSettingsSection sound = settings.Section("Sound");
    ASSERT_EQ(sound.User().SetDword("SoundType", 0), eSettingsOk);

    // All three reads pass 16 as the default, so the result tells the source: 0 is the user store,
    // 44100 (ac44 in the machine file) the machine store, and 16 the default.
    struct {
        const char* name;
        uint32_t expected;
    } cases[] = {
        {"SoundType", 0},         // user store wins over machine (1)
        {"Frequency", 44100},     // only the machine store has it
        {"HardwareChannels", 16}, // neither: the default
    };
    // These reads can also write: a value found in neither store is added to the user store. The
    // checks below depend on this loop having run.
    for (const auto& c : cases)
        EXPECT_EQ(sound.ReadDword(c.name, 16), c.expected) << c.name;

    // Only the default was written back, and into the user store.
    uint32_t v = 0;
    EXPECT_EQ(sound.User().QueryDword("HardwareChannels", &v), eSettingsOk);
    EXPECT_EQ(v, 16u);
    // A value found in the machine store is returned but not copied to the user store, so a later
    // change of the machine file would still take effect.
    EXPECT_EQ(sound.User().QueryDword("Frequency", &v), eSettingsNotFound);
    EXPECT_EQ(sound.Machine().QueryDword("HardwareChannels", &v), eSettingsNotFound);

    // ... and it reached the file: another program sees it.
    CSettings other;
    // No save is called before this. A change goes to the file as part of the call that makes it.
    Reopen(other);
    EXPECT_EQ(other.Section("Sound").User().QueryDword("HardwareChannels", &v), eSettingsOk);
    EXPECT_EQ(v, 16u);
    EXPECT_EQ(other.Section("FileSystem").ReadString("DataPath", ""), "/opt/torvane/data/>");
}

TEST_F(SettingsTest, ValueOfAnotherTypeCountsAsMissing)
{
    CSettingsSection intro = settings.Section("Intro");
    ASSERT_EQ(intro.User().SetString("ShowOnStart", "yes"), eSettingsOk);
    // The string under this name is treated as missing, so the default is returned and also
    // written, which replaces "yes" with a dword. The query below finds it as a dword.
    EXPECT_EQ(intro.ReadDword("ShowOnStart", 1), 1u);
    uint32_t v = 0;
    EXPECT_EQ(intro.User().QueryDword("ShowOnStart", &v), eSettingsOk);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(intro.ReadString("Missing", "text"), "text");
    EXPECT_EQ(intro.ReadBinary("Blob", {1, 2}), (std::vector<uint8_t>{1, 2}));
}

TEST_F(SettingsTest, MachineStoreRefusesEveryChange)
{
    // Taken before any attempt, so the comparison at the end shows that no refused call rewrote
    // the file.
    const std::string before = ReadTextFile(dir.File("machine.reg"));
    CSettingsKey machine = settings.MachineRoot();
    ASSERT_TRUE(machine.IsValid());
    CSettingsKey sound = machine.OpenKey("Sound");
    ASSERT_TRUE(sound.IsValid());

    int32_t error = 0;
    EXPECT_FALSE(machine.CreateKey("NewKey", &error).IsValid());
    EXPECT_EQ(error, eSettingsAccessDenied);
    // Nothing has to be created here: "sound" matches the existing key "Sound" without regard to
    // case, so the read-only store has no change to refuse.
    EXPECT_TRUE(machine.CreateKey("sound", &error).IsValid()) << "an existing key still opens";
    EXPECT_EQ(error, eSettingsOk);
    EXPECT_EQ(sound.SetDword("Frequency", 1), eSettingsAccessDenied);
    EXPECT_EQ(sound.SetString("New", "x"), eSettingsAccessDenied);
    EXPECT_EQ(sound.DeleteValue("Frequency"), eSettingsAccessDenied);
    EXPECT_EQ(machine.DeleteKey("Sound"), eSettingsAccessDenied);

    uint32_t v = 0;
    // The refusals have to hold in memory too, not only on disk: the value is still the one that
    // was loaded.
    EXPECT_EQ(sound.QueryDword("Frequency", &v), eSettingsOk);
    EXPECT_EQ(v, 44100u);
    EXPECT_EQ(ReadTextFile(dir.File("machine.reg")), before);
}

TEST_F(SettingsTest, KeysAndValueNamesIgnoreCase)
{
    // One call creates both levels of the path.
    CSettingsKey key = settings.UserRoot().CreateKey("Graphics\\Enumeration");
    ASSERT_EQ(key.SetDword("OpenGL", 1), eSettingsOk);
    ASSERT_EQ(key.SetDword("Glide", 1), eSettingsOk);

    CSettingsKey same = settings.UserRoot().OpenKey("GRAPHICS\\enumeration");
    ASSERT_TRUE(same.IsValid());
    EXPECT_EQ(same.Path(), key.Path()) << "a key keeps the spelling it was created with";
    uint32_t v = 0;
    EXPECT_EQ(same.QueryDword("opengl", &v), eSettingsOk);

    // Writing under another spelling changes the one value, keeping its name and place.
    ASSERT_EQ(same.SetDword("OPENGL", 0), eSettingsOk);
    std::string name;
    ASSERT_EQ(key.EnumValue(0, &name), eSettingsOk);
    EXPECT_EQ(name, "OpenGL");
    // Only indexes 0 and 1 exist, so the write as "OPENGL" did not add a third value.
    EXPECT_EQ(key.EnumValue(2, &name), eSettingsNoMoreItems);
    EXPECT_EQ(key.QueryDword("OpenGL", &v), eSettingsOk);
    EXPECT_EQ(v, 0u);

    // The section of the read rule matches the machine store's keys the same way.
    EXPECT_EQ(settings.Section("SOUND").ReadDword("frequency", 0), 44100u);
}

TEST_F(SettingsTest, EnumerationFollowsCreationOrderAndSurvivesReload)
{
    CSettingsKey key = settings.UserRoot().CreateKey("Graphics\\Default");
    for (const char* name : {"Renderer", "Width", "Height", "RendererType"})
        ASSERT_EQ(key.SetDword(name, 1), eSettingsOk);
    // Setting an existing value changes it in place. With "Height" then deleted, the order is
    // Renderer, Width, RendererType, and the last one moves from index 3 to 2.
    ASSERT_EQ(key.SetDword("Width", 800), eSettingsOk); // keeps its index
    ASSERT_EQ(key.DeleteValue("Height"), eSettingsOk);  // later ones move up
    ASSERT_TRUE(key.CreateKey("Zeta").IsValid());
    ASSERT_TRUE(key.CreateKey("Alpha").IsValid());

    // Counts the index up until the call returns something other than eSettingsOk, so the end of
    // the list needs no separate count.
    auto values = [](const CSettingsKey& k) {
        std::vector<std::string> names;
        std::string name;
        for (uint32_t i = 0; k.EnumValue(i, &name) == eSettingsOk; ++i)
            names.push_back(name);
        return names;
    };
    auto keys = [](const CSettingsKey& k) {
        std::vector<std::string> names;
        std::string name;
        for (uint32_t i = 0; k.EnumKey(i, &name) == eSettingsOk; ++i)
            names.push_back(name);
        return names;
    };
    const std::vector<std::string> expectedValues = {"Renderer", "Width", "RendererType"};
    // Creation order, not alphabetical order, which would put Alpha first.
    const std::vector<std::string> expectedKeys = {"Zeta", "Alpha"};
    EXPECT_EQ(values(key), expectedValues);
    EXPECT_EQ(keys(key), expectedKeys);

    CSettings other;
    Reopen(other);
    CSettingsKey reloaded = other.UserRoot().OpenKey("graphics\\default");
    EXPECT_EQ(values(reloaded), expectedValues);
    EXPECT_EQ(keys(reloaded), expectedKeys);
    SSettingValue value;
    // The name may be left out when only the value is wanted. Index 1 is Width, with the 800 of
    // its second write.
    ASSERT_EQ(reloaded.EnumValue(1, nullptr, &value), eSettingsOk);
    EXPECT_EQ(value, SSettingValue::Dword(800));

    EXPECT_EQ(key.DeleteKey("zeta"), eSettingsOk);
    EXPECT_EQ(keys(key), std::vector<std::string>{"Alpha"});
    // The first delete matched the key in another case, so the original spelling finds nothing any
    // more.
    EXPECT_EQ(key.DeleteKey("Zeta"), eSettingsNotFound);
}

TEST_F(SettingsTest, DeletedKeyHandleActsAsMissing)
{
    CSettingsKey parent = settings.UserRoot().CreateKey("Network");
    CSettingsKey voice = parent.CreateKey("NetVoice\\Setup");
    ASSERT_EQ(voice.SetDword("Quality", 3), eSettingsOk);
    // Deleting a key takes everything below it along, here the subkey Setup and its value, while
    // voice still refers to that subkey.
    ASSERT_EQ(parent.DeleteKey("NetVoice"), eSettingsOk);
    uint32_t v = 0;
    EXPECT_EQ(voice.QueryDword("Quality", &v), eSettingsNotFound);
    // Writing through the old handle must fail as well; it does not bring the deleted key back.
    EXPECT_EQ(voice.SetDword("Quality", 4), eSettingsNotFound);
    EXPECT_FALSE(parent.OpenKey("NetVoice").IsValid());
    // The name holds two backslashes in a row, which leaves an empty component between them, so
    // the path is refused.
    EXPECT_FALSE(parent.OpenKey("Bad\\\\Path").IsValid());

    // Names the file could not hold are refused rather than breaking the file.
    int32_t error = 0;
    EXPECT_FALSE(parent.CreateKey("Two\nLines", &error).IsValid());
    EXPECT_EQ(error, eSettingsInvalidName);
    EXPECT_EQ(parent.SetDword("Two\nLines", 1), eSettingsInvalidName);
    // The length 4 is given so that the zero byte belongs to the name; without it the string would
    // end at "Nul" and be acceptable.
    EXPECT_EQ(parent.SetDword(std::string("Nul\0", 4), 1), eSettingsInvalidName);
    CSettings other;
    Reopen(other);
    // The file is parsed again without a single problem, so none of the refused names got into it.
    EXPECT_TRUE(other.UserStore().Problems().empty());
}

TEST_F(SettingsTest, FailedSaveLeavesTheOldFile)
{
    CSettingsKey key = settings.UserRoot().CreateKey("Console");
    ASSERT_EQ(key.SetString("History", "first"), eSettingsOk);
    // The exact text is kept so that the failed save can be compared byte for byte with what was
    // on disk before.
    const std::string saved = ReadTextFile(UserPath());
    ASSERT_NE(saved.find("\"first\""), std::string::npos);

    // The temporary file cannot be created while a folder holds its name.
    std::filesystem::create_directory(UserPath() + ".tmp");
    // The new text goes to the temporary file first, so a failure there comes before the old file
    // is touched. The error is about the disk only: the value in memory has already changed.
    EXPECT_EQ(key.SetString("History", "second"), eSettingsWriteFault);
    EXPECT_EQ(ReadTextFile(UserPath()), saved);
    std::string text;
    EXPECT_EQ(key.QueryString("History", &text), eSettingsOk);
    EXPECT_EQ(text, "second") << "the change still holds for this run";

    // Once the disk allows it again, the next change saves everything.
    std::filesystem::remove(UserPath() + ".tmp");
    // A save writes the whole store, not just the value that changed. Setting "Lines" therefore
    // also brings the earlier "second" to the file.
    ASSERT_EQ(key.SetDword("Lines", 20), eSettingsOk);
    CSettings other;
    Reopen(other);
    EXPECT_EQ(other.Section("Console").ReadString("History", ""), "second");
    EXPECT_FALSE(std::filesystem::exists(UserPath() + ".tmp"));
}

TEST_F(SettingsTest, DamagedFileIsReadAsFarAsValidAndKept)
{
    // Four lines are bad in themselves: a dword that is not hexadecimal, a line of no known form,
    // a key line without its closing bracket, and a hex value that promises another line at the
    // end of the text. "Orphan" is well formed but stands after the broken key line, so it has no
    // key to belong to.
    const std::string damaged = "REGEDIT4\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Sound]\n"
                                "\"Frequency\"=dword:00005622\n"
                                "\"Broken\"=dword:xyz\n"
                                "garbage line\n"
                                "[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Intro\n"
                                "\"Orphan\"=dword:00000001\n"
                                "[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Intro]\n"
                                "\"ShowOnStart\"=dword:00000000\n"
                                "\"Cut\"=hex:01,02,\\\n";
    WriteTextFile(UserPath(), damaged);

    CSettings reader;
    // False reports that something was damaged, not that the store is unusable: the reads below
    // still work.
    EXPECT_FALSE(reader.OpenFiles(UserPath(), dir.File("machine.reg")));
    EXPECT_GE(reader.UserStore().Problems().size(), 4u);
    // 0x5622 is 22050. The default is 0, so the result can only have come from the damaged file.
    EXPECT_EQ(reader.Section("Sound").ReadDword("Frequency", 0), 22050u);
    EXPECT_EQ(reader.Section("Intro").ReadDword("ShowOnStart", 1), 0u);
    SSettingValue value;
    // Find is used because a read with a default would write that default to the user store, and
    // the first write is what the next step checks.
    EXPECT_FALSE(reader.Section("Sound").Find("Broken", &value));
    EXPECT_FALSE(reader.Section("Intro").Find("Orphan", &value));

    // The first write keeps the damaged file beside the new one.
    ASSERT_EQ(reader.Section("Sound").User().SetDword("SoundType", 2), eSettingsOk);
    // The copy holds the complete old text, including the lines the parser could not use, since
    // the new file is written only from what was understood.
    EXPECT_EQ(ReadTextFile(UserPath() + ".damaged"), damaged);
    CSettings again;
    // The rewritten file opens without complaint, and it carries the values that were saved from
    // the damaged one.
    EXPECT_TRUE(again.OpenFiles(UserPath(), dir.File("machine.reg")));
    EXPECT_EQ(again.Section("Sound").ReadDword("Frequency", 0), 22050u);
}

TEST(SettingsStoreTest, DamagedTextTable)
{
    const std::string key = "[HKEY_CURRENT_USER\\A]\n";
    // valid and values are independent: a text can be reported as damaged and still give values.
    // With the dword of nine digits, "x" is refused and "y" on the next line is kept, so the case
    // expects false and 1.
    struct {
        const char* what;
        std::string text;
        bool valid;
        size_t values; // values that survive in key A
    } cases[] = {
        {"empty file", "", true, 0},
        {"header only", "REGEDIT4\r\n", true, 0},
        {"missing header", key + "\"x\"=dword:1\n", false, 1},
        {"other hive", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:1\n", false, 0},
        {"value before any key", "REGEDIT4\n\"x\"=dword:1\n" + key, false, 0},
        {"dword too long", "REGEDIT4\n" + key + "\"x\"=dword:123456789\n\"y\"=dword:2\n", false, 1},
        {"dword of 3 bytes", "REGEDIT4\n" + key + "\"x\"=hex(4):01,02,03\n", false, 0},
        {"odd hex digit", "REGEDIT4\n" + key + "\"x\"=hex:1,02\n", false, 0},
        {"unterminated string", "REGEDIT4\n" + key + "\"x\"=\"abc\n\"y\"=\"ok\"\n", false, 1},
        {"bad escape", "REGEDIT4\n" + key + "\"x\"=\"a\\qb\"\n", false, 0},
        {"empty key component", "REGEDIT4\n[HKEY_CURRENT_USER\\\\A]\n\"x\"=dword:1\n", false, 0},
        {"comment and blanks", "REGEDIT4\n; note\n\n" + key + "  \"x\" = dword:1  \n", true, 1},
    };
    for (const auto& c : cases) {
        // A new store for each case, so values and problems do not carry over. It is made for the
        // user hive, which is why a key of HKEY_LOCAL_MACHINE is refused.
        CSettingsStore store(kUserHiveName, false);
        EXPECT_EQ(store.LoadText(c.text), c.valid) << c.what;
        EXPECT_EQ(store.Problems().empty(), c.valid) << c.what;
        std::string name;
        size_t count = 0;
        CSettingsKey a = store.Root().OpenKey("A");
        // count is both the next index and the total so far. Where the text never created A, the
        // handle is not valid, the first call fails and the total stays 0.
        while (a.EnumValue(uint32_t(count), &name) == eSettingsOk)
            ++count;
        EXPECT_EQ(count, c.values) << c.what;
    }
}

TEST(SettingsStoreTest, EveryTypeRoundTrips)
{
    // Filled with i * 7 cut to a byte, so neighbours differ and a lost or swapped byte shows:
    // index 37 gives 259, stored as 3.
    std::vector<uint8_t> longBlob(300);
    for (size_t i = 0; i < longBlob.size(); ++i)
        longBlob[i] = uint8_t(i * 7);
    SSettingValue multi;
    multi.type = 7; // a type the program does not use is kept as it is
    multi.data = {'a', 0, 'b', 0, 0};
    // Chosen for what the text form has to escape or encode in another way: quotes, backslashes,
    // line ends, zero bytes, bytes above 127, empty data and an empty name. "Nul" passes its
    // length of 13, as the literal would otherwise stop after "before".
    const std::pair<std::string, SSettingValue> values[] = {
        {"Plain", SSettingValue::String("C:\\Games\\Torvane")},
        {"Quotes", SSettingValue::String("say \"hi\" \\ end\\")},
        {"Empty", SSettingValue::String("")},
        {"Lines", SSettingValue::String("line 1\nline 2\r\n")},
        {"Nul", SSettingValue::String(std::string("before\0after\0", 13))},
        {"HighBytes", SSettingValue::String("caf\xe9 \xff")},
        {"Zero", SSettingValue::Dword(0)},
        {"Max", SSettingValue::Dword(0xFFFFFFFFu)},
        {"NoBytes", SSettingValue::Binary({})},
        {"Long", SSettingValue::Binary(longBlob)},
        {"Multi", multi},
        {"", SSettingValue::String("unnamed value")},
        {"name \"with\" quotes", SSettingValue::Dword(5)},
    };
    CSettingsStore store(kUserHiveName, false);
    CSettingsKey key = store.Root().CreateKey("Software\\Test");
    // A key without values has to be written too, or it would be gone after loading; the copy is
    // asked for it below.
    ASSERT_TRUE(store.Root().CreateKey("Software\\Empty\\Key").IsValid());
    for (const auto& [name, value] : values)
        ASSERT_EQ(key.SetValue(name, value), eSettingsOk) << name;

    CSettingsStore copy(kUserHiveName, false);
    ASSERT_TRUE(copy.LoadText(store.SaveText())) << store.SaveText();
    // Saving the loaded copy gives the same text again, so order and spelling survive as well as
    // the values.
    EXPECT_EQ(copy.SaveText(), store.SaveText());
    CSettingsKey copied = copy.Root().OpenKey("Software\\Test");
    // Values are enumerated in the order they were set, so index i in the copy matches row i of
    // the table.
    for (uint32_t i = 0; i < std::size(values); ++i) {
        std::string name;
        SSettingValue value;
        ASSERT_EQ(copied.EnumValue(i, &name, &value), eSettingsOk);
        EXPECT_EQ(name, values[i].first);
        EXPECT_EQ(value, values[i].second) << values[i].first;
    }
    EXPECT_TRUE(copy.Root().OpenKey("Software\\Empty\\Key").IsValid());

    // Typed queries check the type.
    uint32_t dword = 0;
    std::string text;
    std::vector<uint8_t> bytes;
    // A typed query tells a value of another type from a missing one, while ReadDword in the
    // section rule treats both as missing.
    EXPECT_EQ(copied.QueryDword("Plain", &dword), eSettingsWrongType);
    EXPECT_EQ(copied.QueryString("Max", &text), eSettingsWrongType);
    // Type 7 is kept as raw bytes, but that does not make it binary: the stored type number
    // decides.
    EXPECT_EQ(copied.QueryBinary("Multi", &bytes), eSettingsWrongType);
    EXPECT_EQ(copied.QueryBinary("Long", &bytes), eSettingsOk);
    EXPECT_EQ(bytes, longBlob);

    // A dword of any other size than four bytes would not read back: it is refused.
    for (size_t size : {0, 3, 5}) {
        SSettingValue odd;
        odd.type = eSettingDword;
        odd.data.assign(size, 0x11);
        EXPECT_EQ(key.SetValue("Odd", odd), eSettingsInvalidParameter) << size;
    }
    // The refused writes must not leave a value behind. The null output asks only whether the
    // value exists.
    EXPECT_EQ(key.QueryValue("Odd", nullptr), eSettingsNotFound);
}

TEST(SettingsStoreTest, ParserSurvivesMutatedFiles)
{
    CSettingsStore store(kUserHiveName, false);
    CSettingsKey key = store.Root().CreateKey("Software\\Kestrune\\Torvane\\BaseGame\\Console");
    // The starting text covers several value forms, so mutations can reach different branches of
    // the parser: escapes, a zero byte, 100 bytes of binary data and a dword.
    key.SetString("History", "say \"x\"\nline");
    key.SetString("Nul", std::string("a\0b", 3));
    key.SetBinary("Blob", std::vector<uint8_t>(100, 0xAB));
    key.SetDword("Count", 7);
    const std::string text = store.SaveText();
    testsupport::FuzzReader({testsupport::Bytes(text.begin(), text.end())}, 2000, [](const uint8_t* data, size_t size) {
        CSettingsStore fuzzed(kUserHiveName, false);
        // The result is ignored because most damage may be refused in part. What matters is the
        // part that was kept.
        fuzzed.LoadText(std::string(data, data + size));
        // Whatever was accepted reads back identically.
        CSettingsStore again(kUserHiveName, false);
        // The store's own output has to load without any problem, even when it was built from
        // damaged text. Otherwise one bad file could lead to another at the next save.
        EXPECT_TRUE(again.LoadText(fuzzed.SaveText()));
        EXPECT_EQ(again.SaveText(), fuzzed.SaveText());
    });
}

TEST(SettingsPathsTest, UserFileFollowsXdgConfigHome)
{
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied before the first setenv, which may invalidate the pointer from getenv. After that,
    // saved is used only to tell whether the variable was set.
    std::string keep = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(DefaultUserSettingsPath(), "/tmp/cfg/torvane/user.reg");
    setenv("XDG_CONFIG_HOME", "", 1); // empty or relative: ignored
    const char* home = std::getenv("HOME");
    // The fallback is .config below HOME; with HOME unset or empty the path starts from the
    // current folder, ".".
    EXPECT_EQ(DefaultUserSettingsPath(), std::string(home && home[0] ? home : ".") + "/.config/torvane/user.reg");
    // The environment belongs to the whole process, so it is put back for the tests that follow. A
    // variable that was not set is removed again, not left empty. The EXPECT checks above do not
    // leave the function on failure, so this is still reached.
    if (saved)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(MachineSettingsPath("/opt/data"), "/opt/data/machine.reg");
}

} // namespace
