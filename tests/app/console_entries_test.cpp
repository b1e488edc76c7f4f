// The console entries the program registers at start-up: no subsystem's name is taken by
// another's, so every registration goes through to its last entry.

#include "core/console/console.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_mode.h"
#include "render/graphics_settings.h"
#include "render/camera/views.h"
#include "scene/scene_graphics.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramConsoleEntries, EverySubsystemRegistersAllOfItsEntries)
{
    EXPECT_EQ(RegisterCameraCommands(), 1);
    EXPECT_EQ(RegisterCameraVariables(), 1);
    EXPECT_EQ(RegisterRendererConsoleEntries(), 1);
    EXPECT_EQ(RegisterInterfaceConsoleVariables(), 1);
    EXPECT_EQ(RegisterSceneGraphicsVariables(), 1);
}

} // namespace
