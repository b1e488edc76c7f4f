/*
 * Reads and writes strings as a count followed by the characters; the readers pull the text
 * through fixed stack buffers. They collect it in a local string and move it to the caller's only
 * after the last piece, so a failure midway leaves that string empty. The file version is shared
 * by the whole program and affects only ReadWString: a loader must set it before reading wide
 * strings, and it stays until set again.
 */
#include "core/text/string_stream.h"

#include "core/io/streams/stream.h"
#include "core/text/code_page.h"
#include "core/text/ref_string.h"

namespace {

constinit double g_loadingFileVersion = kWideTextFileVersion;

constexpr int32_t kPiece = 4096;

// Reads a count; a count with the top bit set cannot be a length and is refused.
bool ReadCount(CStream& stream, uint32_t& count)
{
    uint8_t bytes[4] = {};
    if (!stream.Read(bytes, 4).IsGood())
        return false;
    count = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t{bytes[3]} << 24);
    // The limit is INT32_MAX / 2 = 1073741823, so an accepted count fits the signed lengths of the
    // strings. Setting the error makes a refused count look like a failed read to the caller.
    if (count > INT32_MAX / 2) {
        stream.SetError(kStreamRefused);
        return false;
    }
    return true;
}

void WriteCount(CStream& stream, int32_t count)
{
    const auto n = static_cast<uint32_t>(count);
    const uint8_t bytes[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                              static_cast<uint8_t>(n >> 24)};
    stream.Write(bytes, 4);
}

} // namespace

void SetLoadingFileVersion(double version) { g_loadingFileVersion = version; }
double GetLoadingFileVersion() { return g_loadingFileVersion; }

int ReadString(CStream& stream, CRefString& out)
{
    out.Empty();
    uint32_t count = 0;
    if (!ReadCount(stream, count))
        return 0;
    CRefString text;
    char piece[kPiece];
    for (uint32_t done = 0; done < count;) {
        int32_t n = static_cast<int32_t>(count - done < kPiece ? count - done : kPiece);
        if (!stream.Read(piece, n).IsGood())
            return 0;
        text.Append(piece, n);
        done += static_cast<uint32_t>(n);
    }
    out = std::move(text);
    return 1;
}

int ReadWString(CStream& stream, CRefWString& out)
{
    out.Empty();
    uint32_t count = 0;
    if (!ReadCount(stream, count))
        return 0;
    const bool wide = g_loadingFileVersion >= kWideTextFileVersion;
    CRefWString text;
    uint8_t bytes[2 * kPiece];
    char16_t piece[kPiece];
    for (uint32_t done = 0; done < count;) {
        int32_t n = static_cast<int32_t>(count - done < kPiece ? count - done : kPiece);
        // Old files hold one byte per character, so a full piece takes 4096 bytes there and 8192
        // in the wide format.
        if (!stream.Read(bytes, wide ? 2 * n : n).IsGood())
            return 0;
        // Low byte first: 0x41, 0x04 gives 0x0441. Bytes of old files are widened by value,
        // without a code page conversion, so 0xE9 becomes U+00E9.
        for (int32_t i = 0; i < n; ++i)
            piece[i] = static_cast<char16_t>(wide ? bytes[2 * i] | (bytes[2 * i + 1] << 8) : bytes[i]);
        text.Append(piece, n);
        done += static_cast<uint32_t>(n);
    }
    out = std::move(text);
    return 1;
}

int WriteString(CStream& stream, const CRefString& text)
{
    WriteCount(stream, text.GetLength());
    stream.Write(text.GetText(), text.GetLength());
    return stream.IsGood() ? 1 : 0;
}

int WriteWString(CStream& stream, const CRefWString& text)
{
    WriteCount(stream, text.GetLength());
    uint8_t bytes[2 * kPiece];
    for (int32_t done = 0; done < text.GetLength();) {
        int32_t n = text.GetLength() - done < kPiece ? text.GetLength() - done : kPiece;
        for (int32_t i = 0; i < n; ++i) {
            char16_t ch = text.GetText()[done + i];
            // Splitting each character by hand fixes the byte order in the file, whatever the
            // machine's own order.
            bytes[2 * i] = static_cast<uint8_t>(ch);
            bytes[2 * i + 1] = static_cast<uint8_t>(ch >> 8);
        }
        stream.Write(bytes, 2 * n);
        done += n;
    }
    return stream.IsGood() ? 1 : 0;
}
