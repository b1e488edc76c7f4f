#pragma once
// A camera system over one fake world: tiles 16..79 in both directions with a border of 4, flat
// ground at height word 2048 (8.0) unless a test raises it, and a fake clock.

#include "platform/cpu/fake_clock.h"
#include "render/camera/views.h"

#include <gtest/gtest.h>

#include <vector>

namespace rendertest {

class CFakeCameraHost : public ICameraHost {
public:
    CFakeCameraHost() : ground(65536, 2048), water(65536, 0) {}
    bool GetWorld(int index, SCameraWorld* out) override
    {
        if (index != 0)
            return false;
        *out = world;
        out->groundHeights = ground.data();
        out->waterLevels = water.data();
        return true;
    }
    void MakeWorldCurrent(int index) override { madeCurrent = index; }
    uint16_t LocalVisibilityMask() override { return mask; }
    TObjectRefArray<CGameObject>* SelectionList() override { return selection; }
    void PrintAt(int, int, const char* text) override { printed.push_back(text); }

    void SetGround(int x0, int y0, int x1, int y1, uint16_t height)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                ground[y * 256 + x] = height;
    }

    SCameraWorld world{{16, 16, 80, 80}, 4, {}, nullptr, nullptr};
    std::vector<uint16_t> ground, water;
    uint16_t mask = 1;
    TObjectRefArray<CGameObject>* selection = nullptr;
    int madeCurrent = -1;
    std::vector<std::string> printed;
};

class CameraTest : public ::testing::Test {
protected:
    CameraTest() : system(clock)
    {
        system.SetHost(&host);
        system.SetCameraCount(2);
        system.SetViewCount(1);
        system.views[0].enabled = 1;
        system.viewsEnabled = 1;
    }
    CCamera& Camera(int i = 0) { return system.cameras[i]; }
    // Places camera i in world 0 at (x, y) with the ground height snapped.
    CCamera& Place(float x, float y, int i = 0)
    {
        system.SetCameraByIndex(i, 0, static_cast<int>(x), static_cast<int>(y), 0, 1);
        return Camera(i);
    }

    CFakeClock clock{1000};
    CFakeCameraHost host;
    CCameraSystem system;
};

} // namespace rendertest
