/*
 * A test's world, its fake interface and the editor under test are set up here so that a test can
 * drive the editor without a window. Tests write the input fields of CFakeEditorHost, call the
 * editor, then read what the fake recorded in its vectors. The editor owns the fake, and the
 * fixture keeps only a plain pointer to it. SetAltitude and the plane readers take no world
 * argument, so they depend on the world that SetUp makes current.
 */
#pragma once
// The editor's world (editor_fixture.h) made current, with a level editor whose view of the
// interface is a fake: a pointer cell, a surface or tunnel view and the held buttons and Shift
// key as the test sets them.

#include "editor/level_editor.h"
#include "objects/system/random_streams.h"
#include "tests/editor/editor_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace editortest {

class CFakeEditorHost final : public IEditorHost {
public:
    void CursorCell(int* x, int* y) override
    {
        *x = cellX;
        *y = cellY;
    }
    bool HasViewport() override { return viewport; }
    bool ShowsTunnelLevel() override { return tunnels; }
    bool LeftButtonHeld() override { return left; }
    bool RightButtonHeld() override { return right; }
    bool LeftShiftHeld() override { return shift; }
    void ShowMessage(const CRefWString& text, uint32_t buttons, int32_t* answer) override
    {
        messages.push_back(ToNarrowString(text.GetText()).GetText());
        messageButtons.push_back(buttons);
        // The address is only kept and nothing is written to it, so a question stays unanswered
        // until the test supplies an answer itself.
        answerSlot = answer;
    }
    void OpenCommandDialog(CEditorObjectPanel& /*panel*/, int command, intptr_t parameter) override
    {
        dialogs.push_back(command);
        dialogParameters.push_back(parameter);
    }

    void TurnViewNorth() override { calls.push_back("north"); }
    void ToggleMiniMap() override { calls.push_back("map"); }
    void TogglePanel() override { calls.push_back("panel"); }
    void SetTimeOfDay(int step) override { calls.push_back("time " + std::to_string(step)); }

    std::vector<std::string> calls;
    std::vector<std::string> messages;
    std::vector<uint32_t> messageButtons;
    int32_t* answerSlot = nullptr;
    std::vector<int> dialogs;
    std::vector<intptr_t> dialogParameters;
    int cellX = -1, cellY = -1;
    bool viewport = true, tunnels = false, left = false, right = false, shift = false;
};

class LevelEditorTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        world.RebuildGrids(CWorld::kRebuildFull | CWorld::kRebuildQuiet, 0);
        SetCurrentWorld(&world);
        auto fake = std::make_unique<CFakeEditorHost>();
        // The pointer has to be taken before the move below empties the unique_ptr; it is valid
        // only as long as the editor lives.
        host = fake.get();
        editor = std::make_unique<CLevelEditor>(std::move(fake));
        // A fixed start state makes the editor's random stream repeat in each test.
        RandomStates().state[RandomStream::Editor] = 1;
    }
    void TearDown() override
    {
        // The editor goes first, while the world and the editor state it works on still exist.
        editor.reset();
        ResetEditorState();
        SetCurrentWorld(nullptr);
        EditorTest::TearDown();
    }
    // Every corner altitude of the world.
    static void FillAltitude(int h)
    {
        // Corners outnumber tiles by one each way, so 32 by 32 tiles need 0..32 inclusive.
        for (int y = 0; y <= 32; ++y)
            for (int x = 0; x <= 32; ++x)
                SetAltitude(x, y, h);
    }
    static int Altitude(int x, int y) { return Planes().groundHeight[TileIndex(x, y)]; }
    static int WaterLevel(int x, int y) { return Planes().waterHeight[TileIndex(x, y)] & kWaterLevelMask; }
    static uint32_t Mark(int x, int y, int layer) { return MarkOf(Planes().tileWord[TileIndex(x, y)], layer); }

    CFakeEditorHost* host = nullptr;
    std::unique_ptr<CLevelEditor> editor;
};

} // namespace editortest
