/*
 * Covers what surrounds a single camera: view rectangles, view activation, moves given as text,
 * the backup camera, saved camera records and tuning profiles. It runs on the same fixture as the
 * camera tests, under its own suite name. Views refer to cameras by index, and ActivateView copies
 * a view and its camera into the system's current state, which the text moves then act on. Save
 * and load go through a memory stream over a block that the test owns and inspects byte by byte.
 */
#include "tests/render/camera_fixture.h"

#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"

#include <memory>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace rendertest {
namespace {

using ViewsTest = CameraTest;

TEST_F(ViewsTest, ViewRectangleInScreenCoordinatesOfEitherDirection)
{
    // Left, top, right, bottom: 320 by 240, so the aspect is 0.75 and the centre (200, 140). The
    // width scale 0.5 is 320 over a screen width of 640.
    const int32_t rect[4] = {40, 20, 360, 260};
    SViewRecord down;
    system.SetViewRect(&down, rect, 1);
    EXPECT_FLOAT_EQ(down.aspect, 240.0f / 320.0f);
    EXPECT_FLOAT_EQ(down.centreX, 200.0f);
    EXPECT_FLOAT_EQ(down.centreY, 140.0f);
    EXPECT_FLOAT_EQ(down.widthScale, 0.5f);
    EXPECT_EQ(down.cameraIndex, 1);

    system.screen.projectionScaleY = 320; // screen y upwards
    SViewRecord up;
    up.cameraIndex = 7;
    // With y upwards the float edges are mirrored in the height of 480, 480 - 20 = 460 and 480 -
    // 260 = 220, while the integer edges stay as given. Camera index -1 keeps the 7 set before.
    system.SetViewRect(&up, rect, -1);
    EXPECT_FLOAT_EQ(up.topF, 460.0f);
    EXPECT_FLOAT_EQ(up.bottomF, 220.0f);
    EXPECT_FLOAT_EQ(up.centreY, 340.0f);
    EXPECT_EQ(up.top, 20);
    EXPECT_EQ(up.cameraIndex, 7);
}

TEST_F(ViewsTest, ActivateViewCopiesTheViewAndItsCameraOnlyWhenAllowed)
{
    system.SetViewCount(2);
    system.views[1].cameraIndex = 1;
    Place(30, 30, 0);
    Place(50, 60, 1);
    EXPECT_EQ(system.ActivateView(0), 1);
    EXPECT_EQ(system.currentViewIndex, 0);
    EXPECT_FLOAT_EQ(system.current.x, 30.0f);
    EXPECT_EQ(host.madeCurrent, 0);

    system.SetViewEnabled(1, 0);
    EXPECT_EQ(system.ActivateView(1), 0); // disabled
    EXPECT_EQ(system.ActivateView(2), 0); // outside the array
    system.SetViewEnabled(1, 1);
    system.viewsEnabled = 0;
    EXPECT_EQ(system.ActivateView(1), 0); // cameras disabled
    // The three refusals above must leave the earlier activation whole: both the view index and
    // the copied camera are still those of view 0.
    EXPECT_EQ(system.currentViewIndex, 0);
    EXPECT_FLOAT_EQ(system.current.x, 30.0f);
    // Setting a camera mode switches the cameras on again, so the same view is now accepted.
    system.SetCameraMode(2);
    EXPECT_EQ(system.ActivateView(1), 1);
    EXPECT_FLOAT_EQ(system.current.y, 60.0f);
    EXPECT_EQ(system.GetViewAlphaByte(1), system.current.alphaByte);
}

TEST_F(ViewsTest, ConsoleMovesOfTheCurrentView)
{
    CCamera& cam = Place(40, 40);
    cam.Set(system, -1, -1, 12, 1.0f, 0.5f, 1);
    system.ActivateView(0);
    // The text holds x, y, distance, alpha and view angle, with -1 keeping a value as in Set. All
    // five must be present: the shorter text below is refused.
    EXPECT_EQ(system.LookAt("30,35,-1,-1,-1"), 1);
    EXPECT_FLOAT_EQ(cam.x, 30.0f);
    EXPECT_FLOAT_EQ(cam.y, 35.0f);
    EXPECT_FLOAT_EQ(cam.distance, 12.0f);
    EXPECT_FLOAT_EQ(cam.alpha, 1.0f);
    EXPECT_EQ(system.LookAt("30,35,-1,-1"), 0);
    EXPECT_EQ(system.LookAt(nullptr), 0);

    EXPECT_EQ(system.DelayedLookAt("5,50,50,-1,-1,-1"), 0); // six numbers
    EXPECT_EQ(cam.smoothing, 0);
    // The step count comes first and the turn direction last, seven numbers in all. LookAt left x
    // at 30, so each of the 5 steps moves (50 - 30) / 5 = 4.
    EXPECT_EQ(system.DelayedLookAt("5,50,50,-1,-1,-1,1"), 1);
    EXPECT_EQ(cam.smoothing, 1);
    EXPECT_EQ(cam.stepsLeft, 5);
    EXPECT_FLOAT_EQ(cam.stepX, 4.0f);
}

TEST_F(ViewsTest, BackupCameraRestoresTheView)
{
    CCamera& cam = Place(40, 40);
    system.SaveViewCamera(0);
    cam.Set(system, 60, 60, -1, -1, -1, 1);
    system.RestoreViewCamera(0);
    EXPECT_FLOAT_EQ(Camera().x, 40.0f);
}

// Owns the buffer the memory stream fills through the addresses of both fields. It is released
// with free, so a test that supplies its own data must use malloc.
struct SBlock {
    void* data = nullptr;
    int length = 0;
    ~SBlock() { std::free(data); }
};

TEST_F(ViewsTest, SavedCamerasFindTheirWorldsCamerasAgain)
{
    system.SetCameraCount(4);
    // Cameras 0 and 2 share world 0, which makes an ordinal within the world necessary; the last
    // camera has no world. Positions and distances differ per camera, so a mix-up would show.
    const int worlds[4] = {0, 1, 0, -1};
    for (int i = 0; i < 4; ++i) {
        Place(30.0f + i, 40, i);
        system.cameras[i].worldIndex = worlds[i];
        system.cameras[i].Set(system, 30.0f + 5 * i, -1, 10.0f + i, 0.5f * i, -1, 1);
    }
    SBlock block;
    {
        CObjectStream writer(std::make_unique<CMemoryStream>(&block.data, &block.length, kStreamWrite));
        EXPECT_EQ(system.SaveCameras(writer), 1);
        writer.Detach();
    }
    // A 4-byte count, then 36 bytes per camera, with the ordinal at byte 4 of each record.
    ASSERT_EQ(block.length, 4 + 4 * 36);
    int32_t ordinals[4];
    for (int i = 0; i < 4; ++i)
        std::memcpy(&ordinals[i], static_cast<char*>(block.data) + 4 + 36 * i + 4, 4);
    EXPECT_EQ(ordinals[0], 0);
    EXPECT_EQ(ordinals[1], 0);
    EXPECT_EQ(ordinals[2], 1);
    EXPECT_EQ(ordinals[3], -1);

    // Loaded into cameras made in another order: 1, 0, 0, -1.
    CCameraSystem loaded(clock);
    loaded.SetHost(&host);
    loaded.SetCameraCount(4);
    // A record finds its camera by world and ordinal, not by array position: saved camera 1 lands
    // in slot 0, while saved 0 and 2, first and second of world 0, land in slots 1 and 2.
    const int order[4] = {1, 0, 0, -1};
    for (int i = 0; i < 4; ++i) {
        loaded.cameras[i].worldIndex = order[i];
        loaded.cameras[i].x = 99;
    }
    {
        CObjectStream reader(std::make_unique<CMemoryStream>(&block.data, &block.length, kStreamRead));
        EXPECT_EQ(loaded.LoadCameras(reader), 1);
        reader.Detach();
    }
    EXPECT_FLOAT_EQ(loaded.cameras[0].x, system.cameras[1].x);
    EXPECT_FLOAT_EQ(loaded.cameras[0].distance, system.cameras[1].distance);
    EXPECT_FLOAT_EQ(loaded.cameras[1].x, system.cameras[0].x);
    EXPECT_FLOAT_EQ(loaded.cameras[2].x, system.cameras[2].x);
    EXPECT_FLOAT_EQ(loaded.cameras[2].alpha, system.cameras[2].alpha);
    EXPECT_FLOAT_EQ(loaded.cameras[3].x, 99.0f); // no world: not restored
}

TEST_F(ViewsTest, DamagedCameraRecordsAreRefusedWithoutHarm)
{
    // A count far beyond the data, a damaged angle and an ordinal past the world's cameras.
    std::string bytes(4 + 36, '\0');
    const uint32_t count = 1000000;
    const int32_t record[8] = {0, 0, 0, 0, 0, 0x7F800000 /* infinite alpha */, 0, 0};
    std::memcpy(&bytes[0], &count, 4);
    std::memcpy(&bytes[4], record, 32);
    CCamera& cam = Place(40, 40);
    cam.Set(system, -1, -1, -1, 2.0f, -1, 1);
    SBlock block;
    block.length = static_cast<int>(bytes.size());
    block.data = std::malloc(bytes.size());
    std::memcpy(block.data, bytes.data(), bytes.size());
    CObjectStream reader(std::make_unique<CMemoryStream>(&block.data, &block.length, kStreamRead));
    // Loading still answers 1: neither the excessive count nor the infinite angle makes the call
    // fail, and alpha keeps its 2.0.
    EXPECT_EQ(system.LoadCameras(reader), 1);
    reader.Detach();
    EXPECT_FLOAT_EQ(cam.alpha, 2.0f);
    EXPECT_TRUE(std::isfinite(cam.viewAngleInUse));
}

TEST_F(ViewsTest, ProfilesSetTheTuningValues)
{
    system.SetCameraCount(2);
    const std::string text = "Camera\n{\nFrictionH 0.3\nZoomMax  50\nPerspective 3.5\n}\n"
                             "  camera  \r\n{\r\nFriction 0.7\r\nViewAngleAuto 1\r\n}\r\n";
    // Reading also applies the first profile, so its values are in force right away and its
    // perspective reaches the cameras. Block names match in any case, with spaces around them and
    // with either line ending.
    EXPECT_EQ(system.ReadCameraParametersText(text.data(), text.size()), 1);
    ASSERT_EQ(system.profiles.size(), 2u);
    EXPECT_FLOAT_EQ(system.settings.frictionH, 0.3f);
    EXPECT_FLOAT_EQ(system.settings.friction, 0.4f); // not touched by "FrictionH"
    EXPECT_FLOAT_EQ(system.settings.zoomMax, 50.0f);
    EXPECT_FLOAT_EQ(system.cameras[1].perspective, 3.5f);
    EXPECT_EQ(system.ApplyCameraProfile(1), 1);
    EXPECT_FLOAT_EQ(system.settings.friction, 0.7f);
    EXPECT_EQ(system.settings.viewAngleAuto, 1);
    EXPECT_FLOAT_EQ(system.settings.frictionH, 0.2f); // the block began from the defaults
    EXPECT_EQ(system.ApplyCameraProfile(2), 0);
    EXPECT_EQ(system.ApplyCameraProfile(-1), 0);
}

// Complete blocks read before the error stay in the list, but a failed read applies none of them.
// In the second case one profile is kept, yet force remains 0.12 rather than its 1.
TEST_F(ViewsTest, MalformedProfileFilesAnswerZero)
{
    struct Case {
        const char* text;
        size_t profiles;
    } cases[] = {
        {"Settings\nCamera\n{\nForce 1\n}\n", 0},              // first line is no block
        {"Camera\n{\nForce 1\n}\nCamera\n{\nBogus 2\n}\n", 1}, // the bad line ends reading
        {"Camera\n{\nForce 1\n", 0},                           // no closing brace
        {"", 0},
    };
    for (const Case& c : cases) {
        // A new system for each case, so profiles left by one text cannot count towards the next.
        CCameraSystem fresh(clock);
        EXPECT_EQ(fresh.ReadCameraParametersText(c.text, std::strlen(c.text)), 0) << c.text;
        EXPECT_EQ(fresh.profiles.size(), c.profiles) << c.text;
        EXPECT_FLOAT_EQ(fresh.settings.force, 0.12f) << c.text;
    }
    EXPECT_EQ(system.ReadCameraParameters("no such profile file.txt"), 0);
}

} // namespace
} // namespace rendertest
