// The host's game setup screen on the sample data, made from its dialog resource over a session
// hosted on the tests' in-process network: a host who seats himself in a slot the map does not
// have is moved back into view by the next redraw, and the conquest game type's option row shows
// its values and sends the host's choice.
#include "core/io/files/file_system.h"
#include "net/net_game_link.h"
#include "net/net_session.h"
#include "screens/multiplayer/multiplayer_screens.h"
#include "support/memory_network.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "ui/dialog.h"
#include "ui/text/game_font.h"
#include "ui/toolkit.h"
#include "world/game/game_session.h"
#include "world/game/program_world_layer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace multiplayer_screens_test {
namespace {

constexpr int32_t kSlotName = 1325;
constexpr int32_t kOptionCaption = 1357;
constexpr int32_t kOptionValue = 1118;

class CNoGame : public INetGameLink {
public:
    uint32_t GameTick() override { return 0; }
    void ApplyNetCommand(const uint8_t*, uint32_t, int) override {}
};

class MultiplayerScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileSystem().Reset();
        FileSystem().MountDataPath((std::string(TORVANE_BUILD_DIR) + "/data/>").c_str());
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
        // The provider screen starts the session and binds its notifications; then the host's
        // setup screen opens on the hosted session.
        providers = TRefPtr<CDialog>::Adopt(new CDialog);
        providers->Create(kDialogVisible | kDialogPixels, {0, 0, 640, 480}, nullptr);
        screens->ProviderScreen(providers.Get(), 1, 0, 0);
        session->SelectServiceProvider(0);
        ASSERT_NE(session->HostSession(u"Test", u"Host", u"", -1), 0);
        dialog = TRefPtr<CDialog>::Adopt(new CDialog);
        ASSERT_NE(dialog->CreateFromResource("DIALOGFF06", nullptr), 0);
        ASSERT_EQ(dialog->Open(MultiplayerScreenProcedure(6), 0, 0, 0), 1);
        ASSERT_TRUE(Run([&] {
            return MpSetup().HasMap() && MpSetup().HasGameType() && MpSetup().Slot(0).type == SlotType::kHuman;
        })) << "the host chose the first map and game type and seated himself";
    }
    void TearDown() override
    {
        if (dialog)
            dialog->EndDialog(0);
        screens.reset();
        ProgramContext().Bind<CMultiplayerScreens>(nullptr);
        if (session)
            session->CloseSession();
    }

    // Delivers and runs network ticks until the condition holds.
    bool Run(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 5000 && !condition(); ++i) {
            network.Pump();
            session->WaitForSendThread();
            session->NetworkTick();
        }
        return condition();
    }
    CMultiplayerSetup& MpSetup() { return screens->Setup(); }
    bool Shown(int32_t id)
    {
        auto* control = dynamic_cast<CControl*>(dialog->GetItem(id));
        return control != nullptr && (control->GetStateBits() & kControlHidden) == 0;
    }

    CProgramWorldLayer layer{CurrentGameSession()};
    CToolkit toolkit;
    CToolkitScope scope{toolkit};
    CMemoryNetwork network;
    CNoGame game;
    std::unique_ptr<CNetSession> session;
    std::unique_ptr<CMultiplayerScreens> screens;
    TRefPtr<CDialog> providers;
    TRefPtr<CDialog> dialog;
};

TEST_F(MultiplayerScreensTest, AHostSeatedBeyondTheMapsStartPositionsIsMovedIntoView)
{
    // The sample map has two start positions: slots 0 and 1 show, slot 5 does not.
    EXPECT_TRUE(Shown(kSlotName + 1));
    EXPECT_FALSE(Shown(kSlotName + 5));
    // The host picks himself (his slot list's third entry) for slot 5: his seat moves there.
    screens->SetupScreen(dialog.Get(), kMessageComboChange, kSlotName + 5, 2, true);
    ASSERT_TRUE(Run([&] { return MpSetup().Slot(5).type == SlotType::kHuman; }));
    EXPECT_EQ(MpSetup().Slot(0).type, SlotType::kOpen);
    // The redraw finds him in a hidden seat and seats him in the first open one shown.
    screens->RefreshSlots();
    ASSERT_TRUE(Run([&] { return MpSetup().Slot(0).type == SlotType::kHuman; }));
    EXPECT_EQ(MpSetup().Slot(5).type, SlotType::kOpen);
    EXPECT_EQ(MpSetup().SlotOf(session->LocalSlot()), 0);
}

TEST_F(MultiplayerScreensTest, TheGameTypesOptionRowShowsAndTheHostsChoiceIsSent)
{
    // The conquest game type (the first by name) offers one row: its caption and a box of two
    // values at the first; the other rows stay hidden.
    EXPECT_TRUE(Shown(kOptionCaption));
    EXPECT_TRUE(Shown(kOptionValue));
    EXPECT_FALSE(Shown(kOptionValue + 1));
    auto* box = dynamic_cast<CComboBox*>(dialog->GetItem(kOptionValue));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetList(), nullptr);
    EXPECT_EQ(box->GetList()->GetCount(), 2);
    EXPECT_EQ(box->GetList()->GetCurSel(), 0);
    // The host's choice goes to everybody and comes back as the setting; a value the row does not
    // have is not sent.
    screens->SetupScreen(dialog.Get(), kMessageComboChange, kOptionValue, 1, true);
    ASSERT_TRUE(Run([&] { return MpSetup().Settings().options[0] == 1; }));
    EXPECT_EQ(box->GetList()->GetCurSel(), 1);
    screens->SetupScreen(dialog.Get(), kMessageComboChange, kOptionValue, 7, true);
    Run([] { return false; });
    EXPECT_EQ(MpSetup().Settings().options[0], 1);
}

} // namespace
} // namespace multiplayer_screens_test
