#pragma once
// CTransportDirPanel: the small window on top of the building panel that shows from which of the
// eight compass directions the world player's buildings arrive: eight latch buttons round a
// centre button, and a docking strip above them. A click on a direction sends the player command
// that sets the buildings' transport direction and moves the check mark at once; the strip slides
// the panel out above the building panel (docked) or back so that only the strip shows. The
// docking flag is the controller's, so a panel made anew stands as the last one did.
//
// The building panel (build_panel.h) makes it with its tabs, moves it when it moves, shows and
// hides it with itself and ends it when it ends. Skins 87 to 94 are the directions (87 north,
// then clockwise), 95 the centre, 96 the strip, 97 the frame (skin 0 without it).

#include "core/containers/ref_object.h"
#include "ui/dialog.h"

#include <cstdint>

class CLatchButton;
class CButton;

class CTransportDirPanel : public CDialog {
public:
    static constexpr int32_t kDialogKind = 5;
    static constexpr int32_t kFirstDirectionId = 24596;
    static constexpr int32_t kCentreId = 24604;
    static constexpr int32_t kDockId = 24605;
    static constexpr int32_t kFirstDirectionSkin = 87;
    static constexpr int32_t kCentreSkin = 95;
    static constexpr int32_t kStripSkin = 96;
    static constexpr int32_t kFrameSkin = 97;

    CTransportDirPanel();
    ~CTransportDirPanel() override;

    int32_t GetDialogKind() const { return kDialogKind; }
    // Makes the window above the building panel (null: at the screen's bottom corner) with its
    // buttons; shown when `shown`. 1, 0 when the window cannot be made.
    int Create(CDialog* buildPanel, bool shown);
    // Checks the button of direction d and unchecks the others; -1 reads the direction from the
    // controller's world player.
    void SetDirection(int32_t direction);
    // Where the window stands for the building panel and the docking flag.
    void ComputePosition(int32_t* x, int32_t* y) const;
    // The height the panel adds above the building panel.
    int32_t GetHeight() const;
    // The slide between the docked and the undocked place starts (docked: out) and 0 answers;
    // without the slide only the window is refreshed.
    int Activate(bool docked);
    // One step of a running slide: toward the docked place while docked, back while not.
    void OnTimerTick(CUIElement* anchor, int jump, int32_t extraX, int32_t extraY) override;
    // Shown or hidden with the building panel, without a slide.
    void FollowVisibility(bool shown);
    // The docking strip was clicked: the flag follows it and the panel slides.
    void OnDockToggled();

    // The controller's docking flag (the panel's own without a controller).
    bool IsDocked() const;
    int32_t GetStripHeight() const { return m_stripHeight; }
    CLatchButton* GetDirectionButton(int32_t direction) const;
    CButton* GetDockButton() const { return m_dockButton.Get(); }
    // The building panel lets go of the panel before it ends.
    void DetachBuildPanel() { m_buildPanel = nullptr; }

private:
    // The slide table of the frame (entry 0 the step count n, then n + 1 percentages); null
    // without a usable one.
    const int32_t* SlideTable(int32_t* count) const;
    void MoveToStep(int32_t step);
    void EndSlide();
    // The heights of the frame's top and bottom pieces.
    int32_t FrameTop() const;
    int32_t FrameBottom() const;

    TRefPtr<CLatchButton> m_directionButtons[8];
    TRefPtr<CLatchButton> m_centreButton;
    TRefPtr<CButton> m_dockButton;
    CDialog* m_buildPanel = nullptr; // not counted: the building panel owns this panel
    int32_t m_stripHeight = 0;
    bool m_docked = true;
};

// The panel's window procedure: the directions, the docking strip, the rest to the default.
int32_t TransportDirPanelProc(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam);
