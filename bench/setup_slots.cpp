// The game setup screen's redraw of its player slots (`RefreshSlots`, after every change and every
// second): the host's screen built from its dialog resource on the sample data, hosting a session
// over the tests' in-process network, with the conquest game type (whose event 9, asked for every
// shown slot, lets players choose races) on the sample map "First", the host and a computer player
// seated. Beside it one slot's redraw (`ShowSlot`, event 9 included): a map with 15 start
// positions redraws 15 of them. Goal: the whole redraw under 1 ms.
#include "build_config.h"
#include "core/io/files/file_system.h"
#include "net/net_game_link.h"
#include "net/net_session.h"
#include "screens/multiplayer/multiplayer_screens.h"
#include "tests/support/memory_network.h"
#include "ui/controls/combo_box.h"
#include "ui/dialog.h"
#include "ui/text/game_font.h"
#include "ui/toolkit.h"
#include "world/game/game_session.h"
#include "world/game/program_world_layer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

class CBenchGame : public INetGameLink {
public:
    uint32_t GameTick() override { return 0; }
    void ApplyNetCommand(const uint8_t*, uint32_t, int) override {}
};

// The sample data, a toolkit with a font, the hosted session and the host's setup screen.
struct SSetupBench {
    CProgramWorldLayer layer{CurrentGameSession()};
    CToolkit toolkit;
    CToolkitScope scope{toolkit};
    CMemoryNetwork network;
    CBenchGame game;
    std::unique_ptr<CNetSession> session;
    std::unique_ptr<CMultiplayerScreens> screens;
    TRefPtr<CDialog> providers;
    TRefPtr<CDialog> dialog;
    bool ready = false;

    // Delivers and runs the network ticks until the condition holds (at most a few thousand).
    bool Run(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 5000 && !condition(); ++i) {
            network.Pump();
            session->WaitForSendThread();
            session->NetworkTick();
        }
        return condition();
    }

    SSetupBench()
    {
        CFileSystem& files = FileSystem();
        files.Reset();
        files.MountPattern(TORVANE_DEFAULT_DATA_DIR, ">");
        layer.InitHashTables();
        layer.InitWorld();
        SFontRecord record;
        record.face = "Sans";
        record.height = 12;
        SFontSource source;
        source.useCache = false;
        toolkit.AddFont(CGameFont::Create(record, 1.0f, source));

        session = std::make_unique<CNetSession>([this] { return network.CreatePeer(); }, game);
        screens = std::make_unique<CMultiplayerScreens>(*session);
        ProgramContext().Bind<CMultiplayerScreens>(screens.get());
        // The provider screen starts the session and binds its notifications; the session list
        // hosts; the host's setup screen opens.
        providers = TRefPtr<CDialog>::Adopt(new CDialog);
        providers->Create(kDialogVisible | kDialogPixels, {0, 0, 640, 480}, nullptr);
        screens->ProviderScreen(providers.Get(), 1, 0, 0);
        session->SelectServiceProvider(0);
        if (session->HostSession(u"Bench", u"Host", u"", -1) == 0) {
            std::fprintf(stderr, "The session could not be hosted.\n");
            return;
        }
        dialog = TRefPtr<CDialog>::Adopt(new CDialog);
        if (dialog->CreateFromResource("DIALOGFF06", nullptr) == 0 ||
            dialog->Open(MultiplayerScreenProcedure(6), 0, 0, 0) != 1) {
            std::fprintf(stderr, "The host's setup screen could not be made.\n");
            return;
        }
        CMultiplayerSetup& setup = screens->Setup();
        if (!Run([&] { return setup.HasMap() && setup.HasGameType() && setup.Slot(0).type == SlotType::kHuman; })) {
            std::fprintf(stderr, "The host did not choose the sample map and game type and seat itself.\n");
            return;
        }
        // The first computer player in the second seat, as the seat's choice list picks it.
        screens->SetupScreen(dialog.Get(), kMessageComboChange, 1326, 3, true);
        if (!Run([&] { return setup.Slot(1).type == SlotType::kComputer; })) {
            std::fprintf(stderr, "The computer player was not seated.\n");
            return;
        }
        ready = true;
    }
    ~SSetupBench()
    {
        if (dialog)
            dialog->EndDialog(0);
        screens.reset();
        ProgramContext().Bind<CMultiplayerScreens>(nullptr);
        session->CloseSession();
    }
};

SSetupBench& Bench()
{
    static SSetupBench bench;
    return bench;
}

void BM_RefreshSetupSlots(benchmark::State& state)
{
    SSetupBench& bench = Bench();
    if (!bench.ready) {
        state.SkipWithError("no setup screen");
        return;
    }
    for (auto _ : state)
        bench.screens->RefreshSlots();
}
BENCHMARK(BM_RefreshSetupSlots)->Unit(benchmark::kMicrosecond);

void BM_ShowSetupSlot(benchmark::State& state)
{
    SSetupBench& bench = Bench();
    if (!bench.ready) {
        state.SkipWithError("no setup screen");
        return;
    }
    for (auto _ : state)
        bench.screens->ShowSlot(1);
}
BENCHMARK(BM_ShowSetupSlot)->Unit(benchmark::kMicrosecond);

} // namespace
