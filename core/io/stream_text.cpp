// The text readers of CStream: lines up to a stop character and logical lines of text files.
#include "core/io/stream.h"

namespace {

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// After a line that the data ended, the end state is cleared when the line holds something, so
// that a last line without a line end reads like any other; the following call finds the end.
void ClearEndAfterLine(CStream& stream, bool gotSomething)
{
    if (gotSomething && stream.GetError() == kStreamEnd)
        stream.SetError(kStreamGood);
}

} // namespace

namespace {

// One character of 8-bit or UTF-16 text.
bool ReadChar(CStream& stream, char* c) { return stream.GetByte(c).IsGood(); }

bool ReadChar(CStream& stream, char16_t* c)
{
    uint8_t bytes[2];
    if (!stream.Read(bytes, 2).IsGood())
        return false;
    *c = static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

template <typename Char>
void ReadLineOf(CStream& stream, Char* dst, int max, Char stop)
{
    if (max <= 0)
        return;
    dst[0] = 0;
    if (!stream.IsGood())
        return;
    int n = 0;
    bool any = false;
    bool lastStoredCr = false;
    Char c;
    while (ReadChar(stream, &c)) {
        any = true;
        if (c == stop) {
            // UTF-16 lines drop the CR of a CR LF line end.
            if (sizeof(Char) == 2 && stop == Char('\n') && lastStoredCr)
                --n;
            dst[n] = 0;
            return;
        }
        lastStoredCr = false;
        if (n < max - 1) {
            lastStoredCr = c == Char('\r');
            dst[n++] = c;
        }
    }
    dst[n] = 0;
    ClearEndAfterLine(stream, any);
}

} // namespace

CStream& CStream::ReadLine(char* dst, int max, char stop)
{
    ReadLineOf(*this, dst, max, stop);
    return *this;
}

CStream& CStream::ReadLineW(char16_t* dst, int max, char16_t stop)
{
    ReadLineOf(*this, dst, max, stop);
    return *this;
}

CStream& CStream::ReadToken(char* dst, int max, int flags, int* lines)
{
    if (max <= 0)
        return *this;
    dst[0] = 0;
    if (!IsGood())
        return *this;

    const bool collapse = (flags & kTokenCollapseSpace) != 0;
    int n = 0;
    // Line ends that ended nothing and were stored as characters (without white-space
    // collapsing): they do not make the line hold something.
    int leadingBreaks = 0;
    bool quoted = false;
    bool blockComment = false;
    bool lineComment = false;
    bool blockStar = false;        // the previous comment character was an asterisk
    bool lineStart = true;         // nothing read yet on this line of the input
    bool prevInputBlank = false;
    bool lastStoredBlank = false;  // the last stored character is a blank from white space
    bool slashPending = false;     // the previous character was a slash outside comments
    bool slashStored = false;
    bool slashAtLineStart = false;

    auto store = [&](char c) {
        if (n < max - 1)
            dst[n++] = c;
    };
    auto holdsSomething = [&] { return n > leadingBreaks; };
    auto finishLine = [&] {
        if (collapse && lastStoredBlank && n > 0 && dst[n - 1] == ' ')
            --n;
        dst[n] = 0;
    };

    char ch;
    while (GetByte(&ch).m_error == kStreamGood) {
        const int c = static_cast<unsigned char>(ch);
        if (c == '\n' && lines != nullptr)
            ++*lines;

        if (blockComment) {
            if (blockStar && c == '/')
                blockComment = false;
            blockStar = c == '*';
            prevInputBlank = false;
            lineStart = c == '\n';
            continue;
        }
        if (lineComment) {
            if (c != '\n')
                continue;
            lineComment = false;
            lineStart = true;
            prevInputBlank = false;
            if (holdsSomething()) {
                finishLine();
                return *this;
            }
            continue; // a line that held only a comment is skipped
        }
        if (quoted) {
            store(static_cast<char>(c));
            lastStoredBlank = false;
            if (c == '"')
                quoted = false;
            lineStart = c == '\n';
            prevInputBlank = false;
            continue;
        }

        if (slashPending) {
            slashPending = false;
            const bool block = c == '*' && (flags & kTokenBlockComments) != 0;
            const bool line = c == '/' && (flags & kTokenLineComments) != 0 &&
                              ((flags & kTokenBlockComments) != 0 || slashAtLineStart);
            if (block || line) {
                if (slashStored)
                    --n;
                lastStoredBlank = n > 0 && dst[n - 1] == ' ' && collapse;
                blockComment = block;
                blockStar = false;
                lineComment = line;
                prevInputBlank = false;
                lineStart = false;
                continue;
            }
        }

        if (c == '\n') {
            lineStart = true;
            if (holdsSomething()) {
                finishLine();
                return *this;
            }
            // A line end that ends nothing is a character: white space with collapsing (and so
            // dropped at the start of the line), stored otherwise.
            if (!collapse && n < max - 1) {
                store('\n');
                ++leadingBreaks;
            }
            prevInputBlank = collapse;
            continue;
        }

        const bool wasLineStart = lineStart;
        lineStart = false;
        if (collapse && IsBlank(c)) {
            if (n > leadingBreaks && !prevInputBlank && !lastStoredBlank) {
                store(' ');
                lastStoredBlank = true;
            }
            prevInputBlank = true;
            continue;
        }
        prevInputBlank = false;
        lastStoredBlank = false;
        if (c == '"' && (flags & kTokenQuotes) != 0)
            quoted = true;
        if (c == '/') {
            slashPending = true;
            slashStored = n < max - 1;
            slashAtLineStart = wasLineStart;
        }
        store(static_cast<char>(c));
    }

    // The data ended: a line that holds something is returned as any other.
    if (holdsSomething()) {
        finishLine();
        ClearEndAfterLine(*this, true);
    } else {
        n = 0;
        dst[0] = 0;
    }
    return *this;
}
