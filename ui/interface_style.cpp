/*
 * Turns a style file into the toolkit's tables of textures, sounds, fonts and skins, and writes
 * such a file from plain source structures. Loading is one forward pass over a stream, so each
 * section must be consumed up to its end mark before the next can be read. The scale comes from
 * the first four values and is set before the fonts and skins, because both are sized with it.
 * Loading stops with 0 at the first failure, and what was added until then stays in the toolkit.
 */
#include "ui/interface_style.h"

#include "audio/engine/sound_engine.h"
#include "audio/samples/sample_cache.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "platform/settings/settings.h"
#include "ui/toolkit.h"

#include <cmath>
#include <cstdio>

namespace {

// A face name's length shares its byte with this end mark, so a face name can have at most 254
// characters.
constexpr uint8_t kFontSectionEnd = 255;
constexpr uint8_t kSkinSectionEnd = 255;

// Copies raw bytes into the value, so T must be a plain type with the width and byte order of the
// file. The value may be used only after a true result.
template <class T>
bool ReadValue(CStream& stream, T* value)
{
    stream.Read(value, sizeof(T));
    return stream.IsGood();
}

// Names of one section, up to the length byte 0.
bool ReadNames(CStream& stream, std::vector<std::string>* names)
{
    // Names are appended, so a caller that reuses the vector clears it first. An empty name cannot
    // occur, since its length would be the end mark.
    for (;;) {
        uint8_t length = 0;
        if (!ReadValue(stream, &length))
            return false;
        if (length == 0)
            return true;
        std::string name(length, '\0');
        stream.Read(name.data(), length);
        if (!stream.IsGood())
            return false;
        names->push_back(std::move(name));
    }
}

// A slide record must hold its count and count + 1 percentages: showing reads up to entry
// count + 1.
bool SlideRecordFits(const CSkinPart& frame)
{
    // Words 0 and 1 stand before the records, so the walk starts at 2. Each record is a header
    // word, with the tag in the upper and the payload length in the lower 16 bits, followed by the
    // payload. The appended -1 reads as tag 0xFFFF and ends the walk.
    for (size_t at = 2; at < frame.m_data.size();) {
        const uint32_t header = static_cast<uint32_t>(frame.m_data[at]);
        const uint32_t tag = header >> 16, length = header & 0xFFFF;
        if (tag == 0xFFFF)
            return true;
        // The last word is the terminator, so a payload must end before it. With 8 words and a
        // header at 4, a length of 2 fits (words 5 and 6) and a length of 3 does not.
        if (at + 1 + length > frame.m_data.size() - 1)
            return tag != kTagSlide; // a record running into the terminator
        // The length covers the count word and the count + 1 percentages, so a count of 2 needs a
        // length of 4. The 64-bit sum keeps a huge count from overflowing. Only the first slide
        // record is examined.
        if (tag == kTagSlide)
            return length >= 1 && frame.m_data[at + 1] >= 0 && int64_t(frame.m_data[at + 1]) + 2 <= int64_t(length);
        at += 1 + length;
    }
    return true;
}

} // namespace

bool ReadSkin(CStream& stream, CSkin* skin, float horizontalScale, float verticalScale)
{
    int32_t flags = 0;
    if (!ReadValue(stream, &flags))
        return false;
    skin->m_flags = static_cast<uint32_t>(flags);
    for (;;) {
        int16_t id = 0;
        if (!ReadValue(stream, &id))
            return false;
        if (id < 0)
            break;
        uint8_t count = 0;
        if (!ReadValue(stream, &count))
            return false;
        TRefPtr<CSkinPart> part = TRefPtr<CSkinPart>::Adopt(new CSkinPart);
        // A part without words keeps m_data empty, without even the terminator. The file leaves
        // the -1 out, and it is added here because walks over the records stop at it.
        if (count > 0) {
            part->m_data.resize(count);
            stream.Read(part->m_data.data(), count * 4);
            part->m_data.push_back(-1);
        }
        for (SSkinRect& r : part->m_rects) {
            int16_t v[5] = {};
            stream.Read(v, sizeof v);
            r.picture = v[0];
            r.rect = {v[1], v[2], v[3], v[4]};
        }
        // One test covers the words and the rectangles. It comes before Set, so a part that was
        // cut off does not enter the skin.
        if (!stream.IsGood())
            return false;
        skin->m_parts.Set(static_cast<uint16_t>(id), part.Get());
    }
    const CSkinPart* frame = skin->GetPart(0);
    if (frame == nullptr || !SlideRecordFits(*frame))
        return false;
    const int32_t sides = frame->m_rects[kRectLeft].rect.Width() + frame->m_rects[kRectRight].rect.Width();
    // A scaled width is positive and complete: sides of 4 and 4 around a centre of 92 at scale
    // 1.25 give 125. Otherwise the sides are stored negated, here as -8, and a menu subtracts that
    // from its text width to get the width with the frame.
    if ((skin->m_flags & kSkinScaleWidth) != 0) {
        skin->m_fixedWidth =
            static_cast<int32_t>(float(frame->m_rects[kRectCentre].rect.Width() + sides) * horizontalScale);
        skin->m_flags |= kSkinWidthScaled;
    } else {
        skin->m_fixedWidth = -sides;
    }
    const int32_t ends = frame->m_rects[kRectTop].rect.Height() + frame->m_rects[kRectBottom].rect.Height();
    if ((skin->m_flags & kSkinScaleHeight) != 0) {
        skin->m_fixedHeight =
            static_cast<int32_t>(float(frame->m_rects[kRectCentre].rect.Height() + ends) * verticalScale);
        skin->m_flags |= kSkinHeightScaled;
    } else {
        skin->m_fixedHeight = -ends;
    }
    return true;
}

namespace {

// Names each look of the animated buttons' skin whose part lacks the light record (tag 4: two
// colours and a direction): buttons drawn in such a look show their model without a light of
// their own.
void ReportUnlitAnimationSkins(CToolkit& toolkit, const char* path)
{
    constexpr int32_t kAnimButtonSkin = 20;
    constexpr uint16_t kTagPreviewLight = 4;
    constexpr int32_t kLightWords = 5;
    CSkin* skin = toolkit.GetSkinCount() > kAnimButtonSkin ? toolkit.GetSkin(kAnimButtonSkin) : nullptr;
    if (skin == nullptr)
        return;
    for (uint16_t id = 0; id < 0x4000; ++id) {
        const CSkinPart* part = skin->GetPart(id);
        if (part == nullptr)
            continue;
        int32_t length = 0;
        if (FindTaggedRecord(part->m_data, kTagPreviewLight, &length) == nullptr || length < kLightWords)
            std::fprintf(stderr,
                         "Interface style %s: skin %d part %d has no light record (4); animated buttons in that "
                         "look are drawn without their light.\n",
                         path, kAnimButtonSkin, id);
    }
}

} // namespace

int LoadInterfaceStyle(CToolkit& toolkit, const char* path)
{
    CFileStream stream(&toolkit.Files());
    if (!stream.Open(path, kStreamRead))
        return 0;
    int16_t designWidth = 0, designHeight = 0;
    float factorX = 0, factorY = 0;
    // The design sizes are divisors below, so zero and negative ones are refused before the scales
    // are computed.
    if (!ReadValue(stream, &designWidth) || !ReadValue(stream, &designHeight) || !ReadValue(stream, &factorX) ||
        !ReadValue(stream, &factorY) || designWidth <= 0 || designHeight <= 0 || !std::isfinite(factorX) ||
        !std::isfinite(factorY))
        return 0;
    IToolkitRenderer& renderer = toolkit.Renderer();
    // A screen 800 wide, a design width of 640 and a factor of 1 give a scale of 1.25.
    const float scaleX = float(static_cast<int32_t>(renderer.GetScreenWidth())) / float(designWidth) * factorX;
    const float scaleY = float(static_cast<int32_t>(renderer.GetScreenHeight())) / float(designHeight) * factorY;
    // Every designed size is multiplied by the scales and kept in an int (a font's height in 16
    // bits): scales outside this range mark a damaged file.
    for (const float scale : {scaleX, scaleY})
        if (!(scale >= kMinInterfaceScale && scale <= kMaxInterfaceScale))
            return 0;
    toolkit.SetScale(scaleX, scaleY);

    std::vector<std::string> names;
    if (!ReadNames(stream, &names))
        return 0;
    for (const std::string& name : names) {
        const std::string file = "Interface\\" + name + ".tex";
        CToolkitTexture* texture = renderer.GetTexture(file.c_str());
        if (texture == nullptr)
            return 0;
        toolkit.AddTexture(texture);
        // The reference obtained from GetTexture is given up once the toolkit has been handed the
        // texture.
        texture->Release();
    }
    names.clear();
    if (!ReadNames(stream, &names))
        return 0;
    // The sounds come from the sample folder of the engine's output rate: none while no engine
    // runs.
    CSampleCache* samples = SoundEngine() != nullptr ? SoundEngine()->GetSamples() : nullptr;
    // Every name adds an entry, null when there is no cache or no sample, so positions in Sounds()
    // match the order of the names in the file.
    for (const std::string& name : names) {
        const std::string file = "Interface\\" + name + ".wav";
        CSoundSample* sample = samples != nullptr ? samples->LoadWave(file.c_str(), 1) : nullptr;
        toolkit.Sounds().push_back(TRefPtr<CSoundSample>::Adopt(sample));
    }

    CSettingsSection settings = Settings().Section("Interface");
    SFontSource source;
    source.files = &toolkit.Files();
    source.useCache = settings.ReadDword("UseFontsCache", 1) != 0;
    source.charset = static_cast<int32_t>(settings.ReadDword("Charset", 1));
    // The length byte has to be read here to tell the end mark from a record, so ReadFontRecord
    // receives it as an argument.
    for (;;) {
        uint8_t length = 0;
        if (!ReadValue(stream, &length))
            return 0;
        if (length == kFontSectionEnd)
            break;
        SFontRecord record;
        if (!ReadFontRecord(stream, length, &record))
            return 0;
        std::unique_ptr<CGameFont> font = CGameFont::Create(record, toolkit.GetVerticalScale(), source);
        if (!font)
            return 0;
        toolkit.AddFont(std::move(font));
    }

    for (;;) {
        uint8_t number = 0;
        if (!ReadValue(stream, &number))
            return 0;
        if (number == kSkinSectionEnd) {
            ReportUnlitAnimationSkins(toolkit, path);
            return 1;
        }
        TRefPtr<CSkin> skin = TRefPtr<CSkin>::Adopt(new CSkin);
        if (!ReadSkin(stream, skin.Get(), toolkit.GetHorizontalScale(), toolkit.GetVerticalScale()))
            return 0;
        // Skins are placed by their number, not by their order in the file, so the numbers may
        // have gaps.
        toolkit.SetSkin(number, skin.Get());
    }
}

bool WriteInterfaceStyle(CStream& stream, const SInterfaceStyleSource& source)
{
    stream.WriteHeader(nullptr, nullptr, kInterfaceStyleType, 0);
    stream.Write(&source.designWidth, 2);
    stream.Write(&source.designHeight, 2);
    stream.Write(&source.horizontalFactor, 4);
    stream.Write(&source.verticalFactor, 4);
    for (const auto* list : {&source.textures, &source.sounds}) {
        for (const std::string& name : *list) {
            // An empty name would be written as length 0 and end the list early, and 255 is the
            // largest length the byte can hold.
            if (name.empty() || name.size() > 255)
                return false;
            const uint8_t length = static_cast<uint8_t>(name.size());
            stream.Write(&length, 1);
            stream.Write(name.data(), length);
        }
        const uint8_t end = 0;
        stream.Write(&end, 1);
    }
    for (const SFontRecord& font : source.fonts) {
        if (font.face.size() > 254)
            return false;
        const uint8_t length = static_cast<uint8_t>(font.face.size());
        stream.Write(&length, 1);
        stream.Write(font.face.data(), length);
        stream.Write(&font.height, 2);
        stream.Write(&font.weight, 2);
        stream.Write(&font.italic, 1);
        stream.Write(&font.shadowX, 1);
        stream.Write(&font.shadowY, 1);
        stream.Write(&font.textColour, 4);
        stream.Write(&font.shadowColour, 4);
    }
    stream.Write(&kFontSectionEnd, 1);
    for (const SStyleSkinSource& skin : source.skins) {
        if (skin.number < 0 || skin.number >= kSkinSectionEnd)
            return false;
        const uint8_t number = static_cast<uint8_t>(skin.number);
        stream.Write(&number, 1);
        stream.Write(&skin.flags, 4);
        for (const SStylePartSource& part : skin.parts) {
            // A negative id would be read back as the end of the parts. The words are counted
            // without the terminator, which ReadSkin appends itself.
            if (part.id < 0 || part.words.size() > 255)
                return false;
            const uint8_t count = static_cast<uint8_t>(part.words.size());
            stream.Write(&part.id, 2);
            stream.Write(&count, 1);
            if (count > 0)
                stream.Write(part.words.data(), count * 4);
            for (const SSkinRect& r : part.rects) {
                const int16_t v[5] = {static_cast<int16_t>(r.picture), static_cast<int16_t>(r.rect.left),
                                      static_cast<int16_t>(r.rect.top), static_cast<int16_t>(r.rect.right),
                                      static_cast<int16_t>(r.rect.bottom)};
                stream.Write(v, sizeof v);
            }
        }
        const int16_t end = -1;
        stream.Write(&end, 2);
    }
    stream.Write(&kSkinSectionEnd, 1);
    return stream.IsGood();
}
