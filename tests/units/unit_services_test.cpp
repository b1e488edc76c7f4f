// The binding of the units into the program, and the sample unit script driving a unit through
// the order built-ins.
#include "unit_fixture.h"

#include "objects/designs/unit_design.h"
#include "objects/sight/object_search.h"
#include "objects/system/object_creation.h"
#include "script/builtins/native_table.h"
#include "units/movement/move_limiters.h"
#include "world/services/object_model_services.h"

namespace {

using namespace unittest;

// Calls units the way the rest of the program reaches them: through numbered order built-ins, the
// game-step counters, and the naming and search services. BindUnitServices ties those services to
// the fixture's handles. That binding is program-wide, so each test that clears it with nullptr
// binds the handles again before it ends. The last test gives similar orders as commands, which a
// script loaded from the build directory turns into movement.
class UnitServicesTest : public UnitTest {};

TEST_F(UnitServicesTest, BindingServesTheOrderBuiltinsTheCountersAndTheNames)
{
    EXPECT_TRUE(IsBuiltinBound(97));
    EXPECT_TRUE(IsBuiltinBound(108));
    CUnit* unit = MakeUnit();
    // The words are the receiver's handle, tile x, tile y and layer. The checks below find 12 and
    // 14 as the target tile, and layer 1 as bit 2 of the target mode.
    const uint32_t words[] = {handles.HandleOf(unit), 12, 14, 1};
    SBuiltinCall moveTo{108, words};
    CallBuiltin(moveTo);
    // An idle unit starts the move at once.
    EXPECT_EQ(unit->GetOrder().command, 0);
    EXPECT_EQ(unit->GetState(), UnitState::Moving);
    EXPECT_EQ(unit->Motion().targetTileX, 12);
    EXPECT_EQ(unit->Motion().targetTileY, 14);
    EXPECT_EQ(unit->Motion().targetMode & 2, 2) << "on layer 1";
    // The stop takes only a receiver, so the span covers just the first word. The unit is already
    // moving, so the order stays recorded as command 12 instead of being used up at once like the
    // move.
    SBuiltinCall stop{97, std::span<const uint32_t>(words, 1)};
    CallBuiltin(stop);
    EXPECT_EQ(unit->GetOrder().command, 12);
    const uint32_t nobody[] = {0, 1, 2, 3};
    SBuiltinCall orphan{108, nobody};
    EXPECT_EQ(CallBuiltin(orphan), 0u) << "a null receiver does nothing";

    CObjectModelServices game;
    // The limiters are shared by the program, so they are reset first and the window total counts
    // only the requests made here.
    ResetMoveLimiters();
    RouteLimiter().Request();
    for (int t = 0; t < CMoveLimiter::kWindow; ++t)
        game.AdvanceUnitCounters();
    EXPECT_EQ(RouteLimiter().GetWindowTotal(), 0) << "the game step advances the limiters";
    // The total is already 0 here, so without a fresh request the check of the new-game reset
    // would pass even if nothing were reset.
    RouteLimiter().Request();
    game.InitUnitCounters();
    EXPECT_EQ(RouteLimiter().GetWindowTotal(), 0) << "a new game resets them";

    CreationServices::Get().SetObjectName(unit, CRefWString(u"Rover 1"));
    EXPECT_TRUE(unit->GetName().View() == u"Rover 1");
    CRefWString typeName;
    CreationServices::Get().GetTypeName(&typeName, CUnitDesign(unit));
    EXPECT_TRUE(typeName.View() == u"translateUnit")
        << "a unit without a design is named after its type (keys untranslated)";

    BindUnitServices(nullptr);
    EXPECT_EQ(UnitScriptHandles(), nullptr);
    RouteLimiter().Request();
    game.InitUnitCounters();
    EXPECT_EQ(RouteLimiter().GetWindowTotal(), 1) << "unbound: the game step leaves them alone";
    BindUnitServices(&handles);
}

// The searches count a standing aircraft as a ground unit only while nothing is pending: neither
// an order that has not started nor a make-way request.
TEST_F(UnitServicesTest, SearchesSeeTheUnitsPendingOrderAndMakeWayRequest)
{
    CUnit* unit = MakeUnit();
    CUnitSearchServices& search = SearchServices::Get();
    EXPECT_FALSE(search.HasPendingValue(*unit)) << "a unit just placed";
    unit->Motion().makeWayRequest = 0xF3;
    EXPECT_TRUE(search.HasPendingValue(*unit)) << "asked to step aside";
    // With the request gone again, the answers below depend on the order alone.
    unit->Motion().makeWayRequest = 0;
    const uint32_t words[] = {handles.HandleOf(unit), 12, 14, 1};
    SBuiltinCall moveTo{108, words};
    CallBuiltin(moveTo);
    EXPECT_FALSE(search.HasPendingValue(*unit)) << "an idle unit starts its move at once";
    SBuiltinCall stop{97, std::span<const uint32_t>(words, 1)};
    CallBuiltin(stop);
    ASSERT_NE(unit->GetOrder().command, 0);
    EXPECT_TRUE(search.HasPendingValue(*unit)) << "the stop waits while the unit moves";

    BindUnitServices(nullptr);
    // The stop is still waiting on this unit, so the answer changes only because the binding is
    // gone.
    EXPECT_FALSE(SearchServices::Get().HasPendingValue(*unit)) << "unbound: nothing is pending";
    BindUnitServices(&handles);
}

TEST_F(UnitServicesTest, SampleScriptMovesAndStops)
{
    const auto path = std::filesystem::path(TORVANE_BUILD_DIR) / "data/Scripts/Units/UnarmedAirB.qso";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    // A missing file reads as an empty vector, so the test stops here with the path rather than
    // failing later in the module load.
    ASSERT_GT(file.size(), 20u) << path;
    testsupport::TempDir dir;
    dir.Write("Move.qso", file);
    FileSystem().RegisterPath(dir.Path().string().c_str(), "Move.qso");
    // Built under the default key of unarmed flying units (the fixture's script holds the ground one).
    const SKey16 unitKey = MakeUnitScriptKey(9, 1);
    FileKey key{};
    std::copy(std::begin(unitKey.bytes), std::end(unitKey.bytes), key.begin());
    CScriptModule* module = LoadScriptModuleByKey(key);
    ASSERT_NE(module, nullptr);

    CUnit* unit = MakeUnit();
    unit->SetScriptModule(module);
    // The test gives up its own reference; from here on the module is used only through the unit.
    module->Release();
    ASSERT_EQ(unit->PlaceOnTile(2, 2, 0, 0, 1, 0), 1);
    CCommand* move = Command(7, {9, 11, 0});
    unit->ReceiveCommand(move);
    EXPECT_EQ(unit->GetState(), UnitState::Moving) << "a move to the tile";
    EXPECT_EQ(unit->Motion().targetTileX, 9);
    EXPECT_EQ(unit->Motion().targetTileY, 11);
    // A move stays the running command until it is finished. The stop further down leaves no
    // running command, although its order 12 is still recorded in the unit.
    EXPECT_EQ(unit->GetRunningCommand(), move) << "busy with the move";
    CCommand* stop = Command(5);
    unit->ReceiveCommand(stop);
    EXPECT_EQ(unit->GetOrder().command, 12);
    EXPECT_EQ(unit->GetRunningCommand(), nullptr) << "the stop is done at once";
    EXPECT_EQ(unit->Tick(0), 1);
    // Checked after the tick, so script errors from both commands and from the tick itself are
    // caught.
    EXPECT_TRUE(m_script.errors.empty());
    move->Release();
    stop->Release();
    FileSystem().Unregister("Move.qso");
}

} // namespace
