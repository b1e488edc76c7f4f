/*
 * Builds a live dialog and its controls from a dialog template. CreateFromResource loads a named
 * template and hands it to CreateFromTemplate, which creates the dialog hidden, turns each item
 * into a factory kind and passes it to CreateDialogControl. Showing comes near the end, because
 * the slide state and the children have to exist before the dialog appears. A result of 0 means
 * the template was refused or the dialog did not stay alive.
 */
#include "ui/dialog_resource.h"

#include "core/text/code_page.h"
#include "core/text/translation.h"
#include "platform/resources/dialog_template.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/picture_controls.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tab_control.h"
#include "ui/ime_view.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The class names of the game's own controls, by factory kind.
constexpr const char* kClassNames[] = {"msctls_trackbar32", "msctls_progress32", "SysTabControl32", "Tex", "Video",
                                       "AnimButton"};

// Extended style bits that choose the side a sliding dialog comes from.
constexpr uint32_t kExSlideSide = 0x2000;
// This bit adds 1 to the side number and the next one adds 2, giving 0 top, 1 bottom, 2 left and 3
// right as ChooseSlideSide counts them.
constexpr uint32_t kExSlideBottom = 0x10;
constexpr uint32_t kExSlideHorizontal = 0x10000;

// At most this many bytes of a text pass through the 8-bit code page.
constexpr int32_t kMaxTextBytes = 260;

bool SameName(const std::string& a, const char* b)
{
    // Equal lengths are settled first, so the loop can index both strings with the one bound.
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A template text (UTF-8) as the game's 8-bit text, then UTF-16.
CRefWString TemplateText(const std::string& utf8)
{
    // The detour through the 8-bit page puts template texts in the same form as the game's other
    // 8-bit texts; kMaxTextBytes limits what passes.
    std::u16string wide;
    FromUtf8(utf8.c_str(), &wide);
    char narrow[kMaxTextBytes];
    WideToCodePage(narrow, wide.c_str(), kMaxTextBytes);
    return ToWideString(narrow);
}

// One template item with its rectangle already turned from origin and size into edges. Items of an
// extended template wait in this form until the whole item list has been read.
struct SItemRecord {
    int32_t kind;
    SUiRect rect;
    uint32_t style;
    uint32_t extendedStyle;
    int32_t id;
    int32_t titleOrdinal;
    CRefWString text;
};

template <class T>
TRefPtr<T> Make()
{
    // In the factory this pointer is a temporary that lets go at the end of the statement, so a
    // control lives on only through references taken while it was being created.
    return TRefPtr<T>::Adopt(new T);
}

} // namespace

// The result is an index into kClassNames, so that array must keep the order of the kControlKind
// constants: "TEX" gives 3, kControlKindPicture. The name must not be null, since a std::string is
// built from it.
int32_t ControlKindOfClass(const char* className)
{
    // From the last name to the first.
    for (int32_t kind = static_cast<int32_t>(std::size(kClassNames)) - 1; kind >= 0; --kind)
        if (SameName(className, kClassNames[kind]))
            return kind;
    return -1;
}

// The results of the Create calls are not looked at, and the title ordinal is ignored. Only
// pictures, videos and buttons receive the extended style.
int CreateDialogControl(CDialog* dialog, int32_t kind, const SUiRect& rect, uint32_t style, uint32_t extendedStyle,
                        int32_t id, int32_t /*titleOrdinal*/, const CRefWString& text)
{
    // Translate takes narrow text, so buttons and static texts look up this key; pictures and
    // videos use the wide text untranslated.
    const CRefString key = ToNarrowString(text.GetText());
    switch (kind) {
    case kControlKindTrackBar:
        Make<CTrackBar>()->Create(style, rect, dialog, id, nullptr);
        return 1;
    case kControlKindProgress:
        Make<CProgressBar>()->Create(style, rect, dialog, id, nullptr);
        return 1;
    case kControlKindTabs:
        Make<CTabControl>()->Create(style, rect, dialog, id, nullptr);
        return 1;
    case kControlKindPicture:
        Make<CTextureImage>()->Create(text.GetText(), style, extendedStyle, rect, dialog, id);
        return 1;
    case kControlKindVideo:
        Make<CVideoControl>()->Create(text.GetText(), nullptr, style, extendedStyle, rect, dialog, id);
        return 1;
    case kControlKindAnimButton:
        Make<CAnimButton>()->Create(style, rect, dialog, id, nullptr);
        return 1;
    case kControlAtomButton:
        Make<CButton>()->CreateEx(CRefWString(Translate(key.GetText())), style, extendedStyle, rect, dialog, id,
                                  nullptr);
        return 1;
    case kControlAtomEdit:
        Make<CEditBox>()->Create(style, rect, dialog, id, nullptr);
        return 1;
    case kControlAtomStatic:
        Make<CStaticText>()->Create(CRefWString(Translate(key.GetText())), style, rect, dialog, id, nullptr);
        return 1;
    case kControlAtomListBox:
        Make<CListBox>()->Create(style, rect, dialog, id, nullptr);
        return 1;
    case kControlAtomScrollBar:
        Make<CScrollBar>()->Create(style, rect, dialog, id, nullptr);
        return 1;
    case kControlAtomComboBox:
        Make<CComboBox>()->Create(style, rect, dialog, id, nullptr);
        return 1;
    default:
        return 0;
    }
}

// A null name or a failed load returns before the dialog is touched.
int CDialog::CreateFromResource(const char* name, CSkin* skin)
{
    platform::SDialogTemplate layout;
    if (name == nullptr || !platform::LoadProgramDialogNamed(name, &layout))
        return 0;
    return CreateFromTemplate(layout, skin);
}

int CDialog::CreateFromTemplate(const platform::SDialogTemplate& layout, CSkin* skin)
{
    // Only a fresh dialog can be filled: one that already has a style or children is refused.
    if (m_style != 0 || m_children.GetCount() > 0)
        return 0;
    if (layout.hasMenuOrClass)
        return 0;
    if (!layout.caption.empty())
        m_title = TemplateText(layout.caption);
    // The opened bit is never taken over from a template.
    const uint32_t style = layout.style & ~kDialogOpened;
    if (skin == nullptr)
        skin = Toolkit().GetSkin(0);
    const SUiRect rect{layout.x, layout.y, layout.x + layout.width, layout.y + layout.height};
    // The visible bit is held back here and acted on after the controls exist; the local style
    // still remembers it.
    if (Create(style & ~kDialogVisible, rect, skin) == 0) {
        m_style = 0;
        return 0;
    }
    std::vector<SItemRecord> records;
    for (const platform::SDialogItem& item : layout.items) {
        int32_t kind = item.classAtom;
        // A class name takes precedence over the atom. An unknown name fails the whole dialog,
        // while an unknown atom merely leaves its item out, because the factory's 0 is not
        // checked.
        if (!item.className.empty()) {
            kind = ControlKindOfClass(item.className.c_str());
            if (kind < 0) {
                m_style = 0;
                return 0;
            }
        }
        // Sizes become edges, so x 10 with width 50 gives right 60. The id keeps its low 16 bits,
        // so -1 becomes 65535. An item with a title ordinal of 0 or more gets an empty text.
        SItemRecord record{kind,
                           {item.x, item.y, item.x + item.width, item.y + item.height},
                           item.style,
                           layout.extended ? item.extendedStyle : 0,
                           item.id & 0xFFFF,
                           item.titleOrdinal,
                           item.titleOrdinal >= 0 ? CRefWString() : TemplateText(item.text)};
        if (layout.extended)
            records.push_back(std::move(record));
        else
            CreateDialogControl(this, record.kind, record.rect, record.style, 0, record.id, record.titleOrdinal,
                                record.text);
    }
    // Extended items are created only now, so an unknown class name further down the template
    // stops the dialog before any of them is made.
    for (const SItemRecord& r : records)
        CreateDialogControl(this, r.kind, r.rect, r.style, r.extendedStyle, r.id, r.titleOrdinal, r.text);
    // Sliding needs both the style bit and a slide record in the skin. It must be decided before
    // MoveTo, which only works out hidden and shown positions for a dialog marked as sliding.
    if ((style & kDialogSlideStyle) != 0 && skin != nullptr && skin->FindPartRecord(0, kTagSlide) != nullptr)
        m_state |= kDialogSlides;
    if ((style & kDialogVisible) != 0) {
        if ((m_state & kDialogSlides) != 0) {
            // -1 lets ChooseSlideSide take the nearest allowed edge. With the side bit set,
            // horizontal and bottom together give 2 + 1 = 3, the right edge.
            int side = -1;
            if ((layout.extendedStyle & kExSlideSide) != 0)
                side = ((layout.extendedStyle & kExSlideBottom) != 0 ? 1 : 0) +
                       ((layout.extendedStyle & kExSlideHorizontal) != 0 ? 2 : 0);
            // The target is the dialog's own position, so nothing is displaced by the move itself;
            // the call is there to set the slide direction and the shown and hidden coordinates.
            MoveTo(m_rect.left, m_rect.top, side);
        }
        ShowWindow(5);
    }
    CreateImeView(this);
    // Read last, so a dialog that ended while being shown reports 0.
    return (m_state & kDialogAlive) != 0 ? 1 : 0;
}
