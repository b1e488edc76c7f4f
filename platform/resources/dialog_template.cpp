/*
 * Parses Windows dialog templates, classic and extended, from resource bytes into an
 * SDialogTemplate. CTemplateReader walks the bytes front to back; once a read passes the end it
 * stays failed and gives zeros, so ReadDialogTemplate can take field after field and look at Ok
 * just in the item loop and at the end. The caller's template is written only after the whole
 * parse has succeeded. Two loaders find the bytes in the program's resources, by id or by name,
 * and hand them to the same parser.
 */
#include "platform/resources/dialog_template.h"

#include "platform/resources/resource_file.h"

#include <algorithm>

namespace platform {
namespace {

// Predefined window classes of dialog items, by their atom.
constexpr uint16_t kClassButton = 0x80;
constexpr uint16_t kClassStatic = 0x82;
constexpr uint16_t kClassListBox = 0x83;
constexpr uint16_t kClassComboBox = 0x85;
// The font fields are present in the template only when this style bit is set.
constexpr uint32_t kDialogSetFont = 0x40;

// A little-endian reader over the template that remembers when it ran past the end.
class CTemplateReader {
public:
    CTemplateReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Ok() const { return m_ok; }
    uint16_t Word()
    {
        if (!Need(2))
            return 0;
        const uint16_t v = uint16_t(m_data[m_at] | (m_data[m_at + 1] << 8));
        m_at += 2;
        return v;
    }
    // Two words, low half first: 78 56 34 12 gives 0x12345678.
    uint32_t Dword()
    {
        const uint32_t low = Word();
        return low | (uint32_t(Word()) << 16);
    }
    // The cast brings back the sign: 0xFFFF gives -1.
    int Short() { return int16_t(Word()); }
    void Byte()
    {
        if (Need(1))
            ++m_at;
    }
    // Rounds up from the template's start: 33 becomes 36, and 36 stays. This may step past the end
    // without failing; the next read notices it.
    void AlignDword() { m_at = (m_at + 3) & ~size_t(3); }
    // A NUL-terminated UTF-16 text, as UTF-8.
    std::string Text()
    {
        std::string out;
        for (;;) {
            const uint16_t c = Word();
            // A failed Word also gives 0, so a text without its NUL ends at the end of the data.
            if (!m_ok || c == 0)
                return out;
            AppendUtf8(c, &out);
        }
    }
    // Whether the next field is an ordinal (0xFFFF first).
    bool IsOrdinal() const
    {
        // Looks without moving on, and a short rest is a plain no that leaves the reader's state
        // alone.
        return m_ok && m_size - std::min(m_at, m_size) >= 2 && m_data[m_at] == 0xFF && m_data[m_at + 1] == 0xFF;
    }
    // A text or, after 0xFFFF, an ordinal (returned in *ordinal with an empty text).
    std::string TextOrOrdinal(uint16_t* ordinal)
    {
        *ordinal = 0;
        if (!Need(2))
            return {};
        if (m_data[m_at] == 0xFF && m_data[m_at + 1] == 0xFF) {
            m_at += 2;
            *ordinal = Word();
            return {};
        }
        return Text();
    }

private:
    bool Need(size_t n)
    {
        // The min matters after AlignDword: with size 34 and position 36, a bare subtraction would
        // wrap to a huge number, while this gives 0 bytes left.
        if (m_ok && m_size - std::min(m_at, m_size) >= n)
            return true;
        m_ok = false;
        return false;
    }
    // Surrogates are kept as the replacement character: captions are short plain texts.
    static void AppendUtf8(uint16_t c, std::string* out)
    {
        // Units are converted one at a time, so a surrogate pair comes out as two replacement
        // characters.
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80) {
            out->push_back(char(c));
        } else if (c < 0x800) {
            // U+00E9 becomes C3 A9.
            out->push_back(char(0xC0 | (c >> 6)));
            out->push_back(char(0x80 | (c & 0x3F)));
        } else {
            // U+20AC becomes E2 82 AC.
            out->push_back(char(0xE0 | (c >> 12)));
            out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(char(0x80 | (c & 0x3F)));
        }
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};

EDialogControl KindOf(uint16_t classAtom, uint32_t style)
{
    switch (classAtom) {
    case kClassButton:
        // The low four bits hold the button type and the rest are other style flags: 0x50010003
        // gives 3, an automatic check box.
        switch (style & 0xF) {
        case 0:
            return EDialogControl::PushButton;
        case 1:
            return EDialogControl::DefaultPushButton;
        case 2:
        case 3:
        case 5:
        case 6:
            return EDialogControl::CheckBox;
        case 4:
        case 9:
            return EDialogControl::RadioButton;
        case 7:
            return EDialogControl::GroupBox;
        default:
            return EDialogControl::Other;
        }
    case kClassStatic:
        // Static controls keep their type in the low five bits; icons, frames and the like fall to
        // Other.
        switch (style & 0x1F) {
        case 0:
            return EDialogControl::LeftText;
        case 1:
            return EDialogControl::CentredText;
        case 2:
            return EDialogControl::RightText;
        default:
            return EDialogControl::Other;
        }
    case kClassListBox:
        return EDialogControl::ListBox;
    case kClassComboBox:
        return EDialogControl::ComboBox;
    default:
        return EDialogControl::Other;
    }
}

} // namespace

const SDialogItem* SDialogTemplate::Find(int id) const
{
    // With duplicate ids the first item in template order wins.
    for (const SDialogItem& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

bool ReadDialogTemplate(const uint8_t* data, size_t size, SDialogTemplate* out)
{
    CTemplateReader in(data, size);
    SDialogTemplate t;
    // An extended template has 0xFFFF as its second word, where a classic one has the high half of
    // its style. The size test comes first because these bytes are read directly, not through the
    // reader.
    const bool extended = size >= 4 && data[2] == 0xFF && data[3] == 0xFF;
    t.extended = extended;
    int count = 0;
    if (extended) {
        in.Dword(); // version and signature
        in.Dword(); // help id
        t.extendedStyle = in.Dword();
        t.style = in.Dword();
    } else {
        // The two forms store the style fields in opposite order.
        t.style = in.Dword();
        t.extendedStyle = in.Dword();
    }
    count = in.Word();
    t.x = in.Short();
    t.y = in.Short();
    t.width = in.Short();
    t.height = in.Short();
    uint16_t menu = 0, windowClass = 0;
    // An absent menu or class is a single zero word, which reads as an empty text with ordinal 0.
    const std::string menuName = in.TextOrOrdinal(&menu);
    const std::string className = in.TextOrOrdinal(&windowClass);
    t.hasMenuOrClass = menu != 0 || windowClass != 0 || !menuName.empty() || !className.empty();
    t.caption = in.Text();
    if (t.style & kDialogSetFont) {
        t.fontSize = in.Word();
        // These four bytes exist in the extended form alone; reading them in a classic template
        // would eat the start of the font name.
        if (extended) {
            in.Word(); // weight
            in.Byte(); // italic
            in.Byte(); // character set
        }
        t.fontName = in.Text();
    }
    for (int i = 0; i < count && in.Ok(); ++i) {
        // Items begin on a four-byte boundary, while the texts before them can end on any even
        // offset.
        in.AlignDword();
        SDialogItem item;
        if (extended) {
            in.Dword(); // help id
            item.extendedStyle = in.Dword();
            item.style = in.Dword();
        } else {
            item.style = in.Dword();
            in.Dword(); // extended style: not given to classic items
        }
        item.x = in.Short();
        item.y = in.Short();
        item.width = in.Short();
        item.height = in.Short();
        // The width differs by form, so an id of all ones is -1 in an extended template but 65535
        // in a classic one.
        item.id = extended ? int(in.Dword()) : int(in.Word());
        item.className = in.TextOrOrdinal(&item.classAtom);
        // Asked before TextOrOrdinal moves past the marker; afterwards an ordinal title would look
        // like an empty text.
        const bool ordinalTitle = in.IsOrdinal();
        uint16_t textOrdinal = 0;
        item.text = in.TextOrOrdinal(&textOrdinal);
        if (ordinalTitle)
            item.titleOrdinal = textOrdinal;
        // Length of the item's creation data, which is skipped. A length beyond the end makes the
        // reader fail.
        const uint16_t extra = in.Word();
        for (uint16_t b = 0; b < extra; ++b)
            in.Byte();
        // A class given by name has no atom to sort by.
        item.kind = item.className.empty() ? KindOf(item.classAtom, item.style) : EDialogControl::Other;
        t.items.push_back(std::move(item));
    }
    // An item cut short by the end of the data is in the list by now, so the reader's state
    // decides whether the result counts.
    if (!in.Ok() || int(t.items.size()) != count)
        return false;
    *out = std::move(t);
    return true;
}

bool LoadProgramDialog(uint16_t id, SDialogTemplate* out)
{
    const SResourceEntry* entry = ProgramResources().Find(kResourceTypeDialog, id);
    // A missing resource gives false, like a damaged one, and leaves *out as it was.
    return entry != nullptr && ReadDialogTemplate(entry->data, entry->size, out);
}

bool LoadProgramDialogNamed(const std::string& name, SDialogTemplate* out)
{
    const SResourceEntry* entry = ProgramResources().FindNamed(kResourceTypeDialog, name);
    return entry != nullptr && ReadDialogTemplate(entry->data, entry->size, out);
}

} // namespace platform
