/*
 * Turns the bytes of a texture file into surfaces, and builds such bytes from a description in
 * memory. Reading runs from opening the file through header and counts to the images, whose bodies
 * are parsed by CTextureSurface::Read. Writing lays down the same fields in the same order, so a
 * change on one side needs its match on the other. A failed read can leave the image list partly
 * filled, so a caller should pass a list it can throw away.
 */
#include "render/textures/tex_file.h"

#include "core/io/streams/file_stream.h"
#include "core/io/streams/stream.h"

#include <algorithm>

namespace {

// A damaged count must not make the reader allocate billions of slots.
constexpr uint64_t kMaxImages = 1u << 16;

// flags is filled in before the magic and version are judged, so it means something only when the
// result is true.
bool ReadHeader(CStream& stream, uint32_t* flags)
{
    uint32_t magic = 0, version = 0;
    return ReadTexWord(stream, &magic) && ReadTexWord(stream, &version) && ReadTexWord(stream, flags) &&
           magic == kTexMagic && version <= kTexLastVersion;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first whatever the machine: 0x00584554 goes out as 54 45 58 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// The flags alone decide which fields are written. A width of 64 without its flag is dropped, and
// a reader then takes 1.
void PutBody(std::vector<uint8_t>& out, const STexImageSource& image)
{
    PutU32(out, uint32_t(image.format));
    if ((image.flags & kImageHasWidth) != 0)
        PutU32(out, image.width);
    if ((image.flags & kImageHasHeight) != 0)
        PutU32(out, image.height);
    if ((image.flags & kImageHasLevels) != 0)
        PutU32(out, image.levelCount);
    for (int i = 0; i < 5; ++i)
        if ((image.flags & (kImageExtraValue0 << i)) != 0)
            PutU32(out, image.extraValues[i]);
    // Only JPEG data carries its length. For the other formats the reader derives the size from
    // the dimensions, so data must hold exactly that many bytes.
    if (image.format == kTexFormatJpeg)
        PutU32(out, uint32_t(image.data.size()));
    out.insert(out.end(), image.data.begin(), image.data.end());
}

} // namespace

bool ReadTexWord(CStream& stream, uint32_t* value)
{
    uint8_t b[4];
    // A short read leaves value untouched.
    if (!stream.Read(b, 4).IsGood())
        return false;
    *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool ReadTexStream(CSurfaceArray& images, CStream& stream, STexCounts* counts)
{
    uint32_t headerFlags = 0;
    if (!ReadHeader(stream, &headerFlags))
        return false;
    // Counts stand in the file from flag bit 31 down to 28: frames, C, D, B. This differs from the
    // order in which images are stored.
    STexCounts c;
    if ((headerFlags & kTexHasFrames) != 0 && !ReadTexWord(stream, &c.frames))
        return false;
    if ((headerFlags & kTexHasVariantC) != 0 && !ReadTexWord(stream, &c.variantsC))
        return false;
    if ((headerFlags & kTexHasVariantD) != 0 && !ReadTexWord(stream, &c.variantsD))
        return false;
    if ((headerFlags & kTexHasVariantB) != 0 && !ReadTexWord(stream, &c.variantsB))
        return false;
    // A count beyond the image limit, or counts whose product passes it, mark a damaged header:
    // the product is taken step by step so that it cannot wrap to a small number.
    uint64_t n = 1;
    for (const uint32_t count : {c.frames, c.variantsB, c.variantsC, c.variantsD}) {
        if (count > kMaxImages)
            return false;
        // 65537 stands for "too many": 300 frames times 300 B variants is 90000, clipped to 65537.
        // A count of 0 still brings the product to 0.
        n = std::min<uint64_t>(n * count, kMaxImages + 1);
    }
    // Handed out before any image is read, so counts can be set even when the result is false.
    if (counts != nullptr)
        *counts = c;
    if (n < 2) {
        images.SetSize(1);
        CTextureSurface* image = CTextureSurface::Create(0, 0, 0, 0);
        images.SetAt(0, image);
        // The list's slot holds its own reference, so image stays usable after this one is given
        // up.
        image->Release();
        return image->Read(headerFlags, stream);
    }
    if (n > kMaxImages)
        return false;
    images.SetSize(int32_t(n));
    for (int32_t i = 0; i < int32_t(n); ++i) {
        CTextureSurface* image = CTextureSurface::Create(0, 0, 0, 0);
        images.SetAt(i, image);
        image->Release();
        uint32_t flags = 0;
        if (!ReadHeader(stream, &flags))
            return false;
        if ((flags & kImageShared) != 0) {
            uint32_t j = 0;
            // Only an image already read can be shared.
            if (!ReadTexWord(stream, &j) || j >= uint32_t(i))
                return false;
            // The slot now refers to the earlier surface and gives up the blank one, so image must
            // not be used after this. Record 3 may name 0 to 2.
            images.SetAt(i, images[int32_t(j)]);
            continue;
        }
        if (!image->Read(flags, stream))
            return false;
    }
    return true;
}

bool ReadTexFile(CSurfaceArray& images, const char* fileName, STexCounts* counts)
{
    // GetTexture passes a null name on, and here it becomes an ordinary failed load.
    if (fileName == nullptr)
        return false;
    CFileStream stream;
    if (stream.Open(fileName, kStreamRead) == 0)
        return false;
    return ReadTexStream(images, stream, counts);
}

std::vector<uint8_t> WriteTexBytes(const STexFileSource& source)
{
    std::vector<uint8_t> out;
    const STexCounts& c = source.counts;
    uint32_t headerFlags = source.headerFlags;
    // A count of 0 is written too, since a missing count would be read as 1.
    if (c.frames != 1)
        headerFlags |= kTexHasFrames;
    if (c.variantsC != 1)
        headerFlags |= kTexHasVariantC;
    if (c.variantsD != 1)
        headerFlags |= kTexHasVariantD;
    if (c.variantsB != 1)
        headerFlags |= kTexHasVariantB;
    const uint64_t n = uint64_t(c.frames) * c.variantsB * c.variantsC * c.variantsD;
    const bool single = n < 2;
    // A lone image has no header of its own, so its flags share this word with the count bits.
    // Count bit 0x80000000 and image flags 0x03000002 give 0x83000002.
    if (single && !source.images.empty())
        headerFlags = (headerFlags & 0xF0000000u) | (source.images[0].flags & 0x0FFFFFFFu);
    PutU32(out, kTexMagic);
    PutU32(out, source.version);
    PutU32(out, headerFlags);
    if ((headerFlags & kTexHasFrames) != 0)
        PutU32(out, c.frames);
    if ((headerFlags & kTexHasVariantC) != 0)
        PutU32(out, c.variantsC);
    if ((headerFlags & kTexHasVariantD) != 0)
        PutU32(out, c.variantsD);
    if ((headerFlags & kTexHasVariantB) != 0)
        PutU32(out, c.variantsB);
    if (single) {
        if (!source.images.empty())
            PutBody(out, source.images[0]);
        return out;
    }
    // The list must hold as many images as the counts multiply to, because the reader takes the
    // number of records from the counts.
    for (const STexImageSource& image : source.images) {
        const uint32_t flags = image.sharedIndex >= 0 ? (image.flags | kImageShared) : image.flags;
        PutU32(out, kTexMagic);
        PutU32(out, source.version);
        PutU32(out, flags);
        // The index must be lower than this image's own position, or the reader refuses the file.
        if (image.sharedIndex >= 0)
            PutU32(out, uint32_t(image.sharedIndex));
        else
            PutBody(out, image);
    }
    return out;
}
