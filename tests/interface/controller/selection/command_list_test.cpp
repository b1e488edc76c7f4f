// The command list of the selection: the group entries of a selection of several, the commands
// the mission disabled, the per-frame follow-up of the objects' change bits and the mixed marks.
#include "tests/interface/controller/orders/order_state_fixture.h"
#include "core/io/streams/memory_stream.h"
#include "core/text/translation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace order_state_test {
namespace {

// Bit 8 (0x100) makes UpdateCommandList compare what the selected objects offer for the entries
// already listed, while bit 9 (0x200) makes it build the list again. The mask 0x300 further down
// is these two bits, and 0x700 adds bit 10.
constexpr uint32_t kStateChanged = 1u << 8;
constexpr uint32_t kListChanged = 1u << 9;

// An active object of the local player that offers its commands with a label and a picture the
// test changes.
class CCommandObject : public CActive {
public:
    CTypeMask classId = ClassId::Unit;
    CWorldPlayer* owner = nullptr;
    std::vector<int32_t> commands;
    std::u16string label = u"a";
    int32_t skin = 5;

    // Initialised has to be set by hand, because an object without it counts as dead, as the
    // DropDeadLeadingObjects test below shows.
    CCommandObject() { SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive); }
    uint32_t GetClassId() const override { return classId; }
    CWorldPlayer* GetOwner() override { return owner; }
    void BuildCommandList(CCommandList& list) override
    {
        // Each command goes through Update, which keeps one entry per command: two objects that
        // both offer 5 end up sharing one row. The label and picture are the same for all commands
        // of one object, so changing label makes two objects disagree on every command they share.
        for (int32_t command : commands) {
            CCommandListEntry entry;
            entry.command = command;
            entry.hasValueList = 1;
            entry.stateB = 1;
            entry.caption = CRefWString(label.c_str());
            entry.valueData = skin;
            list.Update(entry);
        }
    }
    // The texts are read from the members at the time of the call, so a changed label shows up
    // without building the list again. For a command the object does not offer it returns 0 and
    // leaves the three outputs untouched.
    int GetCommandTexts(int command, CRefWString* caption, CRefWString* hint, int32_t* picture) override
    {
        if (std::find(commands.begin(), commands.end(), command) == commands.end())
            return 0;
        *caption = CRefWString(label.c_str());
        *hint = CRefWString(u"hint");
        *picture = skin;
        return 1;
    }
};

class CommandListTest : public OrderStateTest {
protected:
    void SetUp() override
    {
        OrderStateTest::SetUp();
        ProgramContext().Bind<ICursorObjectQueries>(nullptr); // the objects' own entries
        ProgramContext().Bind<IControllerServices>(&m_services);
    }
    CCommandObject* MakeActive(std::vector<int32_t> commands, int player = kLocal, CTypeMask id = ClassId::Unit)
    {
        // m_actives keeps a reference to every object made, so the raw pointer returned here stays
        // usable until the fixture goes.
        m_actives.push_back(TRefPtr<CCommandObject>::Adopt(new CCommandObject));
        CCommandObject* o = m_actives.back().Get();
        o->commands = std::move(commands);
        o->owner = &m_worldPlayers[player];
        o->classId = id;
        return o;
    }
    std::vector<int32_t> Commands()
    {
        std::vector<int32_t> out;
        CCommandList& list = TestAccess::CommandList(Controller());
        for (int32_t i = 0; i < list.GetCount(); ++i)
            out.push_back(list[i].command);
        // Sorted so that the tests compare which commands are present and do not depend on the
        // order of the rows.
        std::sort(out.begin(), out.end());
        return out;
    }
    void Build()
    {
        // The last argument 1 also clears the change bits of the selected objects; with 0 they
        // stay set.
        Controller().BuildCommandList(TestAccess::CommandList(Controller()), Controller().GetSelectionSlot(), 1);
    }

    // Writes down every refresh in the order it was requested, so a test can compare the whole
    // vector and notice a surplus call as well as a lacking one.
    struct CServices : IControllerServices {
        std::vector<std::string> calls;
        void RefreshCommandPanels() override { calls.push_back("views"); }
        void RefreshCommandPanelButtons() override { calls.push_back("buttons"); }
        void RefreshCommandButton(int32_t row) override { calls.push_back("row " + std::to_string(row)); }
    } m_services;
    std::vector<TRefPtr<CCommandObject>> m_actives;
};

TEST_F(CommandListTest, GroupEntriesOnlyForSeveralObjectsAndNeverTheDisabledCommands)
{
    CCommandObject* a = MakeActive({5, 7});
    CCommandObject* b = MakeActive({5});
    Select({a});
    Build();
    EXPECT_EQ(Commands(), (std::vector<int32_t>{5, 7})) << "one object: no group entries";

    Select({a, b});
    Build();
    // No race record allows platoons, no allied computer player takes gifts.
    EXPECT_EQ(Commands(), (std::vector<int32_t>{5, 7, 129, 130, 134}));
    CCommandList& list = TestAccess::CommandList(Controller());
    const CCommandListEntry& formation = list[list.Find(134)];
    EXPECT_EQ(formation.value, 1) << "the controller keeps formation";
    EXPECT_EQ(formation.optionFlags, 255);
    EXPECT_EQ(formation.valueData, 120);
    EXPECT_EQ(list[list.Find(130)].stateA, 1);

    // One command of an object and one group entry are disabled. Both were in the list built
    // before, so their absence afterwards also shows that a build does not keep old rows.
    m_worldPlayers[kLocal].disabledCommands.Add(7);
    m_worldPlayers[kLocal].disabledCommands.Add(130);
    Build();
    EXPECT_EQ(Commands(), (std::vector<int32_t>{5, 129, 134})) << "disabled commands go, group entries included";
}

TEST_F(CommandListTest, AnObjectsRotateCommandIsReplacedByTheGroupsOwn)
{
    // The building offers 129 itself, with its skin 5 as valueData. The 137 expected at the end
    // therefore tells the group's entry from the building's.
    CCommandObject* building = MakeActive({129}, kLocal, ClassId::Building);
    CCommandObject* unit = MakeActive({5});
    Select({building, unit});
    Build();
    CCommandList& list = TestAccess::CommandList(Controller());
    // Find yields a single row and could not reveal a duplicate, so the rows are counted one by
    // one.
    int32_t rotates = 0;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        rotates += list[i].command == 129 ? 1 : 0;
    EXPECT_EQ(rotates, 1);
    EXPECT_EQ(list[list.Find(129)].optionFlags, 256);
    EXPECT_EQ(list[list.Find(129)].valueData, 137);
}

TEST_F(CommandListTest, BuildingClearsTheChangeBitsOnlyWhenAsked)
{
    CCommandObject* a = MakeActive({5});
    a->SetFlagBits(kStateChanged | kListChanged | (1u << 10));
    Select({a});
    // With 0 as the last argument the list is built but bits 8 to 10 stay set, so a later update
    // still sees the change.
    Controller().BuildCommandList(TestAccess::CommandList(Controller()), Controller().GetSelectionSlot(), 0);
    EXPECT_EQ(a->GetFlags() & 0x700u, 0x700u);
    Build();
    EXPECT_EQ(a->GetFlags() & 0x700u, 0u);
}

TEST_F(CommandListTest, FrameUpdateFollowsTheChangedObject)
{
    CCommandObject* a = MakeActive({5});
    CCommandObject* b = MakeActive({5});
    Select({a, b});
    Build();
    // Forgets the calls recorded during selecting and building, so that only those of
    // UpdateCommandList are compared.
    m_services.calls.clear();

    Controller().UpdateCommandList();
    EXPECT_TRUE(m_services.calls.empty()) << "nothing changed";

    // A new command: the list is built again and the panels choose their views anew.
    a->commands.push_back(7);
    // Adding to the vector does not touch the flags, so the bit that announces a changed list is
    // raised by hand.
    a->SetFlagBits(kListChanged);
    Controller().UpdateCommandList();
    EXPECT_EQ(Commands(), (std::vector<int32_t>{5, 7, 129, 130, 134}));
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"views"}));
    // The update uses up the bits it acted on; left set, they would cause the same work again in
    // the next frame.
    EXPECT_EQ(a->GetFlags() & 0x300u, 0u);
    m_services.calls.clear();

    // The two disagree on the label of command 5: the entry is marked mixed and its button
    // refreshed; when they agree again the mark goes.
    CCommandList& list = TestAccess::CommandList(Controller());
    // Looked up after the rebuild above, since that may move rows. The two updates below only
    // compare texts, so the same row number serves for both.
    const int32_t row = list.Find(5);
    b->label = u"b";
    // The bit is raised on the second object of the selection, so the update has to look past the
    // leading one.
    b->SetFlagBits(kStateChanged);
    Controller().UpdateCommandList();
    EXPECT_EQ(list[row].textsDiffer, 1);
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"row " + std::to_string(row)}));
    m_services.calls.clear();

    b->label = u"a";
    b->SetFlagBits(kStateChanged);
    Controller().UpdateCommandList();
    EXPECT_EQ(list[row].textsDiffer, 0);
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"row " + std::to_string(row)}));
}

TEST_F(CommandListTest, ASelectionLedByAnotherPlayersObjectIsNotExamined)
{
    // The object of player 2 is selected first and so leads the selection, even though the second
    // object is the local player's own.
    CCommandObject* enemy = MakeActive({5}, 2);
    CCommandObject* own = MakeActive({5});
    own->SetFlagBits(kListChanged);
    Select({enemy, own});
    Controller().UpdateCommandList();
    EXPECT_TRUE(m_services.calls.empty());
    // The bit is still set because the update stopped before reaching this object; the change is
    // not lost.
    EXPECT_NE(own->GetFlags() & kListChanged, 0u);
}

TEST(DropDeadLeadingObjects, RemovesTheDeadFrontAndDeletesAnEmptiedList)
{
    // This object keeps the flags it was constructed with, while the other gets Initialised and
    // nothing else, so that one flag decides which of them counts as live.
    TRefPtr<CGameObject> dead = TRefPtr<CGameObject>::Adopt(new CGameObject);
    TRefPtr<CGameObject> live = TRefPtr<CGameObject>::Adopt(new CGameObject);
    live->SetFlagBits(ObjectFlag::Initialised);
    CObjectRefArray* list = new CObjectRefArray;
    list->Add(dead.Get());
    list->Add(live.Get());
    list->Add(dead.Get());
    // The helper takes the address of the pointer because it deletes an emptied list and sets the
    // pointer to null. From dead, live, dead it leaves live, dead.
    DropDeadLeadingObjects(&list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2) << "only the front is dropped";
    list->RemoveAt(0);
    DropDeadLeadingObjects(&list);
    EXPECT_EQ(list, nullptr);
    // A pointer that is already null is accepted and left alone.
    DropDeadLeadingObjects(&list);
}

// Loads the texts as a language file.
void LoadTexts(std::initializer_list<std::pair<std::string, std::string>> texts)
{
    // The length is given explicitly, since a string built from the literal alone would end before
    // the zero byte and the header would be one byte short.
    std::string file("LAN\0", 4);
    // Appends the lowest byte first: 4 becomes the bytes 4, 0, 0, 0.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<char>(v >> (8 * i)));
    };
    u32(1); // narrow texts
    u32(static_cast<uint32_t>(texts.size()));
    // Each record is the key's length, the key, the text's length and the text. Lengths count
    // bytes, and no terminating zero is written.
    for (const auto& [key, text] : texts) {
        u32(static_cast<uint32_t>(key.size()));
        file += key;
        u32(static_cast<uint32_t>(text.size()));
        file += text;
    }
    void* block = std::malloc(file.size());
    std::memcpy(block, file.data(), file.size());
    int length = static_cast<int>(file.size());
    {
        // The inner scope destroys the stream before the block it reads from is freed.
        CMemoryStream stream(&block, &length, kStreamRead);
        ASSERT_EQ(LoadLanguageFile(stream), 1);
    }
    std::free(block);
}

// Wind sectors, the octant table's 45 degrees and the 12-hour clock.
TEST(WindAndClockTexts, SectorsAndHours)
{
    struct Case {
        int32_t x, y;
        const char* key;
    };
    // The circle has 256 steps, with 0 at (0,-5), 64 at (5,0), 128 at (0,5) and 192 at (-5,0). The
    // diagonal (5,5) is thus 96 and (-5,-5) is 224. A vector of no length still yields a key, the
    // one for W.
    for (const Case& c : std::initializer_list<Case>{{0, -5, "translateWindDirectionS"},
                                                     {5, 0, "translateWindDirectionW"},
                                                     {0, 5, "translateWindDirectionN"},
                                                     {-5, 0, "translateWindDirectionE"},
                                                     {0, 0, "translateWindDirectionW"},
                                                     {5, 5, "translateWindDirectionNW"},
                                                     {-5, -5, "translateWindDirectionSE"},
                                                     {5, -5, "translateWindDirectionSW"}})
        EXPECT_STREQ(WindDirectionKey(WindDirection(c.x, c.y)), c.key) << c.x << "," << c.y;
    EXPECT_EQ(WindDirection(5, 5), 96);
    EXPECT_EQ(WindDirection(-5, -5), 224);
    EXPECT_EQ(WindDirection(1, -1000), 0);
    EXPECT_EQ(WindDirection(-1, -1000), 0) << "256 - 0 wraps to 0";
    // The vector lies 5.7 degrees past the x axis, which is about 4.06 of the 256 steps, and the
    // table gives the whole number 4.
    EXPECT_EQ(WindDirection(10, 1), 64 + 4) << "T[25] = 4";


    LoadTexts({{"translateWindFormat", "wind %d"},
               {"translateWindDirectionNW", "nw"},
               {"translateClockTimeAM", "%d:%02d am"},
               {"translateClockTimePM", "%d:%02d pm"}});
    EXPECT_EQ(CGameInterface::FormatWindText(7, 5, 5), u"wind 7 nw");
    // Hour 0 is shown as 0 and not as 12, while noon stays 12 and later hours lose 12, so 23
    // becomes 11. Minutes are padded to two digits by the format.
    EXPECT_EQ(CGameInterface::FormatClockText(0, 5), u"0:05 am");
    EXPECT_EQ(CGameInterface::FormatClockText(11, 59), u"11:59 am");
    EXPECT_EQ(CGameInterface::FormatClockText(12, 0), u"12:00 pm");
    EXPECT_EQ(CGameInterface::FormatClockText(23, 30), u"11:30 pm");
    // The translations are shared by the whole program, so texts left loaded would reach the tests
    // that run afterwards.
    Translations().Clear();
}

} // namespace
} // namespace order_state_test
