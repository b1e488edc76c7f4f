// The text built-ins called as a script calls them, in ns per call, for every family of the
// player and the mission type: the member with a UTF-16 string and an int extra, whose key
// translates to itself with both placeholders filled. Heap allocations per call are counted:
// the finished text is the one allocation of a call (the briefing's page list grows now and
// then on top of it).

#include "core/app/briefing_dialog.h"
#include "interface/controller/game_interface.h"
#include "core/text/translate_callback.h"
#include "core/text/translation.h"
#include "platform/x86/guest_handles.h"
#include "players/mission/mission_builtins.h"
#include "players/mission/mission_script.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/texts/text_builtin_frame.h"
#include "players/world/world_player.h"
#include "script/builtins/native_table.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "world/missions/mission_manager.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

// Every heap block of the program goes through these (operator new and the strings' calloc).
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
namespace {
std::atomic<long> g_allocations{0};
} // namespace
extern "C" void* malloc(size_t n)
{
    ++g_allocations;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t a, size_t b)
{
    ++g_allocations;
    return __libc_calloc(a, b);
}
extern "C" void* realloc(void* p, size_t n)
{
    ++g_allocations;
    return __libc_realloc(p, n);
}

namespace {

constexpr uint32_t kKeyAddress = 0x1000;
constexpr uint32_t kNameAddress = 0x2000;

// The key and one UTF-16 name, as the guest would hold them.
class CBenchTexts : public IScriptGuestMemory {
public:
    bool ReadWord(uint32_t, uint32_t&) override { return false; }
    bool WriteWord(uint32_t, uint32_t) override { return false; }
    bool ReadText(uint32_t address, std::string& text) override
    {
        if (address != kKeyAddress)
            return false;
        text.assign("Player <%0> holds <%1> fields");
        return true;
    }
    bool ReadWideText(uint32_t address, char16_t* buffer, size_t capacity, size_t& length) override
    {
        static const char16_t kName[] = u"Commander";
        if (address != kNameAddress || capacity < std::size(kName))
            return false;
        std::memcpy(buffer, kName, sizeof kName);
        length = std::size(kName) - 1;
        return true;
    }
    uint32_t StoreText(std::string_view) override { return 0; }
};

struct STextGame {
    CGuestHandles handles;
    CBenchTexts texts;
    // The interface keeps the texts (no info line or bar to show them in).
    TRefPtr<CGameInterface> board = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
    CWorld* world = nullptr;
    CMissionScript* mission = nullptr;
    uint32_t missionHandle = 0;
    uint32_t playerHandle = 0;

    STextGame()
    {
        // The key is in the translation table, as the game's keys are.
        ProgramContext().Bind<ITranslator>(&TranslationTableLookup());
        Translate("Player <%0> holds <%1> fields");
        ProgramContext().Bind<CGuestHandles>(&handles);
        GameRecord().interface = board.Get();
        BindMissionBuiltins(true);
        BindPlayerServices(true);
        world = new CWorld();
        world->NewLand(16, 16, 0, 0);
        AddWorld(world, 0, 0);
        mission = new CMissionScript(world, nullptr);
        missionHandle = mission->Handle();
        CPlayer* player = CreatePlayerObject(0, 0, 0, 16, 0, 0, nullptr);
        player->isLocal = 1;
        playerHandle = handles.HandleOf(static_cast<CRefPersistent*>(player->GetWorldPlayer(0)));
        board->AddConsoleTextDisplay(0, 0, 0, 10, 10);
    }
    ~STextGame()
    {
        mission->Release();
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        BindPlayerServices(false);
        BindMissionBuiltins(false);
        GameRecord().interface = nullptr;
        board = TRefPtr<CGameInterface>();
        ProgramContext().Bind<CGuestHandles>(nullptr);
        ResetBriefingDialogState();
        GameRecord() = SGameRecord{};
        ResetWorldServices();
        ProgramContext().Bind<ITranslator>(nullptr);
        Translations().Clear();
    }
};

// The family that starts at range(0), with range(1) leading ints, called with (string, int).
void BM_TextFamily(benchmark::State& state)
{
    STextGame game;
    const int first = int(state.range(0));
    const int leading = int(state.range(1));
    const int index = first + textbuiltins::FamilyOffset(2, 0b01);
    std::vector<uint32_t> words{first < 1254 ? game.playerHandle : game.missionHandle};
    for (int i = 0; i < leading; ++i)
        words.push_back(i == 0 ? 0u : 2u); // slot, line or goal 0; colour 2
    words.push_back(kKeyAddress);
    words.push_back(kNameAddress);
    words.push_back(0);
    SBuiltinCall call;
    call.index = index;
    call.words = words;
    call.memory = &game.texts;
    const long before = g_allocations.load();
    int64_t calls = 0;
    for (auto _ : state) {
        words[size_t(leading + 3)] = uint32_t(calls++); // a new text every call
        call.words = words;
        CallBuiltin(call);
        if (game.mission->Briefings().GetCount() >= 4096) {
            state.PauseTiming();
            game.mission->Briefings().RemoveAll();
            state.ResumeTiming();
        }
    }
    const long allocations = g_allocations.load() - before;
    state.counters["allocs_per_call"] = calls > 0 ? double(allocations) / double(calls) : 0.0;
    state.SetLabel(GetBuiltinDescriptor(index).name);
}
BENCHMARK(BM_TextFamily)
    ->ArgNames({"first", "leading"})
    ->Args({438, 1})
    ->Args({564, 2})
    ->Args({690, 1})
    ->Args({816, 2})
    ->Args({942, 1})
    ->Args({1254, 1})
    ->Args({1380, 2})
    ->Args({1506, 1})
    ->Args({1632, 2})
    ->Args({1758, 1})
    ->Args({1884, 0})
    ->Args({2010, 1});

} // namespace
