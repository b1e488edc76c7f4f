#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/io/files/file_system.h"
#include "script/builtins/native_table.h"
#include "script/campaign_scripts.h"
#include "script/modules/file_system_module_files.h"
#include "script/modules/script_image.h"
#include "script/script_instance.h"
#include "script/modules/script_module_map.h"
#include "script_runtime_fakes.h"

namespace {

namespace fs = std::filesystem;
using namespace scripttest;

// Splits a plain file header (signature, flags, optional name, value and key) from the body.
bool SplitModuleFile(const Bytes& file, FileKey& key, Bytes& body)
{
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xA1 || file[2] != 0xD0 || (file[3] & kFileHasKey) == 0)
        return false;
    size_t at = 4;
    if (file[3] & kFileHasName)
        at += 1 + (at < file.size() ? file[at] : 0);
    if (file[3] & kFileHasValue)
        at += 4;
    if (at + 16 > file.size())
        return false;
    std::copy(file.begin() + long(at), file.begin() + long(at) + 16, key.begin());
    body.assign(file.begin() + long(at) + 16, file.end());
    return true;
}

// Names of the sample data's modules as the game asks for them ("Scripts\Campaigns\X.qso").
std::vector<std::string> SampleModules(CFakeModuleFiles& files)
{
    std::vector<std::string> names;
    const fs::path data = fs::path(TORVANE_BUILD_DIR) / "data";
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (entry.path().extension() != ".qso")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), {}};
        FileKey key{};
        Bytes body;
        EXPECT_TRUE(SplitModuleFile(file, key, body)) << entry.path();
        std::string name = fs::relative(entry.path(), data).string();
        std::replace(name.begin(), name.end(), '/', '\\');
        files.Add(name, key, body);
        names.push_back(name);
    }
    return names;
}

// The campaign's mission list and starts, and the players, view and time it sets up, as the
// campaign built-ins receive them.
struct SCampaignCalls {
    static inline std::vector<std::string> missions; // "mission level script text mask"
    static inline std::vector<std::pair<int, int>> starts;
    static inline std::vector<std::string> setUp; // the other built-ins with their ints
    static inline std::vector<std::string> music; // the tracks asked for
    static inline int32_t gameTime = 0;

    static constexpr int kSetUpBuiltins[] = {2223, 2221, 2226, 433, 422, 421, 425, 415, 2218, 2243, 2244, 2224, 2219};

    SCampaignCalls()
    {
        missions.clear();
        starts.clear();
        setUp.clear();
        music.clear();
        gameTime = 0;
        BindBuiltin(2245, &SetMission);
        BindBuiltin(2230, &StartMission);
        BindBuiltin(418, &StartMusic);
        for (int index : kSetUpBuiltins)
            BindBuiltin(index, &SetUp);
    }
    ~SCampaignCalls()
    {
        UnbindBuiltin(2245);
        UnbindBuiltin(2230);
        UnbindBuiltin(418);
        for (int index : kSetUpBuiltins)
            UnbindBuiltin(index);
    }

    // "Name int int ..." (texts left out); SetGameTime is remembered for GetGameTime.
    static uint32_t SetUp(SBuiltinCall& call)
    {
        const SBuiltinDescriptor& d = GetBuiltinDescriptor(call.index);
        std::string line = d.name;
        for (int p = 0; p < d.ParamCount(); ++p)
            if (d.params[size_t(p)] == EScriptType::Int)
                line += " " + std::to_string(call.Int(size_t(p)));
        setUp.push_back(line);
        if (call.index == 422)
            gameTime = call.Int(0);
        return call.index == 421 ? uint32_t(gameTime) : 0;
    }

    static uint32_t SetMission(SBuiltinCall& call)
    {
        std::string level, script, text;
        call.memory->ReadText(call.Word(1), level);
        call.memory->ReadText(call.Word(2), script);
        call.memory->ReadText(call.Word(3), text);
        missions.push_back(std::to_string(call.Int(0)) + " " + level + " " + script + " " + text + " " +
                           std::to_string(call.Int(4)));
        return 0;
    }
    static uint32_t StartMission(SBuiltinCall& call)
    {
        starts.emplace_back(call.Int(0), call.Int(1));
        return 0;
    }
    static uint32_t StartMusic(SBuiltinCall& call)
    {
        std::string track;
        call.memory->ReadText(call.Word(0), track);
        music.push_back(track);
        return 0;
    }
};

// The computer-player built-ins the sample computer-player script calls, counted (the computer
// players themselves sit above the script runtime).
struct SComputerPlayerCalls {
    static constexpr int kIndices[] = {1068, 1070, 1153, 1214, 1215, 1216};
    static inline int calls = 0;

    SComputerPlayerCalls()
    {
        calls = 0;
        for (int index : kIndices)
            BindBuiltin(index, &Count);
    }
    ~SComputerPlayerCalls()
    {
        for (int index : kIndices)
            UnbindBuiltin(index);
    }
    static uint32_t Count(SBuiltinCall&)
    {
        ++calls;
        return 0;
    }
};

TEST(SampleScripts, EveryModuleLoadsRunsAndSaves)
{
    SScriptMachine script;
    SCampaignCalls campaign;
    SComputerPlayerCalls computerPlayers;
    CFakeModuleFiles files;
    const std::vector<std::string> names = SampleModules(files);
    EXPECT_FALSE(names.empty()) << "the sample data has script modules";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CScriptModule* module = LoadScriptModule(name.c_str());
        ASSERT_NE(module, nullptr);
        CScriptInstance* instance = CreateScriptInstance(module, nullptr);
        module->Release();
        ASSERT_NE(instance, nullptr);
        CallScriptCommand(instance, 3);
        for (int step = 0; step < 40; ++step)
            StepScriptInstance(instance);
        CFakeInstanceStream stream;
        EXPECT_EQ(WriteScriptInstance(stream, instance), 1);
        DestroyScriptInstance(instance);
        stream.Rewind();
        ASSERT_EQ(ReadScriptInstance(stream, &instance, nullptr), 1);
        StepScriptInstance(instance);
        DestroyScriptInstance(instance);
    }
    EXPECT_TRUE(script.errors.empty());
    EXPECT_GT(SComputerPlayerCalls::calls, 0) << "the computer-player script set its computer player up";
    EXPECT_EQ(ScriptModuleCache().Count(), 0);
}

TEST(SampleScripts, TrainingCampaignFollowsItsMission)
{
    SScriptMachine script;
    CFakeModuleFiles files;
    SampleModules(files);
    SCampaignCalls calls;
    CScriptModule* module = LoadScriptModule("Scripts\\Campaigns\\Training.qso");
    ASSERT_NE(module, nullptr);
    CScriptInstance* campaign = CreateScriptInstance(module, nullptr);
    module->Release();
    ASSERT_NE(campaign, nullptr);
    campaign->SetVariableWord1(65536);
    enum { kState, kWord1, kLevel, kMission, kFinished, kTicks };

    EXPECT_EQ(CallScriptCommand(campaign, 3), 1u);
    EXPECT_EQ(CallScriptCommand1(campaign, 4, 2), 1u);
    EXPECT_EQ(CallScriptCommand1(campaign, 4, 7), 0u) << "no such level";
    EXPECT_EQ(campaign->GetVariableWord(kLevel), 2u);
    EXPECT_TRUE(SCampaignCalls::missions.empty()) << "the set-up changes nothing outside the variables";
    StepScriptInstance(campaign);
    EXPECT_EQ(SCampaignCalls::missions,
              std::vector<std::string>{"0 Training TrainingMission translateMissionTraining 1"});
    EXPECT_EQ(campaign->GetWaitCounter(), 10);
    // The first step starts the training mission in world slot 0, once, and its music.
    EXPECT_EQ(SCampaignCalls::starts, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(SCampaignCalls::music, std::vector<std::string>{"Music\\Calm1.tws"});
    EXPECT_EQ(campaign->GetVariableWord(kMission), 0u);
    // The mission's players come first: the local commander and a computer opponent of race 1;
    // then world slot 0 becomes the campaign's.
    // The bar's first text field goes to the mission (interface part 0x200000).
    EXPECT_EQ(SCampaignCalls::setUp,
              (std::vector<std::string>{"CreatePlayer 0 1 0", "CreatePlayer 1 1 1", "SetPlayerSideColor 1 3",
                                        "SetMissionSetMask 1", "ShowInterfaceParts 2097152 1", "SetCampaignValue 1"}));
    SCampaignCalls::setUp.clear();
    StepScriptInstance(campaign);
    EXPECT_EQ(SCampaignCalls::starts.size(), 1u);
    EXPECT_TRUE(SCampaignCalls::setUp.empty()) << "the first state waits 10 ticks";
    for (int i = 0; i < 10; ++i)
        StepScriptInstance(campaign);
    // With the mission in play: the commander's interface, an eighth of a turn, the morning; then
    // the ridge joins the missions, both are open on the mission globe (the training marked as
    // played) and the next mission is left to the player.
    EXPECT_EQ(SCampaignCalls::setUp,
              (std::vector<std::string>{"SetLocalPlayer 0 0", "SetCamera -1 -1 -1 32 -1 1 0", "SetGameTime 80",
                                        "GetGameTime", "SetMissionState 0 1", "SetMissionFlagA 0 1",
                                        "SetMissionFlagB 0 1", "SetMissionState 1 0", "SetMissionFlagA 1 1",
                                        "SetMissionFlagB 1 1", "SetCampaignButton 1"}));
    EXPECT_EQ(SCampaignCalls::missions,
              (std::vector<std::string>{"0 Training TrainingMission translateMissionTraining 1",
                                        "1 Ridge TrainingMission translateMissionRidge 1"}));
    SCampaignCalls::setUp.clear();
    for (int i = 0; i < 40; ++i)
        StepScriptInstance(campaign);
    EXPECT_TRUE(SCampaignCalls::setUp.empty()) << "once";

    // The mission chosen on the globe takes world slot 0; an unknown one is refused.
    EXPECT_EQ(CallScriptEvent1(campaign, 0, 5), 0u);
    EXPECT_EQ(CallScriptEvent1(campaign, 0, 1), 1u);
    EXPECT_EQ(SCampaignCalls::starts, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
    EXPECT_EQ(campaign->GetVariableWord(kMission), 1u);
    EXPECT_EQ(campaign->GetVariableWord(kState), 1u);
    EXPECT_EQ(CallScriptEvent2(campaign, 2, 1, 0), 1u);
    EXPECT_EQ(campaign->GetVariableWord(kFinished), 1u);
    EXPECT_EQ(int32_t(campaign->GetVariableWord(kMission)), -1);
    EXPECT_EQ(CallScriptEvent(campaign, 5), 0u) << "the campaign has no timers";
    // A campaign that has played its mission starts no other.
    for (int i = 0; i < 11; ++i)
        StepScriptInstance(campaign);
    EXPECT_EQ(SCampaignCalls::starts.size(), 2u);
    EXPECT_EQ(SCampaignCalls::music.size(), 1u);
    DestroyScriptInstance(campaign);
    EXPECT_TRUE(script.errors.empty());
}

// The players of a skirmish as the game type's script sees them through the player built-ins:
// each with a start point, a chosen enemy (0: none) and its relations to the others.
struct SSkirmishPlayers {
    enum ERelation { Neutral, Enemy };
    static constexpr int kBuiltins[] = {2205, 1223, 1220, 1135, 1136, 1138, 1165, 1247, 1212, 1213, 1214, 2208, 1113};
    static inline std::vector<int> startX;
    static inline std::vector<int> designs; // designs given to each player
    static inline std::vector<uint32_t> chosen;
    static inline std::vector<std::vector<ERelation>> relation; // [player][other]

    explicit SSkirmishPlayers(std::vector<int> starts)
    {
        const size_t n = starts.size();
        startX = std::move(starts);
        chosen.assign(n, 0);
        designs.assign(n, 0);
        relation.assign(n, std::vector<ERelation>(n, Neutral)); // computer players make peace first
        for (int index : kBuiltins)
            BindBuiltin(index, &Call);
    }
    ~SSkirmishPlayers()
    {
        for (int index : kBuiltins)
            UnbindBuiltin(index);
    }
    // Player words are their numbers plus one.
    static uint32_t Call(SBuiltinCall& call)
    {
        const size_t p = call.Word(0) - 1, o = call.Word(1) - 1;
        switch (call.index) {
        case 2205:
            return call.Word(1) < startX.size() ? call.Word(1) + 1 : 0;
        case 1223:
        case 1220:
            return 1;
        case 1135:
            return chosen[p];
        case 1136:
            return relation[p][o] == Neutral ? 1 : 0;
        case 1138:
            return relation[p][o] == Enemy ? 1 : 0;
        case 1165:
            chosen[p] = call.Word(1);
            return 0;
        case 1247:
            relation[p][o] = Enemy;
            return 0;
        case 1213:
            return uint32_t(startX[p]);
        case 1113:
            ++designs[p];
            return 1;
        default:
            return 0;
        }
    }
};

// The skirmish gives each computer player without an enemy the nearest one it is at peace with,
// and the war it starts is mutual: with three computer players, everyone holds as enemy everyone
// who holds it as enemy, and each fights the one it chose. At its first check every player gets
// the gun-tank design once.
TEST(SampleScripts, TheSkirmishsWarsAreMutual)
{
    SScriptMachine script;
    CFakeModuleFiles files;
    SampleModules(files);
    for (const std::vector<int>& starts : {std::vector<int>{0, 10}, std::vector<int>{0, 10, 100}}) {
        SCOPED_TRACE(starts.size());
        SSkirmishPlayers players(starts);
        CScriptModule* module = LoadScriptModule("Scripts\\GameTypes\\Skirmish.qso");
        ASSERT_NE(module, nullptr);
        CScriptInstance* skirmish = CreateScriptInstance(module, nullptr);
        module->Release();
        ASSERT_NE(skirmish, nullptr);
        CallScriptEvent(skirmish, 0);
        const size_t n = starts.size();
        for (size_t p = 0; p < n; ++p) {
            ASSERT_NE(SSkirmishPlayers::chosen[p], 0u) << "player " << p << " has an enemy";
            EXPECT_EQ(SSkirmishPlayers::relation[p][SSkirmishPlayers::chosen[p] - 1], SSkirmishPlayers::Enemy);
            for (size_t o = 0; o < n; ++o)
                EXPECT_EQ(SSkirmishPlayers::relation[p][o], SSkirmishPlayers::relation[o][p]) << p << " and " << o;
        }
        CallScriptEvent(skirmish, 0);
        for (size_t p = 0; p < n; ++p)
            EXPECT_EQ(SSkirmishPlayers::designs[p], 1) << "player " << p << " is given its design at the first check";
        DestroyScriptInstance(skirmish);
    }
    EXPECT_TRUE(script.errors.empty());
}

} // namespace

// The program's own path: names and keys from the file system mounted on the sample data,
// bodies opened by key with the common header skipped.
TEST(SampleScripts, ModulesLoadThroughTheProgramFileSystem)
{
    SScriptMachine script;
    CFileSystem files;
    files.MountDataPath((std::string(TORVANE_BUILD_DIR) + "/data/>").c_str());
    CFileSystemModuleFiles moduleFiles(&files);
    IScriptModuleFiles* previous = ProgramContext().Bind<IScriptModuleFiles>(&moduleFiles);

    const char* name = "scripts\\campaigns\\TRAINING.qso"; // names are matched without case
    FileKey key{};
    ASSERT_TRUE(moduleFiles.FindKey(name, key));
    EXPECT_FALSE(IsZeroKey(key));
    EXPECT_EQ(IsScriptImageFile(key), 1);
    CScriptImage image;
    EXPECT_EQ(OpenScriptImage(image, key), 1);
    EXPECT_EQ(ScriptModuleExists(name), 1);

    CScriptModule* module = LoadScriptModule(name);
    ASSERT_NE(module, nullptr);
    CScriptInstance* instance = CreateScriptInstance(module, nullptr);
    module->Release();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(CallScriptCommand(instance, 3), 1u);
    DestroyScriptInstance(instance);

    // Names and keys nobody registered.
    EXPECT_FALSE(moduleFiles.FindKey("Scripts\\Campaigns\\Missing.qso", key));
    EXPECT_EQ(LoadScriptModule("Scripts\\Campaigns\\Missing.qso"), nullptr);
    FileKey unknown{};
    unknown[0] = 0x5A;
    EXPECT_EQ(moduleFiles.OpenByKey(unknown), nullptr);
    EXPECT_EQ(IsScriptImageFile(unknown), 0);

    ProgramContext().Bind<IScriptModuleFiles>(previous);
    EXPECT_TRUE(script.errors.empty());
    EXPECT_EQ(ScriptModuleCache().Count(), 0);
}

// The campaign screen's levels: the value texts of command 4's option row after command 3, and
// the one the campaign's variables choose.
TEST(SampleScripts, CampaignLevelsComeFromTheLevelOptionRow)
{
    SScriptMachine script;
    CFileSystem files;
    files.MountDataPath((std::string(TORVANE_BUILD_DIR) + "/data/>").c_str());
    CFileSystemModuleFiles moduleFiles(&files);
    IScriptModuleFiles* previous = ProgramContext().Bind<IScriptModuleFiles>(&moduleFiles);

    CCampaignScripts campaigns;
    EXPECT_TRUE(campaigns.IsScriptModule("Scripts\\Campaigns\\Training.qso"));
    EXPECT_FALSE(campaigns.IsScriptModule("Scripts\\Campaigns\\Missing.qso"));
    std::vector<std::string> levels;
    int current = 7;
    ASSERT_TRUE(campaigns.ReadLevelOptions("Scripts\\Campaigns\\Training.qso", &levels, &current));
    // Without a language file the keys show as themselves.
    EXPECT_EQ(levels, (std::vector<std::string>{"translateLevelEasy", "translateLevelNormal", "translateLevelHard"}));
    EXPECT_EQ(current, 0);
    EXPECT_FALSE(campaigns.ReadLevelOptions("Scripts\\Campaigns\\Missing.qso", &levels, &current));
    EXPECT_TRUE(levels.empty());

    ProgramContext().Bind<IScriptModuleFiles>(previous);
    EXPECT_TRUE(script.errors.empty());
    EXPECT_EQ(ScriptModuleCache().Count(), 0);
}
