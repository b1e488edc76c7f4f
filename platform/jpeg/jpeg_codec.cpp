/*
 * Decodes JPEG data into RGB rows and encodes RGB rows into JPEG data, both in memory. Each call
 * sets up its own libjpeg object and an SErrorTrap. A fatal library error lands in ErrorExit,
 * which jumps back to the setjmp of the running call; there the object is destroyed and false is
 * returned. No state is kept between calls.
 */
#include "platform/jpeg/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// The library reports fatal errors through error_exit, which must not return: jump back.
struct SErrorTrap {
    // Must stay the first member: ErrorExit gets a pointer to this manager and casts it to the
    // whole SErrorTrap.
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void ErrorExit(j_common_ptr info)
{
    SErrorTrap* trap = reinterpret_cast<SErrorTrap*>(info->err);
    std::longjmp(trap->back, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

// Errors jump back to the caller's setjmp; warnings are dropped.
jpeg_error_mgr* Trap(SErrorTrap& trap)
{
    // Fills in the library's standard handlers first; the two replaced below would be overwritten
    // if the order were turned round.
    jpeg_std_error(&trap.manager);
    trap.manager.error_exit = ErrorExit;
    trap.manager.emit_message = IgnoreMessage;
    return &trap.manager;
}

// Pictures larger than this are refused before any memory is taken for them.
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

} // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, SJpegPicture* out)
{
    if (data == nullptr || size == 0 || out == nullptr)
        return false;
    jpeg_decompress_struct info;
    SErrorTrap trap;
    info.err = Trap(trap);
    // Everything the jump may skip over is set before setjmp and not changed afterwards except
    // through out, which the caller throws away on failure.
    if (setjmp(trap.back) != 0) {
        jpeg_destroy_decompress(&info);
        // Drops half-decoded rows. The width and height may already be set at this point, so the
        // result of the call is what counts.
        out->rgb.clear();
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Must be set between reading the header and starting: the library then converts grey and
    // YCbCr pictures to three components itself.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output size is known once decompression has started. The product is taken in 64 bits so
    // it cannot wrap; 8192 x 8192 is exactly the limit of 67108864 and still passes.
    const uint64_t pixels = uint64_t(info.output_width) * info.output_height;
    if (info.output_components != 3 || pixels == 0 || pixels > kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    out->rgb.assign(size_t(pixels) * 3, 0);
    const size_t stride = size_t(info.output_width) * 3;
    while (info.output_scanline < info.output_height) {
        // output_scanline counts the rows finished so far, so each row lands in its place. For a
        // width of 10 the stride is 30 and row 2 starts at byte 60.
        JSAMPROW row = out->rgb.data() + size_t(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The caller's rows must be packed, width * 3 bytes each without padding. On failure out keeps its
// old contents, since it is written after encoding has finished.
bool EncodeJpeg(const uint8_t* rgb, int width, int height, int quality, std::vector<uint8_t>* out)
{
    if (rgb == nullptr || width <= 0 || height <= 0 || out == nullptr)
        return false;
    jpeg_compress_struct info;
    SErrorTrap trap;
    info.err = Trap(trap);
    // Starting from null makes the library allocate the buffer and grow it as needed; it belongs
    // to this function, which releases it with free.
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    if (setjmp(trap.back) != 0) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality is brought into 1..100: 0 becomes 1 and 150 becomes 100. TRUE keeps the tables
    // within the limits of baseline JPEG.
    jpeg_set_quality(&info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb) + size_t(info.next_scanline) * stride;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing writes out the last bytes and settles buffer and length, so the copy has to come
    // after it.
    jpeg_finish_compress(&info);
    out->assign(buffer, buffer + length);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return true;
}
