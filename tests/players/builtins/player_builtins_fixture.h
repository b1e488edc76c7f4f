#pragma once
// Worlds and players for the player built-in tests: the built-ins are called as the script
// processor calls them, with world players named by their guest handles, texts in a fake guest
// memory, the screen text recorded and the host of the game end recorded.

#include "core/text/screen_print.h"
#include "platform/x86/guest_handles.h"
#include "players/builtins/player_builtins.h"
#include "players/builtins/player_script_host.h"
#include "script/builtins/native_table.h"
#include "tests/players/players_fixture.h"
#include "world/missions/mission_manager.h"

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace playerbuiltinstest {

class CTexts : public IScriptGuestMemory {
public:
    bool ReadWord(uint32_t, uint32_t&) override { return false; }
    bool WriteWord(uint32_t, uint32_t) override { return false; }
    bool ReadText(uint32_t address, std::string& text) override
    {
        auto it = m_texts.find(address);
        if (it == m_texts.end())
            return false;
        text = it->second;
        return true;
    }
    uint32_t StoreText(std::string_view) override { return 0; }
    uint32_t Add(const std::string& text)
    {
        const uint32_t address = 0x1000 + uint32_t(m_texts.size()) * 0x100;
        m_texts[address] = text;
        return address;
    }

private:
    std::map<uint32_t, std::string> m_texts;
};

class CPrinted : public IScreenTextPrinter {
public:
    int Print(std::string_view text) override
    {
        lines.emplace_back(text);
        return 0;
    }
    std::vector<std::string> lines;
};

class CRecordingHost : public IPlayerScriptHost {
public:
    void SetLobbyPlayStatus(int status) override { statuses.push_back(status); }
    void ShowMessageBox(const char16_t* text) override { boxes.emplace_back(text != nullptr ? text : u""); }
    void SetCamera(int x, int y, int, int, int, int, int world) override { cameras.push_back({x, y, world}); }
    std::vector<int> statuses;
    std::vector<std::u16string> boxes;
    std::vector<std::vector<int>> cameras;
};

// A unit and a building as the player built-ins tell them apart: by class.
class FakeUnit : public playertest::RecordingActive {
public:
    uint32_t GetClassId() const override { return ClassId::Unit; }
};
class FakeBuilding : public playertest::RecordingActive {
public:
    uint32_t GetClassId() const override { return ClassId::Building; }
};

class PlayerBuiltinsTest : public playertest::PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        ProgramContext().Bind<CGuestHandles>(&handles);
        m_previousPrinter = ProgramContext().Bind<IScreenTextPrinter>(&printed);
        ProgramContext().Bind<IPlayerScriptHost>(&host);
    }
    void TearDown() override
    {
        ProgramContext().Bind<IPlayerScriptHost>(nullptr);
        ProgramContext().Bind<IScreenTextPrinter>(m_previousPrinter);
        ProgramContext().Bind<CGuestHandles>(nullptr);
        PlayersTest::TearDown();
    }

    uint32_t Handle(void* object) { return object != nullptr ? handles.HandleOf(object) : 0; }
    uint32_t Text(const std::string& text) { return texts.Add(text); }
    // Calls built-in `index` with the words after the receiver.
    uint32_t Call(int index, CWorldPlayer* receiver, std::initializer_list<uint32_t> args)
    {
        std::vector<uint32_t> words{Handle(receiver)};
        words.insert(words.end(), args.begin(), args.end());
        return CallWords(index, words);
    }
    uint32_t CallWords(int index, const std::vector<uint32_t>& words)
    {
        SBuiltinCall call;
        call.index = index;
        call.words = words;
        call.memory = &texts;
        return CallBuiltin(call);
    }
    std::string LastLine() const { return printed.lines.empty() ? std::string() : printed.lines.back(); }

    // A world in slot 0 at (left, top) and a player in the slot of `index` with its world player.
    CWorldPlayer* EnterWorldPlayer(int index, CWorld* world)
    {
        CPlayer* player = EnterPlayer(index);
        CWorldPlayer* worldPlayer = player->GetWorldPlayer(0);
        EXPECT_NE(worldPlayer, nullptr);
        EXPECT_EQ(worldPlayer != nullptr ? worldPlayer->GetWorld() : nullptr, world);
        return worldPlayer;
    }

    CGuestHandles handles;
    CTexts texts;
    CPrinted printed;
    CRecordingHost host;

private:
    IScreenTextPrinter* m_previousPrinter = nullptr;
};

} // namespace playerbuiltinstest
