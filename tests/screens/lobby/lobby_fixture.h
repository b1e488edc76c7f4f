#pragma once
// The lobby's screens over the controls fixture: a lobby service, the bound lobby screens with a
// game host that records what the lobby asks of the multiplayer screens and opens the lobby's
// front-end screens as the screen machine would (kinds 10, 11 and 14 from their resources, the
// channel screen over an empty window), and the fixture's dialog as an open channel screen.

#include "core/text/translate_callback.h"
#include "core/text/translation.h"
#include "interface/interface_state.h"
#include "lobby/lobby_service.h"
#include "screens/lobby/lobby_dialogs.h"
#include "screens/lobby/lobby_screens.h"
#include "tests/ui/controls_fixture.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace lobbytest {

class CRecordingGameHost final : public ILobbyGameHost {
public:
    bool HostLobbyGame() override
    {
        ++hosted;
        return hostSucceeds;
    }
    bool JoinLobbyGame(uint32_t address) override
    {
        joined.push_back(address);
        return true;
    }
    int AddSessionTimer(CNetTimer* timer) override { return timers.insert(timer).second ? 1 : 0; }
    void RemoveSessionTimer(CNetTimer* timer) override { timers.erase(timer); }
    uint32_t TickCount() override { return now; }
    bool IsFrontEnd() override { return frontEnd; }
    int ShowScreen(int32_t code) override
    {
        shown.push_back(code);
        if (!openScreens)
            return 1;
        if (screen && screen->IsAlive())
            screen->EndDialog(-1);
        screen = TRefPtr<CDialog>::Adopt(new CDialog);
        const int32_t kind = code & 0xFF;
        char name[16];
        std::snprintf(name, sizeof name, "Dialog%04x", unsigned(code & 0xFFFF));
        if (kind == LobbyScreen::kChannel) {
            if (screen->Create(kDialogVisible | kDialogPixels, {0, 0, 640, 480}, nullptr) != 1)
                return 0;
        } else if (screen->CreateFromResource(name, nullptr) == 0) {
            return 0;
        }
        s_host = this;
        m_kind = kind;
        return screen->Open(&ScreenProc, 0, 0, 0) == 1 ? 1 : 0;
    }
    // The screen a lobby screen ended with, shown as the screen machine would; false when none.
    bool ShowPending()
    {
        if (pending < 0)
            return false;
        const int32_t code = pending;
        pending = -1;
        ShowScreen(code);
        return true;
    }

    int hosted = 0;
    bool hostSucceeds = true;
    std::vector<uint32_t> joined;
    std::set<CNetTimer*> timers;
    uint32_t now = 1000;
    bool frontEnd = true;
    std::vector<int32_t> shown;
    bool openScreens = false;
    TRefPtr<CDialog> screen;
    int32_t pending = -1;

private:
    static int32_t ScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
    {
        CRecordingGameHost* host = s_host;
        DialogProc own = LobbyScreenProcedure(host != nullptr ? host->m_kind : 0);
        const int32_t answer = own != nullptr ? own(dialog, message, wparam, lparam) : 1;
        if (message == 2 && lparam >= 0 && host != nullptr)
            host->pending = lparam;
        return answer;
    }
    static inline CRecordingGameHost* s_host = nullptr;
    int32_t m_kind = 0;
};

class LobbyScreensTest : public controlsfixture::ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The lobby's screen codes take the index of the screen it was entered from: 0 here.
        m_screenCode = InterfaceState().screenCode;
        InterfaceState().screenCode = 0;
        m_previousCallback = ProgramContext().Bind<ITranslator>(&TranslationTableLookup());
        ProgramContext().Bind<CLobbyScreens>(&screens);
        screens.SetCurrent(screens.MakeClient());
    }
    void TearDown() override
    {
        if (host.screen && host.screen->IsAlive())
            host.screen->EndDialog(-1);
        host.screen = TRefPtr<CDialog>();
        screens.SetActiveDialog(nullptr);
        screens.SetCurrent(nullptr);
        screens.ClearCandidates();
        screens.ReleaseRetired();
        ProgramContext().Bind<CLobbyScreens>(nullptr);
        Translations().Clear();
        ProgramContext().Bind<ITranslator>(m_previousCallback);
        InterfaceState().screenCode = m_screenCode;
        ControlsTest::TearDown();
    }
    CGameLobbyClient& Client() { return *screens.Current(); }
    // The fixture's dialog as the open channel screen.
    void OpenChannel() { ASSERT_EQ(ChannelScreenProc(dialog.Get(), 1, 0, 0), 1); }
    CListBox* List(int32_t id) { return dynamic_cast<CListBox*>(dialog->GetItem(id)); }
    std::vector<std::u16string> Lines(int32_t id)
    {
        std::vector<std::u16string> lines;
        if (CListBox* list = List(id))
            for (int32_t i = 0; i < list->GetCount(); ++i) {
                CRefWString text;
                list->GetText(i, &text);
                lines.emplace_back(text.GetText());
            }
        return lines;
    }
    std::vector<std::u16string> Chat() { return Lines(1372); }
    // A line typed into the input line and Enter.
    void Enter(const char16_t* text)
    {
        dialog->SetItemText(1383, text);
        ChannelScreenProc(dialog.Get(), kMessageEditEnter, 1383, 1);
    }

    CLobbyService service;
    CRecordingGameHost host;
    CLobbyScreens screens{service, &host};

private:
    uint32_t m_screenCode = 0;
    ITranslator* m_previousCallback = nullptr;
};

} // namespace lobbytest
