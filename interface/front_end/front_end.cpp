/*
 * Turns a 16-bit screen code into the windows the player sees. ShowFrontEndScreen closes the old
 * windows, stores the code in the low half of the interface state's screenCode and branches on the
 * kind: some screens come ready from FrontEndScreens(), the others are built here from a
 * background picture and a dialog resource. The state holds the references to the open background
 * and screen. Dialogs opened here run InterfaceWindowProc, whose results lead back to
 * ShowFrontEndScreen or StartFrontEndCampaign. Where a screen from FrontEndScreens() cannot be
 * made, the main menu takes its place.
 */
#include "interface/front_end/front_end.h"

#include "core/io/files/file_system.h"
#include "core/text/code_page.h"
#include "core/text/resource_path.h"
#include "core/text/translation.h"
#include "interface/front_end/front_end_screens.h"
#include "interface/front_end/interface_window_proc.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/background_links.h"
#include "interface/layout/interface_layout.h"
#include "ui/controls/button.h"
#include "ui/controls/control.h"
#include "ui/controls/picture_controls.h"
#include "ui/message_box.h"
#include "ui/skin.h"
#include "ui/text/game_font.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"
#include "world/game/game_services.h"
#include "world/missions/missions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kStringBackground = 5641; // "Bkg%04x.tex" in "Interface"
constexpr uint32_t kStringMission = 4866;    // "%s.mis" in "Levels"
constexpr uint32_t kBackgroundStyle = 0x10400001;
constexpr uint32_t kEmptyScreenStyle = 0x10000001;
constexpr uint32_t kSlideButtonStyle = 0x90000000;
constexpr uint32_t kSlideTextStyle = 0x90800000;
// A resource dialog whose controls join the background instead of standing in a window of
// their own.
constexpr uint32_t kControlsIntoBackground = 0x200;
// The measuring flags of the slide-show texts.
constexpr uint32_t kMeasureFlags = 64;

SUiRect ScreenRect()
{
    const SInterfaceState& s = InterfaceState();
    return {0, 0, s.screenWidth, s.screenHeight};
}

// Null and empty paths count as unknown and never reach the file system.
bool FileKnown(const char* path)
{
    SFileInfo info;
    return path != nullptr && path[0] != 0 && FileSystem().FindFile(path, &info) != nullptr;
}

// Only the low 16 bits name the picture: code 0x0301 gives "Bkg0301.tex".
void PictureOfCode(uint32_t code, CRefString* out) { FormatResourcePath(out, kStringBackground, "", code & 0xFFFF); }

bool PictureExists(uint32_t code) { return ResourceFileExists(kStringBackground, "", code & 0xFFFF) != 0; }

// The background dialog with its picture over the whole screen; null when it cannot be made.
TRefPtr<CDialog> MakeBackground(const char* picture)
{
    TRefPtr<CDialog> background = TRefPtr<CDialog>::Adopt(new CDialog);
    const SUiRect screen = ScreenRect();
    if (background->Create(kBackgroundStyle, screen, GetSkinRecord(kSkinBackground)) == 0)
        return {};
    TRefPtr<CTextureImage> image = TRefPtr<CTextureImage>::Adopt(new CTextureImage);
    image->CreateA(picture, kBackgroundPictureStyle, kBackgroundPictureRect, screen, background.Get(),
                   kBackgroundPictureItem);
    return background;
}

// Index 0xFF marks the multiplayer and online screens and is no theme number, so it plays theme 0.
void StartTheme(int32_t index) { InterfaceHost().StartMusicTheme(index == 0xFF ? 0 : index); }

// Null when the skin record is missing, so callers must be ready to pass on a null font.
CGameFont* SkinFont(int32_t record)
{
    const CSkin* skin = GetSkinRecord(record);
    return skin != nullptr ? skin->GetPartFont(0) : nullptr;
}

STextSize Measure(const char16_t* text, CGameFont* font)
{
    return MeasureMarkupText(text != nullptr ? std::u16string_view(text) : std::u16string_view(), kMeasureFlags, font,
                             0);
}

// The id is what the dialog receives when the button is pressed. With screenCode the button gets
// extended style 0x10, which marks that id as a screen code to end the screen with.
void AddSlideButton(CDialog* background, const char* key, int32_t id, const SUiRect& rect, bool screenCode)
{
    TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
    button->CreateEx(CRefWString(Translate(key)), kSlideButtonStyle, screenCode ? 0x10 : 0, rect, background, id,
                     GetSkinRecord(kSkinSlideButtons));
}

// The slide's texts: "translateSlideShow_<code>_<i>", each "x,y,font" on its first line and the
// text after it.
void AddSlideTexts(CDialog* background, int32_t code)
{
    const float sx = Toolkit().GetHorizontalScale(), sy = Toolkit().GetVerticalScale();
    // Numbering starts at 1 and both numbers are upper-case hex without padding: text 10 of slide
    // code 0x0214 has the key "translateSlideShow_214_A". The first missing key ends the list, so
    // a gap in the numbers hides the texts after it.
    for (int i = 1;; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, "translateSlideShow_%X_%X", unsigned(code), unsigned(i));
        if (HasTranslation(key) == 0)
            return;
        const std::u16string text = Translate(key);
        const size_t feed = text.find(u'\n');
        if (feed == std::u16string::npos)
            return;
        const std::string head = ToNarrowString(text.substr(0, feed).c_str()).GetText();
        int x = 0, y = 0;
        char font[64] = {};
        // All three fields are needed. A heading that lacks one ends the whole list, not just this
        // text.
        if (std::sscanf((head + "\n").c_str(), "%d,%d,%63[^\n]", &x, &y, font) != 3)
            return;
        int32_t record = kSkinBackground;
        // The font field is a skin record number. A "*", or a record without a font, keeps the
        // background's record, so the text is measured and drawn with the same record in either
        // case.
        if (font[0] != '*') {
            const int32_t named = std::atoi(font);
            const CSkin* skin = GetSkinRecord(named);
            if (skin != nullptr && skin->GetPartFont(0) != nullptr)
                record = named;
        }
        const std::u16string body = text.substr(feed + 1);
        const STextSize size = Measure(body.c_str(), SkinFont(record));
        // Only the position is scaled to the screen: with a scale of 1.25, x = 40 becomes 50. The
        // size comes from the measured text and is used as it is.
        const int32_t left = static_cast<int32_t>(float(x) * sx), top = static_cast<int32_t>(float(y) * sy);
        TRefPtr<CStaticText> label = TRefPtr<CStaticText>::Adopt(new CStaticText);
        label->Create(CRefWString(body.c_str()), kSlideTextStyle, {left, top, left + size.width, top + size.height},
                      background, 0, GetSkinRecord(record));
    }
}

void BuildSlideShow(CDialog* background, int32_t code)
{
    const int32_t n = ScreenCodeIndex(code);
    const int32_t margin = static_cast<int32_t>(7.0f * Toolkit().GetHorizontalScale());
    CGameFont* font = SkinFont(kSkinSlideButtons);
    const CSkin* buttons = GetSkinRecord(kSkinSlideButtons);
    // The fixed width may be negative in the skin; its absolute value is used as padding for the
    // button widths.
    const int32_t pad = buttons != nullptr ? std::abs(buttons->m_fixedWidth) : 0;
    const int32_t previous = pad + 2 * Measure(Translate("translateSlideShowPrev"), font).width;
    const int32_t next = pad + 2 * Measure(Translate("translateSlideShowNext"), font).width;
    const STextSize exitText = Measure(Translate("translateSlideShowExit"), font);
    // Exit is wider than Next by its own text: with padding 10, a Next text of 30 and an Exit text
    // of 25, Next is 10 + 60 = 70 wide and Exit 25 + 70 = 95.
    const int32_t exit = exitText.width + next;
    const int32_t h = exitText.height;
    // A neighbour gets a button only when its picture exists. The limits on n matter because
    // MakeScreenCode keeps one byte of the index: 256 would wrap to slide 0 and -1 to slide 255.
    const bool hasPrevious = n > 0 && PictureExists(MakeScreenCode(n - 1, ScreenKind::SlideShow));
    const bool hasNext = n < 255 && PictureExists(MakeScreenCode(n + 1, ScreenKind::SlideShow));
    // The row is one text line high with an equal gap under it: on a screen 600 high with h = 20
    // it runs from 560 to 580.
    const int32_t bottom = InterfaceState().screenHeight - h, top = bottom - h;
    // This button needs no screen-code style, since FrontEndCommand ends the dialog for the
    // ExitNow kind before it looks at the control.
    AddSlideButton(background, "translateSlideShowExit", MakeScreenCode(n, ScreenKind::ExitNow),
                   {margin, top, margin + exit, bottom}, false);
    if (hasPrevious) {
        const int32_t left = exit + 2 * margin;
        AddSlideButton(background, "translateSlideShowPrev", MakeScreenCode(n - 1, ScreenKind::SlideShow),
                       {left, top, left + previous, bottom}, true);
    }
    if (hasNext) {
        // Room for Previous is left even when that button is missing, so Next stays at the same
        // place on every slide.
        const int32_t left = exit + 3 * margin + previous;
        AddSlideButton(background, "translateSlideShowNext", MakeScreenCode(n + 1, ScreenKind::SlideShow),
                       {left, top, left + next, bottom}, true);
    }
    AddSlideTexts(background, code);
}

// The dialog resource of the code, else of its kind alone; null when neither exists.
TRefPtr<CDialog> LoadScreenDialog(int32_t code)
{
    // The exact code goes first, then the kind alone: 0x0301 tries "Dialog0301" and then
    // "Dialog0001", so one resource can serve all indexes of a kind.
    for (const int32_t name : {code, ScreenCodeKind(code)}) {
        // The resource is named by string 5633, "Dialog%04x".
        char resource[32];
        std::snprintf(resource, sizeof resource, "Dialog%04x", unsigned(name));
        TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
        if (dialog->CreateFromResource(resource, nullptr) != 0)
            return dialog;
    }
    return {};
}

// Empties one dialog into the other by taking the first child until none is left. The local
// reference keeps the child alive between RemoveChild and AddChild, when neither dialog holds it.
void MoveControls(CDialog* from, CDialog* to)
{
    while (from->GetChildCount() > 0) {
        TRefPtr<CUIElement> child(from->GetChild(0));
        from->RemoveChild(child.Get());
        to->AddChild(child.Get());
    }
}

// A null dialog and a failed opening both give false, so callers can drop their reference on
// either.
bool OpenModal(const TRefPtr<CDialog>& dialog) { return dialog && dialog->Open(InterfaceWindowProc, 0, 1, 0) == 1; }

// The general screen: the background with the dialog resource over it.
void ShowGeneralScreen(int32_t code)
{
    SInterfaceState& s = InterfaceState();
    const int32_t kind = ScreenCodeKind(code);
    if (kind == ScreenKind::Profiles || kind == ScreenKind::MainMenu) {
        // The menu music comes back with theme 0 after four seconds.
        s.musicCountdown = 4 * static_cast<int32_t>(GameServices().pacing->GraphRate());
    } else {
        StartTheme(ScreenCodeIndex(code));
        s.musicCountdown = 0;
    }
    TRefPtr<CDialog> dialog = LoadScreenDialog(code);
    if (dialog && (dialog->GetStyle() & kControlsIntoBackground) != 0) {
        // This must come before the background opens, and the emptied dialog is then dropped. The
        // background alone carries the screen, and frontEndScreen is not set here.
        MoveControls(dialog.Get(), s.frontEndBackground.Get());
        dialog = TRefPtr<CDialog>();
    }
    OpenModal(s.frontEndBackground);
    // The screen dialog is known before it opens: its own procedure (the profile screen's) sets
    // itself up on the opening message.
    if (dialog) {
        s.frontEndScreen = dialog;
        if (!OpenModal(dialog))
            s.frontEndScreen = TRefPtr<CDialog>();
    }
}

// The campaigns of the front end, numbered from 1.
bool FindCampaign(int32_t number, SCampaignEntry* out)
{
    std::vector<SCampaignEntry> campaigns;
    ListCampaigns("", &campaigns);
    // The lower bound is tested first because a negative number cast to size_t would become huge.
    // On failure the output is left untouched.
    if (number < 1 || size_t(number) > campaigns.size())
        return false;
    *out = campaigns[size_t(number) - 1];
    return true;
}

// A campaign's missions: the campaign's own script is its one mission.
void ReadCampaignMissions(const SCampaignEntry& campaign, SCampaignMissionLists* out)
{
    out->Clear();
    out->names.push_back(campaign.name);
    out->texts[0].push_back(campaign.title);
    out->texts[1].push_back(campaign.enabledDescription);
    out->texts[2].push_back(campaign.disabledDescription);
    out->states.push_back(campaign.disabled ? 1 : 0);
}

bool AnyOpenMission()
{
    CFileSystem& files = FileSystem();
    CRefString pattern;
    FormatResourcePath(&pattern, kStringMission, "", "*");
    CRefString found;
    const int handle = files.FindFirst(pattern.GetText(), &found);
    // A negative result from FindFirst or FindNext ends the search. One mission file without "!"
    // in its name is enough to answer true.
    for (int more = handle; more >= 0; more = files.FindNext(handle, &found))
        if (std::string(found.GetText()).find('!') == std::string::npos)
            return true;
    return false;
}

// Ends safely when used as a fallback inside ShowFrontEndScreen: the main menu kind takes the
// default branch there, which does not call this again. The high half of screenCode is kept.
void BackToMainMenu()
{
    InterfaceState().screenCode = (InterfaceState().screenCode & 0xFFFF0000u) | ScreenKind::MainMenu;
    ShowFrontEndScreen(ScreenKind::MainMenu);
}

} // namespace

void SCampaignMissionLists::Clear()
{
    names.clear();
    for (auto& list : texts)
        list.clear();
    states.clear();
}

// Appends to all the lists together so that they stay parallel. The argument must be another
// object, because a vector may not insert a range of its own elements.
void SCampaignMissionLists::Append(const SCampaignMissionLists& other)
{
    names.insert(names.end(), other.names.begin(), other.names.end());
    for (int i = 0; i < 3; ++i)
        texts[i].insert(texts[i].end(), other.texts[i].begin(), other.texts[i].end());
    states.insert(states.end(), other.states.begin(), other.states.end());
}

// Fills the output in every case. For 0x0301 it tries the link if its file exists, then
// "Bkg0301.tex", then "Bkg0300.tex", and finally names the picture of code 0 without checking for
// it.
void ScreenBackgroundPicture(uint32_t code, CRefString* out)
{
    CRefString link;
    if (LookupBackgroundLinkById(code & 0xFFFF, &link) != 0 && FileKnown(link.GetText())) {
        *out = link;
        return;
    }
    for (const uint32_t candidate : {code & 0xFFFF, code & 0xFF00}) {
        if (PictureExists(candidate)) {
            PictureOfCode(candidate, out);
            return;
        }
    }
    PictureOfCode(0, out);
}

CDialog* ShowBackgroundPicture(const char* file)
{
    // Tested before the windows are closed, so a missing file leaves the present screen standing.
    if (!FileKnown(file))
        return nullptr;
    CloseInterfaceWindows(2);
    SInterfaceState& s = InterfaceState();
    s.frontEndBackground = MakeBackground(file);
    if (!OpenModal(s.frontEndBackground))
        s.frontEndBackground = TRefPtr<CDialog>();
    // The state keeps the reference; the caller gets a plain pointer, null when the opening
    // failed.
    return s.frontEndBackground.Get();
}

// Leaves screenCode alone: the picture changes, but the current screen as the window procedure
// knows it does not.
CDialog* ShowScreenBackground(uint32_t code)
{
    CRefString picture;
    ScreenBackgroundPicture(code, &picture);
    CloseInterfaceWindows(2);
    SInterfaceState& s = InterfaceState();
    s.frontEndBackground = MakeBackground(picture.GetText());
    if (!OpenModal(s.frontEndBackground))
        s.frontEndBackground = TRefPtr<CDialog>();
    return s.frontEndBackground.Get();
}

int ShowFrontEndScreen(int32_t code)
{
    SInterfaceState& s = InterfaceState();
    CloseInterfaceWindows(2);
    if (code == -1) {
        // The quit flag is looked at only for code -1; a screen asked for by its code is shown
        // even while the flag is set.
        if (s.Has(kInterfaceQuitOnFrontEnd)) {
            GameServices().pacing->PostQuit();
            return 1;
        }
        code = static_cast<int32_t>(s.screenCode & 0xFFFF);
    }
    code &= 0xFFFF;
    // Stored before any screen opens, because the window procedure reads the current kind from
    // here while the dialogs receive their first messages.
    s.screenCode = (s.screenCode & 0xFFFF0000u) | uint32_t(code);
    const int32_t kind = ScreenCodeKind(code), index = ScreenCodeIndex(code);
    IFrontEndScreens& screens = FrontEndScreens();
    switch (kind) {
    case ScreenKind::Results:
        s.musicCountdown = 0;
        s.frontEndBackground = screens.OpenResultsScreen();
        if (!s.frontEndBackground) {
            BackToMainMenu();
            return 1;
        }
        // The results take no focus.
        return 1;
    case ScreenKind::LoadGame:
    case ScreenKind::LoadByIndex: {
        StartTheme(index == 0xFF ? 0 : index);
        s.musicCountdown = 0;
        // LoadGame always uses mode 1. LoadByIndex depends on the index: 0x0010 gives mode 3,
        // 0xFF10 gives 0xFF06, and 0x0310 gives mode 1 with music theme 3.
        const int32_t mode = kind == ScreenKind::LoadGame ? 1 : index == 0 ? 3 : index == 0xFF ? 0xFF06 : 1;
        s.frontEndBackground = screens.OpenSaveLoadScreen(uint32_t(code), mode);
        if (!s.frontEndBackground) {
            BackToMainMenu();
            return 1;
        }
        break;
    }
    case ScreenKind::Nothing:
        s.musicCountdown = 0;
        return 1;
    case ScreenKind::MissionSelection: {
        // Coming back to a campaign's mission selection (after one of its games): the screen
        // again over the campaign's missions, or the main menu where it cannot be made.
        SCampaignEntry campaign;
        SCampaignMissionLists missions;
        if (FindCampaign(index, &campaign))
            ReadCampaignMissions(campaign, &missions);
        // An unknown campaign number leaves the lists empty, which leads to the main menu just
        // like a selection screen that cannot be made.
        s.frontEndBackground = missions.Count() != 0 ? screens.OpenMissionSelection(missions, 1) : TRefPtr<CDialog>();
        if (!s.frontEndBackground) {
            BackToMainMenu();
            return 1;
        }
        break;
    }
    case ScreenKind::Credits:
        s.musicCountdown = 0;
        // The return code keeps the index: credits 0x0113 go back to main menu 0x0101.
        s.frontEndBackground = screens.OpenCreditsScreen(uint32_t(MakeScreenCode(index, ScreenKind::Credits)),
                                                         uint32_t(MakeScreenCode(index, ScreenKind::MainMenu)));
        if (!s.frontEndBackground) {
            BackToMainMenu();
            return 1;
        }
        break;
    default: {
        CRefString picture;
        ScreenBackgroundPicture(uint32_t(code), &picture);
        s.frontEndBackground = MakeBackground(picture.GetText());
        if (!s.frontEndBackground)
            return 1;
        if (kind == ScreenKind::OnlineMain) {
            StartTheme(index);
            s.musicCountdown = 0;
            // FrontEndProc offers messages to a kind's own procedure only for the dialog in
            // frontEndScreen. This empty dialog gives that procedure a window to work in, and is
            // stored before it opens so that the first messages reach it too.
            TRefPtr<CDialog> empty = TRefPtr<CDialog>::Adopt(new CDialog);
            OpenModal(s.frontEndBackground);
            if (empty->Create(kEmptyScreenStyle, ScreenRect(), GetSkinRecord(kSkinBackground)) != 0) {
                s.frontEndScreen = empty;
                if (!OpenModal(empty))
                    s.frontEndScreen = TRefPtr<CDialog>();
            }
        } else if (kind == ScreenKind::SlideShow) {
            BuildSlideShow(s.frontEndBackground.Get(), code);
            OpenModal(s.frontEndBackground);
        } else {
            ShowGeneralScreen(code);
        }
        break;
    }
    }
    // The screen dialog gets the focus when there is one; otherwise the background does, as for
    // slide shows or screens whose controls were moved into it.
    CDialog* focus = s.frontEndScreen ? s.frontEndScreen.Get() : s.frontEndBackground.Get();
    if (focus != nullptr)
        Toolkit().SetFocusElement(focus, 0);
    return 1;
}

bool IsFrontEndOptionLocked(int32_t code)
{
    const int32_t index = ScreenCodeIndex(code);
    bool open;
    // Index 0 names no campaign and is open when any mission file is. Other indexes are open when
    // a campaign has that number.
    if (index == 0) {
        open = AnyOpenMission();
    } else {
        SCampaignEntry campaign;
        open = FindCampaign(index, &campaign);
    }
    if (open)
        return false;
    ShowMessageBox(CRefWString(Translate("translateLockedOption")), 0, nullptr, nullptr,
                   GetSkinRecord(kSkinQuestionBox));
    return true;
}

void StartFrontEndCampaign(int32_t code)
{
    SInterfaceState& s = InterfaceState();
    const int32_t n = ScreenCodeIndex(code);
    SCampaignEntry campaign;
    if (!FindCampaign(n, &campaign)) {
        BackToMainMenu();
        return;
    }
    SCampaignMissionLists missions;
    ReadCampaignMissions(campaign, &missions);
    // Set before the game starts, so that coming back with code -1 shows this campaign's mission
    // selection: 0x0217 becomes 0x0212.
    s.screenCode = (s.screenCode & 0xFFFF0000u) | uint32_t(MakeScreenCode(n, ScreenKind::MissionSelection));
    if (missions.Count() == 0) {
        BackToMainMenu();
        return;
    }
    std::vector<std::string> rows;
    int current = 0;
    ListCampaignLevels(missions.names[0].c_str(), &rows, &current);
    // With one mission and at most one level there is nothing to choose, so the campaign starts
    // without the selection screen. A negative current level counts as level 0.
    if (missions.Count() == 1 && rows.size() <= 1) {
        if (StartCampaign(missions.names[0].c_str(), current < 0 ? 0 : current) == 0)
            BackToMainMenu();
        return;
    }
    CloseInterfaceWindows(2);
    ShowScreenBackground((s.screenCode & 0xFF00) | ScreenKind::MissionSelection);
    TRefPtr<CDialog> selection =
        FrontEndScreens().OpenMissionSelection(missions, ScreenCodeKind(code) == ScreenKind::StartCampaign ? 1 : 0);
    if (selection) {
        // Replaces the state's reference to the background shown just before.
        s.frontEndBackground = selection;
        return;
    }
    // Without the selection screen the campaign starts with its script's own choice.
    CloseInterfaceWindows(2);
    if (StartCampaign(missions.names[0].c_str(), current < 0 ? 0 : current) == 0)
        BackToMainMenu();
}
