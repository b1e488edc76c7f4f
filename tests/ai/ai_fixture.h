#pragma once
// Computer players in one 64 x 64 world: the program's factory gives every world player its
// CAIPlayer; the parameter database holds the chooser's small technology tree of race 1 and
// building tables of race 1 whose (kind, sub-kind) pairs fill the building slots. Script words of
// world players come from a handle table of the test's own.

#include "ai/ai_player.h"
#include "ai/ai_services.h"
#include "platform/x86/guest_handles.h"
#include "script/builtins/native_table.h"
#include "tests/players/tech/design_chooser_fixture.h"
#include "tests/script/script_test_fakes.h"
#include "units/unit_services.h"
#include "world/world.h"

#include <string>
#include <vector>

namespace aitest {

using techtest::K;
using techtest::Rec;

// Building tables of race 1 after the chooser's tables, and one of race 2.
enum BuildingTable : int32_t { HqTable = choosertest::NeutralChassis + 1, RadarA, RadarB, RadarC, MineTable, AlienHq };

inline SParameterFile AIFile()
{
    SParameterFile f = choosertest::ChooserFile();
    using partest::Table;
    auto building = [](const char* name, int32_t kind, int32_t subKind) {
        return Rec(name, 0x10101, {{33, kind}, {34, subKind}});
    };
    f.tables.push_back(Table(1, 4, {building("Hq", 1, 0)}));
    f.tables.push_back(Table(1, 4, {building("RadarA", 0, 1)}));
    f.tables.push_back(Table(1, 4, {building("RadarB", 0, 1)}));
    f.tables.push_back(Table(1, 4, {building("RadarC", 0, 1)}));
    f.tables.push_back(Table(1, 4, {building("Mine", 4, 0)}));
    f.tables.push_back(Table(2, 4, {building("AlienHq", 1, 0)}));
    return f;
}

class AITest : public playertest::PlayersTest {
protected:
    void SetUp() override
    {
        BindComputerPlayers(true);
        PlayersTest::SetUp();
        BindUnitServices(&handles);
        BindComputerPlayers(true); // the built-ins again, over what the units bound
        techtest::LoadProgramDatabase(AIFile());
        world = EnterWorld(0, 0, 0, 64, 64);
        SetCurrentWorld(world);
    }
    void TearDown() override
    {
        SetCurrentWorld(nullptr);
        PlayersTest::TearDown();
        StopParameterDatabase();
        BindUnitServices(nullptr);
        BindComputerPlayers(false);
    }

    // A player of race 1 in slot `index` (type 2: a computer player) with its world player's
    // start point marked used on the level.
    CPlayer* MakePlayer(int index, int32_t type = CPlayer::kComputerPlayerType, bool start = true)
    {
        CPlayer* player = EnterPlayer(index);
        player->race = 1;
        player->playerType = type;
        player->tech->BuildAvailableTypes(player, 1);
        world->levelInfo.slots[index].slotFlags = start ? 1u : 0u;
        if (CAIPlayer* ai = AI(player))
            ai->FillBuildingSlotTypes();
        return player;
    }
    static CAIPlayer* AI(CPlayer* player) { return AIPlayerOf(player->GetWorldPlayer(0)); }

    // Runs the world player's tick for world ticks from..to (the world's counter set to each).
    void RunTicks(CPlayer* player, int32_t from, int32_t to)
    {
        for (int32_t t = from; t <= to; ++t) {
            world->tickCount = t;
            player->GetWorldPlayer(0)->AIPlayerTick(uint32_t(t));
        }
    }

    // Calls a built-in with the receiver's word first; what it reports goes to `screen`.
    uint32_t Call(int index, CRefPersistent* receiver, std::vector<uint32_t> args)
    {
        args.insert(args.begin(), receiver != nullptr ? handles.HandleOf(receiver) : 0u);
        SBuiltinCall call;
        call.index = index;
        call.words = args;
        call.memory = &memory;
        return CallBuiltin(call);
    }

    // Guest texts for the built-ins with string arguments: address i + 1 is text i.
    class CTexts : public IScriptGuestMemory {
    public:
        bool ReadWord(uint32_t, uint32_t&) override { return false; }
        bool WriteWord(uint32_t, uint32_t) override { return false; }
        bool ReadText(uint32_t address, std::string& text) override
        {
            if (address == 0 || address > texts.size())
                return false;
            text = texts[address - 1];
            return true;
        }
        uint32_t StoreText(std::string_view text) override
        {
            texts.emplace_back(text);
            return uint32_t(texts.size());
        }
        std::vector<std::string> texts;
    };
    uint32_t Text(const char* text) { return memory.StoreText(text); }

    CGuestHandles handles;
    CTexts memory;
    CRecordingPrinter screen;
    CWorld* world = nullptr;
};

} // namespace aitest
