// The camera's console commands and variables, bound to the program's camera system.

#include "core/console/console_entry.h"
#include "render/camera/views.h"

namespace {

// Drops the current follow target even when nothing is selected, and then returns 0.
int32_t FollowCommand() { return Cameras().Follow(0); }
// Like Follow, but Set then also turns the camera with the object's heading.
int32_t FollowAlphaCommand() { return Cameras().Follow(1); }
int32_t LookAtCommand(const char* text) { return Cameras().LookAt(text); }
// Takes seven comma-separated numbers: steps, the five that LookAt takes, and the turn direction.
int32_t DelayedLookAtCommand(const char* text) { return Cameras().DelayedLookAt(text); }
void PerspectiveCommand(const char* text) { Cameras().SetPerspectiveText(text); }
// The text is the name of a profile file; its first profile is applied at once when the file
// parses.
int32_t ProfileCommand(const char* text) { return Cameras().ReadCameraParameters(text); }
// Picks a profile by its position in the last file read, counted from 0; an unknown number changes
// nothing and returns 0.
int32_t ModeCommand(int32_t n) { return Cameras().ApplyCameraProfile(n); }

} // namespace

// Returns 1 only if all entries register. The &= does not short-circuit, so a failed entry does
// not keep the later ones from being registered.
int RegisterCameraCommands()
{
    int all = 1;
    all &= CConsoleEntry().MakeIntCommand(&FollowCommand, "Follow").Register();
    all &= CConsoleEntry().MakeIntCommand(&FollowAlphaCommand, "FollowAlpha").Register();
    all &= CConsoleEntry().MakeIntCommandString(&LookAtCommand, "LookAt").Register();
    all &= CConsoleEntry().MakeIntCommandString(&DelayedLookAtCommand, "DelayedLookAt").Register();
    return all;
}

int RegisterCameraVariables()
{
    // The entries below receive addresses of these fields, so the settings must outlive them;
    // Cameras() returns a static object, which does.
    SCameraSettings& s = Cameras().settings;
    int all = 1;
    all &= CConsoleEntry().MakeIntVariable(&s.margin, "Graph.Margin").Register();
    all &= CConsoleEntry().MakeFloatVariable(&s.earDiff, "Sound.Ear.Diff").SetRangeFloat(-100, 100).Register();
    all &= CConsoleEntry().MakeFloatVariable(&s.earMul, "Sound.Ear.Mul").SetRangeFloat(0, 100).Register();
    // These three are commands, since a perspective or profile must also be written into cameras,
    // which a bound variable would not do.
    all &= CConsoleEntry().MakeCommandString(&PerspectiveCommand, "Proj.Perspective").Register();
    all &= CConsoleEntry().MakeIntCommandString(&ProfileCommand, "Proj.Profile").Register();
    all &= CConsoleEntry().MakeIntCommandInt(&ModeCommand, "Proj.Mode").Register();
    all &= CConsoleEntry().MakeIntVariable(&s.limitedView, "Graph.Limited.View").SetRange(0, 1).Register();
    all &= CConsoleEntry().MakeFloatVariable(&s.friction, "Graph.Friction").Register();
    all &= CConsoleEntry().MakeFloatVariable(&s.force, "Graph.Force").Register();
    all &= CConsoleEntry().MakeFloatVariable(&s.frictionH, "Graph.FrictionH").Register();
    all &= CConsoleEntry().MakeFloatVariable(&s.forceH, "Graph.ForceH").Register();
    all &= CConsoleEntry().MakeFloatVariable(&s.viewAngleMax, "Graph.ViewAngle.Max").Register();
    all &= CConsoleEntry().MakeFloatVariable(&s.viewAngleMin, "Graph.ViewAngle.Min").Register();
    all &= CConsoleEntry().MakeFloatVariable(&s.zoomMax, "Graph.Zoom.Max").Register();
    all &= CConsoleEntry().MakeFloatVariable(&s.zoomMin, "Graph.Zoom.Min").Register();
    all &= CConsoleEntry().MakeFloatVariable(&s.zoomA, "Graph.Zoom.A").Register();
    all &= CConsoleEntry().MakeFloatVariable(&s.viewAngleA, "Graph.ViewAngle.A").Register();
    // Nonzero makes Set derive the distance from the view angle, so zooming by distance then has
    // no effect unless both angle limits are equal.
    all &= CConsoleEntry().MakeIntVariable(&s.viewAngleAuto, "Graph.ViewAngle.Auto").Register();
    all &= CConsoleEntry().MakeFloatVariable(&s.limit, "Graph.Limit").Register();
    all &= CConsoleEntry().MakeFloatVariable(&s.graph3D, "Graph.3D").SetRangeFloat(0, 10).Register();
    all &= CConsoleEntry().MakeIntVariable(&s.displayLookAt, "display.LookAt").Register();
    return all;
}
