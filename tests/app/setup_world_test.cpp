// The multiplayer setup's binding to the game on the sample data: maps from the level headers,
// files by key, the computer player scripts and the game type's race choice run in the script
// machine.
#include <gtest/gtest.h>

#include "core/io/files/file_system.h"
#include "screens/multiplayer/setup_world.h"
#include "world/game/game_session.h"
#include "world/game/program_world_layer.h"

namespace setup_world_test {

FileKey KeyOf(const char* name)
{
    SFileInfo info;
    FileKey key{};
    if (FileSystem().FindFile(name, &info) != nullptr && info.hasKey)
        std::copy(std::begin(info.key.bytes), std::end(info.key.bytes), key.begin());
    return key;
}

TEST(ProgramSetupWorld, ReadsTheSampleMapsAndScripts)
{
    FileSystem().MountDataPath((std::string(TORVANE_BUILD_DIR) + "/data/>").c_str());
    CProgramWorldLayer layer{CurrentGameSession()};
    layer.InitHashTables();
    layer.InitWorld();
    CProgramSetupWorld world;

    const FileKey map = KeyOf("Levels\\First.mis");
    ASSERT_NE(map, FileKey{});
    SSetupMap info;
    ASSERT_TRUE(world.ReadMap(map, &info));
    EXPECT_GE(info.UsedCount(), 2);
    EXPECT_NE(info.land, FileKey{});
    EXPECT_EQ(world.FileOfKey(info.land), "Levels\\First.lnd");
    EXPECT_FALSE(world.ReadMap(KeyOf("Scripts\\AIPlayers\\Standard.qso"), &info));

    const std::vector<FileKey> computers = world.ComputerPlayers();
    ASSERT_EQ(computers.size(), 1u);
    EXPECT_EQ(computers[0], KeyOf("Scripts\\AIPlayers\\Standard.qso"));
    // The conquest game type lets players choose races, the skirmish does not; a key without a
    // script chooses nothing either.
    EXPECT_TRUE(world.PlayersChooseRaces(KeyOf("Scripts\\GameTypes\\Conquest.qso")));
    EXPECT_FALSE(world.PlayersChooseRaces(KeyOf("Scripts\\GameTypes\\Skirmish.qso")));
    EXPECT_FALSE(world.PlayersChooseRaces(FileKey{}));
    EXPECT_TRUE(world.FileOfKey(FileKey{{9, 9, 9}}).empty());
    // The conquest game type offers its defeat rule (row 4, two values, the first at the start);
    // the skirmish and a missing script offer none.
    const std::vector<SSetupOption> options = world.OptionRows(KeyOf("Scripts\\GameTypes\\Conquest.qso"));
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].row, 4);
    EXPECT_EQ(options[0].values.size(), 2u);
    EXPECT_EQ(options[0].value, 0);
    EXPECT_FALSE(options[0].caption.empty());
    EXPECT_TRUE(world.OptionRows(KeyOf("Scripts\\GameTypes\\Skirmish.qso")).empty());
    EXPECT_TRUE(world.OptionRows(FileKey{}).empty());

    // The host's lists: both game types are built in (beside the skirmish the game settings
    // screen offers from its own folder); the two skirmish levels are offered.
    EXPECT_EQ(CProgramSetupWorld::BuiltInGameTypes().size(), 3u);
    const std::vector<SSetupChoice> types = world.ScanGameTypes();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].file, "Scripts\\GameTypes\\Conquest.qso");
    EXPECT_EQ(types[0].name, u"Conquest");
    EXPECT_EQ(types[1].name, u"Skirmish");
    const std::vector<SSetupChoice> maps = world.ScanMaps();
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_TRUE(maps[0].key == map || maps[1].key == map);
}

} // namespace setup_world_test
