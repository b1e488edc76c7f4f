#pragma once
// Mission worlds and world players for the text built-in tests: the built-ins are called as the
// script processor calls them, with 8-bit keys and UTF-16 extras in a fake guest memory, the
// interface's texts on a recording board, the briefing dialog's openings counted and the view
// the interface would move recorded.

#include <map>
#include <string>
#include <vector>

#include "core/app/briefing_dialog.h"
#include "tests/players/mission/mission_text_fake.h"
#include "script/builtins/native_table.h"
#include "tests/players/mission/mission_fixture.h"
#include "world/game/game_services.h"

namespace texttest {

// Guest memory of 8-bit and UTF-16 texts by address; a UTF-16 text is read up to the caller's
// capacity, as the machine's memory reads it.
class CTextMemory : public IScriptGuestMemory {
public:
    bool ReadWord(uint32_t, uint32_t&) override { return false; }
    bool WriteWord(uint32_t, uint32_t) override { return false; }
    bool ReadText(uint32_t address, std::string& text) override
    {
        auto it = narrow.find(address);
        if (it == narrow.end())
            return false;
        text = it->second;
        return true;
    }
    bool ReadWideText(uint32_t address, char16_t* buffer, size_t capacity, size_t& length) override
    {
        length = 0;
        auto it = wide.find(address);
        if (it == wide.end() || capacity == 0)
            return false;
        while (length + 1 < capacity && length < it->second.size() && it->second[length] != 0) {
            buffer[length] = it->second[length];
            ++length;
        }
        buffer[length] = 0;
        return true;
    }
    uint32_t StoreText(std::string_view) override { return 0; }
    uint32_t Key(const std::string& text)
    {
        const uint32_t address = 0x10000 + uint32_t(narrow.size()) * 0x100;
        narrow[address] = text;
        return address;
    }
    uint32_t Wide(const std::u16string& text)
    {
        const uint32_t address = 0x80000 + uint32_t(wide.size()) * 0x100;
        wide[address] = text;
        return address;
    }
    std::map<uint32_t, std::string> narrow;
    std::map<uint32_t, std::u16string> wide;
};

class CCountingOpener : public IBriefingDialogOpener {
public:
    bool OpenBriefingDialog(int32_t parameter) override
    {
        openings.push_back(parameter);
        BriefingDialogState() |= BriefingState::kOpen;
        return true;
    }
    std::vector<int32_t> openings;
};

// The current view and the world slot it shows; the views the interface was asked to move.
class CViewInterface : public IInterfaceServices {
public:
    int CurrentViewIndex() override { return view; }
    int ViewWorldSlot(int v) override { return v == view ? shownSlot : -1; }
    void ShowMissionWorldInView(int v, int slot) override
    {
        moves.push_back({v, slot});
        if (movable)
            shownSlot = slot;
    }
    int view = 0;
    int shownSlot = 0;
    bool movable = true;
    std::vector<std::pair<int, int>> moves;
};

inline std::u16string Wide(const CRefWString& text) { return std::u16string(text.View()); }

class TextBuiltinsTest : public missiontest::MissionTest {
protected:
    void SetUp() override
    {
        MissionTest::SetUp();
        GameRecord().interface = &board;
        ProgramContext().Bind<IBriefingDialogOpener>(&opener);
        ResetBriefingDialogState();
        m_previousInterface = GameServices().interface;
        GameServices().interface = &views;
    }
    void TearDown() override
    {
        GameServices().interface = m_previousInterface;
        ResetBriefingDialogState();
        ProgramContext().Bind<IBriefingDialogOpener>(nullptr);
        GameRecord().interface = nullptr;
        MissionTest::TearDown();
    }

    // Calls built-in index with the mission of world as the receiver (0 for none).
    void Call(int index, CWorld* world, std::vector<uint32_t> args)
    {
        std::vector<uint32_t> words{world != nullptr ? MissionOf(world).Handle() : 0};
        words.insert(words.end(), args.begin(), args.end());
        CallWords(index, words);
    }
    void CallWords(int index, std::vector<uint32_t> words)
    {
        screen.texts.clear();
        SBuiltinCall call;
        call.index = index;
        call.words = words;
        call.memory = &memory;
        CallBuiltin(call);
    }
    std::string Printed() const
    {
        std::string all;
        for (const std::string& t : screen.texts)
            all += t;
        return all;
    }

    CTextMemory memory;
    missiontest::CTextInterface board;
    CCountingOpener opener;
    CViewInterface views;

private:
    IInterfaceServices* m_previousInterface = nullptr;
};

} // namespace texttest
