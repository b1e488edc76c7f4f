/*
 * Builds a dialog sized from its measured message and captions, adds the text and a centred row of
 * buttons, and opens it without waiting. The answer travels through the caller's variable, which
 * the dialog carries: it is preset to -1 and written when QuestionDialogProc receives message 0.
 * The state bit kDialogQuestion marks a box that paused the game itself, so the failed-open path
 * and the procedure resume only a pause the box made.
 */
#include "ui/message_box.h"

#include "core/containers/ref_object.h"
#include "core/text/translation.h"
#include "ui/controls/button.h"
#include "ui/controls/control.h"
#include "ui/skin.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"
#include "world/game/game_services.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Caption indices in the translated list.
enum ECaption { kCaptionOk, kCaptionCancel, kCaptionYes, kCaptionNo, kCaptionRetry, kCaptionAbort, kCaptionIgnore };

struct SButtonSpec {
    int32_t caption;
    int32_t id;
};

// The buttons of each set, left to right.
const std::vector<SButtonSpec>& ButtonSet(uint32_t type)
{
    // Indexed by the low four type bits. Entry 6 is empty and 8 to 15 fall to kNone, so those
    // types give a box without buttons. Both are static because callers keep the returned
    // reference.
    static const std::vector<SButtonSpec> kSets[8] = {
        {{kCaptionOk, kIdOk}},
        {{kCaptionOk, kIdOk}, {kCaptionCancel, kIdCancel}},
        {{kCaptionAbort, kIdAbort}, {kCaptionRetry, kIdRetry}, {kCaptionIgnore, kIdIgnore}},
        {{kCaptionYes, kIdYes}, {kCaptionNo, kIdNo}, {kCaptionCancel, kIdCancel}},
        {{kCaptionYes, kIdYes}, {kCaptionNo, kIdNo}},
        {{kCaptionRetry, kIdRetry}, {kCaptionCancel, kIdCancel}},
        {},
        {{kCaptionCancel, kIdCancel}},
    };
    static const std::vector<SButtonSpec> kNone;
    const uint32_t set = type & kMessageBoxButtonsMask;
    return set < 8 ? kSets[set] : kNone;
}

// Splits the translation at each semicolon, in the order ECaption expects. Empty pieces are kept
// so that later captions hold their index; an empty translation gives one empty caption.
std::vector<CRefWString> Captions()
{
    std::vector<CRefWString> out;
    const std::u16string_view list(Translate("translateInterfaceStandardButtons"));
    size_t start = 0;
    for (;;) {
        const size_t end = list.find(u';', start);
        out.emplace_back(
            list.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
        if (end == std::u16string_view::npos)
            break;
        start = end + 1;
    }
    return out;
}

// A message box: the dialog with the caller's answer variable.
class CMessageBox final : public CDialog {
public:
    explicit CMessageBox(int32_t* answer) : m_answer(answer) {}
    // Stores the id once: the pointer is dropped afterwards, so a second call writes nothing.
    void Answer(int32_t id)
    {
        if (m_answer != nullptr)
            *m_answer = id;
        m_answer = nullptr;
    }
    bool HasAnswerVariable() const { return m_answer != nullptr; }

private:
    int32_t* m_answer;
};

} // namespace

CDialog* ShowMessageBox(const CRefWString& message, uint32_t type, DialogProc procedure, int32_t* answer,
                        CSkin* dialogSkin, CSkin* textSkin, bool lift)
{
    CToolkit& toolkit = Toolkit();
    if (dialogSkin == nullptr)
        dialogSkin = toolkit.GetSkin(0);
    if (textSkin == nullptr)
        textSkin = toolkit.GetSkin(2);
    CSkin* buttonSkin = toolkit.GetSkin(kPushButtonSkin);
    const std::vector<SButtonSpec>& buttons = ButtonSet(type);
    const std::vector<CRefWString> captions = Captions();
    // A translation with too few pieces gives blank captions instead of an index past the end.
    auto caption = [&captions](int32_t index) {
        return index < static_cast<int32_t>(captions.size()) ? captions[static_cast<size_t>(index)] : CRefWString();
    };

    // Sizes: the widest caption with the button frame, the message, the button height B.
    int32_t widest = 0;
    CGameFont* buttonFont = buttonSkin != nullptr ? buttonSkin->GetPartFont(0) : nullptr;
    for (const SButtonSpec& b : buttons)
        widest = std::max(widest, MeasureMarkupText(caption(b.caption).View(), 0, buttonFont, -1).width);
    const SUiRect buttonFrame = buttonSkin != nullptr ? buttonSkin->GetFrame() : SUiRect{};
    const int32_t m = widest + buttonFrame.left + buttonFrame.right;
    const STextSize text =
        MeasureMarkupText(message.View(), 0, textSkin != nullptr ? textSkin->GetPartFont(0) : nullptr, -1);
    // A button skin without a fixed height gets the design height of push buttons.
    const int32_t fixedHeight = buttonSkin != nullptr ? buttonSkin->m_fixedHeight : 0;
    const int32_t b = fixedHeight > 0 ? fixedHeight : static_cast<int32_t>(24.0f * toolkit.GetVerticalScale());
    const int32_t wb = buttonSkin != nullptr ? buttonSkin->m_fixedWidth : 0;
    const int32_t n = static_cast<int32_t>(buttons.size());
    // The row needs n buttons and n + 1 gaps of b, or the message width if that is larger. With
    // two buttons, m = 80, wb = 0 and b = 24 this is 160 + 72 = 232.
    const int32_t row = std::max(n * (m - wb) + (n + 1) * b, text.width);
    const int32_t dialogFixedWidth = dialogSkin != nullptr ? dialogSkin->m_fixedWidth : 0;
    const int32_t dialogFixedHeight = dialogSkin != nullptr ? dialogSkin->m_fixedHeight : 0;

    TRefPtr<CMessageBox> box = TRefPtr<CMessageBox>::Adopt(new CMessageBox(answer));
    // At least three button widths are kept, so a single OK does not make a tiny box: with the
    // numbers above, 48 + max(232, 240) = 288. The height adds 5b/2 to the text: half a button
    // above it, half between text and buttons, one for the buttons and half below.
    const SUiRect rect{0, 0, 2 * b + std::max(row, 3 * m) - dialogFixedWidth,
                       text.height + 5 * b / 2 - dialogFixedHeight};
    constexpr uint32_t kBoxStyle = kDialogVisible | kDialogFrame | kDialogCentre | kDialogPixels;
    if (box->Create(kBoxStyle, rect, dialogSkin) == 0)
        return nullptr;
    const SUiRect client = box->GetClientRect();

    // The message, centred under the top.
    TRefPtr<CStaticText> label = TRefPtr<CStaticText>::Adopt(new CStaticText);
    const int32_t labelLeft = (client.left + client.right - text.width) / 2;
    const int32_t labelTop = client.top + b / 2;
    label->CreateText(message, kTextCentred | kTextAtTop,
                      {labelLeft, labelTop, labelLeft + text.width, labelTop + text.height}, textSkin, box.Get(), -1,
                      kPlacePixels);

    // The buttons, a row centred at the bottom.
    const uint32_t defaultIndex = (type & kMessageBoxDefaultMask) >> kMessageBoxDefaultShift;
    // Here only the n - 1 gaps between buttons count. In a client area 288 wide from 0, two
    // buttons of 80 start at (288 - 160 - 24) / 2 = 52 and 156.
    int32_t left = (client.left + client.right - n * (m - wb) - (n - 1) * b) / 2;
    const int32_t top = client.bottom - 3 * b / 2;
    for (int32_t i = 0; i < n; ++i) {
        const SButtonSpec& spec = buttons[static_cast<size_t>(i)];
        TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
        const uint32_t style = kDialogVisible | kStylePopup | (static_cast<uint32_t>(i) == defaultIndex ? 1u : 0u);
        button->CreateEx(caption(spec.caption), style, 0, {left, top, left + m - wb, top + b}, box.Get(), spec.id,
                         nullptr);
        left += m - wb + b;
    }
    if (lift) {
        const SUiRect r = box->GetRect();
        // Equals r.top - (top - r.top): a box at 300 whose buttons start at 340 moves to 260.
        box->MoveTo(r.left, 2 * r.top - top, -1);
    }
    IInterfaceServices* game = GameServices().interface;
    // A game that is already paused is left alone and the bit stays clear, so closing the box
    // cannot end somebody else's pause.
    if ((type & kMessageBoxPause) != 0 && game != nullptr && !game->IsGamePaused()) {
        box->SetStateWord(box->GetStateWord() | kDialogQuestion);
        game->PauseGame(true);
    }
    // Written before Open, so an answer stored during opening is not overwritten. If Create failed
    // above, the variable is left untouched.
    if (answer != nullptr)
        *answer = -1;
    if (box->Open(procedure != nullptr ? procedure : &QuestionDialogProc,
                  (type & kMessageBoxParameterZero) != 0 ? 0 : 1, 1, 0) != 1) {
        // A procedure that refused to open: the box is not shown, and a game it paused resumes.
        if ((box->GetStateWord() & kDialogQuestion) != 0 && game != nullptr)
            game->PauseGame(false);
        box->Close();
        return nullptr;
    }
    // The window list keeps the box alive until a button ends it.
    return box.Get();
}

CDialog* ShowMessageBoxA(const char* message, uint32_t type, DialogProc procedure, int32_t* answer, CSkin* dialogSkin,
                         CSkin* textSkin, bool lift)
{
    return ShowMessageBox(ToWideString(message), type, procedure, answer, dialogSkin, textSkin, lift);
}

bool ShowNoticeBox(const char16_t* text)
{
    // Type 0 is a single OK button without pausing; null text shows an empty message.
    return ShowMessageBox(CRefWString(text != nullptr ? text : u""), 0) != nullptr;
}

// The answer variable is written only from here, so a caller's own procedure must pass message 0
// on to have it filled.
int32_t QuestionDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t /*lparam*/)
{
    if (message == 0) {
        // The bit is cleared before resuming, so a repeated message 0 does not resume the game
        // twice.
        if ((dialog->GetStateWord() & kDialogQuestion) != 0) {
            // Resumes the game the box paused.
            dialog->SetStateWord(dialog->GetStateWord() & ~kDialogQuestion);
            if (IInterfaceServices* game = GameServices().interface)
                game->PauseGame(false);
        }
        // Other dialogs may use this procedure too; they carry no answer variable and are simply
        // ended.
        if (auto* box = dynamic_cast<CMessageBox*>(dialog))
            box->Answer(wparam);
        dialog->EndDialog(-1);
    } else if (message == 275) {
        dialog->OnTimerTick(nullptr, 0, 0, 0);
    }
    return 1;
}
