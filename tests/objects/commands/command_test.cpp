/*
 * Checks commands as saved objects and the table that describes them. The first group sends a
 * command through an object stream and back, and looks at which form each field takes there: raw,
 * by name, or as a reference to another object. The names come from the fake services, so changing
 * those between saving and loading imitates altered game data. The second group builds the command
 * info table and checks its rows, its order and the script arguments derived from a command's
 * shape.
 */
#include <gtest/gtest.h>

#include <memory>

#include <cstdlib>
#include <cstring>

#include "core/io/streams/memory_stream.h"
#include "support/owned_stream.h"
#include "core/io/saved/object_stream.h"
#include "objects/commands/command.h"
#include "objects/commands/command_info.h"
#include "objects/game_object.h"
#include "objects/parameters/record_names.h"
#include "tests/objects/object_fakes.h"

namespace {

using testsupport::SStreamBlock;

// Saves `command` through an object stream and loads it back into a new record.
CCommand* RoundTrip(CCommand* command, SStreamBlock* buffer)
{
    {
        // The writer lives in a block of its own so that the saved bytes are complete in the
        // buffer before the reader opens it.
        CObjectStream writer(std::make_unique<CMemoryStream>(&buffer->data, &buffer->length, kStreamWrite));
        writer.WriteReference(command);
        EXPECT_EQ(writer.Detach(), 1);
    }
    CObjectStream reader(std::make_unique<CMemoryStream>(&buffer->data, &buffer->length, kStreamRead));
    CRefPersistent* loaded = nullptr;
    reader.ReadReference(&loaded);
    reader.Detach();
    // Gives null both when nothing was loaded and when the object is of another class, so callers
    // test the result once.
    return dynamic_cast<CCommand*>(loaded);
}

class CommandTest : public ::testing::Test {
protected:
    objtest::FakeServices services;
    SStreamBlock buffer;
    void SetUp() override
    {
        // Table 3 gets two records, numbered 0 and 1. A reference holds the table in its upper
        // half and the record in its lower half, so 0x00030001 is TankB and 0x00030009 points past
        // the end.
        services.AddRecord(0x00030000, "TankA", "");
        services.AddRecord(0x00030001, "TankB", "");
        services.research = {"", "Lasers", "Shields"};
    }
};

} // namespace

TEST_F(CommandTest, ConstructionDefaultsAndSharedTargetOfACopy)
{
    CCommand* command = new CCommand;
    EXPECT_EQ(command->GetNumber(), 2);
    EXPECT_EQ(command->m_templateA, -1);
    EXPECT_EQ(command->m_templateB, -1);
    EXPECT_EQ(command->GetTarget(), nullptr);

    auto* target = new CGameObject;
    command->SetTarget(target);
    // One reference belongs to the creator and one to the command. The copy adds a third to the
    // same target instead of cloning it, and each command gives back its own when it is released.
    EXPECT_EQ(target->GetRefCount(), 2);
    CCommand* copy = CCommand::ConstructCopy(*command);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTarget(), target);
    EXPECT_EQ(target->GetRefCount(), 3);
    copy->Release();
    EXPECT_EQ(target->GetRefCount(), 2);
    command->Release();
    EXPECT_EQ(target->GetRefCount(), 1);
    EXPECT_EQ(CCommand::GetPool().GetLiveCount(), 0);
    target->Release();
}

TEST_F(CommandTest, SavedFormsComeBack)
{
    // The want columns differ from the inputs where a reference cannot be kept: whatever has no
    // name to save comes back as -1, so it cannot end up pointing at another record.
    struct Case {
        uint16_t number;
        int32_t parameter, templateA, templateB;
        int32_t wantParameter, wantA, wantB;
    };
    const Case cases[] = {
        // 346: raw, A bit for bit (even an unknown reference), B not stored.
        {346, -123456, 0x12345678, 0x00030001, -123456, 0x12345678, -1},
        // 333: the parameter is a named-data reference, saved by name.
        {333, 2, 0x00030000, -1, 2, 0x00030000, -1},
        // 333 with an index outside the named-data table: none.
        {333, 77, -1, -1, -1, -1, -1},
        // Plain: raw parameter; A by name; B beyond its table's records: none, not another record.
        {7, 77, 0x00030001, 0x00030009, 77, 0x00030001, -1},
        // A table that does not exist: none.
        {7, 0, 0x00090000, -1, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        CCommand* command = new CCommand(c.number);
        const uint8_t bytes[6] = {1, 2, 250, 4, 5, 6};
        std::memcpy(command->m_bytes, bytes, 6);
        // Bytes 6 and 7 of the change-script key; other commands have none.
        command->m_keyBytes[0] = 0x20;
        command->m_keyBytes[1] = 0x01;
        command->m_parameter = c.parameter;
        command->m_templateA = c.templateA;
        command->m_templateB = c.templateB;
        // A fresh buffer for each case, so no bytes of the previous one remain.
        SStreamBlock local;
        CCommand* loaded = RoundTrip(command, &local);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetNumber(), c.number);
        EXPECT_EQ(std::memcmp(loaded->m_bytes, bytes, 6), 0);
        EXPECT_EQ(loaded->m_keyBytes[0], c.number == 346 ? 0x20 : 0);
        EXPECT_EQ(loaded->m_keyBytes[1], c.number == 346 ? 0x01 : 0);
        EXPECT_EQ(loaded->m_parameter, c.wantParameter);
        EXPECT_EQ(loaded->m_templateA, c.wantA);
        EXPECT_EQ(loaded->m_templateB, c.wantB);
        loaded->Release();
        command->Release();
    }
}

TEST_F(CommandTest, TargetTravelsAsAnObjectReference)
{
    CCommand* command = new CCommand(10);
    services.AddMesh("hull");
    // The target is built from a template, so its record and the mesh that the record names have
    // to exist before InitFromTemplate.
    services.AddRecord(0x00040000, "Target", "hull");
    auto* target = new CGameObject;
    ASSERT_EQ(target->InitFromTemplate(0x00040000), 1);
    command->SetTarget(target);
    CCommand* loaded = RoundTrip(command, &buffer);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetTarget(), nullptr);
    // Loading creates a second object; the saved one is not found again and reused.
    EXPECT_NE(loaded->GetTarget(), target);
    // The target was saved with two references (its creator's and the command's); only the
    // command holds the loaded one, and takes it along.
    EXPECT_EQ(loaded->GetTarget()->GetRefCount(), 1);
    // Counted while the loaded target is alive. Releasing the command must destroy exactly that
    // one object, as nobody else holds it.
    const int live = CGameObject::GetLiveObjectCount();
    loaded->Release();
    EXPECT_EQ(CGameObject::GetLiveObjectCount(), live - 1);
    command->Release();
    target->Release();
}

TEST_F(CommandTest, RenamedDataLoadsAsNone)
{
    CCommand* command = new CCommand(334);
    // Index 1 is Lasers at the time of saving, and the stream keeps that name.
    command->m_parameter = 1;
    {
        CObjectStream writer(std::make_unique<CMemoryStream>(&buffer.data, &buffer.length, kStreamWrite));
        writer.WriteReference(command);
        writer.Detach();
    }
    // Index 1 still exists but bears another name. Since the lookup goes by name, the parameter
    // becomes -1 and does not slip to the renamed entry.
    services.research = {"", "Renamed"};
    CObjectStream reader(std::make_unique<CMemoryStream>(&buffer.data, &buffer.length, kStreamRead));
    CRefPersistent* loaded = nullptr;
    reader.ReadReference(&loaded);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<CCommand*>(loaded)->m_parameter, -1);
    loaded->Release();
    command->Release();
}

TEST_F(CommandTest, NumbersBeyondEveryCommandAreRefused)
{
    // A stream saved with number 7, then patched to a number no command has.
    CCommand* command = new CCommand(7);
    {
        CObjectStream writer(std::make_unique<CMemoryStream>(&buffer.data, &buffer.length, kStreamWrite));
        writer.WriteReference(command);
        writer.Detach();
    }
    command->Release();
    auto* bytes = static_cast<uint8_t*>(buffer.data);
    // id, class id, flags, count, then the number.
    ASSERT_EQ(bytes[16], 7);
    // Tries the limit itself, which is already out of range, and the largest 16-bit number.
    for (uint16_t bad : {uint16_t(kCommandNumberLimit), uint16_t(0xFFFF)}) {
        std::memcpy(bytes + 16, &bad, 2);
        CObjectStream reader(std::make_unique<CMemoryStream>(&buffer.data, &buffer.length, kStreamRead));
        CRefPersistent* loaded = nullptr;
        reader.ReadReference(&loaded);
        EXPECT_EQ(loaded, nullptr);
        EXPECT_NE(reader.GetError(), kStreamGood);
        reader.Detach();
    }
    // The refused commands were created during loading, so they must have gone back to the pool.
    EXPECT_EQ(CCommand::GetPool().GetLiveCount(), 0);
}

TEST_F(CommandTest, RefArraysAndHugeCounts)
{
    CDynArray<int32_t> refs;
    // A reference that can be named and one that stands for none; both must return in their
    // places.
    refs.Add(0x00030001);
    refs.Add(-1);
    {
        CMemoryStream out(&buffer.data, &buffer.length, kStreamWrite);
        WriteRecordRefArray(&out, refs);
    }
    CDynArray<int32_t> back;
    {
        CMemoryStream in(&buffer.data, &buffer.length, kStreamRead);
        EXPECT_TRUE(ReadRecordRefArray(&in, &back));
    }
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back[0], 0x00030001);
    EXPECT_EQ(back[1], -1);

    // Overwrites the count at the start of the block. It has to be refused outright, before an
    // array of that size is attempted.
    const uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(buffer.data, &huge, 4);
    CMemoryStream in(&buffer.data, &buffer.length, kStreamRead);
    EXPECT_FALSE(ReadDataRefArray(&in, &back));
    EXPECT_EQ(in.GetError(), kStreamRefused);
}

TEST(CommandInfoTest, TableRowsAndIndexes)
{
    // A number's place in this list is its row, so 150 gets row 0 and 7 gets row 1; numbers not
    // listed give -1.
    const uint32_t shortcuts[] = {150, 7, 9999};
    SetShortcutRows({shortcuts, 3});
    BuildCommandInfoTable();
    BuildCommandInfoTable(); // built again: emptied first
    const CSortedCommandInfoArray& table = GetCommandInfoTable();
    ASSERT_EQ(table.GetCount(), kCommandInfoCount);
    // Strictly ascending, so the table is sorted for searching and holds no number twice, even
    // after the second build.
    for (int i = 1; i < table.GetCount(); ++i)
        EXPECT_LT(table[i - 1].number, table[i].number);

    struct Case {
        uint32_t number;
        int mode, flags, shape, cursor, extra; // mode -1: no descriptor
    };
    const Case cases[] = {
        {0, -1, 0, 0, 0, 0},   {4, -1, 0, 0, 0, 0},          {5, 0, 3, 0, 0, 0},     {7, 2, 3, 4, 4, 0},
        {10, 2, 3, 3, 12, 0},  {29, 4, 1, 6, 19, 0},         {31, 4, 1, 6, 21, 0},   {46, 3, 3, 4, 28, 33},
        {56, 2, 3, 3, 26, 0},  {88, 1, 3, 3, 33, 0},         {128, 7, 3, 6, 37, 0},  {134, 0, 3, 1, 0, 0},
        {135, -1, 0, 0, 0, 0}, {164, -1, 0, 0, 0, 0},        {242, -1, 0, 0, 0, 0},  {288, 0, 3, 0, 0, 0},
        {289, -1, 0, 0, 0, 0}, {294, -1, 0, 0, 0, 0},        {298, 3, 3, 4, 27, 15}, {303, -1, 0, 0, 0, 0},
        {327, 0, 3, 3, 32, 0}, {331, 0, 3, 2, 0, 0},         {346, -1, 0, 0, 0, 0},  {347, 0, 1, 5, 0, 0},
        {349, -1, 0, 0, 0, 0}, {0xFFFFFFFF, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const SCommandInfo* info = FindCommandInfo(c.number);
        if (c.mode < 0) {
            EXPECT_EQ(info, nullptr);
            continue;
        }
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->inputMode, c.mode);
        EXPECT_EQ(info->inputFlags, c.flags);
        EXPECT_EQ(info->argumentShape, c.shape);
        EXPECT_EQ(info->cursor, uint32_t(c.cursor));
        EXPECT_EQ(info->inputExtra, c.extra);
    }

    // The position is not simply the distance from 300: 325 gives 27 and 326 gives 41. Numbers
    // without a position give 255.
    EXPECT_EQ(GetBuildingCommandPosition(300), 0);
    EXPECT_EQ(GetBuildingCommandPosition(325), 27);
    EXPECT_EQ(GetBuildingCommandPosition(326), 41);
    EXPECT_EQ(GetBuildingCommandPosition(7), 255);
    EXPECT_EQ(GetBuildingCommandPosition(60000), 255);
    EXPECT_EQ(GetShortcutRow(150), 0);
    EXPECT_EQ(GetShortcutRow(7), 1);
    EXPECT_EQ(GetShortcutRow(8), -1);
    // The rows are shared by the whole program, so they are emptied again for the tests that
    // follow.
    SetShortcutRows({});
}

// Inserting 9, 3, 9, 5 gives 3, 5, 9, 9: a number that is already there is kept and the new row is
// added next to it. LowerBound returns the first of the equal rows, index 2, while Find gives null
// for 4, which would fall between 3 and 5.
TEST(CommandInfoTest, InsertKeepsOrderAndNeverReplaces)
{
    CSortedCommandInfoArray table;
    for (uint32_t n : {9u, 3u, 9u, 5u})
        table.Insert(SCommandInfo{n, uint8_t(n), 3, 4, 0, 0});
    ASSERT_EQ(table.GetCount(), 4);
    EXPECT_EQ(table[0].number, 3u);
    EXPECT_EQ(table[3].number, 9u);
    EXPECT_EQ(table.LowerBound(9), 2);
    EXPECT_EQ(table.Find(4), nullptr);
}

// The shape of a command decides how many arguments a script gets and where they come from. The
// first byte is 200 in each case, so its reading shows: as a signed byte it is 200 - 256 = -56, as
// an unsigned one 200. The fifth argument tells shape 5, which takes template A with 77, from
// shape 6, which takes the fifth byte with 5.
TEST(CommandInfoTest, ScriptArgumentsByShape)
{
    BuildCommandInfoTable();
    struct Case {
        uint16_t number;
        bool passed;
        int count;
        int32_t first, fifth;
    };
    const Case cases[] = {
        {5, true, 0, 0, 0},     // shape 0
        {18, true, 1, -56, 0},  // shape 1: signed byte
        {9, true, 1, 200, 0},   // shape 2: unsigned byte
        {7, true, 3, 200, 0},   // shape 4
        {28, true, 5, 200, 77}, // shape 5: four bytes and template A
        {29, true, 6, 200, 5},  // shape 6
        {289, false, 0, 0, 0},  // no descriptor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        CCommand* command = new CCommand(c.number);
        const uint8_t bytes[6] = {200, 2, 3, 4, 5, 6};
        std::memcpy(command->m_bytes, bytes, 6);
        command->m_templateA = 77;
        SCommandArguments args;
        EXPECT_EQ(GetCommandScriptArguments(*command, &args), c.passed);
        EXPECT_EQ(args.count, c.count);
        // The values are compared just as far as the count reaches, as the rest carry no meaning
        // for the command.
        if (c.count > 0) {
            EXPECT_EQ(args.values[0], c.first);
        }
        if (c.count > 4) {
            EXPECT_EQ(args.values[4], c.fifth);
        }
        command->Release();
    }
}
