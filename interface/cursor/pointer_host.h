#pragma once
// The software pointer's view of the game interface (scene/pointer_overlays.h): this frame's
// pointer from the input dispatch, the cursor code of the target under it from the controller,
// the hover's end when the pointer leaves the views, the controller's action clock, the
// full-screen video flag and the pointer position. The interface service installs it while the
// interface exists.

#include "scene/pointer_overlays.h"

class CGameSession;

class CInterfacePointerHost final : public IPointerHost {
public:
    // The pointer over the game of `session` (the program's).
    explicit CInterfacePointerHost(CGameSession& session) : m_session(session) {}

    int32_t UpdateCursorAndHover() override;
    int32_t CursorForTarget(CGameObject* object, int32_t tileX, int32_t tileY) override;
    void CloseHoverTooltip() override;
    int32_t TicksSinceLastAction() override;
    bool IsVideoPlaying() override;
    int32_t GameState() override;
    void MousePosition8(int32_t* x, int32_t* y) override;
    void PickedTile(int32_t* x, int32_t* y) override;

private:
    CGameSession& m_session;
};
