#pragma once
// Loading progress: while a saved game or missions load, a dialog shows a text and a bar of
// 0..100. Loading code reports numbered steps (0-11); each step advances the bar by a weight
// computed before the load from what is going to be loaded. Campaign scripts can also set the
// picture shown behind the dialog, the number of mission loads that share one dialog, a results
// screen to follow and a video to show after the campaign start.

#include "world/game/game_services.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>
#include <memory>
#include <string>

constexpr int kLoadingSteps = 12;

struct SLoadingState {
    std::unique_ptr<ILoadingDialog> dialog;
    int32_t shown = 0;     // the dialog is on screen through a modal frame
    int32_t fixedText = 0; // later texts do not replace the first one
    int32_t pictureMode = 0;
    float progress = 0.0f; // percent
    float weights[kLoadingSteps] = {};
    int32_t weightsComputed = 0;
    int32_t loadingCount = 1; // mission loads sharing one dialog
    int32_t resultsPending = 0;
    std::string pictureName;
    int32_t videoPending = 0;
    std::string videoName;
    std::string videoText;
    int32_t videoValue = 0;
    int32_t barPosition = 0; // what the bar shows now
};

SLoadingState& LoadingState();

// 1, or 0 when the dialog cannot be made.
int OpenLoadingDialog(const char* text, int fixedText, int pictureMode);
void SetLoadingText(const char* text);
void SetLoadingProgress(int percent);
// Adds the weight of a step (0..11; other numbers are ignored) to the progress.
void ProgressStep(int step);
void CloseLoadingDialog();

// The weights of a saved-game load: terrain key of the save, its world rectangles and players.
void ComputeSaveLoadWeights(const uint8_t terrainKey[16], int worldCount, const STileRect* rects, int playerCount);
// The weights of one or more mission loads (once per dialog).
void ComputeMissionLoadWeights(const uint8_t terrainKey[16]);

void SetLoadingCount(int count);
void SetLoadingPicture(const char* name);
void SetResultsPending();
int IsResultsPending();
void CloseResultsIfPending(int force);
void SetPendingVideo(const char* name, const char* text, int value);

// The world model's progress reports go to ProgressStep once this is installed in
// WorldServices().progress.
class IProgressServices;
IProgressServices& LoadingProgressService();
