/*
 * Interprets console lines. ExecuteLine trims a line, records it in the history if asked, and
 * passes it to RunFile, to RunTimedLine or to the registered entry whose name it starts with.
 * RunFile feeds the lines it reads back into ExecuteLine, so files can nest; a depth and a line
 * count shared by the nested runs bound them. Messages leave through PrintF or PrintWide to the
 * one output callback, which is also where registered entries print.
 */
#include "core/console/console.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "core/console/console_parse.h"
#include "core/io/streams/file_stream.h"
#include "core/io/streams/stream.h"
#include "core/text/name_hash.h"
#include "core/text/translate_callback.h"
#include "platform/settings/settings.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether text starts with the n characters of name, ignoring case.
bool StartsWithNoCase(const char* text, const char* name, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii(text[i]) != LowerAscii(name[i]))
            return false;
    return true;
}

bool EndsName(char c) { return c == 0 || c == '\n' || c == ' ' || c == '\t' || c == '(' || c == '='; }

// Trims blanks and tabs at both ends of [*begin, *end).
void TrimBlanks(const char** begin, const char** end)
{
    while (*begin < *end && IsBlank(**begin))
        ++*begin;
    while (*end > *begin && IsBlank((*end)[-1]))
        --*end;
}

// The context given to the built-in entries is the console itself, which lets a plain function
// pointer reach a member function.
void HelpCommand(void* console, const char* pattern) { static_cast<CConsole*>(console)->Help(pattern); }

int32_t ListCommand(void* console, const char* range) { return static_cast<CConsole*>(console)->ListScheduled(range); }

int32_t DeleteCommand(void* console, const char* range)
{
    return static_cast<CConsole*>(console)->DeleteScheduled(range);
}

} // namespace

CConsole::CConsole()
{
    // The built-in commands go straight into the list: nothing can be registered before them.
    m_entries.push_back(std::make_unique<CConsoleEntry>(
        CConsoleEntry().MakeCommandStringCtx(&HelpCommand, this, "Console.Help").SetDefaultText("")));
    m_entries.push_back(
        std::make_unique<CConsoleEntry>(CConsoleEntry().MakeIntCommandStringCtx(&ListCommand, this, "Console.List")));
    m_entries.push_back(std::make_unique<CConsoleEntry>(
        CConsoleEntry().MakeIntCommandStringCtx(&DeleteCommand, this, "Console.Delete")));
    for (auto& entry : m_entries)
        entry->m_console = this;
}

CConsole::~CConsole()
{
    // Cleared first, so that nothing done during the rest of the destruction can print through the
    // callback.
    m_output = nullptr;
    // The settings object is written here, so it must outlive the console.
    if (m_historySettings != nullptr)
        SaveHistory(*m_historySettings);
}

int CConsole::Register(const CConsoleEntry& entry)
{
    if (FindEntry(entry.GetName().GetText()) >= 0)
        return 0;
    // The console runs its own copy; changes the caller makes to its entry afterwards have no
    // effect here.
    auto copy = std::make_unique<CConsoleEntry>(entry);
    copy->m_console = this;
    m_entries.push_back(std::move(copy));
    return 1;
}

int CConsole::RetargetVariable(const char* name, void* target)
{
    const int index = FindEntry(name);
    if (index < 0 || m_entries[index]->IsCommand() || target == nullptr)
        return 0;
    // The pointer is stored untyped and Invoke casts it by the entry's type, so target must really
    // point at a variable of that type.
    m_entries[index]->m_target = target;
    return 1;
}

int CConsole::FindEntry(const char* name) const
{
    for (int i = GetEntryCount() - 1; i >= 0; --i)
        if (EqualsNoCase(m_entries[i]->GetName(), name != nullptr ? name : "") != 0)
            return i;
    return -1;
}

int CConsole::SetOutput(OutputCallback callback, const char* firstLine)
{
    if (!callback)
        return 0;
    // Stored before firstLine runs, so that the output of that line already reaches the new
    // callback.
    m_output = std::move(callback);
    if (firstLine != nullptr)
        ExecuteLine(firstLine, 0);
    return 1;
}

// Passing the text through "%s" keeps percent signs in it from being read as conversions.
int CConsole::Print(const char* text) { return PrintF("%s", text); }

int CConsole::PrintF(const char* format, ...)
{
    if (!m_output)
        return 0;
    CRefString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    if (text.GetLength() > kMaxLineLength) {
        CRefString cut;
        text.Left(cut, kMaxLineLength);
        text = cut;
    }
    CRefWString wide;
    text.ToWide(wide);
    m_output(wide.GetText());
    return 1;
}

void CConsole::PrintWide(const char16_t* text)
{
    if (m_output && text != nullptr)
        m_output(text);
}

// Null and blank lines count as success and never reach the history. "@" and timed lines are
// recognised before entry names are tried.
int CConsole::ExecuteLine(const char* line, int addToHistory)
{
    if (line == nullptr)
        return 1;
    const char* begin = line;
    while (IsBlank(*begin))
        ++begin;
    const char* end = begin + std::strlen(begin);
    // A line end that came with the line is not part of it.
    while (end > begin && (end[-1] == '\r' || end[-1] == '\n'))
        --end;
    if (begin == end)
        return 1;
    // Longer lines are refused rather than cut: a cut line could run something else.
    if (end - begin > kMaxLineLength) {
        Print("Line too long\n");
        return 0;
    }
    // The copy gives the trimmed text its own terminator, which the pointer-based parsing below
    // relies on.
    const std::string buffer(begin, end);
    // Done before the line runs, so a line that fails is remembered too.
    if (addToHistory != 0)
        AddToHistory(buffer.c_str());

    if (buffer[0] == '@') {
        const char* nameBegin = buffer.c_str() + 1;
        const char* nameEnd = buffer.c_str() + buffer.size();
        TrimBlanks(&nameBegin, &nameEnd);
        return RunFile(std::string(nameBegin, nameEnd).c_str());
    }
    // Both the leading sign or digit and a colon are needed: "+5: X" is timed, while "5" alone
    // goes on to the name search. RunTimedLine relies on the colon being there.
    if ((buffer[0] == '+' || (buffer[0] >= '0' && buffer[0] <= '9')) && buffer.find(':') != std::string::npos)
        return RunTimedLine(buffer.c_str());

    const CConsoleEntry* entry = nullptr;
    for (int i = GetEntryCount() - 1; i >= 0 && entry == nullptr; --i) {
        const CRefString& name = m_entries[i]->GetName();
        size_t n = static_cast<size_t>(name.GetLength());
        // The name must be followed by a delimiter, so an entry "Fog" does not catch "FogEnd 1".
        // When the name fills the whole line, index n reads the terminating zero, which also ends
        // a name.
        if (n <= buffer.size() && EndsName(buffer.c_str()[n]) && StartsWithNoCase(buffer.c_str(), name.GetText(), n))
            entry = m_entries[i].get();
    }
    if (entry == nullptr) {
        CRefWString text;
        TranslateKey(text, "translateUnknownCommand");
        text += u"\n";
        PrintWide(text.GetText());
        return 0;
    }

    const char* argBegin = buffer.c_str() + entry->GetName().GetLength();
    const char* argEnd = buffer.c_str() + buffer.size();
    TrimBlanks(&argBegin, &argEnd);
    // Brackets are stripped for commands only and "=" for variables only: "Name = 5" hands a
    // variable "5", but a command receives "= 5".
    if (argEnd - argBegin >= 2 && *argBegin == '(' && argEnd[-1] == ')' && entry->IsCommand()) {
        ++argBegin;
        --argEnd;
        TrimBlanks(&argBegin, &argEnd);
    } else if (argBegin < argEnd && *argBegin == '=' && !entry->IsCommand()) {
        ++argBegin;
        TrimBlanks(&argBegin, &argEnd);
    }
    // The argument lives in this frame while the handler runs (a text argument points into it).
    const std::string argument(argBegin, argEnd);
    return entry->Invoke(argument.c_str());
}

int CConsole::RunFile(const char* name)
{
    if (m_fileDepth >= kMaxFileDepth) {
        PrintF("Cannot run file %s: console files nested too deeply\n", name);
        return 0;
    }
    std::unique_ptr<CStream> stream = m_openFile ? m_openFile(name) : nullptr;
    if (stream == nullptr || !stream->IsGood()) {
        PrintF("Cannot open file %s\n", name);
        return 0;
    }
    // Only the outermost file resets the count, so nested files draw on the same allowance. Blank
    // lines and "@" lines count as well.
    if (m_fileDepth == 0)
        m_fileLinesRun = 0;
    ++m_fileDepth;
    // Room for one character more than a line may hold, so that longer lines are seen as such.
    char line[kMaxLineLength + 3];
    bool overLimit = false;
    for (;;) {
        stream->ReadLine(line, sizeof line, '\n');
        if (!stream->IsGood())
            break;
        // The file that meets the limit says so; every file still running then stops.
        if (m_fileLinesRun == kMaxFileLines) {
            PrintF("Cannot run file %s: console files ran more than %d lines\n", name, kMaxFileLines);
            ++m_fileLinesRun;
        }
        // The message raises the count from 10000 to 10001, so it is printed once; an enclosing
        // file that reads another line finds the count past the limit and stops silently.
        if (m_fileLinesRun > kMaxFileLines) {
            overLimit = true;
            break;
        }
        ++m_fileLinesRun;
        // The result is ignored: a failing line does not stop the file or change what RunFile
        // returns.
        ExecuteLine(line, 0);
    }
    --m_fileDepth;
    // Ending for a reason other than kStreamEnd counts as failure, even though the lines read so
    // far have run.
    if (overLimit || stream->GetError() != kStreamEnd)
        return 0;
    PrintF("File %s successfully read\n", name);
    return 1;
}

int CConsole::RunTimedLine(const char* line)
{
    int mode = eScheduleAbsolute;
    const char* p = line;
    // "++" is tested first, because the test for a single "+" would accept it too.
    if (p[0] == '+' && p[1] == '+') {
        mode = eScheduleFromLastScheduled;
        p += 2;
    } else if (p[0] == '+') {
        mode = eScheduleFromTick;
        p += 1;
    }
    const char* colon = std::strchr(p, ':');
    const std::string numbers(p, colon);
    // For "+10 5 3: X" these become 10, 5 and 3. With "10: X" period and count stay 0.
    int32_t values[3] = {-1, 0, 0};
    const char* stop = ParseIntList(numbers.c_str(), 3, values);
    // Text left over after the numbers refuses the line, as does a negative start.
    if (stop == nullptr || *stop != 0 || values[0] < 0)
        return 0;
    const char* command = colon + 1;
    while (IsBlank(*command))
        ++command;
    return ScheduleCommand(static_cast<uint32_t>(values[0]), values[1], values[2], mode, command);
}

void CConsole::Help(const char* pattern)
{
    if (pattern == nullptr || *pattern == 0) {
        for (auto& entry : m_entries)
            entry->PrintHelp();
        return;
    }
    // Matches are counted in a pass of their own, since the heading is printed only for two or
    // more and must come before them. MatchWildcard returns 0 for a match.
    int matches = 0;
    for (auto& entry : m_entries)
        if (MatchWildcard(pattern, entry->GetName().GetText()) == 0)
            ++matches;
    if (matches > 1)
        Print("Possible commands are:\n");
    for (int i = 0; i < GetEntryCount(); ++i)
        if (MatchWildcard(pattern, m_entries[i]->GetName().GetText()) == 0)
            m_entries[i]->PrintHelp();
}

CConsole& Console()
{
    // The settings are made first, so that they outlive the console, which saves its history
    // into them when it is destroyed.
    static CSettings& settings = Settings();
    static CConsole console;
    // A static initialiser runs once, so the opener is installed before the console is first
    // handed out and is not put back over one set later.
    static bool opener = [] {
        // Console files are read as text through the program's file system.
        console.SetFileOpener([](const char* name) -> std::unique_ptr<CStream> {
            auto stream = std::make_unique<CFileStream>();
            if (stream->Open(name, kStreamRead | kStreamText) == 0)
                return nullptr;
            return stream;
        });
        return true;
    }();
    (void)settings;
    (void)opener;
    return console;
}

int ExecuteConsoleLine(const char* line, int addToHistory) { return Console().ExecuteLine(line, addToHistory); }

void LoadConsoleHistory() { Console().LoadHistory(Settings()); }

void SaveConsoleHistory() { Console().SaveHistory(Settings()); }
