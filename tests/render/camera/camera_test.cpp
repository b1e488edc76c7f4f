/*
 * Drives a camera system against a test host whose world bounds, ground heights and player mask
 * the tests change between calls. Single moves go through CCamera::Set, which takes x, y,
 * distance, alpha and view angle, keeps a value given as -1, and overrides a running smooth move
 * when its last argument is 1. The matrix and ear tests call ActivateView first, because the later
 * steps work on the copy it puts into system.current. Googletest builds a new fixture for each
 * test, so altered settings do not leak, but within a test the calls build on one another.
 */
#include "tests/render/camera_fixture.h"

#include "objects/map_object.h"

#include <cmath>
#include <limits>

namespace rendertest {
namespace {

TEST_F(CameraTest, TargetIsClampedIntoTheWorldInsideItsMargin)
{
    // The two margin settings differ by a border of 4. With it the bounds are 16 + 4 + 1 = 21 and
    // 80 - 2 - 4 = 74; without it they are 17 and 78.
    struct Case {
        int margin;
        float x, y, wantX, wantY;
    } cases[] = {
        {1, 0, 0, 21, 21},    // left + border + 1
        {1, 100, 50, 74, 50}, // right - 2 - border
        {1, 50, 200, 50, 74},
        {0, 0, 100, 17, 78}, // without the margin only the world edge counts
    };
    for (const Case& c : cases) {
        system.settings.margin = c.margin;
        CCamera& cam = Camera();
        cam.worldIndex = 0;
        cam.Set(system, c.x, c.y, -1, -1, -1, 1);
        EXPECT_FLOAT_EQ(cam.x, c.wantX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(cam.y, c.wantY) << c.x << "," << c.y;
    }
}

TEST_F(CameraTest, AreaNarrowerThanTheMarginsKeepsTheTargetInTheMiddle)
{
    // The lower bound 16 + 4 + 1 = 21 lies above the upper one, 24 - 2 - 4 = 18, so no x satisfies
    // both. The target rests at their mean, 19.5, whatever x is asked for.
    host.world.rect = {16, 16, 24, 80}; // x bounds 21 .. 18
    CCamera& cam = Place(40, 40);
    EXPECT_FLOAT_EQ(cam.x, 19.5f);
    cam.Set(system, 0, -1, -1, -1, -1, 1);
    EXPECT_FLOAT_EQ(cam.x, 19.5f);
    // An area set on the world bounds the target further; a right edge of 0 is no bound.
    host.world.rect = {16, 16, 80, 80};
    // The left edge 30 is tighter than the margin's 21, and the bottom edge 40 tighter than 74, so
    // the area decides both results below.
    host.world.area = {30, 0, 0, 40};
    cam.Set(system, 0, 60, -1, -1, -1, 1);
    EXPECT_FLOAT_EQ(cam.x, 30.0f);
    EXPECT_FLOAT_EQ(cam.y, 40.0f);
}

TEST_F(CameraTest, AnglesAndDistanceStayWithinTheirLimits)
{
    CCamera& cam = Place(40, 40);
    // All three values are too large: distance and view angle stop at their caps, while alpha is a
    // direction and wraps to 0.21682 instead.
    cam.Set(system, -1, -1, 100, 6.5f, 2.0f, 1);
    EXPECT_FLOAT_EQ(cam.distance, 30.0f);
    EXPECT_FLOAT_EQ(cam.viewAngleInUse, 1.0f);
    EXPECT_FLOAT_EQ(cam.alpha, 6.5f - 6.28318f); // wraps at 6.28318, not at two pi
    cam.Set(system, -1, -1, 1, -1, 0.1f, 1);
    EXPECT_FLOAT_EQ(cam.distance, 7.0f);
    EXPECT_FLOAT_EQ(cam.viewAngleInUse, 0.34f);

    // The override replaces the upper distance limit of 30, and limitedView 0 lifts the view angle
    // cap of 1.0. Both are set before the move because Set reads them while clamping.
    system.zoomOverride = 40;
    system.settings.limitedView = 0;
    cam.Set(system, -1, -1, 100, -1, 2.0f, 1);
    EXPECT_FLOAT_EQ(cam.distance, 40.0f);
    // Bounded at 89 degrees; the terrain clearance may lower it a little from there.
    EXPECT_LE(cam.viewAngleInUse, kUnlimitedViewAngle);
    EXPECT_GT(cam.viewAngleInUse, 1.5f);
}

TEST_F(CameraTest, OutsideAnglesAreRejectedOrWrappedWithoutLooping)
{
    CCamera& cam = Place(40, 40);
    cam.Set(system, -1, -1, -1, 1.5f, -1, 1);
    const float inf = std::numeric_limits<float>::infinity();
    // Comparisons with NaN are false, so a plain range clamp would let it through. The previous
    // alpha and target have to survive instead.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf}) {
        cam.Set(system, bad, bad, bad, bad, bad, 1);
        EXPECT_FLOAT_EQ(cam.alpha, 1.5f);
        EXPECT_FLOAT_EQ(cam.x, 40.0f);
        EXPECT_TRUE(std::isfinite(cam.viewAngleInUse));
    }
    // Floats near 3e9 are 256 apart, so subtracting one turn of about 6.28 rounds back to the same
    // number. Wrapping by repeated subtraction would never end here.
    cam.Set(system, -1, -1, -1, 3.0e9f, -1, 1);
    EXPECT_GE(cam.alpha, 0.0f);
    EXPECT_LE(cam.alpha, kCameraTurn);
    // The stored sine must belong to the wrapped alpha, not to the value passed in.
    EXPECT_FLOAT_EQ(cam.sinAlpha, std::sin(cam.alpha));
}

TEST_F(CameraTest, RepeatedMoveWithoutValuesOnlyRecomputes)
{
    CCamera& cam = Place(40, 40);
    cam.Set(system, 35, 45, 20, 2.0f, 0.8f, 1);
    // Compared bit for bit below: Set runs again and again on a resting camera, and any rounding
    // fed back into its inputs would make the picture creep.
    const CCamera before = cam;
    cam.Set(system, -1, -1, -1, -1, -1, 1);
    EXPECT_EQ(cam.x, before.x);
    EXPECT_EQ(cam.y, before.y);
    EXPECT_EQ(cam.distance, before.distance);
    EXPECT_EQ(cam.alpha, before.alpha);
    EXPECT_EQ(cam.viewAngle, before.viewAngle);
    EXPECT_EQ(cam.groundHeight, before.groundHeight);
    EXPECT_EQ(cam.viewOriginX, before.viewOriginX);
}

TEST_F(CameraTest, AutomaticViewAngleChoosesTheDistance)
{
    system.settings.viewAngleAuto = 1;
    CCamera& cam = Place(40, 40);
    // The distance of 20 passed here has no effect. The view angle picks it: the steepest allowed
    // value, 1.0, gives the nearest distance 7, and 0.34 gives the farthest, 30 or the override.
    cam.Set(system, -1, -1, 20, -1, 1.0f, 1);
    EXPECT_FLOAT_EQ(cam.distance, 7.0f);
    cam.Set(system, -1, -1, 20, -1, 0.34f, 1);
    EXPECT_FLOAT_EQ(cam.distance, 30.0f);
    system.zoomOverride = 40;
    cam.Set(system, -1, -1, 20, -1, 0.34f, 1);
    EXPECT_FLOAT_EQ(cam.distance, 40.0f);
}

TEST_F(CameraTest, CameraWithoutWorldKeepsAnythingAndSinksToGroundZero)
{
    CCamera& cam = Camera();
    // With no world there is nothing to clamp against, so even alpha 10 stays unwrapped and view
    // angle 3 is used as given.
    cam.worldIndex = -1;
    cam.Set(system, 500, 600, 100, 10, 3, 1);
    EXPECT_EQ(cam.x, 500);
    EXPECT_EQ(cam.y, 600);
    EXPECT_EQ(cam.distance, 100);
    EXPECT_EQ(cam.alpha, 10);
    EXPECT_EQ(cam.viewAngleInUse, 3);
    // The ground height moves by a small step per call, so reaching zero takes many calls.
    for (int i = 0; i < 200; ++i)
        cam.Set(system, -1, -1, -1, -1, -1, 1);
    EXPECT_LE(std::fabs(cam.groundHeight), 0.3f);
}

TEST_F(CameraTest, GroundHeightFollowsAJumpSlowlyUnlessTheEyeWouldSink)
{
    CCamera& cam = Place(40, 40);
    cam.Set(system, -1, -1, 30, -1, -1, 1);
    ASSERT_FLOAT_EQ(cam.groundHeight, 8.0f);
    // Ground heights are stored in 1/256 units: 3072 / 256 = 12, against the 8 the camera has
    // settled on.
    host.SetGround(0, 0, 255, 255, 3072); // 12.0
    float previous = cam.groundHeight;
    // At the steady 0.07 / 1.2 = 0.058 per call, twenty calls add about 1.17 to 8. That explains
    // the bounds 9 and 12 after the loop: clearly moving, but far from arrived.
    for (int i = 0; i < 20; ++i) {
        cam.Set(system, -1, -1, -1, -1, -1, 1);
        // The first calls may step faster; the steady state is force / (1 + friction).
        EXPECT_LE(cam.groundHeight - previous, i < 6 ? 0.0701f : 0.07f / 1.2f + 1e-4f) << i;
        previous = cam.groundHeight;
    }
    EXPECT_GT(cam.groundHeight, 9.0f);
    EXPECT_LT(cam.groundHeight, 12.0f);

    // Close to the ground the eye would come below the minimum distance: the height jumps.
    host.SetGround(0, 0, 255, 255, 5120); // 20.0
    // At distance 7 an eye above the old height would be under ground 20. Following slowly would
    // leave it buried for many calls, so the height is taken over at once.
    cam.Set(system, -1, -1, 7, -1, -1, 1);
    EXPECT_NEAR(cam.groundHeight, 20.0f, 0.07f);
}

TEST_F(CameraTest, HillBetweenTargetAndEyeLowersTheViewAngle)
{
    CCamera& cam = Place(40, 40);
    cam.Set(system, -1, -1, 20, 0, 1.0f, 1);
    EXPECT_FLOAT_EQ(cam.viewAngleInUse, 1.0f);
    // The view angle is measured from the vertical and the eye lies towards +y at alpha 0. At
    // angle 1.0 and distance 20 it is 16.8 tiles along y and 10.8 up, at about 18.8, which is
    // below the ridge. A smaller angle lifts it.
    host.SetGround(30, 50, 50, 60, 5120); // a ridge towards the eye, height 20
    cam.Set(system, -1, -1, 20, 0, 1.0f, 1);
    EXPECT_LT(cam.viewAngleInUse, 1.0f);
    EXPECT_GE(cam.viewAngleInUse, 0.34f);
    // The lowered angle is also stored as the wanted one, so later calls with -1 start from it.
    EXPECT_EQ(cam.viewAngle, cam.viewAngleInUse);
}

TEST_F(CameraTest, SmoothMoveTurnsTheChosenWayAndEndsOnTarget)
{
    // From alpha 6.0 to 0.5 the positive way passes the wrap, 0.5 + 6.28318 - 6.0 = 0.78318; the
    // other way is 0.5 - 6.0 = -5.5.
    struct Case {
        int turnPositive;
        float totalTurn;
    } cases[] = {{1, 0.78318f}, {0, -5.5f}};
    for (const Case& c : cases) {
        CCamera& cam = Place(40, 40);
        cam.Set(system, -1, -1, -1, 6.0f, -1, 1);
        system.SmoothViewCamera(10, 50, 30, -1, 0.5f, -1, c.turnPositive, 0);
        EXPECT_NEAR(cam.stepAlpha * 10, c.totalTurn, 1e-4);
        // Unforced moves are ignored while the move runs.
        cam.Set(system, 60, 60, -1, -1, -1, 0);
        EXPECT_NE(cam.x, 60.0f);
        int steps = 0;
        // The bound of 20 lets a move that never finishes fail the step count instead of hanging
        // the test.
        while (cam.smoothing && steps < 20) {
            system.StepCameras();
            ++steps;
        }
        EXPECT_EQ(steps, 10);
        EXPECT_FLOAT_EQ(cam.alpha, 0.5f);
        EXPECT_FLOAT_EQ(cam.x, 50.0f);
        EXPECT_FLOAT_EQ(cam.y, 30.0f);
    }
}

TEST_F(CameraTest, SmoothMoveOfNoStepsMovesAtOnceAndFreesTheCamera)
{
    CCamera& cam = Place(40, 40);
    // Zero steps leave nothing to spread the move over. The smoothing flag must end up clear as
    // well, or the unforced Set below would be ignored.
    system.SmoothViewCamera(0, 30, 35, -1, -1, -1, 1, 0);
    EXPECT_EQ(cam.smoothing, 0);
    EXPECT_FLOAT_EQ(cam.x, 30.0f);
    EXPECT_FLOAT_EQ(cam.y, 35.0f);
    cam.Set(system, 50, -1, -1, -1, -1, 0);
    EXPECT_FLOAT_EQ(cam.x, 50.0f);
}

TEST_F(CameraTest, GlideMovesByElapsedTimeAtMostOneSecond)
{
    CCamera& cam = Place(30, 40);
    cam.panVelocityRight = 1.0f; // alpha 0: along +x
    system.UpdateCameraGlide();  // first call only takes the time
    EXPECT_FLOAT_EQ(cam.x, 30.0f);
    clock.AdvanceMs(100); // two 50 ms periods
    system.UpdateCameraGlide();
    EXPECT_NEAR(cam.x, 32.0f, 1e-4);
    // The cap keeps a long pause from throwing the camera across the map: 32 + 20 = 52, still
    // inside the bound of 74, so clamping plays no part.
    clock.AdvanceMs(5000); // counted as one second: 20 periods
    system.UpdateCameraGlide();
    EXPECT_NEAR(cam.x, 52.0f, 1e-4);
    system.viewsEnabled = 0;
    clock.AdvanceMs(100);
    system.UpdateCameraGlide();
    EXPECT_NEAR(cam.x, 52.0f, 1e-4);
}

TEST_F(CameraTest, ForceAndFrictionSetThePanVelocity)
{
    CCamera& cam = Place(40, 40);
    system.ApplyCameraForce(0, 1, -1);
    EXPECT_FLOAT_EQ(cam.panVelocityRight, 0.12f);
    EXPECT_FLOAT_EQ(cam.panVelocityDown, -0.12f);
    // Friction alone would only shrink the velocity towards zero. The exact comparison below
    // relies on small remainders being cut to 0.
    for (int i = 0; i < 40; ++i)
        system.ApplyCameraForce(0, 0, 0);
    EXPECT_EQ(cam.panVelocityRight, 0.0f); // decayed below friction x 0.01
    system.ApplyCameraForce(5, 1, 1);      // no such view
    EXPECT_EQ(cam.panVelocityRight, 0.0f);
}

// The row vector (x, y, z, 1) through columns 0-2 of the view matrix.
void Project(const float m[4][4], float x, float y, float z, float out[3])
{
    // There is no division by the fourth component, so the results are scaled offsets from the
    // view axis and a depth, not screen points.
    for (int c = 0; c < 3; ++c)
        out[c] = x * m[0][c] + y * m[1][c] + z * m[2][c] + m[3][c];
}

TEST_F(CameraTest, ViewMatrixMatchesHandComputedValues)
{
    CCamera& cam = Place(40, 40);
    cam.Set(system, -1, -1, 10, 0, 0.34f, 1);
    system.ActivateView(0);
    // These values go into system.current after ActivateView, which would overwrite them with the
    // camera's own, and before BuildViewMatrix, which reads them.
    system.current.depthScale = 0.01f;
    system.currentView.widthScale = 0.5f;
    system.current.perspective = 2.5f;
    system.BuildViewMatrix();
    const CCamera& c = system.current;
    const float sx = 320, sy = -320, k = 0.01f;
    const float cv = std::cos(0.34f), sv = std::sin(0.34f);
    const float t = c.viewOriginY; // alpha 0
    // Rows are world x, y, z and the translation; columns are screen x, screen y and depth. At
    // alpha 0 world x affects screen x alone, and the view angle splits y and z between the other
    // two.
    const float want[4][3] = {
        {sx, 0, 0},
        {0, -sy * cv, -k * sv},
        {0, sy * sv, -k * cv},
        {sx * c.viewOriginX, -sy * cv * t, k * (c.eyeDistance - sv * t)},
    };
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 3; ++col)
            EXPECT_NEAR(system.viewMatrix[r][col], want[r][col], 1e-3) << r << "," << col;
    EXPECT_FLOAT_EQ(system.viewMatrix[3][3], k);
    EXPECT_FLOAT_EQ(system.focalScale, 0.5f * 2.5f * k);

    // The picture turned through its centre negates both screen axes.
    const float before = system.viewMatrix[3][0];
    system.SetViewFlip(1);
    system.BuildViewMatrix();
    EXPECT_FLOAT_EQ(system.viewMatrix[3][0], -before);
}

TEST_F(CameraTest, TargetProjectsToTheViewCentreAtItsDistance)
{
    // Any direction and view angle: the target on its ground lies on the view axis.
    const float angles[][2] = {{0.0f, 0.5f}, {1.2f, 0.9f}, {4.0f, 0.34f}, {5.9f, 0.7f}};
    for (const auto& a : angles) {
        CCamera& cam = Place(40, 40);
        cam.Set(system, 45, 38, 18, a[0], a[1], 1);
        system.ActivateView(0);
        system.current.depthScale = 0.02f;
        system.BuildViewMatrix();
        float p[3];
        // The target is taken at cam.groundHeight, the height the camera looks at. Depth then
        // equals depthScale times distance, here 0.02 * 18 = 0.36.
        Project(system.viewMatrix, cam.x, cam.y, cam.groundHeight, p);
        EXPECT_NEAR(p[0], 0.0f, 1e-2) << a[0];
        EXPECT_NEAR(p[1], 0.0f, 1e-2) << a[0];
        EXPECT_NEAR(p[2], 0.02f * cam.distance, 1e-4) << a[0];
    }
}

TEST_F(CameraTest, EarsHearTheirOwnSideAndSwapWhenReversed)
{
    CCamera& cam = Place(40, 40);
    cam.Set(system, -1, -1, 10, 0, 0.5f, 1);
    system.ActivateView(0);
    float ex, ey, ez;
    system.GetEyePosition(&ex, &ey, &ez);
    float first, second;
    // At alpha 0 the ears lie 15 to each side of the eye along x. This source is 15 from the
    // second ear, giving 12 / 15 = 0.8, and 45 from the first.
    system.GetEarVolumes(ex + 30, ey, ez, &first, &second); // to the right of the screen
    EXPECT_LT(first, second);
    EXPECT_FLOAT_EQ(second, 12.0f / 15.0f);
    EXPECT_EQ(system.IsStereoReversed(0), 0);
    system.ReverseStereo(0);
    EXPECT_EQ(system.IsStereoReversed(0), 1);
    float rFirst, rSecond;
    // Reversing mirrors the ears about the eye, so the same source must give the same two volumes
    // with their places exchanged.
    system.GetEarVolumes(ex + 30, ey, ez, &rFirst, &rSecond);
    EXPECT_FLOAT_EQ(rFirst, second);
    EXPECT_FLOAT_EQ(rSecond, first);
    system.RestoreStereo(0);
    EXPECT_EQ(system.settings.earDiff, -15.0f);
    system.GetEarVolumes(ex - 15, ey, ez, &first, &second); // at the first ear: clamped to 1
    EXPECT_EQ(first, 1.0f);
}

TEST_F(CameraTest, LookAtPrintsOnlyForTheFirstCamera)
{
    system.settings.displayLookAt = 1;
    Place(40, 40, 1);
    EXPECT_TRUE(host.printed.empty());
    Place(40, 40, 0);
    ASSERT_EQ(host.printed.size(), 1u);
    // Searching backwards from position 0 makes this a prefix test, which leaves the decimals of
    // the view angle open.
    EXPECT_EQ(host.printed[0].rfind("X=40, Y=40, Distance=10, AlphaAngle=0, ViewAngle=0", 0), 0u);
}

} // namespace
} // namespace rendertest

namespace rendertest {
namespace {

// A map object standing at a tile point, with the flag bits of the follow test.
TRefPtr<CGameObject> MakeObject(float tileX, float tileY, uint8_t heading, uint32_t flags, uint16_t seenBy)
{
    auto* object = new CMapObject();
    SMapPosition position;
    // Positions are in 1/256 tile, so 50.5 becomes 12928. Tile values must be at least 0 and below
    // 256 to fit 16 bits.
    position.x = static_cast<uint16_t>(tileX * 256);
    position.y = static_cast<uint16_t>(tileY * 256);
    SDirection direction;
    direction.heading = heading;
    object->CGameObject::SetPosition(position, direction, 0);
    object->SetFlagBits(flags);
    object->SetSeenMask(seenBy);
    // Adopt takes over the reference the new object starts with, so the caller's pointer is the
    // sole owner.
    return TRefPtr<CGameObject>::Adopt(object);
}

TEST_F(CameraTest, FollowedObjectLeadsTheTargetWhileItCanBeSeen)
{
    constexpr uint32_t kAlivePlaced = (1u << 1) | (1u << 2);
    CCamera& cam = Place(40, 40);
    TRefPtr<CGameObject> unit = MakeObject(50.5f, 30.25f, 64, kAlivePlaced, 1);
    system.SetCameraFollow(0, unit.Get());
    // Lets the heading steer alpha too: 64 of 256 heading units is a quarter turn, about 1.5708.
    cam.followAlpha = 1;
    cam.Set(system, -1, -1, -1, -1, -1, 1);
    EXPECT_FLOAT_EQ(cam.x, 50.5f);
    EXPECT_FLOAT_EQ(cam.y, 30.25f);
    EXPECT_NEAR(cam.alpha, 64 * 0.024543673f, 1e-6);

    // Hidden from the local player: dropped, unless flag bit 17 keeps it for later.
    host.mask = 2;
    unit->SetFlagBits(1u << 17);
    // While hidden, the kept object no longer leads, so the x given here takes effect although the
    // camera still counts as following.
    cam.Set(system, 45, -1, -1, -1, -1, 1);
    EXPECT_TRUE(cam.IsFollowing());
    EXPECT_FLOAT_EQ(cam.x, 45.0f);
    unit->ClearFlagBits(1u << 17);
    cam.Set(system, -1, -1, -1, -1, -1, 1);
    EXPECT_FALSE(cam.IsFollowing());
    // Just the test's own reference remains, so the dropped follow has left none behind.
    EXPECT_EQ(unit->m_refCount, 1);
}

} // namespace
} // namespace rendertest
