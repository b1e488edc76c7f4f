#pragma once
// The last screen-space layers of a frame: the software mouse pointer with its animated shapes,
// the screen magnifier ("Graph.Zoomin"), the three-part logo fade ("Graph.Logo") and the
// texel-placement test pattern ("Graph.PlacementTest"); and the dial sprite (a fixed image with a
// turning image on top) that the interface draws its compass with.
//
// The pointer texture holds one image per pointer shape. Each image is a 2 x 2 grid of animation
// frames (frame f in column f AND 1, row (f >> 1) AND 1) and carries four extra values: the hot
// spot x and y in the pixels of a 32-pixel cell, the animation kind (0 loops 0-1-2-3, any other
// value plays 0-1-2-3-2-1) and the period in frames per step (0 read as 1).
//
// A pointer code is up to four shape numbers, one per byte: byte 0 is always drawn, bytes 1 and
// 2 are overlays drawn when non-zero, byte 3 plays once after the player's last action (its steps
// count game ticks since that action) and then disappears. What the pointer shows comes from the
// game interface through IPointerHost; the textures, switches and renderer values are the
// scene's (scene_renderer.h, scene_graphics.h) and the renderer's. Main thread, inside a frame.

#include "core/app/program_context.h"

#include <cstdint>

class CGameObject;
class CTexture;

// What the pointer needs of the game interface. The defaults stand for no interface: the
// pointer over the interface with shape 0.
class IPointerHost {
public:
    virtual ~IPointerHost() = default;
    // This frame's pointer: 28 or more while it is over a world view.
    virtual int32_t UpdateCursorAndHover() { return 0; }
    // The cursor code for the object under the pointer or the picked tile (-1 none).
    virtual int32_t CursorForTarget(CGameObject* /*object*/, int32_t /*tileX*/, int32_t /*tileY*/) { return 25; }
    // Ends any hover in progress (the pointer left the views).
    virtual void CloseHoverTooltip() {}
    // Game ticks since the player's last action (the one-shot layer's clock).
    virtual int32_t TicksSinceLastAction() { return 10000; }
    // A full-screen video is playing: nothing more is drawn.
    virtual bool IsVideoPlaying() { return false; }
    virtual int32_t GameState() { return 5; }
    // The pointer in eighths of a pixel.
    virtual void MousePosition8(int32_t* x, int32_t* y)
    {
        *x = 0;
        *y = 0;
    }
    // The tile the terrain pick found under the pointer in the last view drawn.
    virtual void PickedTile(int32_t* x, int32_t* y)
    {
        *x = -1;
        *y = -1;
    }
};

// The host in use; null restores the default.
IPointerHost& PointerHost();

// Game states below this are games (and the editor), where the controller's hover runs.
constexpr int32_t kPointerFrontEndState = 4;
// Pointer codes from 28 up mean "over a world view".
constexpr int32_t kPointerOverView = 28;

// The pointer of the frame (only while "Graph.Mouse.Pointer" is set).
void DrawMousePointer(CGameObject* underCursor);
// One pointer layer with its hot spot at (x, y); oneShot layers count the ticks since the last
// action instead of frames and disappear after their last step.
void DrawPointerShape(float x, float y, float width, float height, uint32_t shape, bool oneShot);
// The animation frame (0-3) of a layer at step s, or -1 when a one-shot layer is over.
int32_t PointerAnimationFrame(uint32_t kind, int32_t step, bool oneShot);
// One step of the logo fade: nothing while the counter is below 1.
void DrawLogoFade();
// The logos' alpha (0..255) at a counter value.
int32_t LogoAlpha(int32_t counter);
void DrawPlacementTest();
// Image 0 of the texture over the rectangle, then image 1 over it turned by angle (256 steps a
// turn) about its centre.
void DrawDialSprite(float left, float top, float right, float bottom, int32_t angle, CTexture* texture);
