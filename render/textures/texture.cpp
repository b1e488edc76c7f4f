/*
 * Keeps the loaded and generated textures in one table sorted by name, and turns a frame selector
 * into the image to bind. Loading looks in the table first, then reads the file and lists the
 * result; the last release takes it out again. SetFrameLayout prepares the masks and counts that
 * ImageIndex uses on every bind. The table holds plain pointers while the retained list owns
 * references, and a listed texture's name may change only between removal and reinsertion, since
 * the searches rely on the order.
 */
#include "render/textures/texture.h"

#include "core/io/files/data_file_report.h"

#include "core/console/console_entry.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/tex_file.h"

#include <cstring>
#include <strings.h>
#include <vector>

namespace {

std::vector<CTexture*>& Table()
{
    static std::vector<CTexture*> table;
    return table;
}

// Unlike the table, each entry here owns one reference.
CDynArray<CTexture*>& Retained()
{
    static CDynArray<CTexture*> retained;
    return retained;
}

int32_t g_unnamedCounter = 0;

int CompareNames(const char* a, const char* b) { return strcasecmp(a, b); }

// The first table index whose name is not below name.
size_t LowerBound(const char* name)
{
    // Entries before low are below name, and those from high on are not. With a, c and e listed,
    // "d" gives 2, and "f" gives 3, one past the end, so callers check the index before using it.
    const std::vector<CTexture*>& table = Table();
    size_t low = 0, high = table.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (CompareNames(table[mid]->GetName().GetText(), name) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// The new entry goes in front of others with the same name, so GetTexture finds the latest one.
void InsertIntoTable(CTexture* texture)
{
    std::vector<CTexture*>& table = Table();
    table.insert(table.begin() + std::ptrdiff_t(LowerBound(texture->GetName().GetText())), texture);
}

// Removes the texture's own entry (several textures may share a name).
void RemoveFromTable(CTexture* texture)
{
    std::vector<CTexture*>& table = Table();
    const char* name = texture->GetName().GetText();
    // Equal names are neighbours, so the walk can stop at the first different one. It needs the
    // name under which the texture was inserted.
    for (size_t i = LowerBound(name); i < table.size() && CompareNames(table[i]->GetName().GetText(), name) == 0; ++i) {
        if (table[i] == texture) {
            table.erase(table.begin() + std::ptrdiff_t(i));
            return;
        }
    }
}

// floor(log2 count) for count >= 2, else 0.
uint32_t FloorLog2(uint32_t count)
{
    uint32_t bits = 0;
    while (count > 1) {
        count >>= 1;
        ++bits;
    }
    return bits;
}

// The bits of a selector field that must reach count values (0 for a count below 2).
uint32_t CeilLog2(uint32_t count)
{
    // Rounds up, so 5 values need 3 bits. The shift is done in 64 bits because a count above 2^31
    // reaches 32.
    uint32_t bits = 0;
    while (bits < 32 && (uint64_t(1) << bits) < count)
        ++bits;
    return bits;
}

bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Recognizes the "#n#" names CreateTexture makes up, which have no file to read again.
bool IsUnnamed(const char* name)
{
    const size_t length = std::strlen(name);
    return length >= 1 && name[0] == '#' && name[length - 1] == '#';
}

int32_t ReloadAllCommand() { return ReloadTextures(false); }
int32_t ReloadObjectsCommand() { return ReloadTextures(true); }

} // namespace

CTexture::CTexture() = default;

CTexture::~CTexture()
{
    m_images.RemoveAll();
    m_imageSets.RemoveAll();
}

void CTexture::Release()
{
    if (--m_refCount > 0)
        return;
    // Must come before the delete, as the search reads this texture's name and the table would
    // otherwise keep a dangling pointer.
    RemoveFromTable(this);
    delete this;
}

// Packs the index from the low bits up as B, D, C, frame, matching the order in which images are
// stored. 4 frames with 2 B, 4 C and 2 D variants take 2, 1, 2 and 1 bits, so D starts at bit 1, C
// at bit 2 and the frame at bit 4.
void CTexture::SetFrameLayout(uint32_t frames, uint32_t variantsB, uint32_t variantsC, uint32_t variantsD)
{
    const uint32_t k = variantsB >= 2 ? FloorLog2(variantsB) : 0;
    const uint32_t m = variantsD >= 2 ? FloorLog2(variantsD) : 0;
    // The selector has only 4 bits for C. With 4 C images the field keeps 2 bits and drops the low
    // 2, so selector value 13 picks C image 3.
    const uint32_t n = variantsC >= 2 ? std::min<uint32_t>(FloorLog2(variantsC), 4) : 0;
    m_variantBMask = (1u << k) - 1;
    m_variantBShift = 0;
    m_variantDMask = (1u << m) - 1;
    m_variantDShift = uint8_t(k);
    m_variantCMask = (1u << n) - 1;
    m_variantCDrop = uint8_t(4 - n);
    m_variantCShift = uint8_t(k + m);
    // Frame bits: an odd count above 2 rounds up before each halving (5 -> 6 -> 3 -> 4 -> 2 -> 1).
    uint32_t j = 0;
    for (uint32_t v = frames; v > 1; ++j) {
        if ((v & 1) != 0 && v > 2)
            ++v;
        v /= 2;
    }
    // Shifting a 32-bit 1 by 32 places is undefined, hence the limit here and on the frame shift
    // below.
    j = std::min<uint32_t>(j, 31);
    m_frameMask = (1u << j) - 1;
    m_frameShift = uint8_t(std::min<uint32_t>(k + m + n, 31));
    // Fields that together reach the index's 32 bits (counts of 0 beside huge ones) cannot be
    // packed; such an index is built from the counts, which checks every field.
    const bool fieldsFit = k + m + n + j < 32;
    // Kept as given, zeros included; ImageIndex treats a count below 2 as 1.
    m_frameCount = frames;
    m_variantBCount = variantsB;
    m_variantCCount = variantsC;
    m_variantDCount = variantsD;
    // Variant counts that are not powers of two do not fit the packed bit fields: their images
    // follow each other count by count, so the index is built from the counts instead.
    m_packedLayout = fieldsFit && (variantsB < 2 || IsPowerOfTwo(variantsB)) &&
                     (variantsC < 2 || IsPowerOfTwo(variantsC)) && (variantsD < 2 || IsPowerOfTwo(variantsD)) &&
                     variantsC <= 16;
}

uint32_t CTexture::ImageIndex(uint32_t frameSelector) const
{
    if (m_packedLayout) {
        // With 4 frames and 2 B, 4 C and 2 D variants, selector 0x0D011003 gives C 3, D 1, B 1 and
        // frame 3: 12 + 2 + 1 + 48 = 63, the last of the 64 images.
        return ((((frameSelector >> 24) & 15) >> m_variantCDrop) << m_variantCShift) |
               (((frameSelector >> 16) & m_variantDMask) << m_variantDShift) |
               ((frameSelector >> 12) & m_variantBMask) | ((frameSelector & m_frameMask) << m_frameShift);
    }
    // Here the index is computed by multiplication. With 4 frames and 3 B variants, selector
    // 0x1002 means frame 2 and B 1, so the index is 2 x 3 + 1 = 7.
    const uint64_t b = m_variantBCount >= 2 ? m_variantBCount : 1;
    const uint64_t c = m_variantCCount >= 2 ? m_variantCCount : 1;
    const uint64_t d = m_variantDCount >= 2 ? m_variantDCount : 1;
    // A count above 2^31 takes a 32-bit field.
    const uint64_t fieldB = (frameSelector >> 12) & ((uint64_t(1) << CeilLog2(uint32_t(b))) - 1);
    const uint64_t fieldD = (frameSelector >> 16) & ((uint64_t(1) << CeilLog2(uint32_t(d))) - 1);
    // The 4-bit C field's 16 values spread evenly over the C images.
    const uint64_t fieldC = ((frameSelector >> 24) & 15) * c / 16;
    const uint64_t frame = frameSelector & m_frameMask;
    // A field rounded up to whole bits can name a variant that does not exist. With 3 B variants
    // the value 3 would otherwise land on the next frame's first image.
    if (fieldB >= b || fieldD >= d)
        return ~0u;
    const uint64_t index = ((frame * c + fieldC) * d + fieldD) * b + fieldB;
    // ~0u is reserved for "no image", so the largest real index is one below it.
    return index <= 0xFFFFFFFEu ? uint32_t(index) : ~0u;
}

void CTexture::Bind(uint32_t frameSelector, int32_t detail)
{
    // Suppression leaves the texturing state as it is, unlike a missing image, which switches it
    // off.
    if (RenderState().textureBindSuppressed != 0)
        return;
    const uint32_t index = m_images.IsEmpty() ? ~0u : ImageIndex(frameSelector);
    // ~0u fails this test as well. The frame number does not wrap: 5 frames have the mask 7, so
    // frame 5 passes the mask, gives index 5 and ends here.
    if (index >= uint32_t(m_images.GetCount()) || m_images[int32_t(index)] == nullptr) {
        if (RendererTable().EnableTexturing != nullptr)
            RendererTable().EnableTexturing(0);
        return;
    }
    m_images[int32_t(index)]->Bind(detail);
}

void CTexture::UnloadImages()
{
    // Slots may share one surface, so Unload can be called more than once on the same image.
    for (CTextureSurface* image : m_images)
        if (image != nullptr)
            image->Unload();
}

void CTexture::UpdateFlags()
{
    // Without a first image the old flags stay.
    if (m_images.IsEmpty() || m_images[0] == nullptr)
        return;
    const uint32_t imageFlags = m_images[0]->flags;
    uint32_t flags = (imageFlags & kImageAlphaMask) != 0 ? kTextureSorted : 0;
    if ((imageFlags & kImageFullBright) != 0)
        flags |= kTextureFullBright;
    if ((imageFlags & kImageScroll4) != 0)
        flags |= kTextureScroll4;
    if ((imageFlags & kImageScroll64) != 0)
        flags |= kTextureScroll64;
    if ((imageFlags & kImageTextureFlag02) != 0)
        flags |= kTextureFlag02;
    // Replaces the whole value, so a bit that the first image does not call for is lost, even one
    // given as kind to CreateTexture.
    m_flags = flags;
}

bool CTexture::ReadImages(const char* fileName)
{
    CSurfaceArray images;
    STexCounts counts;
    if (!ReadTexFile(images, fileName, &counts))
        return false;
    // The local list now holds the old images and drops their references on return, so a surface
    // pointer fetched earlier through GetImage may no longer be valid.
    m_images.Swap(images);
    SetFrameLayout(counts.frames, counts.variantsB, counts.variantsC, counts.variantsD);
    return true;
}

bool CTexture::Reload(const char* fileName)
{
    UnloadImages();
    if (!ReadImages(fileName))
        return false;
    // The removal searches by the old name and the insertion by the new one, so the rename has to
    // stand between them.
    RemoveFromTable(this);
    m_name = fileName;
    InsertIntoTable(this);
    return true;
}

uint32_t* CTexture::BeginPixelEdit()
{
    // A null result is not counted, so its caller must not call EndPixelEdit; that could end
    // another writer's edit early.
    if (m_images.IsEmpty() || m_images[0] == nullptr)
        return nullptr;
    ++pixelEditCount;
    return m_images[0]->Pixels();
}

void CTexture::EndPixelEdit()
{
    if (pixelEditCount <= 0)
        return;
    // With two writers the first end only lowers the count from 2 to 1, and the device copy stays
    // until the second.
    if (--pixelEditCount == 0 && !m_images.IsEmpty() && m_images[0] != nullptr)
        m_images[0]->Unload();
}

CTexture* GetTexture(const char* fileName, bool useDefault)
{
    if (fileName != nullptr) {
        const std::vector<CTexture*>& table = Table();
        // Gives either the first texture of that name or the place where it would be inserted, so
        // one comparison settles which.
        const size_t at = LowerBound(fileName);
        if (at < table.size() && CompareNames(table[at]->GetName().GetText(), fileName) == 0) {
            // The caller owns this reference and gives it back with Release.
            table[at]->AddRef();
            return table[at];
        }
    }
    CTexture* texture = new CTexture;
    if (!texture->ReadImages(fileName)) {
        // Deleted directly, since Release would search the table for a texture that was never
        // listed.
        delete texture;
        // The default itself is never retried.
        if (useDefault && (fileName == nullptr || CompareNames(fileName, kDefaultTextureName) != 0)) {
            // Passing false limits the recursion to one level. The fallback is listed only under
            // its own name, so another request for the missing file tries to read it again.
            CTexture* fallback = GetTexture(kDefaultTextureName, false);
            ReportUnusableDataFile(fileName, fallback != nullptr ? kDefaultTextureName : nullptr);
            return fallback;
        }
        return nullptr;
    }
    // The name has to be set before the insertion, which sorts by it. The initial count of 1
    // becomes the caller's reference.
    texture->m_name = fileName;
    texture->UpdateFlags();
    InsertIntoTable(texture);
    return texture;
}

CTexture* CreateTexture(int32_t width, int32_t height, int32_t imageCount, uint32_t kind, const char* name,
                        int32_t pixelCount)
{
    CTexture* texture = new CTexture;
    const uint32_t imageFlags = kImageValid | ((kind & kTextureSorted) != 0 ? kImageAlpha : 0);
    CreateSurfaces(texture->m_images, imageCount, width, height, imageFlags, pixelCount);
    texture->m_flags = kind;
    // Without variants the selector is just a frame number: 3 images give the mask 3 and no shift.
    texture->SetFrameLayout(uint32_t(std::max(imageCount, 0)), 0, 0, 0);
    if (name != nullptr) {
        texture->m_name = name;
    } else {
        texture->m_name.Format("#%d#", g_unnamedCounter);
        ++g_unnamedCounter;
    }
    // The table is not searched first, so creating a name twice lists two separate textures.
    InsertIntoTable(texture);
    return texture;
}

CTexture* CreateTextureFromPixels(int32_t width, int32_t height, const uint32_t* pixels, uint32_t kind,
                                  const char* name)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    CTexture* texture = CreateTexture(width, height, 1, kind, name, -1);
    // The size is widened before multiplying, so the byte count is formed in size_t. Null pixels
    // leave the new buffer as it was created.
    if (pixels != nullptr)
        std::memcpy(texture->GetImage(0)->Pixels(), pixels, size_t(width) * size_t(height) * 4);
    return texture;
}

void CreateSurfaces(CSurfaceArray& images, int32_t imageCount, int32_t width, int32_t height, uint32_t imageFlags,
                    int32_t pixelCount)
{
    if (imageCount <= 0) {
        images.RemoveAll();
        return;
    }
    // 64 x 32 with -1 gives 2048 pixels, while 0 or -5 gives none.
    const int32_t pixels = pixelCount == -1 ? width * height : pixelCount >= 1 ? pixelCount : 0;
    images.SetSize(imageCount);
    for (int32_t i = 0; i < imageCount; ++i) {
        CTextureSurface* image = CTextureSurface::Create(width, height, imageFlags, pixels);
        images.SetAt(i, image);
        // The slot keeps its own reference, so the list becomes the only owner.
        image->Release();
    }
}

int32_t TextureCount() { return static_cast<int32_t>(Table().size()); }
// index must lie from 0 to TextureCount() - 1. Loading or releasing a texture shifts positions, so
// an index should not be kept across either.
CTexture* TextureAt(int32_t index) { return Table()[size_t(index)]; }

void UnloadAllTextures()
{
    for (CTexture* texture : Table())
        texture->UnloadImages();
}

int32_t ReloadTextures(bool objectsOnly)
{
    for (CTexture* texture : Table()) {
        // Done before the name checks, so a texture that is not read again still loses its device
        // copies.
        texture->UnloadImages();
        const char* name = texture->GetName().GetText();
        if (IsUnnamed(name) || strcasecmp(name, "Textures\\Banner.tex") == 0)
            continue;
        if (objectsOnly && strncasecmp(name, "Teren", 5) == 0)
            continue;
        // ReadImages is used rather than Reload because Reload edits the table, which would break
        // this loop. On a failure the texture keeps its old images, earlier ones stay replaced and
        // later ones are not reached.
        if (!texture->ReadImages(name))
            return 0;
        texture->UpdateFlags();
    }
    return 1;
}

void RetainTexture(CTexture* texture)
{
    if (texture == nullptr)
        return;
    CDynArray<CTexture*>& retained = Retained();
    // A second entry would add a second reference, and the count could then never fall to the 1
    // that PurgeUnusedTextures looks for.
    if (retained.Find(texture) >= 0)
        return;
    texture->AddRef();
    retained.Add(texture);
}

void PurgeUnusedTextures()
{
    CDynArray<CTexture*>& retained = Retained();
    int32_t i = 0;
    while (i < retained.GetCount()) {
        CTexture* texture = retained[i];
        // A count of 1 is the list's own reference, so this release destroys the texture and takes
        // it out of the table.
        if (texture->GetRefCount() == 1) {
            texture->Release();
            // The last entry fills the gap and i stays, so that the moved entry is checked too: a,
            // b, c without a becomes c, b. The list's order is not kept.
            retained[i] = retained[retained.GetCount() - 1];
            retained.SetSize(retained.GetCount() - 1);
        } else {
            ++i;
        }
    }
}

int32_t RetainedTextureCount() { return Retained().GetCount(); }

int32_t RegisterTextureCommands(CConsole& console)
{
    // If the second registration fails, the first command stays registered although the result is
    // 0.
    if (CConsoleEntry().MakeIntCommand(&ReloadAllCommand, "Graph.Texture.Reload.All").Register(console) == 0)
        return 0;
    return CConsoleEntry().MakeIntCommand(&ReloadObjectsCommand, "Graph.Texture.Reload.Objects").Register(console);
}
