// The mission built-ins that place artefacts and passive objects by template name and take
// artefacts away again, called as a script calls them with a mission object of the test world
// as the receiver.
#include <string>
#include <vector>

#include "core/text/screen_print.h"
#include "objects_special/artefact.h"
#include "platform/x86/guest_handles.h"
#include "players/mission/mission_script.h"
#include "script/builtins/native_table.h"
#include "tests/objects_special/effect_fixture.h"
#include "tests/script/script_test_fakes.h"
#include "world/missions/mission_manager.h"

namespace map_object_script_test {
namespace {

// These are template references. Crate and gem share the upper half and differ only in the lower
// one, so telling them apart takes the whole reference.
constexpr int32_t kCrate = 0x50000;
constexpr int32_t kGem = 0x50001;
constexpr int32_t kLantern = 0x70000;
constexpr int32_t kTank = 0x60000;
// These are the indices under which CallFromHost finds the built-ins. The "2" form of
// CreateArtefact takes an owner as one more argument, and the "Named" form of RemoveArtefact takes
// a template name.
constexpr int kCreateArtefact = 2169, kCreateArtefact2 = 2168;
constexpr int kRemoveArtefact = 2167, kRemoveArtefactNamed = 2166, kCreatePassive = 2165;

// The fixture keeps a handle table, a fake guest memory and a recording printer beside the test
// world, so a test passes plain words as a script would and checks the result word, the report and
// the objects left in the world.
class MissionArtefactBuiltinsTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        // The base class makes the world that the mission object below is built on, so it has to
        // run first.
        EffectTest::SetUp();
        Record(kCrate, "crate", CArtefact::kClassId).numbers[ArtefactValue::RespawnDelay] = -1;
        Record(kGem, "gem", CArtefact::kClassId).numbers[ArtefactValue::RespawnDelay] = -1;
        Record(kLantern, "lantern", ClassId::Passive);
        // The tank gives the tests a name that is known but belongs to the wrong class, which is a
        // different refusal from an unknown name.
        Record(kTank, "tank", ClassId::Active);
        ProgramContext().Bind<CGuestHandles>(&handles);
        mission = new CMissionScript(world, nullptr);
    }
    void TearDown() override
    {
        // Objects leave the map before the mission is released, and the handle table stays bound
        // until both are done.
        for (CGameObject* object : Listed(ClassId::MapObject))
            object->OnStage(0);
        mission->Release();
        ProgramContext().Bind<CGuestHandles>(nullptr);
        EffectTest::TearDown();
    }
    // The result word of the built-in with the mission as the receiver (or none).
    uint32_t Call(int index, std::vector<uint32_t> args, bool receiver = true)
    {
        // The receiver travels as the first word, ahead of the script's own arguments; 0 stands
        // for a call without one.
        std::vector<uint32_t> words{receiver ? mission->Handle() : 0};
        words.insert(words.end(), args.begin(), args.end());
        // The text is cleared before each call, so an expectation on the printer speaks about the
        // latest call only.
        printer.m_text.clear();
        return CallFromHost(index, words, &memory).result;
    }
    // Returns the word a script would pass for a string: where the text lies in the fake memory.
    uint32_t Text(const std::string& text) { return memory.StoreText(text); }
    CGameObject* ObjectOf(uint32_t handle)
    {
        // The static_cast relies on the table holding CRefPersistent objects; the dynamic_cast
        // then gives null for anything that is not a game object.
        return dynamic_cast<CGameObject*>(static_cast<CRefPersistent*>(handles.ObjectOf(handle)));
    }

    CGuestHandles handles;
    CFakeGuestMemory memory;
    CRecordingPrinter printer;
    CMissionScript* mission = nullptr;
};

TEST_F(MissionArtefactBuiltinsTest, ArtefactsAreMadeWithTheirNumberAndOwner)
{
    // The words are name, tile x, tile y, layer and number, so this is a crate with number 7 on
    // tile (20, 21) of layer 0.
    const uint32_t handle = Call(kCreateArtefact, {Text("crate"), 20, 21, 0, 7});
    auto* crate = dynamic_cast<CArtefact*>(ObjectOf(handle));
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetValue(), 7);
    EXPECT_EQ(crate->GetOwnerIndex(), CArtefact::kNoOwner);
    EXPECT_EQ(crate->GetPosition().TileX(), 20);
    EXPECT_EQ(crate->GetPosition().TileY(), 21);
    EXPECT_EQ(crate->GetRefCount(), 1) << "the world holds it, the script gets no reference";
    // An owner that does not exist leaves it without one.
    auto* gem = dynamic_cast<CArtefact*>(ObjectOf(Call(kCreateArtefact2, {Text("gem"), 5, 5, 1, 3, 9})));
    ASSERT_NE(gem, nullptr);
    // The gem was asked for with owner 9, the last word. No player was added, so it is still
    // created, but unowned.
    EXPECT_EQ(gem->GetOwnerIndex(), CArtefact::kNoOwner);
    EXPECT_EQ(gem->GetPosition().Layer(), 1);
    EXPECT_TRUE(printer.m_text.empty());

    // Refusals: a bad layer and a missing receiver with the report; an unknown template or one
    // that is no artefact quietly.
    EXPECT_EQ(Call(kCreateArtefact, {Text("crate"), 20, 20, 2, 1}), 0u);
    // The search starts at the closing bracket because the receiver's handle, printed before it,
    // is not a fixed value.
    EXPECT_NE(printer.m_text.find(")->CreateArtefact('crate'"), std::string::npos) << printer.m_text;
    // The remaining arguments would be acceptable, so the missing receiver alone causes this
    // refusal.
    EXPECT_EQ(Call(kCreateArtefact2, {Text("crate"), 20, 20, 0, 1, 2}, false), 0u);
    EXPECT_NE(printer.m_text.find("(00000000)->CreateArtefact2("), std::string::npos) << printer.m_text;
    for (const char* name : {"nothing", "tank", ""}) {
        EXPECT_EQ(Call(kCreateArtefact, {Text(name), 20, 20, 0, 1}), 0u) << name;
        EXPECT_TRUE(printer.m_text.empty()) << name;
    }
    EXPECT_EQ(Call(kCreateArtefact, {0, 20, 20, 0, 1}), 0u);
    // Just the first crate and the gem are counted: none of the refused calls left an object
    // behind.
    EXPECT_EQ(Listed(ClassId::Artefact).size(), 2u);
}

TEST_F(MissionArtefactBuiltinsTest, RemoveArtefactTakesTheFirstMatchOfTheTile)
{
    // The gem shares its tile with a crate placed earlier, so removal by name has to pass over the
    // crate to reach it.
    Call(kCreateArtefact, {Text("crate"), 10, 10, 0, 1});
    Call(kCreateArtefact, {Text("gem"), 10, 10, 0, 2});
    Call(kCreateArtefact, {Text("crate"), 11, 10, 0, 3});

    Call(kRemoveArtefactNamed, {10, 10, 0, Text("gem")});
    EXPECT_TRUE(printer.m_text.empty());
    std::vector<CGameObject*> left = Listed(ClassId::Artefact);
    ASSERT_EQ(left.size(), 2u);
    for (CGameObject* object : left)
        EXPECT_NE(object->GetTemplateRef(), kGem);

    // An unknown name is reported and then removes whatever lies there.
    Call(kRemoveArtefactNamed, {11, 10, 0, Text("nosuch")});
    EXPECT_NE(printer.m_text.find("RemoveArtefact - bad artefact name ('nosuch')"), std::string::npos) << printer.m_text;
    // Of three artefacts the gem went by name and the crate on (11, 10) through the unknown name,
    // which leaves the crate on (10, 10).
    EXPECT_EQ(Listed(ClassId::Artefact).size(), 1u);

    // Nothing of the template, the layer or the tile: the other report, nothing removed.
    const std::vector<std::vector<uint32_t>> misses = {{10, 10, 0, Text("gem")}, {10, 10, 1, 0}, {12, 10, 0, 0}};
    // The first miss asks for the gem on a tile where a crate still lies, so a given name must not
    // fall back to another template. The other two pass 0 for the name and miss by layer and by
    // tile.
    for (const auto& args : misses) {
        Call(kRemoveArtefactNamed, args);
        EXPECT_NE(printer.m_text.find("RemoveArtefact - no artefact in point "), std::string::npos) << printer.m_text;
    }
    // The form without a name takes the remaining crate, which also shows that the misses above
    // left it in place.
    Call(kRemoveArtefact, {10, 10, 0});
    EXPECT_TRUE(printer.m_text.empty());
    EXPECT_TRUE(Listed(ClassId::Artefact).empty());
    Call(kRemoveArtefact, {10, 10, 0}, false);
    EXPECT_NE(printer.m_text.find("(00000000)->RemoveArtefact()"), std::string::npos) << printer.m_text;
}

TEST_F(MissionArtefactBuiltinsTest, CreatePassiveTurnsToFourDirections)
{
    // The heading keeps only bits 6 and 7 of the direction: it rounds down to a multiple of 64 and
    // ignores anything above the low byte. So 200 gives 192, 63 gives 0 rather than the nearer 64,
    // and 0x1FF is cut to 255 and then 192.
    const struct {
        uint32_t direction;
        int heading;
    } cases[] = {{200, 192}, {63, 0}, {64, 64}, {0x1FF, 192}};
    int x = 30;
    for (const auto& c : cases) {
        CGameObject* lantern = ObjectOf(Call(kCreatePassive, {uint32_t(x), 30, 0, c.direction, Text("lantern")}));
        ASSERT_NE(lantern, nullptr) << c.direction;
        EXPECT_EQ(lantern->GetDirection().heading, c.heading) << c.direction;
        EXPECT_TRUE(lantern->HasFlags(ObjectFlag::Placed));
        // Each lantern gets a tile of its own: 30, 32, 34 and 36.
        x += 2;
    }
    EXPECT_TRUE(printer.m_text.empty());
    EXPECT_EQ(Call(kCreatePassive, {30, 40, 0, 0, Text("tank")}), 0u) << "not a passive object";
    EXPECT_EQ(Call(kCreatePassive, {30, 40, 0, 0, Text("nothing")}), 0u);
    EXPECT_TRUE(printer.m_text.empty());
    // A name word of 0 is reported, whereas a name that matches no passive template is refused
    // quietly.
    EXPECT_EQ(Call(kCreatePassive, {30, 40, 0, 0, 0}), 0u);
    EXPECT_NE(printer.m_text.find(")->CreatePassive("), std::string::npos) << "a missing name is reported";
}

} // namespace
} // namespace map_object_script_test
