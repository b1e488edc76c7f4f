// Two runs of units taking commands into their scripts and waiting out their wait orders, from one
// seed and one command list, must agree on every tick.
#include "unit_fixture.h"

#include "objects/object_round_trip.h"
#include "objects/system/random_streams.h"
#include "support/determinism.h"

namespace {

using namespace unittest;

// Drives four units through a timed command list and hashes their state, to show that equal seeds
// and commands give equal results. Start seeds the game's random stream and places the units,
// Apply and Step change them, StateHash folds their saved bytes and part of the tile plane into
// one number, and Stop puts the map back. Random state and tile planes are global, so a run must
// start by seeding and end by cleaning up, or it would influence the next one.
enum { eMove, eWait, eStop };

class CUnitSimulation : public determinism::ISimulation {
public:
    void Start(uint32_t seed) override
    {
        RandomStates().state[RandomStream::Game] = seed;
        for (int i = 0; i < 4; ++i) {
            CUnit* unit = NewUnit();
            // Seed 7 gives x = 8, 11, 2 and 5 for the four units. The remainder keeps x within 1
            // to 12, and rows 2, 5, 8 and 11 keep the units apart for every seed.
            const int x = 1 + int((seed + 3u * uint32_t(i)) % 12u);
            EXPECT_EQ(unit->PlaceOnTile(x, 2 + 3 * i, 0, (seed * 32u) & 0xE0, 1, 0), 1);
            m_units.push_back(unit);
        }
    }
    void Apply(const determinism::SCommand& c) override
    {
        // The remainder maps any unit number in a command onto an existing unit.
        CUnit* unit = m_units[size_t(c.a) % m_units.size()];
        if (c.kind == eWait) {
            unit->SetOrderArg4(OrderNumber::Wait, int16_t(c.b));
            return;
        }
        CCommand* command = new CCommand(c.kind == eMove ? 7 : 5);
        command->m_bytes[0] = uint8_t(c.b);
        command->m_bytes[1] = uint8_t(c.c);
        unit->ReceiveCommand(command);
        // Gives up the reference held since creation, and only after the unit has received the
        // command.
        command->Release();
    }
    void Step() override
    {
        for (CUnit* unit : m_units)
            unit->Tick(0);
    }
    uint64_t StateHash() override
    {
        uint64_t hash = determinism::kHashStart;
        for (CUnit* unit : m_units) {
            const std::vector<uint8_t> bytes = objecttest::SaveObject(unit);
            hash = determinism::HashBytes(bytes.data(), bytes.size(), hash);
        }
        // Tile words count as well, so a difference left on the map shows even when the units'
        // saved bytes agree.
        return determinism::HashBytes(Planes().tileWord, 16 * kPlaneSize * sizeof(uint32_t), hash);
    }
    void Stop() override
    {
        for (CUnit* unit : m_units)
            unit->Release();
        // The same simulation object is started again later, and Start appends; released pointers
        // left here would be ticked and saved.
        m_units.clear();
        // Comes after the releases, so that whatever the units left in these tile words is
        // overwritten.
        PrepareTilesAgain();
    }

private:
    static void PrepareTilesAgain()
    {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                Planes().tileWord[TileIndex(x, y)] = TileWord::kTunnel;
    }
    std::vector<CUnit*> m_units;
};

class UnitDeterminism : public UnitTest {};

TEST_F(UnitDeterminism, TwoRunsAgreeOnEveryTick)
{
    const std::vector<determinism::SCommand> commands = {
        {2, eMove, 0, 9, 4}, {3, eWait, 1, 5, 0}, {5, eMove, 2, 3, 3},  {6, eStop, 0, 0, 0},
        {8, eWait, 3, 0, 0}, {9, eWait, 1, 2, 0}, {12, eMove, 1, 7, 7}, {15, eStop, 2, 0, 0},
    };
    CUnitSimulation first;
    CUnitSimulation second;
    EXPECT_EQ(determinism::FindDivergence(first, second, 7, commands, 24), -1);

    // The hash sees what the commands do: a run without the first move differs from its tick on.
    const std::vector<uint64_t> with = determinism::Run(first, 7, commands, 24);
    // Skipping the first entry drops the move of tick 2, so hash 1 must still agree and hash 2
    // must not.
    const std::vector<uint64_t> without =
        determinism::Run(second, 7, std::vector<determinism::SCommand>(commands.begin() + 1, commands.end()), 24);
    EXPECT_EQ(with[1], without[1]);
    EXPECT_NE(with[2], without[2]);
}

} // namespace
