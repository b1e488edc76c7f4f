#pragma once
// The video screen: one video ("Video\<name>.twv", its sound "<name>.tws") played full screen
// over a background picture, then back to where it was called from. For the credits (front-end
// screen 19, the video "credits") it loops and scrolls the text of "Language\credits.txt" over
// it until Escape; any other video shows the timed subtitles of "Language\subtitles.txt" and ends
// with the video or Escape. During a game the game is paused while the screen is up.

#include "screens/video_texts.h"
#include "ui/dialog.h"

#include <cstdint>
#include <string>
#include <vector>

class FrontEndBackgroundWindow;
class IClock;

// Items of the screen.
constexpr int32_t kVideoScreenVideoItem = 1160;
constexpr int32_t kVideoScreenCreditsItem = 130;
constexpr int32_t kVideoScreenFirstSubtitleItem = 9257;
constexpr int32_t kVideoScreenSubtitleLines = 10;

class CVideoScreen : public CDialog {
public:
    static constexpr int32_t kKind = 21;
    CVideoScreen();
    ~CVideoScreen() override;
    int32_t DialogKind() const { return kKind; }

    // Fills the screen once it is open: the video, and the credits box or the subtitles.
    void BuildCreditsScreen();
    // Lays out and shows subtitle `index` in at most ten lines.
    void ShowSubtitle(int32_t index);
    void OnTimerMessage();
    void CloseScreen();
    void OnEnded();

    // The clock of the subtitles (the system clock unless a test gives another).
    void SetClock(IClock* clock) { m_clock = clock; }

    TRefPtr<FrontEndBackgroundWindow> background;
    int32_t keepBackground = 0;
    int32_t returnScreen = -1;
    std::string videoName;
    int32_t videoEnded = 0;
    std::u16string creditsText;
    std::vector<SSubtitle> subtitles;
    int32_t nextSubtitle = -1;
    uint64_t startNs = 0;

private:
    class CCreditsBox* m_creditsBox = nullptr; // a child of the screen
    int32_t m_scrollPosition = 0;
    int32_t m_scrollLimit = 0;
    IClock* m_clock;
};

// Opens the screen for the video; null when no screen was opened (no such video: only the
// background is set up, and only when keepBackground is set). backgroundScreen and returnScreen
// are front-end screen codes or -1.
CVideoScreen* ShowVideoScreen(const char* video, const char* picture, int keepBackground, int remember,
                              int32_t backgroundScreen, int32_t returnScreen);
// Closes a kept background window (the game flow, when a mission starts or ends).
void CloseVideoScreen(int restoreLayout, int status);

int32_t VideoScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
