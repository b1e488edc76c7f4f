#include "render/screen_text.h"

#include "core/console/console_entry.h"
#include "core/text/code_page.h"
#include "core/text/format.h"
#include "core/text/ref_string.h"
#include "platform/cpu/clock.h"
#include "platform/fonts/font_face.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/textures/texture.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMaxFormatted = 4095;
constexpr int32_t kCellWidth = kScreenTextCellWidth;
constexpr int32_t kCellHeight = kScreenTextCellHeight;
constexpr int32_t kFontSize = 128;
constexpr int32_t kStatisticsSamples = 20;

struct SHandedOverText {
    std::string text;
    bool notice = false;
};

struct SScreenText {
    uint8_t buffer[kScreenTextBytes] = {};
    // Rows that hold a notice: drawn while the rest of the screen text is not.
    bool noticeRows[kScreenTextRows] = {};
    int32_t cursor = 0;
    int32_t shown = 0;
    // The first row printing writes in (the rows above it lie under the interface's top line).
    int32_t firstRow = 0;
    CTexture* fonts[2] = {};
    // The cursor as the main thread last left it, and the texts other threads printed since.
    std::atomic<int32_t> publishedCursor{0};
    std::mutex handOverLock;
    std::vector<SHandedOverText> handedOver;
};

struct SFrameSample {
    uint64_t time = 0;
    int32_t submitted = 0;
    int32_t drawn = 0;
};

struct SFrameStatistics {
    SFrameSample samples[kStatisticsSamples];
    int32_t write = 0;
    int32_t read = 0;
    float fps = 20.0f;
    IClock* clock = nullptr;
};

SScreenText g_text;
SFrameStatistics g_statistics;

// The text of a format, cut to 4095 characters.
CRefString Format(const char* format, va_list args)
{
    CRefString out;
    CVaFormatArgs source(args);
    FormatAppend(out, format, source);
    if (out.GetLength() > kMaxFormatted)
        out = CRefString(out.View().substr(0, kMaxFormatted));
    return out;
}

// The rows the screen shows (at least one, so that the cursor always has a row to write in).
int32_t VisibleRows() { return std::clamp(RenderState().screenHeight / kCellHeight, 1, kScreenTextRows); }
// The columns the screen shows (at least one).
int32_t VisibleColumns() { return std::clamp(RenderState().screenWidth / kCellWidth, 1, kScreenTextColumns); }
// The first row printing uses, one row above the last visible one at most.
int32_t FirstPrintRow() { return std::clamp(g_text.firstRow, 0, VisibleRows() - 1); }

// Rows from `first` on move up by one; the last row is emptied too, so no old text stays under
// the new on tall screens.
void ScrollUp(int32_t first)
{
    uint8_t* top = g_text.buffer + first * kScreenTextColumns;
    std::memmove(top, top + kScreenTextColumns, size_t(kScreenTextRows - 1 - first) * kScreenTextColumns);
    std::memset(g_text.buffer + kScreenTextBytes - kScreenTextColumns, 0, kScreenTextColumns);
    std::memmove(g_text.noticeRows + first, g_text.noticeRows + first + 1, size_t(kScreenTextRows - 1 - first));
    g_text.noticeRows[kScreenTextRows - 1] = false;
}

// Prints at the cursor inside the visible part of the buffer: a text that reaches the right edge
// goes on in the next row, and the rows scroll up from the first print row when the cursor
// passes the last visible row.
void PrintText(const char* text, int32_t length, bool notice)
{
    const int32_t limit = kScreenTextColumns * VisibleRows();
    const int32_t columns = VisibleColumns();
    const int32_t first = FirstPrintRow();
    int32_t& cursor = g_text.cursor;
    if (cursor < 0 || cursor >= kScreenTextBytes)
        cursor = 0;
    const auto nextRow = [&] { cursor = (cursor / kScreenTextColumns + 1) * kScreenTextColumns; };
    for (int32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (cursor < first * kScreenTextColumns) {
            // Above the first print row: the text starts there, and a line feed only takes it
            // there.
            cursor = first * kScreenTextColumns;
            if (c == '\n')
                continue;
        }
        if (c == '\n') {
            nextRow();
        } else if (c == '\t') {
            cursor = (cursor + 8) & ~7;
            if (cursor % kScreenTextColumns >= columns)
                nextRow();
        } else {
            if (cursor % kScreenTextColumns >= columns)
                nextRow();
            while (cursor >= limit) {
                ScrollUp(first);
                cursor -= kScreenTextColumns;
            }
            g_text.buffer[cursor] = static_cast<uint8_t>(c);
            if (notice)
                g_text.noticeRows[cursor / kScreenTextColumns] = true;
            ++cursor;
        }
        while (cursor >= limit) {
            ScrollUp(first);
            cursor -= kScreenTextColumns;
        }
    }
}

int32_t PrintInBuffer(std::string_view text, bool notice)
{
    const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), kMaxFormatted));
    if (length > 0)
        PrintText(text.data(), length, notice);
    g_text.publishedCursor.store(g_text.cursor);
    return g_text.cursor;
}

int32_t DisplayClearCommand()
{
    ClearScreenText();
    return 1;
}

// Draws the cells holding codes of one font texture (first code 0 or 128); only the notice rows
// unless the whole screen text is shown.
void DrawCells(int32_t columns, int32_t rows, uint32_t firstCode, bool all)
{
    const STexelOffsets& o = TexelOffsets();
    const SRendererTable& t = RendererTable();
    const float uvStart = o.uvStart / 4, uvEnd = o.uvEnd / 4;
    for (int32_t r = 0; r < rows; ++r) {
        if (!all && !g_text.noticeRows[r])
            continue;
        const uint8_t* row = g_text.buffer + r * kScreenTextColumns;
        for (int32_t c = 0; c < columns; ++c) {
            const uint32_t ch = row[c];
            if (ch == 0 || ch < firstCode || ch >= firstCode + 128)
                continue;
            const float u = static_cast<float>(ch & 15) / 16.0f;
            const float v = static_cast<float>((ch >> 4) & 7) / 8.0f;
            const float x = static_cast<float>(kCellWidth * c), y = static_cast<float>(kCellHeight * r);
            t.DrawScreenRect(x + o.xyStart, x + o.xyEnd + kCellWidth, y + o.xyStart, y + o.xyEnd + kCellHeight,
                             u + uvStart, u + uvEnd + 1.0f / 16, v + uvStart, v + uvEnd + 1.0f / 8, 0xFFFFFFFFu,
                             0.001f);
        }
    }
}

} // namespace

int32_t PrintScreenText(std::string_view text) { return PrintInBuffer(text, false); }

int32_t PrintScreenNotice(std::string_view text) { return PrintInBuffer(text, true); }

void SetScreenTextFirstRow(int32_t row) { g_text.firstRow = std::clamp(row, 0, kScreenTextRows - 1); }

CScreenTextPrinter::CScreenTextPrinter(LogSink log) : m_log(log), m_mainThread(std::this_thread::get_id()) {}

int CScreenTextPrinter::Print(std::string_view text) { return Put(text, false); }

int CScreenTextPrinter::PrintNotice(std::string_view text) { return Put(text, true); }

int CScreenTextPrinter::Put(std::string_view text, bool notice)
{
    if (m_log != nullptr && !text.empty())
        m_log(text);
    if (std::this_thread::get_id() == m_mainThread)
        return PrintInBuffer(text, notice);
    {
        std::lock_guard<std::mutex> lock(g_text.handOverLock);
        g_text.handedOver.push_back({std::string(text), notice});
    }
    return g_text.publishedCursor.load();
}

void ApplyHandedOverScreenText()
{
    std::vector<SHandedOverText> texts;
    {
        std::lock_guard<std::mutex> lock(g_text.handOverLock);
        texts.swap(g_text.handedOver);
    }
    for (const SHandedOverText& text : texts)
        PrintInBuffer(text.text, text.notice);
}

void ScreenWriteAt(int32_t column, int32_t row, const char* text)
{
    const int64_t at = int64_t(row) * kScreenTextColumns + column;
    if (text == nullptr || at < 0 || at >= kScreenTextBytes)
        return;
    const size_t room = static_cast<size_t>(kScreenTextBytes - at);
    std::memcpy(g_text.buffer + at, text, std::min(std::strlen(text), room));
}

void ScreenPrintAt(int32_t column, int32_t row, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const CRefString text = Format(format, args);
    va_end(args);
    ScreenWriteAt(column, row, text.GetText());
}

const uint8_t* ScreenTextBuffer() { return g_text.buffer; }
int32_t ScreenTextCursor() { return g_text.cursor; }
int32_t& ScreenTextShown() { return g_text.shown; }

void ClearScreenText()
{
    std::memset(g_text.buffer, 0, sizeof g_text.buffer);
    std::fill(std::begin(g_text.noticeRows), std::end(g_text.noticeRows), false);
}

void CreateScreenFont()
{
    ClearScreenText();
    g_text.shown = 0;
    g_text.cursor = 0;
    g_text.publishedCursor.store(0);
    ReleaseScreenFont();
    // A fixed-pitch face at the largest size whose characters fit the 8 x 16 cell.
    std::unique_ptr<CFontFace> face;
    for (int32_t em = kCellHeight; em >= 8 && !face; --em) {
        face = OpenFontFace(SFontRequest{"Mono", em});
        if (face && (face->GetAdvance(u'M') > kCellWidth || face->GetMetrics().height > kCellHeight))
            face.reset();
    }
    SGlyphMask mask;
    mask.width = kCellWidth;
    mask.height = kCellHeight;
    for (int index = 0; index < 2; ++index) {
        CTexture* texture = CreateTexture(kFontSize, kFontSize, 1, 128);
        g_text.fonts[index] = texture;
        if (texture == nullptr)
            continue;
        uint32_t* pixels = texture->BeginPixelEdit();
        if (pixels != nullptr) {
            std::fill(pixels, pixels + kFontSize * kFontSize, 0u);
            for (uint32_t cell = 0; cell < 128 && face; ++cell) {
                const uint32_t code = cell + 128u * static_cast<uint32_t>(index);
                if (code < 32 || code == 127)
                    continue;
                mask.bits.assign(kCellWidth * kCellHeight, 0);
                face->DrawCharacter(CodePageCharToWide(static_cast<uint8_t>(code)), &mask);
                const int32_t x0 = kCellWidth * (cell & 15), y0 = kCellHeight * (cell >> 4);
                for (int32_t y = 0; y < kCellHeight; ++y)
                    for (int32_t x = 0; x < kCellWidth; ++x)
                        if (mask.bits[y * kCellWidth + x] != 0)
                            pixels[(y0 + y) * kFontSize + x0 + x] = 0xFFFFFFFFu;
            }
        }
        texture->EndPixelEdit();
    }
}

void ReleaseScreenFont()
{
    for (CTexture*& font : g_text.fonts) {
        if (font != nullptr)
            font->Release();
        font = nullptr;
    }
}

CTexture* ScreenFontTexture(int index) { return index == 0 || index == 1 ? g_text.fonts[index] : nullptr; }

void DrawScreenText()
{
    ApplyHandedOverScreenText();
    const SRendererTable& t = RendererTable();
    const bool all = g_text.shown != 0;
    if (t.DrawScreenRect == nullptr || t.SetTextureFilter == nullptr)
        return;
    if (!all &&
        std::find(std::begin(g_text.noticeRows), std::end(g_text.noticeRows), true) == std::end(g_text.noticeRows))
        return;
    const SRenderState& rs = RenderState();
    const int32_t columns = std::min(rs.screenWidth / kCellWidth, kScreenTextColumns);
    const int32_t rows = std::min(rs.screenHeight / kCellHeight, kScreenTextRows);
    if (g_text.fonts[0] != nullptr)
        g_text.fonts[0]->Bind(0, kFullDetail);
    t.SetTextureFilter(0, 0);
    DrawCells(columns, rows, 0, all);
    t.SetTextureFilter(1, 0);
    if (g_text.fonts[1] != nullptr)
        g_text.fonts[1]->Bind(0, kFullDetail);
    t.SetTextureFilter(0, 0);
    DrawCells(columns, rows, 128, all);
    t.SetTextureFilter(1, 0);
}

int32_t RegisterScreenTextEntries(CConsole& console)
{
    if (CConsoleEntry().MakeIntVariable(&g_text.shown, "Display.Show").SetRange(0, 1).Register(console) == 0)
        return 0;
    return CConsoleEntry().MakeIntCommand(&DisplayClearCommand, "Display.Clear").Register(console) != 0 ? 1 : 0;
}

// --- frame statistics ---

void SetFrameStatisticsClock(IClock* clock) { g_statistics.clock = clock; }
float CurrentFps() { return g_statistics.fps; }

void ResetFrameStatistics()
{
    g_statistics.write = 0;
    g_statistics.read = 0;
}

void UpdateFrameStatistics()
{
    SFrameStatistics& s = g_statistics;
    SRenderState& rs = RenderState();
    IClock& clock = s.clock != nullptr ? *s.clock : SystemClock();
    const int32_t at = s.write;
    s.samples[at] = SFrameSample{clock.NowNs(), rs.trianglesSubmitted, rs.trianglesDrawn};
    s.write = (s.write + 1) % kStatisticsSamples;
    if (s.write == s.read)
        s.read = (s.read + 1) % kStatisticsSamples;
    const uint64_t elapsed = s.samples[at].time - s.samples[s.read].time;
    if (elapsed != 0) {
        // The frames between the oldest sample and this one: one fewer than the samples.
        int32_t frames = s.write - s.read;
        if (frames < 0)
            frames += kStatisticsSamples;
        frames -= 1;
        s.fps = static_cast<float>(frames / (static_cast<double>(elapsed) / 1e9));
    }
    // The lines are written only while the whole screen text is drawn: in the buffer they would
    // lie over the notices that are drawn without it.
    if (elapsed != 0 && g_text.shown != 0) {
        const int32_t column = GraphicsVariables().fpsColumn;
        const int64_t kilobytes = (int64_t(rs.textureMemoryCounter) * 2736 / 1024) / 1024;
        char line[64];
        std::snprintf(line, sizeof line, "FPS=%.2f  ", static_cast<double>(s.fps));
        ScreenWriteAt(column, 5, line);
        std::snprintf(line, sizeof line, "TPF=%d/%d  ", rs.trianglesDrawn, rs.trianglesSubmitted);
        ScreenWriteAt(column, 6, line);
        std::snprintf(line, sizeof line, "Mem=%dKB  ", static_cast<int32_t>(kilobytes));
        ScreenWriteAt(column, 7, line);
    }
    rs.trianglesSubmitted = 0;
    rs.trianglesDrawn = 0;
}
