/*
 * Plays one video over a background window, with either scrolling credits or timed subtitles, and
 * then restores the game or shows the next front-end screen. ShowVideoScreen prepares the
 * background and opens the dialog, and VideoScreenProc passes its messages to the methods of
 * CVideoScreen. Timer messages drive everything that moves: the scroll, the subtitles and the
 * closing after the video's end. Leaving takes two steps: CloseScreen decides what becomes of the
 * background and ends the dialog, then OnEnded resumes the game or moves on. A kept background
 * lives in the shared interface state until EndKeptBackground ends it.
 */
#include "screens/video_screen.h"

#include "interface/panels/credits_text_box.h"

#include "core/text/resource_path.h"
#include "interface/front_end/front_end.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/viewport_placement.h"
#include "platform/cpu/clock.h"
#include "players/profiles/profiles.h"
#include "screens/front_end_background.h"
#include "ui/controls/control.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/picture_controls.h"
#include "ui/skin.h"
#include "ui/text/game_font.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

constexpr uint32_t kStringVideo = 5889; // "%s.twv" in "Video"
constexpr const char* kCreditsVideo = "credits";
constexpr uint32_t kScreenStyle = 0x10000001;
constexpr uint32_t kVideoStyle = 0x90000000;
constexpr uint32_t kCreditsStyle = 0x90800805;
constexpr uint32_t kCreditsStateBits = 0x80000 | 0x40000;
constexpr uint32_t kSubtitleStyle = 0x90800001;
constexpr int32_t kKeyEscape = 27;
constexpr uint64_t kNsPerMs = 1000000;
// The screen's place in design units: 640 x 320 at (0, 80).
constexpr int32_t kScreenTop = 80, kScreenWidth = 640, kScreenHeight = 320;
constexpr int32_t kDefaultBackgroundKind = 35;
// The interface skin's text font.
constexpr int32_t kSkinText = 2;

bool InGame() { return GameRecord().state < eGameFrontEnd; }

CGameFont* TextFont()
{
    const CSkin* skin = GetSkinRecord(kSkinText);
    return skin != nullptr ? skin->GetPartFont(0) : nullptr;
}

// A nonzero argument selects the fixed "Interface" layout used under a video; 0 brings back the
// layout of the player's profile. Opening a video in a game applies the first, and the second has
// to follow once neither the video nor its kept background is needed.
void LayOutForGame(int video)
{
    SInterfaceState& s = InterfaceState();
    if (video != 0) {
        LayoutInterface(s.screenWidth, s.screenHeight, "Interface", 1);
        return;
    }
    const char* scheme = InterfaceHost().ProfileScheme(-1);
    LayoutInterface(s.screenWidth, s.screenHeight, scheme, 0);
}

void EndKeptBackground()
{
    SInterfaceState& s = InterfaceState();
    if (s.keptVideoBackground) {
        s.keptVideoBackground->EndDialog(-1);
        s.keptVideoBackground = TRefPtr<CDialog>();
    }
}

TRefPtr<FrontEndBackgroundWindow> MakeBackground(const char* picture, int32_t backgroundScreen)
{
    const SInterfaceState& s = InterfaceState();
    const SUiRect screen{0, 0, s.screenWidth, s.screenHeight};
    TRefPtr<FrontEndBackgroundWindow> window = TRefPtr<FrontEndBackgroundWindow>::Adopt(new FrontEndBackgroundWindow);
    if (picture != nullptr && picture[0] != 0) {
        window->OpenWithPicture(screen, picture, 0);
    } else {
        // Only the low byte of the requested code is used; the second byte comes from the current
        // screen code. With a current code of 0x0213 and a request for 1 the window opens for
        // 0x0201, and a request of -1 gives kind 35 with the same second byte.
        const int32_t low = backgroundScreen == -1 ? kDefaultBackgroundKind : (backgroundScreen & 0xFF);
        const uint32_t index = (s.screenCode >> 8) & 0xFF;
        window->OpenForScreen(screen, (index << 8) | uint32_t(low), -1, 0);
    }
    return window;
}

} // namespace

// The scrolling text of the credits: a read-only, multi-line, centred edit box moved two pixels
// a frame, whose text fixes how far it scrolls.
class CCreditsBox : public CCreditsTextBox {
public:
    void ScrollTo(int32_t pixels) { SetOffsetY(pixels); }
};

CVideoScreen::CVideoScreen() : m_clock(&SystemClock()) {}

CVideoScreen::~CVideoScreen()
{
    // OnEnded clears this flag too; doing it here covers a screen destroyed without that message.
    InterfaceState().flags &= ~kInterfaceVideoPlaying;
}

void CVideoScreen::BuildCreditsScreen()
{
    const bool credits = strcasecmp(videoName.c_str(), kCreditsVideo) == 0;
    const SUiRect area = GetContentRect();
    TRefPtr<CVideoControl> video = TRefPtr<CVideoControl>::Adopt(new CVideoControl);
    // A video that cannot be created or opened is just not started: the credits or subtitles are
    // still set up. The presence of this item also tells the callers that the screen has been
    // filled, so that it is not filled twice.
    if (video->CreateA("", nullptr, kVideoStyle | (credits ? kVideoStyleLoop : 0), 0, area, this,
                       kVideoScreenVideoItem) &&
        video->OpenVideo(videoName.c_str(), nullptr))
        video->Restart();
    if (credits) {
        TRefPtr<CCreditsBox> box = TRefPtr<CCreditsBox>::Adopt(new CCreditsBox);
        if (!box->Create(kCreditsStyle, area, this, kVideoScreenCreditsItem, GetSkinRecord(kSkinText)))
            return;
        box->SetStateBits(kCreditsStateBits, true);
        m_creditsBox = box.Get();
        creditsText.clear();
        ReadCreditsText(&creditsText);
        const CGameFont* font = TextFont();
        const int32_t lineHeight = font != nullptr ? font->GetLineHeight() : 0;
        if (!creditsText.empty()) {
            // Blank lines let the text enter from below and leave at the top. With an area 320
            // high and lines of 16, n is 20: 25 blank lines go in front and 20 behind. Without a
            // usable line height n falls back to 5.
            int32_t n = lineHeight > 0 ? area.Height() / lineHeight : 0;
            if (n == 0)
                n = 5;
            creditsText.append(size_t(n), u'\n');
            creditsText.insert(0, size_t(n + n / 4), u'\n');
        }
        const int32_t lines = int32_t(std::count(creditsText.begin(), creditsText.end(), u'\n')) + 1;
        // The scroll ends when the last line reaches the bottom of the area. 146 lines of 16 in an
        // area of 320 give 2336 - 320 = 2016, which is 1008 steps of two pixels. The minimum of 1
        // covers text shorter than the area.
        m_scrollLimit = std::max(lines * lineHeight - area.Height(), 1);
        box->SetText(CRefWString(creditsText.c_str()));
        return;
    }
    creditsText.clear();
    if (ReadSubtitles(videoName.c_str(), &subtitles) != 0) {
        nextSubtitle = 0;
        // Subtitle times count from here, after the video was started. A next subtitle of -1 means
        // there are none to show.
        startNs = m_clock->NowNs();
    } else {
        nextSubtitle = -1;
    }
}

void CVideoScreen::ShowSubtitle(int32_t index)
{
    if (index < 0 || index >= int32_t(subtitles.size()))
        return;
    const CUIElement* videoControl = GetItem(kVideoScreenVideoItem);
    const SUiRect area = videoControl != nullptr ? videoControl->GetRect() : GetContentRect();
    CGameFont* font = TextFont();
    const std::u16string& text = subtitles[size_t(index)].text;
    const STextSize whole = MeasureMarkupText(text, 64, font, 0);
    const int32_t lineHeight = whole.height;
    // Rounds up the number of lines needed: a text 1300 wide in an area of 600 gives (1300 + 599)
    // / 600 = 3. A text without width gives 0 lines, so the loop at the end removes whatever the
    // previous subtitle left.
    int32_t lines = area.Width() > 0 && whole.width > 0 ? (whole.width + area.Width() - 1) / area.Width() : 0;
    std::vector<size_t> breaks{0};
    if (lines > 0) {
        const size_t length = text.size();
        const size_t average = std::max<size_t>(length / size_t(lines), 1);
        // Each line aims at an equal share of the characters: 90 characters in 3 lines try to
        // break at the first space from 30 on. If that piece is too wide, the break moves back to
        // the space before its last word. The space stays with the line it ends. When the last
        // planned line does not reach the end of the text, one more is added; when the text runs
        // out early, the count shrinks.
        for (int32_t k = 1; k - 1 < lines && k <= kVideoScreenSubtitleLines; ++k) {
            const size_t previous = breaks.back();
            size_t j = previous + average;
            if (j < length) {
                while (j < length && text[j] != u' ')
                    ++j;
                if (MeasureMarkupText(std::u16string_view(text).substr(previous, j - previous), 64, font, 0).width >=
                    area.Width()) {
                    size_t back = j;
                    while (back > previous + 1 && text[back - 1] != u' ')
                        --back;
                    if (back > previous + 1)
                        j = back - 1;
                }
                const size_t bk = std::min(j + 1, length);
                breaks.push_back(bk);
                if (k == lines && bk != length)
                    ++lines;
            } else {
                breaks.push_back(length);
                if (k < lines)
                    lines = k;
            }
        }
        // The line controls are ten: a longer text shows its first ten lines.
        lines = std::min<int32_t>(lines, kVideoScreenSubtitleLines);
        // breaks holds one entry more than there are lines, since line i runs from breaks[i] to
        // breaks[i + 1]; this bound keeps the loop below inside it.
        lines = std::min<int32_t>(lines, int32_t(breaks.size()) - 1);
    }
    // posY is a fraction of the area's height, and a block that would run over the bottom is moved
    // up. With height 320 and posY 0.95 the top is 304; two lines of 20 would end at 344, so the
    // top becomes 280.
    int32_t top = area.top + static_cast<int32_t>(float(area.Height()) * subtitles[size_t(index)].posY);
    if (top + lines * lineHeight > area.bottom)
        top = area.bottom - lines * lineHeight;
    for (int32_t i = 0; i < lines; ++i) {
        const SUiRect rect{area.left, top + i * lineHeight, area.right, top + (i + 1) * lineHeight};
        const std::u16string piece = text.substr(breaks[size_t(i)], breaks[size_t(i) + 1] - breaks[size_t(i)]);
        // A line control left from the previous subtitle is reused, with its text replaced and its
        // position shifted by the difference; otherwise one is created.
        if (auto* line = dynamic_cast<CStaticText*>(GetItem(kVideoScreenFirstSubtitleItem + i))) {
            line->SetText(CRefWString(piece.c_str()));
            line->OffsetBy(rect.left - line->GetRect().left, rect.top - line->GetRect().top);
        } else {
            TRefPtr<CStaticText> created = TRefPtr<CStaticText>::Adopt(new CStaticText);
            created->Create(CRefWString(piece.c_str()), kSubtitleStyle, rect, this, kVideoScreenFirstSubtitleItem + i,
                            GetSkinRecord(kSkinText));
        }
    }
    // Controls beyond the new line count still show the previous subtitle, so they are destroyed.
    for (int32_t i = lines; i < kVideoScreenSubtitleLines; ++i)
        if (auto* line = dynamic_cast<CControl*>(GetItem(kVideoScreenFirstSubtitleItem + i)))
            line->Destroy();
}

void CVideoScreen::OnTimerMessage()
{
    if (videoEnded != 0) {
        videoEnded = 0;
        CloseScreen();
        return;
    }
    if (m_creditsBox != nullptr) {
        m_scrollPosition += 2;
        if (m_scrollPosition >= m_scrollLimit)
            m_scrollPosition = 0;
        m_creditsBox->ScrollTo(m_scrollPosition);
        return;
    }
    if (nextSubtitle >= 0 && nextSubtitle < int32_t(subtitles.size())) {
        const double elapsedMs = double(m_clock->NowNs() - startNs) / double(kNsPerMs);
        // Times are in seconds: 2.5 is due once 2500 ms have passed. At most one subtitle is shown
        // per timer message, in list order, so an entry with a late time holds back those after
        // it.
        if (double(subtitles[size_t(nextSubtitle)].time) * 1000.0 <= elapsedMs) {
            ShowSubtitle(nextSubtitle);
            ++nextSubtitle;
        }
    }
}

void CVideoScreen::CloseScreen()
{
    SInterfaceState& s = InterfaceState();
    // A kept background moves to the shared slot, after any window already there has been ended.
    // In the front end without keeping, the background is left for OnEnded.
    if (keepBackground != 0) {
        EndKeptBackground();
        s.keptVideoBackground = TRefPtr<CDialog>(background.Get());
    } else if (InGame() && background) {
        background->EndDialog(-1);
        background = TRefPtr<FrontEndBackgroundWindow>();
    }
    EndDialog(-1);
}

void CVideoScreen::OnEnded()
{
    SInterfaceState& s = InterfaceState();
    s.flags &= ~kInterfaceVideoPlaying;
    if (!InGame()) {
        if (background) {
            background->EndDialog(-1);
            background = TRefPtr<FrontEndBackgroundWindow>();
        }
        const int32_t index = int32_t((s.screenCode >> 8) & 0xFF);
        const int32_t next = returnScreen == -1 ? ScreenKind::MainMenu : MakeScreenCode(index, returnScreen & 0xFF);
        // The upper half of the screen code is preserved and only the lower 16 bits are replaced
        // by the next screen.
        s.screenCode = (s.screenCode & 0xFFFF0000u) | uint32_t(next);
        ShowFrontEndScreen(next);
        return;
    }
    PauseGame(0);
    s.fullScreenDialog = 0;
    // With a kept background the video layout stays until CloseVideoScreen is asked to restore it.
    if (keepBackground == 0)
        LayOutForGame(0);
}

int32_t VideoScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    auto* screen = dynamic_cast<CVideoScreen*>(dialog);
    if (screen == nullptr)
        return DefaultDialogProc(dialog, message, wparam, lparam);
    // The handlers can end the dialog, so this reference keeps the object alive until the
    // procedure returns.
    TRefPtr<CDialog> keep(dialog);
    switch (message) {
    case kVideoEndedMessage:
        // The end is only noted here; the next timer message closes the screen, outside the
        // handling of the video's own message.
        screen->videoEnded = 1;
        return 1;
    case 20:
        if (screen->GetItem(kVideoScreenVideoItem) == nullptr)
            screen->BuildCreditsScreen();
        return 1;
    case 256:
        if ((lparam & 0xFF) == kKeyEscape || wparam == kKeyEscape)
            screen->CloseScreen();
        return 1;
    case 275:
        // The default handling runs first because OnTimerMessage may close the screen.
        DefaultDialogProc(dialog, message, wparam, lparam);
        screen->OnTimerMessage();
        return 1;
    case 2:
        screen->OnEnded();
        return 1;
    default:
        return DefaultDialogProc(dialog, message, wparam, lparam);
    }
}

CVideoScreen* ShowVideoScreen(const char* video, const char* picture, int keepBackground, int remember,
                              int32_t backgroundScreen, int32_t returnScreen)
{
    SInterfaceState& s = InterfaceState();
    s.fullScreenDialog = 0;
    EndKeptBackground();
    // The video is recorded before the check for its file, so a missing one counts as seen too.
    if (video != nullptr && video[0] != 0 && remember != 0)
        Profiles().AddSeenVideo(video);
    const bool exists = video != nullptr && video[0] != 0 && ResourceFileExists(kStringVideo, "", video) != 0;
    if (!exists) {
        if (keepBackground != 0) {
            if (InGame())
                LayOutForGame(1);
            s.keptVideoBackground = TRefPtr<CDialog>(MakeBackground(picture, backgroundScreen).Get());
        }
        return nullptr;
    }
    if (InGame()) {
        PauseGame(1);
        LayOutForGame(1);
    }
    TRefPtr<FrontEndBackgroundWindow> background = MakeBackground(picture, backgroundScreen);
    TRefPtr<CVideoScreen> screen = TRefPtr<CVideoScreen>::Adopt(new CVideoScreen);
    screen->background = background;
    if (InGame())
        s.fullScreenDialog = 1;
    const float sx = Toolkit().GetHorizontalScale(), sy = Toolkit().GetVerticalScale();
    // Design units are scaled to the window: at a scale of 2 the rectangle runs from (0, 160) to
    // (1280, 800).
    const SUiRect rect{0, int32_t(float(kScreenTop) * sy), int32_t(float(kScreenWidth) * sx),
                       int32_t(float(kScreenTop + kScreenHeight) * sy)};
    if (screen->Create(kScreenStyle, rect, GetSkinRecord(kSkinText)) == 0)
        return nullptr;
    screen->videoName = video;
    screen->keepBackground = keepBackground;
    screen->returnScreen = returnScreen;
    screen->Open(VideoScreenProc, 0, 1, 0);
    // Message 20 comes when a transition ends; a screen that does not slide is filled at once.
    if (screen->GetItem(kVideoScreenVideoItem) == nullptr)
        screen->BuildCreditsScreen();
    s.flags |= kInterfaceVideoPlaying;
    Toolkit().SetFocusElement(screen.Get(), 1);
    // The toolkit's window list holds the screen while it is open.
    return screen.Get();
}

void CloseVideoScreen(int restoreLayout, int status)
{
    SInterfaceState& s = InterfaceState();
    s.fullScreenDialog = 0;
    // Without a kept background there is nothing to undo, and the layout is not touched.
    if (!s.keptVideoBackground)
        return;
    EndKeptBackground();
    if (restoreLayout != 0 && status == 0)
        LayOutForGame(0);
}
