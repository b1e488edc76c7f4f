/*
 * Builds the loading window and passes the loading code's frame requests on to the frame view. A
 * dialog is handed out only if its window could be created; text and bar updates then go to its
 * controls until EndDialog drops the references, after which further calls do nothing.
 */
#include "interface/loading_screen.h"

#include "interface/layout/interface_layout.h"
#include "scene/frame_view.h"
#include "scene/scene_service.h"
#include "ui/controls/control.h"
#include "ui/controls/scroll_bar.h"
#include "ui/dialog.h"
#include "ui/toolkit.h"

#include <string>

namespace {

constexpr uint32_t kDialogStyle = 0x10400001;
constexpr uint32_t kControlStyle = 0x90000000;
constexpr uint32_t kCentredText = 1;
constexpr int32_t kWidth = 320, kHeight = 72, kMargin = 12, kRow = 20;
constexpr int32_t kTextItem = 1, kBarItem = 2;
constexpr int32_t kSkinBox = 19;

class CLoadingDialog final : public ILoadingDialog {
public:
    CLoadingDialog()
    {
        m_dialog = TRefPtr<CDialog>::Adopt(new CDialog);
        if (m_dialog->Create(kDialogStyle, CenterRectOnScreen(kWidth, kHeight), GetSkinRecord(kSkinBox)) == 0) {
            // The empty pointer is the constructor's only sign of failure; CreateLoadingDialog
            // tests it and deletes the object.
            m_dialog = TRefPtr<CDialog>();
            return;
        }
        const SUiRect c = m_dialog->GetClientRect();
        TRefPtr<CStaticText> text = TRefPtr<CStaticText>::Adopt(new CStaticText);
        // No member keeps the text control; SetText reaches it through the dialog by its item
        // number.
        text->Create(CRefWString(u""), kControlStyle | kCentredText,
                     {c.left + kMargin, c.top + kMargin, c.right - kMargin, c.top + kMargin + kRow}, m_dialog.Get(),
                     kTextItem, nullptr);
        m_bar = TRefPtr<CProgressBar>::Adopt(new CProgressBar);
        // The bar is half a row high, 10 units, and ends one margin above the bottom of the client
        // area.
        m_bar->Create(kControlStyle, {c.left + kMargin, c.bottom - kMargin - kRow / 2, c.right - kMargin, c.bottom - kMargin},
                      m_dialog.Get(), kBarItem, nullptr);
        m_bar->SetRange(0, 100);
        m_dialog->Open(nullptr, 0, 0, 0);
    }
    // Does nothing more if EndDialog was already called, since the dialog pointer is empty by
    // then.
    ~CLoadingDialog() override { EndDialog(-1); }

    void SetText(const char* text) override
    {
        if (m_dialog)
            m_dialog->SetItemTextA(kTextItem, text != nullptr ? text : "");
    }
    void SetBarRange(int low, int high) override
    {
        if (m_bar)
            m_bar->SetRange(low, high);
    }
    void SetBarPosition(int percent) override
    {
        if (m_bar)
            m_bar->SetPos(percent);
    }
    void EndDialog(int result) override
    {
        if (m_dialog)
            m_dialog->EndDialog(result);
        // Dropping both references makes a second EndDialog, or a late text or bar update, a call
        // without effect.
        m_dialog = TRefPtr<CDialog>();
        m_bar = TRefPtr<CProgressBar>();
    }
    CDialog* Dialog() const { return m_dialog.Get(); }

private:
    TRefPtr<CDialog> m_dialog;
    TRefPtr<CProgressBar> m_bar;
};

} // namespace

ILoadingDialog* CLoadingScreenServices::CreateLoadingDialog()
{
    // The object is made with new and handed over as a plain pointer, so the caller has to delete
    // it.
    auto* dialog = new CLoadingDialog;
    if (dialog->Dialog() == nullptr) {
        delete dialog;
        return nullptr;
    }
    return dialog;
}

void CLoadingScreenServices::EnterModalFrame(ILoadingDialog* dialog)
{
    FrameView().EnterModalFrame(dialog != nullptr ? 1 : 0, nullptr);
}

void CLoadingScreenServices::DrawFrame() { FrameView().DrawFrame(0); }

void CLoadingScreenServices::BringToFront(ILoadingDialog* dialog)
{
    // Gives null for a null pointer and for a dialog of another class, and both are then ignored.
    auto* loading = dynamic_cast<CLoadingDialog*>(dialog);
    if (loading != nullptr && loading->Dialog() != nullptr) {
        // A reference of its own covers the moment between removal and insertion.
        TRefPtr<CUIElement> held(loading->Dialog());
        Toolkit().RemoveTopWindow(held.Get());
        Toolkit().InsertWindowAtBottom(held.Get());
    }
}
