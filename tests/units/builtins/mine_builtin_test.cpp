// The player built-in CreateMine: a mine of a named type for the receiving world player, once
// per tile and layer, and the report for a type that is no mine.
#include <string>
#include <string_view>
#include <vector>

#include "core/text/screen_print.h"
#include "platform/x86/guest_handles.h"
#include "script/builtins/builtin_table.h"
#include "script/builtins/native_table.h"
#include "tests/objects/active/active_fakes.h"
#include "tests/objects_special/effect_fixture.h"
#include "units/unit_services.h"
#include "weapons/mine.h"
#include "weapons/weapon_object_services.h"

namespace mine_builtin_test {
namespace {

using objtest::FakePlayer;

// Runs built-in 1123 through CallBuiltin the way a script would and checks three outcomes: the
// returned word, the mine on the map and the printed text. The fixture binds fake players, a
// guest-handle table and a collecting printer, and Call packs the arguments into words. The type
// name travels as an address that Texts turns back into a string. The steps build on each other:
// the printed text accumulates, so the silent calls come before the one that reports.
constexpr int kCreateMine = 1123;

// The fake players, with one world player that scripts can name (by a persistent stand-in).
class ScriptPlayers : public objtest::FakeActiveWorld {
public:
    CRefPersistent scriptOwner;
    FakePlayer* scriptPlayer = nullptr;
    // The match is by address: &scriptOwner resolves once scriptPlayer is set, and any other
    // object gives null, as one that is no world player.
    CWorldPlayer* AsWorldPlayer(CRefPersistent* object) override
    {
        return object == &scriptOwner && scriptPlayer != nullptr ? scriptPlayer->AsOwner() : nullptr;
    }
};

// Guest memory holding the texts of the calls.
class Texts : public IScriptGuestMemory {
public:
    std::vector<std::string> texts;
    bool ReadWord(uint32_t, uint32_t&) override { return false; }
    bool WriteWord(uint32_t, uint32_t) override { return false; }
    // Addresses are 0x100 plus the index. With one text stored, 0x100 reads it and 0x101 fails,
    // because index 1 is not below the size 1.
    bool ReadText(uint32_t address, std::string& text) override
    {
        if (address < 0x100 || address - 0x100 >= texts.size())
            return false;
        text = texts[address - 0x100];
        return true;
    }
    uint32_t StoreText(std::string_view) override { return 0; }
    // The first text gets 0x100 and the second 0x101. Equal texts are stored again under a new
    // address.
    uint32_t Add(const std::string& text)
    {
        texts.push_back(text);
        return uint32_t(0x100 + texts.size() - 1);
    }
};

// The screen text, collected.
class Printed : public IScreenTextPrinter {
public:
    std::string text;
    int Print(std::string_view t) override
    {
        // Text is appended across calls, and the result is the total length so far, not the length
        // of this piece.
        text += t;
        return int(text.size());
    }
};

class MineBuiltinTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        BindWeaponClassServices();
        ProgramContext().Bind<CActiveWorld>(&fakes);
        foe.number = 2;
        fakes.scriptPlayer = &foe;
        Record(0x00090000, "mine", ClassId::Mine);
        Record(0x00050000, "tank", ClassId::Unit);
        BindUnitServices(&handles);
        // The printer bound before is kept so that TearDown can put it back.
        previous = ProgramContext().Bind<IScreenTextPrinter>(&printer);
    }
    void TearDown() override
    {
        // The bound objects are members of this fixture, so the bindings must go before the
        // members are destroyed.
        ProgramContext().Bind<IScreenTextPrinter>(previous);
        BindUnitServices(nullptr);
        ProgramContext().Bind<CActiveWorld>(nullptr);
        EffectTest::TearDown();
    }
    uint32_t Call(uint32_t receiver, int x, int y, int layer, const std::string& type)
    {
        // The order is receiver, x, y, layer, text address. A negative coordinate keeps its bits,
        // so -1 travels as 0xFFFFFFFF.
        std::vector<uint32_t> words{receiver, uint32_t(x), uint32_t(y), uint32_t(layer), memory.Add(type)};
        words.resize(size_t(GetBuiltinDescriptor(kCreateMine).WordCount()), 0);
        SBuiltinCall call{kCreateMine, words};
        call.memory = &memory;
        return CallBuiltin(call);
    }

    ScriptPlayers fakes;
    FakePlayer foe;
    CGuestHandles handles;
    Texts memory;
    Printed printer;
    IScreenTextPrinter* previous = nullptr;
};

TEST_F(MineBuiltinTest, ScriptsLayMinesForTheirPlayer)
{
    const uint32_t receiver = handles.HandleOf(&fakes.scriptOwner);
    // A reference, so the later checks see what is printed after this line.
    const std::string& printed = printer.text;
    EXPECT_EQ(Call(receiver, 7, 8, 0, "mine"), 1u);
    EXPECT_EQ(Call(receiver, 7, 8, 0, "mine"), 1u) << "the tile holds one already";
    CMine* mine = FindMineOnTile(7, 8, 0);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->GetOwner(), foe.AsOwner());
    EXPECT_EQ(Listed(ClassId::Mine).size(), 1u);
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(Call(receiver, 9, 9, 0, "tank"), 0u);
    EXPECT_NE(printed.find("CreateMine - bad mine ID"), std::string::npos) << printed;
    EXPECT_NE(printed.find("tank"), std::string::npos) << printed;
    EXPECT_EQ(Call(0, 9, 9, 0, "mine"), 0u) << "no receiver";
    // No mine placed is no success.
    EXPECT_EQ(Call(receiver, 9, 9, 2, "mine"), 0u) << "no such layer";
    EXPECT_EQ(Call(receiver, -1, 9, 0, "mine"), 0u) << "off the map";
    EXPECT_EQ(FindMineOnTile(9, 9, 0), nullptr);
    mine->OnStage(0);
    mine->Release();
}

} // namespace
} // namespace mine_builtin_test
