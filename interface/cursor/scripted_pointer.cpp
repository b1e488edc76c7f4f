#include "interface/cursor/scripted_pointer.h"

#include "core/console/console_entry.h"
#include "interface/interface_host.h"
#include "platform/input/sdl_input.h"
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

// Posts the motion that brings the pointer to the pixel, in the device units the input scales.
int32_t MovePointerTo(float x, float y)
{
    const CInput* input = InterfaceInput();
    if (input == nullptr || !std::isfinite(x) || !std::isfinite(y))
        return 0;
    const float scale = input->m_sensitivity * input->m_screenFactor;
    if (scale <= 0.0f)
        return 0;
    const float dx = (x * 8.0f - float(input->GetMouseX())) / scale;
    const float dy = (y * 8.0f - float(input->GetMouseY())) / scale;
    PostMouseMotion(int32_t(std::lround(dx)), int32_t(std::lround(dy)));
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
    if (std::strcmp(verb, "at") == 0 && std::sscanf(text, "%*s %d %d", &x, &y) == 2)
        return MovePointerTo(float(x), float(y));
    if (std::strcmp(verb, "tile") == 0 && std::sscanf(text, "%*s %d %d", &x, &y) == 2) {
        if (x < 0 || y < 0 || x > 255 || y > 255)
            return 0;
        SMapPosition ground{uint16_t(x * 256 + 128), uint16_t(y * 256 + 128), 0};
        const float height = float(SampleGroundHeight(ground)) / 256.0f;
        const SScenePoint p = TerrainScene().ProjectPoint(float(x) + 0.5f, float(y) + 0.5f, height);
        return p.depth > 0.0f ? MovePointerTo(p.x, p.y) : 0;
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
