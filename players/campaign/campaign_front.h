#pragma once
// What the campaign and global built-ins (campaign_front_builtins.h) ask of the parts of the
// program above the players:
// - ICampaignViews: the interface's views and their cameras, the interface flags and its layout
//   (the interface binds it at start-up);
// - ICampaignScreens: the standard message box, the tabbed panel, the full-screen video screen
//   and the request to leave the game;
// - ICampaignSounds: music tracks and sound samples.
// Each default does nothing, so a part that does not exist yet leaves the built-ins harmless;
// the program's start-up line names the ones still on their defaults.
//
// View numbers are the interface's viewports 0..2, -1 the current one. Camera angles arrive in
// radians; a negative value keeps the camera's own.

#include "core/app/program_context.h"

#include <cstdint>

#include "core/text/ref_string.h"

class ICampaignViews {
public:
    virtual ~ICampaignViews() = default;
    // The current view (0..2), -1 when there is none.
    virtual int CurrentView() { return -1; }
    // Whether view 0..2 exists (for -1: whether there is a current view).
    virtual bool ViewExists(int /*view*/) { return false; }
    // Makes the view show the world of world slot `slot`; false when it may not be shown.
    virtual bool ShowWorldInView(int /*slot*/, int /*view*/) { return false; }
    // The current view's camera mode: free (true) or locked.
    virtual void SetCurrentViewCameraMode(bool /*free*/) {}
    // The view's camera jumps to its next setting without smoothing.
    virtual void SnapCamera(int /*view*/) {}
    virtual void SetCamera(int /*view*/, float /*x*/, float /*y*/, float /*distance*/, float /*alpha*/,
                           float /*viewAngle*/)
    {
    }
    // A linear move over `steps` camera updates, turning towards increasing angles when
    // turnPositive.
    virtual void MoveCamera(int /*view*/, int /*steps*/, float /*x*/, float /*y*/, float /*distance*/, float /*alpha*/,
                            float /*viewAngle*/, bool /*turnPositive*/)
    {
    }
    virtual void SaveCamera(int /*view*/) {}
    virtual void RestoreCamera(int /*view*/) {}
    // Sets or clears bits of the interface flags word.
    virtual void SetInterfaceFlags(uint32_t /*bits*/, bool /*on*/) {}
    // Lays the interface out again (after its part mask changed).
    virtual void LayoutInterface() {}
};

class ICampaignScreens {
public:
    virtual ~ICampaignScreens() = default;
    // The standard message box with the text and no caption.
    virtual void ShowMessage(const CRefWString& /*text*/) {}
    // Switches the interface's tabbed panel to the tab.
    virtual void SelectTab(int /*index*/) {}
    // Plays the video ("Video\<name>.twv") full screen, with a text (empty for none) and a value.
    virtual void ShowVideo(const char* /*name*/, const char* /*text*/, int /*value*/) {}
    // Answers yes to leaving the game on the interface's next timer message.
    virtual void RequestLeaveGame() {}
};

class ICampaignSounds {
public:
    virtual ~ICampaignSounds() = default;
    // Starts a music track, streamed and not looped.
    virtual void PlayMusic(const char* /*file*/) {}
    // Loads the sample (the sound engine's default sample when it is missing) and plays it at the
    // interface volume (soundClass -1) or at the volume of sound class 0..9 (0 is silent).
    virtual void PlaySample(const char* /*name*/, int /*soundClass*/) {}
};

namespace CampaignFront {
// The camera of a view (-1: the current one) set at once or moved over `steps` updates, as the
// campaign built-ins SetCamera and MoveCamera do: nothing unless world slot `slot` holds a world
// that the view may show; the current view's camera is locked when `lock` is 0, free otherwise;
// angles in 1/256 of a turn, negative values keep the camera's own. The players' camera
// built-ins of this machine's player come here too.
void SetCamera(int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle, int32_t lock, int32_t slot,
               int32_t view);
void MoveCamera(int32_t x, int32_t y, int32_t distance, int32_t alpha, int32_t viewAngle, int32_t lock, int32_t slot,
                int32_t steps, int32_t turn, int32_t view);
// The parts bound in the program's context (ProgramContext().Bind<ICampaignViews> and so on), or
// their defaults.
ICampaignViews& Views();
ICampaignScreens& Screens();
ICampaignSounds& Sounds();
} // namespace CampaignFront
