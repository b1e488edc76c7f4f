/*
 * Turns the step reports of a load into a percentage on a dialog. One state record holds the
 * dialog, the weight of each step and the running sum. A load opens the dialog, has the weights
 * computed for a saved game or a mission, then reports steps; each report adds its weight, and the
 * bar moves when the sum passes a whole percent. Closing resets the state for the next load. The
 * weights assume how often each step is reported, so a change in the number of reports shifts the
 * end of the bar.
 */
#include "world/missions/loading_progress.h"

#include "world/game/game_record.h"
#include "world/tiles/tile_planes.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

SLoadingState g_loading;

// Relative costs, not percents: the compute functions scale them by the sum of the steps that take
// part. A zero in the mission table means that step does not move the bar.
constexpr float kSaveWeights[kLoadingSteps] = {1.0f, 1.5f, 0.7f, 1.0f, 1.8f, 0.4f, 1.0f, 0.8f, 1.0f, 0.7f, 0.5f, 0.9f};
constexpr float kMissionWeights[kLoadingSteps] = {0.0f, 1.5f, 0.7f, 1.0f, 1.8f, 0.0f,
                                                  0.0f, 0.8f, 1.0f, 0.7f, 0.5f, 0.9f};

// A null key counts as terrain that still has to be loaded.
bool IsLoadedTerrain(const uint8_t key[16]) { return key != nullptr && std::memcmp(key, Planes().terrainKey, 16) == 0; }

// Puts the dialog on screen the first time, else draws one frame.
void Present(bool drawWhenShown)
{
    ILoadingScreenServices& screen = *GameServices().loading;
    if (g_loading.shown) {
        if (drawWhenShown)
            screen.DrawFrame();
    } else {
        // Entering the modal frame happens once per dialog; the flag sends later calls to the
        // drawing branch.
        screen.EnterModalFrame(g_loading.dialog.get());
        g_loading.shown = 1;
    }
}

// Shows a percent on the bar, never above 100.
void ShowPercent(int percent)
{
    percent = std::clamp(percent, 0, 100);
    const bool changed = percent != g_loading.barPosition;
    g_loading.barPosition = percent;
    if (changed) {
        g_loading.dialog->SetBarPosition(percent);
        // An unchanged percent draws nothing, but it still brings up a dialog that is not on
        // screen yet, such as at the first 0 percent.
        Present(true);
    } else if (!g_loading.shown) {
        Present(false);
    }
}

class CLoadingProgressService : public IProgressServices {
public:
    void Step(int step) override { ProgressStep(step); }
};

CLoadingProgressService g_progressService;

} // namespace

SLoadingState& LoadingState() { return g_loading; }

IProgressServices& LoadingProgressService() { return g_progressService; }

int OpenLoadingDialog(const char* text, int fixedText, int pictureMode)
{
    IInterfaceServices& ui = *GameServices().interface;
    // Here the flag decides whether the dialog enters at once. With a named picture, or without
    // picture mode, it does; over the front-end background it waits until the first text or
    // percent calls Present.
    if (pictureMode && (GameRecord().state == eGameFrontEnd || !g_loading.pictureName.empty())) {
        if (!g_loading.pictureName.empty()) {
            ui.ShowBackgroundPicture(g_loading.pictureName.c_str());
            g_loading.shown = 1;
        } else {
            ui.ShowFrontEndBackground();
            g_loading.shown = 0;
        }
    } else {
        g_loading.shown = 1;
    }
    // The name serves one opening only and is dropped even if no dialog can be created.
    g_loading.pictureName.clear();
    std::unique_ptr<ILoadingDialog> dialog(GameServices().loading->CreateLoadingDialog());
    // The old dialog goes whether or not a new one was made, so after a return of 0 there is no
    // dialog and the text and progress calls do nothing.
    g_loading.dialog.reset();
    if (!dialog)
        return 0;
    g_loading.dialog = std::move(dialog);
    g_loading.fixedText = fixedText;
    g_loading.pictureMode = pictureMode;
    g_loading.dialog->SetBarRange(0, 100);
    g_loading.dialog->SetText(text != nullptr ? text : "");
    g_loading.barPosition = 0;
    if (g_loading.shown)
        GameServices().loading->EnterModalFrame(g_loading.dialog.get());
    g_loading.progress = 0.0f;
    return 1;
}

void SetLoadingText(const char* text)
{
    if (!g_loading.dialog)
        return;
    if (!g_loading.fixedText)
        g_loading.dialog->SetText(text != nullptr ? text : "");
    // With a fixed text nothing has changed, so this only brings up a waiting dialog and draws no
    // extra frame.
    Present(!g_loading.fixedText);
}

void SetLoadingProgress(int percent)
{
    // Leaves the running sum alone: the next ProgressStep goes on from its own total, not from the
    // percent set here.
    if (g_loading.dialog)
        ShowPercent(percent);
}

void ProgressStep(int step)
{
    if (!g_loading.dialog || step < 0 || step >= kLoadingSteps)
        return;
    const float old = g_loading.progress;
    g_loading.progress += g_loading.weights[step];
    // Skips the redraw while the whole percent stays the same: 12.4 plus 0.3 shows nothing new,
    // and a further 0.4 makes 13.1 and shows 13.
    if (std::floor(old) == std::floor(g_loading.progress))
        return;
    ShowPercent(static_cast<int>(std::min(g_loading.progress, 100.0f)));
}

void CloseLoadingDialog()
{
    if (g_loading.dialog) {
        // The modal frame is given up before the dialog is ended and freed, while the pointer is
        // still good.
        GameServices().loading->EnterModalFrame(nullptr);
        g_loading.dialog->EndDialog(-1);
        g_loading.dialog.reset();
    }
    // Runs even without a dialog, so a count or a computed mark from an abandoned load does not
    // reach the next one.
    g_loading.fixedText = 0;
    g_loading.pictureMode = 0;
    g_loading.progress = 0.0f;
    g_loading.loadingCount = 1;
    g_loading.weightsComputed = 0;
    g_loading.shown = 0;
    if (g_loading.resultsPending) {
        g_loading.resultsPending = 0;
        GameServices().screens->CloseResultsScreen();
        GameServices().screens->CloseVideoScreen(1, 0);
    }
}

void ComputeSaveLoadWeights(const uint8_t terrainKey[16], int worldCount, const STileRect* rects, int playerCount)
{
    // The rectangles come from the saved game's header; sizes and their sum are taken wide
    // enough that damaged values cannot overflow.
    double cells = 0.0;
    // Width and height are divided by 4 separately: a world of 128 x 128 tiles counts as 32 x 32 =
    // 1024 cells. Null rectangles leave the sum at 0, and the weights then stay as they were.
    for (int i = 0; rects != nullptr && i < worldCount; ++i)
        cells += static_cast<double>((static_cast<int64_t>(rects[i].right) - rects[i].left) / 4) *
                 static_cast<double>((static_cast<int64_t>(rects[i].bottom) - rects[i].top) / 4);
    if (cells <= 0 || playerCount <= 0 || worldCount <= 0)
        return;
    bool enabled[kLoadingSteps];
    std::fill(std::begin(enabled), std::end(enabled), true);
    // A step left out gives its part to the others. From the front end with the terrain already
    // loaded the sum is 8.8 instead of 11.3, so step 4 gets 1.8 * 100 / 8.8, about 20.5 percent.
    enabled[0] = GameRecord().state != eGameFrontEnd;
    enabled[1] = !IsLoadedTerrain(terrainKey);
    float sum = 0.0f;
    for (int i = 0; i < kLoadingSteps; ++i)
        if (enabled[i])
            sum += kSaveWeights[i];
    float share[kLoadingSteps];
    for (int i = 0; i < kLoadingSteps; ++i)
        share[i] = kSaveWeights[i] * 100.0f / sum;
    const float w = static_cast<float>(worldCount);
    const float c = static_cast<float>(cells);
    const float p = static_cast<float>(playerCount);
    float* weights = g_loading.weights;
    weights[0] = enabled[0] ? share[0] : 0.0f;
    weights[1] = enabled[1] ? share[1] : 0.0f;
    weights[2] = share[2] / w;
    weights[3] = share[3] / w;
    // Each share is divided by the expected number of reports: 20.5 percent over 1024 cells is
    // about 0.02 a report. The factor 0.5 on steps 6, 8 and 9 allows for two reports per cell or
    // world.
    weights[4] = share[4] / c;
    weights[5] = share[5] / p;
    weights[6] = share[6] / c * 0.5f;
    weights[7] = share[7] / w;
    weights[8] = share[8] / w * 0.5f;
    weights[9] = share[9] / w * 0.5f;
    weights[10] = share[10] / w;
    weights[11] = share[11] / w;
    g_loading.progress = 0.0f;
}

void ComputeMissionLoadWeights(const uint8_t terrainKey[16])
{
    // Computed once per load, so repeated calls do not set the bar back to 0; SetLoadingCount and
    // CloseLoadingDialog allow it again.
    if (g_loading.weightsComputed)
        return;
    g_loading.weightsComputed = 1;
    // At least 1, because it is a divisor below.
    const float a = static_cast<float>(std::max(g_loading.loadingCount, 1));
    const bool newTerrain = !IsLoadedTerrain(terrainKey);
    float sum = 0.0f;
    for (int i = 0; i < kLoadingSteps; ++i)
        if (i != 1 || newTerrain)
            sum += kMissionWeights[i];
    float share[kLoadingSteps];
    // The steps share 100 minus a, not the full bar. With a = 1 and the terrain loaded, step 4
    // gets 1.8 * 99 / 7.4, about 24 percent.
    for (int i = 0; i < kLoadingSteps; ++i)
        share[i] = kMissionWeights[i] * (100.0f - a) / sum;
    float b = 0.0f;
    // Worlds already in play add reports to steps 8 to 11 only when the terrain changes.
    if (newTerrain)
        for (int slot = 0; slot < kWorldSlots; ++slot)
            b += GetWorldSlot(slot) != nullptr ? 1.0f : 0.0f;
    float* weights = g_loading.weights;
    std::fill(weights, weights + kLoadingSteps, 0.0f);
    weights[1] = newTerrain ? share[1] : 0.0f;
    for (int i : {2, 3, 4, 7})
        weights[i] = share[i] / a;
    // With a = 1 and b = 0 these two steps are expected four times each, and the two below twice
    // each.
    weights[8] = share[8] / (4 * a + 2 * b);
    weights[9] = share[9] / (4 * a + 2 * b);
    weights[10] = share[10] / (2 * a + b);
    weights[11] = share[11] / (2 * a + b);
    g_loading.progress = 0.0f;
}

void SetLoadingCount(int count)
{
    g_loading.loadingCount = count;
    g_loading.weightsComputed = 0;
}

void SetLoadingPicture(const char* name)
{
    // Without a dialog the name waits for the next OpenLoadingDialog, and null clears a waiting
    // name. With one open, the picture changes at once, but only in picture mode at the front end.
    if (!g_loading.dialog) {
        g_loading.pictureName = name != nullptr ? name : "";
        return;
    }
    if (!g_loading.pictureMode || GameRecord().state != eGameFrontEnd || name == nullptr || *name == 0)
        return;
    GameServices().interface->ShowBackgroundPicture(name);
    if (g_loading.shown) {
        // The new picture would otherwise lie over the dialog that is already on screen.
        GameServices().loading->BringToFront(g_loading.dialog.get());
        GameServices().loading->DrawFrame();
    } else {
        GameServices().loading->EnterModalFrame(g_loading.dialog.get());
        g_loading.shown = 1;
    }
}

void SetResultsPending() { g_loading.resultsPending = 1; }

int IsResultsPending() { return g_loading.resultsPending; }

void CloseResultsIfPending(int force)
{
    if (!g_loading.resultsPending && !force)
        return;
    // Cleared before the screens close, so an unforced call made meanwhile finds nothing left to
    // do.
    g_loading.resultsPending = 0;
    GameServices().screens->CloseResultsScreen();
    GameServices().screens->CloseVideoScreen(1, force);
}

void SetPendingVideo(const char* name, const char* text, int value)
{
    // Holds one video at a time: a second call replaces the first, and null texts become empty.
    g_loading.videoPending = 1;
    g_loading.videoName = name != nullptr ? name : "";
    g_loading.videoText = text != nullptr ? text : "";
    g_loading.videoValue = value;
}
