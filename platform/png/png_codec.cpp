/*
 * Converts between PNG bytes and tightly packed RGBA pixels through libpng's simplified API. The
 * file functions pass whole files through the memory versions. Reading takes two libpng calls, one
 * for the header and one for the pixels, and the picture's size is checked between them.
 */
#include "platform/png/png_codec.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// 67,108,864 pixels, or 256 MiB as RGBA: 8192 x 8192 just fits.
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

} // namespace

bool DecodePng(const uint8_t* data, size_t size, SPngPicture* out)
{
    if (data == nullptr || out == nullptr || size < 8)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, data, size) == 0)
        return false;
    image.format = PNG_FORMAT_RGBA;
    // Comes before the allocation, so a small file that claims a huge picture is refused cheaply;
    // the product is taken in 64 bits so that it cannot wrap.
    if (image.width == 0 || image.height == 0 || uint64_t(image.width) * image.height > kMaxPixels) {
        png_image_free(&image);
        return false;
    }
    out->width = int(image.width);
    out->height = int(image.height);
    // PNG_IMAGE_SIZE depends on the format set above: a 2 x 3 picture takes 24 bytes.
    out->rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        out->rgba.clear();
        return false;
    }
    return true;
}

bool EncodePng(const SPngPicture& picture, std::vector<uint8_t>* out)
{
    if (out == nullptr || picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() < size_t(picture.width) * size_t(picture.height) * 4)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t length = 0;
    // A null buffer makes libpng just report the length; the second call writes.
    if (png_image_write_to_memory(&image, nullptr, &length, 0, picture.rgba.data(), 0, nullptr) == 0)
        return false;
    out->assign(length, 0);
    return png_image_write_to_memory(&image, out->data(), &length, 0, picture.rgba.data(), 0, nullptr) != 0;
}

bool ReadPngFile(const std::string& path, SPngPicture* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodePng(bytes.data(), bytes.size(), out);
}

bool WritePngFile(const std::string& path, const SPngPicture& picture)
{
    std::vector<uint8_t> bytes;
    // Encoding first means a refused picture leaves an existing file untouched.
    if (!EncodePng(picture, &bytes))
        return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}
