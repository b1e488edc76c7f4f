// The editor's shortcut keys: the view, window and time-of-day keys reach the interface, the menu
// keys open the editor's dialogs, and a key the editor has no command for is left to the
// interface.
#include "core/app/program_context.h"
#include "interface/controller/options/shortcut_keys.h"
#include "tests/editor/level_editor_fixture.h"

#include <map>

namespace {

using editortest::LevelEditorTest;

// Bindings where every command is its own action, bound to the key given.
class CFakeShortcuts final : public IShortcutKeys {
public:
    int32_t CommandAction(int32_t command) override { return keys.count(command) != 0 ? command : -1; }
    bool ShortcutMatchesKey(int32_t action, uint32_t key) override
    {
        auto it = keys.find(action);
        return it != keys.end() && it->second == key;
    }
    std::map<int32_t, uint32_t> keys;
};

class EditorKeysTest : public LevelEditorTest {
protected:
    void SetUp() override
    {
        LevelEditorTest::SetUp();
        ProgramContext().Bind<IShortcutKeys>(&shortcuts);
    }
    void TearDown() override
    {
        ProgramContext().Bind<IShortcutKeys>(nullptr);
        LevelEditorTest::TearDown();
    }
    CFakeShortcuts shortcuts;
};

TEST_F(EditorKeysTest, ViewWindowAndTimeKeysReachTheInterface)
{
    struct Case {
        int32_t command;
        const char* call;
    };
    const Case cases[] = {
        {162, "north"},    {220, "map"},      {221, "panel"},   {387, "time 128"},
        {388, "time 193"}, {389, "time 0"},   {390, "time 65"},
    };
    uint32_t key = 0x3B;
    for (const Case& c : cases)
        shortcuts.keys[c.command] = key++;
    key = 0x3B;
    for (const Case& c : cases) {
        host->calls.clear();
        EXPECT_EQ(editor->OnKeyDown(key++, 0), 1) << c.command;
        EXPECT_EQ(host->calls, std::vector<std::string>{c.call}) << c.command;
    }
    host->calls.clear();
    EXPECT_EQ(editor->OnKeyDown(0x10, 0), 0) << "no command: the interface's key";
    EXPECT_EQ(editor->OnKeyDown(0x3B, 0x80), 1) << "a repeated key does nothing";
    EXPECT_TRUE(host->calls.empty());
}

TEST_F(EditorKeysTest, MenuKeysOpenTheEditorsDialogs)
{
    shortcuts.keys = {{394, 0x3D}, {395, 0x19}};
    EXPECT_EQ(editor->OnKeyDown(0x3D, 0), 1);
    EXPECT_EQ(editor->OnKeyDown(0x19, 0), 1);
    EXPECT_EQ(host->dialogs, (std::vector<int>{40353, 40355}));
}

} // namespace
