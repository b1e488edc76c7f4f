/*
 * Turns the back buffer into numbered picture files in two steps. A request only sets a flag; the
 * capture at the end of a frame consumes it, picks a free name and writes the file. The frame
 * pictures take the same path without a request, driven by a graphics variable.
 */
#include "render/screen_shots.h"

#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/screen_text.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Requests made before the next capture merge into one picture.
bool g_screenshotAsked = false;

// Stores the low byte first whatever the byte order of the machine, as BMP fields need.
void PutLe16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(uint8_t* at, uint32_t value)
{
    PutLe16(at, value);
    PutLe16(at + 2, value >> 16);
}

// Writes the next free picture of the prefix; reports on the screen text when there is none.
void WriteNextPicture(const char* prefix)
{
    char name[32];
    if (!FindFreePictureName(prefix, name)) {
        ScreenPrintf("%s000.bmp .. %s999.bmp all exist: no picture written\n", prefix, prefix);
        return;
    }
    if (WriteScreenshotBmp(name) == 0)
        ScreenPrintf("Cannot write %s\n", name);
}

} // namespace

bool FindFreePictureName(const char* prefix, char (&name)[32])
{
    // The search restarts at 000 each time, so a deleted picture's number is used again before
    // higher ones.
    for (int n = 0; n < 1000; ++n) {
        std::snprintf(name, sizeof name, "%s%03d.bmp", prefix, n);
        if (FileSystem().FindFile(name, nullptr) == nullptr)
            return true;
    }
    return false;
}

int32_t TakeScreenshot()
{
    char name[32];
    // The name found here only proves that one is free; the capture searches again and uses its
    // own result.
    if (!FindFreePictureName("SShot", name)) {
        ScreenPrintf("SShot000.bmp .. SShot999.bmp all exist: no screenshot taken\n");
        return 0;
    }
    g_screenshotAsked = true;
    return 1;
}

void CaptureFramePictures()
{
    if (g_screenshotAsked) {
        // Cleared before writing, so a failed write is reported once and not tried again each
        // frame.
        g_screenshotAsked = false;
        WriteNextPicture("SShot");
    }
    if (GraphicsVariables().avi != 0)
        WriteNextPicture("Avi");
}

int32_t WriteScreenshotBmp(const char* name)
{
    const SRenderState& rs = RenderState();
    const SRendererTable& t = RendererTable();
    const int32_t width = rs.screenWidth, height = rs.screenHeight;
    if (width <= 0 || height <= 0 || t.ReadScreenPixels == nullptr)
        return 0;
    CFileStream file;
    if (file.Open(name, kStreamWrite) == 0)
        return 0;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    // The corners are inclusive, hence the minus one.
    t.ReadScreenPixels(0, 0, width - 1, height - 1, pixels.data());

    // Rows bottom-up, blue, green, red, each row padded to a multiple of four bytes.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    // A width of 5 needs 15 bytes a row, which rounds up to 16.
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    uint8_t header[54] = {'B', 'M'};
    // The pixels follow 54 header bytes: 14 of file header and 40 of info header.
    PutLe32(header + 2, imageBytes + 54);
    PutLe32(header + 10, 54);
    PutLe32(header + 14, 40);
    PutLe32(header + 18, static_cast<uint32_t>(width));
    // A positive height tells readers that the bottom row comes first.
    PutLe32(header + 22, static_cast<uint32_t>(height));
    PutLe16(header + 26, 1);
    PutLe16(header + 28, 24);
    PutLe32(header + 38, 100);
    PutLe32(header + 42, 100);
    file.Write(header, sizeof header);
    // The loop below never touches the padding bytes, so they stay zero in every row.
    std::vector<uint8_t> row(rowBytes, 0);
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint32_t* source = pixels.data() + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            // Packed colours keep red in the low byte, so blue comes from bits 16-23.
            row[3 * x] = static_cast<uint8_t>(source[x] >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(source[x] >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(source[x]);
        }
        file.Write(row.data(), static_cast<int>(rowBytes));
    }
    const bool good = file.IsGood();
    // Close runs even after a failed write, and both must succeed for a result of 1.
    return file.Close() != 0 && good ? 1 : 0;
}
