/*
 * Turns a console line into pointer, button and focus events, or into a printed report of where
 * the pointer or a tile is. RunScriptedPointerLine reads the first word as the verb, then scans
 * the whole line again for that verb's arguments. Moves by pixel and by tile both end in
 * MovePointerTo, which checks the position and posts it.
 */
#include "interface/cursor/scripted_pointer.h"

#include "core/console/console.h"
#include "core/console/console_entry.h"
#include "interface/interface_host.h"
#include "platform/input/sdl_input.h"
#include "render/render_state.h"
#include "render/terrain_window.h"
#include "scene/terrain/terrain_scene.h"
#include "ui/input.h"
#include "world/game/game_record.h"
#include "world/game/hidden_commands.h"
#include "world/terrain/terrain_height.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

int ButtonNumber(const char* name)
{
    static constexpr const char* kNames[3] = {"left", "right", "middle"};
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(name, kNames[i]) == 0)
            return i;
    return -1;
}

// Posts the pointer's move to the pixel, as the window system would report it.
int32_t MovePointerTo(float x, float y)
{
    // lround and the cast to int32_t need a finite value in range, so NaN, infinities and anything
    // beyond 65536 either way are refused first.
    if (InterfaceInput() == nullptr || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 65536.0f ||
        std::fabs(y) > 65536.0f)
        return 0;
    PostMousePosition(int32_t(std::lround(x)), int32_t(std::lround(y)));
    return 1;
}

} // namespace

int32_t RunScriptedPointerLine(const char* text)
{
    if (HiddenCommandState().enabled == 0 || GameRecord().state == eGameNetwork || text == nullptr)
        return 0;
    char verb[16] = {};
    char name[16] = {};
    int x = 0, y = 0;
    if (std::sscanf(text, "%15s", verb) != 1)
        return 0;
    if (std::strcmp(verb, "focus") == 0) {
        PostWindowFocus();
        return 1;
    }
    // When the numbers are missing or unreadable, the verb matches no branch and the line falls
    // through to the final 0.
    if (std::strcmp(verb, "at") == 0 && std::sscanf(text, "%*s %d %d", &x, &y) == 2)
        return MovePointerTo(float(x), float(y));
    if (std::strcmp(verb, "pointer") == 0) {
        const CInput* input = InterfaceInput();
        if (input == nullptr)
            return 0;
        const STerrainPick& pick = TerrainScene().Frame().pick;
        Console().PrintF("Pointer at pixel %d %d over tile %d %d\n", input->GetMouseX() / 8, input->GetMouseY() / 8,
                         pick.x, pick.y);
        return 1;
    }
    const bool where = std::strcmp(verb, "where") == 0;
    if ((where || std::strcmp(verb, "tile") == 0) && std::sscanf(text, "%*s %d %d", &x, &y) == 2) {
        // The limit also keeps the tile's centre within uint16_t: tile 255 gives 255 * 256 + 128 =
        // 65408.
        if (x < 0 || y < 0 || x > 255 || y > 255)
            return 0;
        // The ground, or the floor of the tunnel level while the view shows it.
        SMapPosition ground{uint16_t(x * 256 + 128), uint16_t(y * 256 + 128), 0};
        const float height =
            TerrainScene().IsTunnelView() ? kTunnelFloorHeight : float(SampleGroundHeight(ground)) / 256.0f;
        SScenePoint p = TerrainScene().ProjectPoint(float(x) + 0.5f, float(y) + 0.5f, height);
        // The scene projects into the renderer's rows; the pointer lives in the window's, which run
        // downwards.
        const SRenderState& rs = RenderState();
        // With a positive vertical scale the rows are turned over: on a screen 600 high, row 100
        // becomes 500.
        if (rs.projectionScaleY > 0.0f)
            p.y = rs.screenHeightF - p.y;
        // Without a positive depth the point has no usable pixel, so the pointer stays where it is
        // and the answer is 0.
        if (!where)
            return p.depth > 0.0f ? MovePointerTo(p.x, p.y) : 0;
        // The same limits as in MovePointerTo guard the casts. A point off the screen but within
        // them still prints its pixel, and both reports answer 1.
        if (p.depth > 0.0f && std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 65536.0f &&
            std::fabs(p.y) < 65536.0f)
            Console().PrintF("Tile %d %d is at pixel %d %d\n", x, y, int(std::lround(p.x)), int(std::lround(p.y)));
        else
            Console().PrintF("Tile %d %d is not in view\n", x, y);
        return 1;
    }
    const bool press = std::strcmp(verb, "press") == 0;
    if ((press || std::strcmp(verb, "release") == 0) && std::sscanf(text, "%*s %15s", name) == 1) {
        const int button = ButtonNumber(name);
        if (button < 0)
            return 0;
        PostMouseButton(button, press);
        return 1;
    }
    return 0;
}

int RegisterScriptedPointerCommand()
{
    return CConsoleEntry().MakeIntCommandString(&RunScriptedPointerLine, "Test.Mouse").Register();
}
