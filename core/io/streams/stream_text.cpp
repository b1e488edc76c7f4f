// The text readers of CStream: lines up to a stop character and logical lines of text files.
#include "core/io/streams/stream.h"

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

namespace {

// One ReadToken call: the line being built and one step per kind of input, in the order the
// reader tries them: inside a block comment, inside a line comment, inside quotes, the character
// after a slash, a line end, white space, anything else.
class CTokenReader {
public:
    CTokenReader(char* dst, int max, int flags)
        : m_dst(dst), m_max(max), m_flags(flags), m_collapse((flags & kTokenCollapseSpace) != 0)
    {
    }

    // Takes one input character; true when it completed the line.
    bool Take(int c)
    {
        if (m_blockComment)
            return SkipBlockComment(c);
        if (m_lineComment)
            return SkipLineComment(c);
        if (m_quoted)
            return ReadQuoted(c);
        if (m_slashPending && StartComment(c))
            return false;
        if (c == '\n')
            return ReadLineEnd();
        if (m_collapse && IsBlank(c))
            return ReadWhiteSpace();
        ReadCharacter(c);
        return false;
    }

    // The data ended: a line that holds something is returned as any other; false otherwise,
    // with the line empty.
    bool FinishAtEnd()
    {
        if (HoldsSomething()) {
            FinishLine();
            return true;
        }
        m_n = 0;
        m_dst[0] = 0;
        return false;
    }

private:
    void Store(char c)
    {
        if (m_n < m_max - 1)
            m_dst[m_n++] = c;
    }
    bool HoldsSomething() const { return m_n > m_leadingBreaks; }
    void FinishLine()
    {
        if (m_collapse && m_lastStoredBlank && m_n > 0 && m_dst[m_n - 1] == ' ')
            --m_n;
        m_dst[m_n] = 0;
    }
    // Ends the line when it holds something; true then.
    bool EndLineIfHeld()
    {
        if (!HoldsSomething())
            return false;
        FinishLine();
        return true;
    }

    bool SkipBlockComment(int c)
    {
        if (m_blockStar && c == '/')
            m_blockComment = false;
        m_blockStar = c == '*';
        m_prevInputBlank = false;
        m_lineStart = c == '\n';
        return false;
    }

    bool SkipLineComment(int c)
    {
        if (c != '\n')
            return false;
        m_lineComment = false;
        m_lineStart = true;
        m_prevInputBlank = false;
        return EndLineIfHeld(); // a line that held only a comment is skipped
    }

    bool ReadQuoted(int c)
    {
        Store(static_cast<char>(c));
        m_lastStoredBlank = false;
        if (c == '"')
            m_quoted = false;
        m_lineStart = c == '\n';
        m_prevInputBlank = false;
        return false;
    }

    // The character after a slash outside comments: true when the two start a comment that the
    // flags allow (the stored slash is taken back); false leaves c to the other steps.
    bool StartComment(int c)
    {
        m_slashPending = false;
        const bool block = c == '*' && (m_flags & kTokenBlockComments) != 0;
        const bool line = c == '/' && (m_flags & kTokenLineComments) != 0 &&
                          ((m_flags & kTokenBlockComments) != 0 || m_slashAtLineStart);
        if (!block && !line)
            return false;
        if (m_slashStored)
            --m_n;
        m_lastStoredBlank = m_n > 0 && m_dst[m_n - 1] == ' ' && m_collapse;
        m_blockComment = block;
        m_blockStar = false;
        m_lineComment = line;
        m_prevInputBlank = false;
        m_lineStart = false;
        return true;
    }

    bool ReadLineEnd()
    {
        m_lineStart = true;
        if (EndLineIfHeld())
            return true;
        // A line end that ends nothing is a character: white space with collapsing (and so
        // dropped at the start of the line), stored otherwise.
        if (!m_collapse && m_n < m_max - 1) {
            Store('\n');
            ++m_leadingBreaks;
        }
        m_prevInputBlank = m_collapse;
        return false;
    }

    // A blank while collapsing: a run of them becomes one blank, none at the start of the line.
    bool ReadWhiteSpace()
    {
        m_lineStart = false;
        if (m_n > m_leadingBreaks && !m_prevInputBlank && !m_lastStoredBlank) {
            Store(' ');
            m_lastStoredBlank = true;
        }
        m_prevInputBlank = true;
        return false;
    }

    void ReadCharacter(int c)
    {
        const bool wasLineStart = m_lineStart;
        m_lineStart = false;
        m_prevInputBlank = false;
        m_lastStoredBlank = false;
        if (c == '"' && (m_flags & kTokenQuotes) != 0)
            m_quoted = true;
        if (c == '/') {
            m_slashPending = true;
            m_slashStored = m_n < m_max - 1;
            m_slashAtLineStart = wasLineStart;
        }
        Store(static_cast<char>(c));
    }

    char* m_dst;
    int m_max;
    int m_flags;
    bool m_collapse;
    int m_n = 0;
    // Line ends that ended nothing and were stored as characters (without white-space
    // collapsing): they do not make the line hold something.
    int m_leadingBreaks = 0;
    bool m_quoted = false;
    bool m_blockComment = false;
    bool m_lineComment = false;
    bool m_blockStar = false; // the previous comment character was an asterisk
    bool m_lineStart = true;  // nothing read yet on this line of the input
    bool m_prevInputBlank = false;
    bool m_lastStoredBlank = false; // the last stored character is a blank from white space
    bool m_slashPending = false;    // the previous character was a slash outside comments
    bool m_slashStored = false;
    bool m_slashAtLineStart = false;
};

} // namespace

CStream& CStream::ReadToken(char* dst, int max, int flags, int* lines)
{
    if (max <= 0)
        return *this;
    dst[0] = 0;
    if (!IsGood())
        return *this;

    CTokenReader reader(dst, max, flags);
    char ch;
    while (GetByte(&ch).m_error == kStreamGood) {
        const int c = static_cast<unsigned char>(ch);
        if (c == '\n' && lines != nullptr)
            ++*lines;
        if (reader.Take(c))
            return *this;
    }
    if (reader.FinishAtEnd())
        ClearEndAfterLine(*this, true);
    return *this;
}
