#include "interface/interface_state.h"

#include "core/console/console.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "interface/layout/interface_mode.h"
#include "interface_fakes.h"
#include "render/camera/views.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct SBlock {
    void* data = nullptr;
    int length = 0;
    ~SBlock() { std::free(data); }
};

TRefPtr<CDialog> OpenPlain(SInterfaceScope&)
{
    TRefPtr<CDialog> d = TRefPtr<CDialog>::Adopt(new CDialog);
    d->Create(kDialogVisible | kDialogPixels, SUiRect{0, 0, 10, 10}, nullptr);
    d->Open(nullptr, 0, 0, 0);
    return d;
}

TEST(InterfaceStateTest, ShellStartsBeforeAnyModeWithClearedRecords)
{
    SInterfaceScope scope;
    scope.state.flags |= kInterfaceInputOff | kInterfaceScrollOff;
    scope.state.exitAnswer = 3;
    scope.state.currentViewport = 2;
    {
        CInterfaceShell shell;
        EXPECT_EQ(scope.state.mode, kInterfaceModeNone);
        EXPECT_EQ(scope.state.flags, kInterfaceInitialFlags);
        EXPECT_EQ(scope.state.currentViewport, -1);
        EXPECT_EQ(scope.state.exitAnswer, -1);
        EXPECT_EQ(scope.state.endMissionAnswer, -1);
        for (const SClickRecord& click : scope.state.clicks)
            EXPECT_EQ(click.time, kNoClick);
        EXPECT_EQ(Cameras().viewsEnabled, 0);
    }
    // Destruction tears the interface down: views deleted, windows and style tables gone.
    EXPECT_NE(std::find(scope.host.calls.begin(), scope.host.calls.end(), "DeleteViewports"), scope.host.calls.end());
    EXPECT_EQ(scope.toolkit.GetWindowCount(), 0);
}

TEST(InterfaceStateTest, ConsoleEntriesRegisterOnceAndWork)
{
    SInterfaceScope scope;
    CConsole console;
    EXPECT_EQ(RegisterInterfaceConsoleVariables(console), 1);
    EXPECT_EQ(scope.state.variablesRegistered, 1);
    const int entries = console.GetEntryCount();
    EXPECT_EQ(RegisterInterfaceConsoleVariables(console), 0);
    EXPECT_EQ(scope.state.variablesRegistered, 0);
    EXPECT_EQ(console.GetEntryCount(), entries);

    EXPECT_EQ(console.ExecuteLine("GameInterface.AutoFlip 1", 0), 1);
    EXPECT_TRUE(scope.state.Has(kInterfaceAutoFlip));
    EXPECT_EQ(console.ExecuteLine("GameInterface.AutoFlip 0", 0), 1);
    EXPECT_FALSE(scope.state.Has(kInterfaceAutoFlip));
    EXPECT_EQ(console.ExecuteLine("interface.WheelZoomFactor 101", 0), 0);
    EXPECT_EQ(scope.state.wheelZoomFactor, 36);
    EXPECT_EQ(console.ExecuteLine("interface.WheelZoomFactor 100", 0), 1);
    EXPECT_EQ(scope.state.wheelZoomFactor, 100);
}

TEST(InterfaceStateTest, ScreenSizeClearsQuitAndSuspendBits)
{
    SInterfaceScope scope;
    scope.state.flags = kInterfaceInitialFlags | kInterfaceQuitOnFrontEnd | kInterfaceQuitOnDialogEnd | 0x80000000u;
    SetInterfaceScreenSize(800, 600);
    EXPECT_EQ(scope.state.screenWidth, 800);
    EXPECT_EQ(scope.state.screenHeight, 600);
    EXPECT_EQ(scope.state.flags, kInterfaceInitialFlags);
}

TEST(InterfaceStateTest, KnownPlayerSkipsToTheMainMenuOnlyWhenNoScreenIsChosen)
{
    struct SCase {
        const char* name;
        uint32_t code;
        uint32_t expected;
    } cases[] = {
        {"Ann", 0x00120000, 0x00120001},
        {"Ann", 0x00120005, 0x00120005},
        {"", 0x00120000, 0x00120000},
    };
    for (const SCase& c : cases) {
        SInterfaceScope scope;
        scope.host.playerName = c.name;
        scope.state.screenCode = c.code;
        SkipProfilesWhenPlayerKnown();
        EXPECT_EQ(scope.state.screenCode, c.expected) << c.name << " " << c.code;
    }
}

TEST(InterfaceStateTest, ClosingWindowsByModeBits)
{
    struct SCase {
        uint32_t bits;
        bool gameClosed;
        bool frontEndClosed;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}};
    for (const SCase& c : cases) {
        SInterfaceScope scope;
        SInterfaceState& s = scope.state;
        s.bar = OpenPlain(scope);
        s.miniMap = OpenPlain(scope);
        s.infoPanel = OpenPlain(scope);
        s.consoleStrip = OpenPlain(scope);
        s.frontEndScreen = OpenPlain(scope);
        s.frontEndBackground = OpenPlain(scope);
        CDialog* bar = s.bar.Get();
        CloseInterfaceWindows(c.bits);
        EXPECT_EQ(!s.bar && !s.miniMap && !s.infoPanel && !s.consoleStrip, c.gameClosed) << c.bits;
        EXPECT_EQ(!s.frontEndScreen && !s.frontEndBackground, c.frontEndClosed) << c.bits;
        EXPECT_EQ(scope.toolkit.FindWindow(bar) < 0, c.gameClosed) << c.bits;
    }
}

int SaveToBlock(SBlock* block)
{
    CObjectStream writer(std::make_unique<CMemoryStream>(&block->data, &block->length, kStreamWrite));
    const int result = SaveInterfaceState(writer);
    writer.Detach();
    return result;
}

int LoadFromBlock(SBlock* block)
{
    CObjectStream reader(std::make_unique<CMemoryStream>(&block->data, &block->length, kStreamRead));
    const int result = LoadInterfaceState(reader);
    reader.Detach();
    return result;
}

// A world in every slot, so that the load shows each stored world.
struct SFilledWorldSlots {
    CWorld* worlds[4] = {};
    SFilledWorldSlots()
    {
        for (int i = 0; i < 4; ++i)
            SetWorldSlot(i, reinterpret_cast<CWorld*>(uintptr_t(0x1000 + 0x100 * i)));
    }
    ~SFilledWorldSlots()
    {
        for (int i = 0; i < 4; ++i)
            SetWorldSlot(i, nullptr);
    }
};

TEST(InterfaceStateTest, SavedRecordRoundTrips)
{
    SBlock block;
    {
        SInterfaceScope scope;
        scope.state.flags = kInterfacePanelShown | kInterfaceSideViews | kInterfaceScrollOff;
        scope.host.viewports[2] = false; // no viewport: stored as -1
        ASSERT_EQ(SaveToBlock(&block), 1);
    }
    int32_t words[8];
    ASSERT_EQ(block.length, 4 + 32);
    std::memcpy(words, static_cast<char*>(block.data) + 4, 32);
    const int32_t expected[8] = {0, -1, -1, 0x10, 0, 0x80, 1, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(words[i], expected[i]) << i;

    SFilledWorldSlots slots;
    SInterfaceScope scope;
    scope.state.mode = kInterfaceModeEditor;
    scope.state.flags = kInterfaceInputOff;
    ASSERT_EQ(LoadFromBlock(&block), 1);
    // Viewport 0 shows world 0 again; the -1 entries leave their viewports alone.
    ASSERT_EQ(scope.host.shown.size(), 1u);
    EXPECT_EQ(scope.host.shown[0], std::make_pair(0, 0));
    EXPECT_NE(std::find(scope.host.calls.begin(), scope.host.calls.end(), "editor panel 1"), scope.host.calls.end());
    EXPECT_NE(std::find(scope.host.calls.begin(), scope.host.calls.end(), "editor map 0"), scope.host.calls.end());
    EXPECT_FALSE(scope.state.Has(kInterfaceInputOff));
    EXPECT_TRUE(scope.state.Has(kInterfaceScrollOff));
}

TEST(InterfaceStateTest, StoredWorldIndexOutsideTheSlotsIsRefused)
{
    for (int32_t bad : {4, -2, 0x7FFFFFFF}) {
        SBlock block;
        {
            SInterfaceScope scope;
            ASSERT_EQ(SaveToBlock(&block), 1);
        }
        std::memcpy(static_cast<char*>(block.data) + 4 + 4, &bad, 4);
        SFilledWorldSlots slots;
        SInterfaceScope scope;
        scope.state.flags = 0;
        EXPECT_EQ(LoadFromBlock(&block), 0) << bad;
        EXPECT_TRUE(scope.host.shown.empty());
        EXPECT_EQ(scope.state.flags, 0u);
    }
}

TEST(InterfaceStateTest, TruncatedRecordFailsTheLoad)
{
    SBlock block;
    {
        SInterfaceScope scope;
        ASSERT_EQ(SaveToBlock(&block), 1);
    }
    block.length -= 4;
    SFilledWorldSlots slots;
    SInterfaceScope scope;
    scope.state.flags = kInterfaceInputOff;
    EXPECT_EQ(LoadFromBlock(&block), 0);
    EXPECT_TRUE(scope.state.Has(kInterfaceInputOff));
}

} // namespace

#include "interface/controller/game_interface_service.h"
#include "interface/layout/interface_layout.h"
#include "world/game/game_session.h"
#include "world/missions/mission_manager.h"
#include "interface/interface_host.h"
#include "ui/input.h"
#include "ui/tooltips/two_stage_tooltip.h"

namespace {

TEST(GameInterfaceServiceTest, StartUpPreparesAndShutdownTearsDown)
{
    SInterfaceState state;
    CToolkit toolkit;
    CInterfaceStateScope stateScope(state);
    CToolkitScope toolkitScope(toolkit);
    CGameInterfaceService service(CurrentGameSession());
    state.mode = 0;
    state.exitAnswer = 7;
    service.SetInterfaceScreenSize(1024, 768);
    service.CreateInterface();
    EXPECT_TRUE(service.HasInterface());
    EXPECT_EQ(&InterfaceHost(), static_cast<IInterfaceHost*>(&service));
    EXPECT_EQ(state.mode, kInterfaceModeNone);
    EXPECT_EQ(state.exitAnswer, -1);
    service.LayoutInterface(1024, 768); // before any mode: nothing to build
    EXPECT_EQ(state.screenWidth, 1024);
    EXPECT_FALSE(state.bar);
    state.mode = kInterfaceModeFrontEnd;
    service.DestroyInterface();
    EXPECT_FALSE(service.HasInterface());
    EXPECT_NE(&InterfaceHost(), static_cast<IInterfaceHost*>(&service));
    // Without an interface there is no mode: a layout pass that comes later in the shutdown (the
    // game flow's end of a kept video background) builds nothing and holds no compass picture,
    // which would otherwise outlive the texture table.
    EXPECT_EQ(state.mode, kInterfaceModeNone);
    LayoutInterface(1024, 768, "Default", 0);
    EXPECT_EQ(state.compass, nullptr);
}

// The program's host answers the mission's mask of hidden parts from the campaign state, where
// the campaign built-ins keep it and games save it; the bits above the mask are not parts.
TEST(GameInterfaceServiceTest, TheHiddenPartsAreTheCampaignStatesPartMask)
{
    CGameInterfaceService service(CurrentGameSession());
    uint32_t& flags = MissionManager().State().interfaceFlags;
    flags = 0x1000000 | 0x10;
    EXPECT_EQ(service.HideMask(), 0x1000010u);
    flags |= 0x80000000u;
    EXPECT_EQ(service.HideMask(), 0x1000010u);
    flags = 0;
    EXPECT_EQ(service.HideMask(), 0u);
}

// Until the console window exists the console's output goes to the terminal: each message a line
// of plain text, the side colours of player names and other tags left out, a message that does
// not end its line ended there (so a console answer that follows starts a line of its own).
TEST(GameInterfaceServiceTest, ConsoleOutputReachesTheTerminalAsPlainLines)
{
    CGameInterfaceService service(CurrentGameSession());
    ::testing::internal::CaptureStdout();
    service.ShowConsoleLine(u"<0xFFF77C7C>Computer<*> is now your enemy.");
    service.ShowConsoleLine(u"Game.SetTime(128) -> \n");
    service.ShowConsoleLine(u"");
    service.ShowConsoleLine(nullptr);
    service.ShowConsoleLine(u"Stra\u00DFe <<> two\nlines");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Computer is now your enemy.\nGame.SetTime(128) -> \nStra\xC3\x9F"
              "e < two\nlines\n");
}

// Once the interface exists, the toolkit's tooltips read the interface's pointer (the input's
// position in eighths of a pixel) and the interface screen: a tooltip rests and shows at the
// pointer and stays inside that screen.
TEST(GameInterfaceServiceTest, TheToolkitsTooltipsTakeTheInterfacesPointerAndScreen)
{
    SInterfaceState state;
    CToolkit toolkit;
    CInterfaceStateScope stateScope(state);
    CToolkitScope toolkitScope(toolkit);
    CGameInterfaceService service(CurrentGameSession());
    CInputDevices devices{[] { return 0u; }};
    CInput input{devices, [](const SInputMessage&) {}};
    ProgramContext().Bind<CInput>(&input);
    service.CreateInterface();
    state.screenWidth = 300;
    state.screenHeight = 200;
    int32_t x8 = -1, y8 = -1, w = 0, h = 0;
    input.SetMousePosition(8 * 250 + 7, 8 * 190 + 3);
    toolkit.Host().GetInterfaceCursor(&x8, &y8);
    toolkit.Host().GetInterfaceScreenSize(&w, &h);
    EXPECT_EQ(x8, 8 * 250 + 7);
    EXPECT_EQ(y8, 8 * 190 + 3);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);

    // A button under the pointer and its tooltip, 60 x 20 with its text: shown the frame after
    // the pointer arrives, pushed back inside the interface screen's right and bottom edges.
    auto button = TRefPtr<CUIElement>::Adopt(new CUIElement);
    ASSERT_EQ(button->Place(SUiRect{200, 150, 300, 200}, nullptr), 1);
    button->Refresh();
    toolkit.AppendWindow(button.Get());
    auto tip = TRefPtr<CTwoStageTooltip>::Adopt(new CTwoStageTooltip(toolkit, u"Radar", u"", 0));
    ASSERT_EQ(tip->Attach(CRefWString(u"Radar"), button.Get()), 1);
    ASSERT_EQ(tip->Place(SUiRect{0, 0, 60, 20}, nullptr), 1);
    tip->OnTimer(1);
    tip->OnTimer(2);
    ASSERT_EQ(tip->GetState(), 0) << "shown at the interface's pointer over the button";
    EXPECT_EQ(tip->GetRect(), (SUiRect{240, 170, 300, 190})) << "ends at the pointer, inside the screen";

    // Without the interface's input the pointer is at the origin.
    ProgramContext().Bind<CInput>(nullptr);
    toolkit.Host().GetInterfaceCursor(&x8, &y8);
    EXPECT_EQ(x8, 0);
    EXPECT_EQ(y8, 0);
    service.DestroyInterface();
}

} // namespace
