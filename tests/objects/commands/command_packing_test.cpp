/*
 * Packs commands into records of a fixed size and unpacks them again, with the target carried as
 * an id that a registry translates in both directions. RoundTrip does the whole trip through a
 * memory block that the fixture keeps, so a test can read the same record again after changing the
 * registry. The reference count of the target and the live count of the command pool show at the
 * end that refused commands leave nothing behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "core/io/streams/memory_stream.h"
#include "support/owned_stream.h"
#include "objects/commands/command.h"
#include "objects/commands/command_info.h"
#include "objects/commands/command_packing.h"
#include "objects/game_object.h"

namespace {

// A registry of two objects with ids 40 and 41.
class Targets : public CCommandTargets {
public:
    std::map<int32_t, CGameObject*> objects;
    // Searches by pointer, as the map is keyed by id. The result -1 marks an object that has no
    // id, which makes packing fail.
    int32_t GetTargetId(CGameObject* object) override
    {
        for (const auto& [id, known] : objects)
            if (known == object)
                return id;
        return -1;
    }
    CGameObject* FindTarget(int32_t id) override
    {
        auto it = objects.find(id);
        return it == objects.end() ? nullptr : it->second;
    }
};

using testsupport::SStreamBlock;

class CommandPackingTest : public ::testing::Test {
protected:
    Targets targets;
    CGameObject* tank = new CGameObject;
    // Left out of the registry at first; a test adds it under 41 when it needs an id that later
    // disappears.
    CGameObject* stranger = new CGameObject;
    SStreamBlock buffer;

    void SetUp() override
    {
        BuildCommandInfoTable();
        targets.objects[40] = tank;
    }
    void TearDown() override
    {
        // The registry holds plain pointers without references, so the fixture's own references
        // are the ones to give back here.
        tank->Release();
        stranger->Release();
    }

    // Packs a command of `number` aimed at `target` and unpacks it again.
    CCommand* RoundTrip(uint16_t number, CGameObject* target, int32_t* error)
    {
        CCommand* command = new CCommand(number);
        // Values unlike the defaults, so that a field lost on the way shows up. m_templateB stays
        // at its default of -1.
        command->m_bytes[5] = 9;
        command->m_parameter = -77;
        command->m_templateA = 0x00030001;
        command->SetTarget(target);
        // Drops the record of an earlier trip, so that the writer starts with an empty block and
        // the size check below counts one record.
        std::free(buffer.data);
        buffer.data = nullptr;
        buffer.length = 0;
        {
            CMemoryStream writer(&buffer.data, &buffer.length, kStreamWrite);
            EXPECT_TRUE(PackCommand(*command, &writer, targets));
            writer.Close();
        }
        command->Release();
        EXPECT_EQ(buffer.length, kPackedCommandSize);
        CMemoryStream reader(&buffer.data, &buffer.length, kStreamRead);
        CCommand* unpacked = UnpackCommand(&reader, targets);
        *error = reader.GetError();
        // The caller's error was taken before this, while it still told how the unpacking went.
        reader.Close();
        return unpacked;
    }
};

} // namespace

TEST_F(CommandPackingTest, RoundTripAndRefusals)
{
    ASSERT_NE(FindCommandInfo(7), nullptr);
    ASSERT_EQ(FindCommandInfo(289), nullptr);
    // Having no descriptor is no ground for refusal: 289 has none and still gets through. The
    // numbers 0, 426 and 0xFFFF can be packed, but unpacking turns them down with kStreamRefused.
    const struct {
        uint16_t number;
        bool accepted;
    } cases[] = {{7, true}, {289, true}, {294, true}, {0, false}, {426, false}, {0xFFFF, false}};
    for (const auto& c : cases) {
        int32_t error = 0;
        CCommand* unpacked = RoundTrip(c.number, tank, &error);
        EXPECT_EQ(unpacked != nullptr, c.accepted) << c.number;
        if (!unpacked) {
            EXPECT_EQ(error, kStreamRefused);
            continue;
        }
        EXPECT_EQ(unpacked->GetNumber(), c.number);
        EXPECT_EQ(unpacked->m_bytes[5], 9);
        EXPECT_EQ(unpacked->m_parameter, -77);
        EXPECT_EQ(unpacked->m_templateA, 0x00030001);
        EXPECT_EQ(unpacked->m_templateB, -1);
        EXPECT_EQ(unpacked->GetTarget(), tank);
        unpacked->Release();
    }
    // Back to the fixture's one reference: each command, packed or unpacked, has let go of its
    // target.
    EXPECT_EQ(tank->GetRefCount(), 1);
    EXPECT_EQ(CCommand::GetPool().GetLiveCount(), 0);
}

TEST_F(CommandPackingTest, TargetsTravelAsIds)
{
    // An object without an id cannot be packed.
    CCommand* command = new CCommand(7);
    command->SetTarget(stranger);
    {
        CMemoryStream writer(&buffer.data, &buffer.length, kStreamWrite);
        EXPECT_FALSE(PackCommand(*command, &writer, targets));
        writer.Close();
    }
    command->Release();

    int32_t error = 0;
    CCommand* untargeted = RoundTrip(7, nullptr, &error);
    ASSERT_NE(untargeted, nullptr);
    EXPECT_EQ(untargeted->GetTarget(), nullptr);
    untargeted->Release();

    // A target id unknown on this side, and a record cut short.
    targets.objects[41] = stranger;
    CCommand* aimed = RoundTrip(7, stranger, &error);
    ASSERT_NE(aimed, nullptr);
    aimed->Release();
    // The buffer still holds the record aimed at id 41, which can no longer be resolved. The
    // command must be refused, not delivered without its target.
    targets.objects.erase(41);
    {
        CMemoryStream reader(&buffer.data, &buffer.length, kStreamRead);
        EXPECT_EQ(UnpackCommand(&reader, targets), nullptr);
        EXPECT_EQ(reader.GetError(), kStreamRefused);
        reader.Close();
    }
    // One byte short of a record, which has to fail as a read error and yield no command.
    int shortLength = kPackedCommandSize - 1;
    CMemoryStream reader(&buffer.data, &shortLength, kStreamRead);
    EXPECT_EQ(UnpackCommand(&reader, targets), nullptr);
    EXPECT_FALSE(reader.IsGood());
    reader.Close();
    EXPECT_EQ(CCommand::GetPool().GetLiveCount(), 0);
}
