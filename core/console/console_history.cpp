// The console's history of typed lines and its settings value ("Console", "History").
#include <string>

#include "core/console/console.h"
#include "core/text/name_hash.h"
#include "platform/settings/settings.h"

namespace {

constexpr char kHistoryKey[] = "Console";
constexpr char kHistoryValue[] = "History";

// A semicolon would split the line on loading, and a leading quote would be read as the start of a
// quoted line. A quote elsewhere does no harm, since SplitHistoryLines tests for one only at the
// start of a piece.
bool NeedsQuotes(const CRefString& line) { return line.Find(';') >= 0 || line.GetAt(0) == '"'; }

} // namespace

void JoinHistoryLines(CRefString& out, const CStringArray& lines, int first)
{
    out.Empty();
    // A negative first starts at 0, so SaveHistory can pass a plain difference when few lines
    // exist.
    for (int32_t i = first < 0 ? 0 : first; i < lines.GetCount(); ++i) {
        if (!out.IsEmpty())
            out += ";";
        const CRefString& line = lines[i];
        if (!NeedsQuotes(line)) {
            out += line;
            continue;
        }
        // Inner quotes are doubled so that a single one can mark the end: a;"b is written as
        // "a;""b".
        out += "\"";
        for (int32_t c = 0; c < line.GetLength(); ++c) {
            if (line[c] == '"')
                out += '"';
            out += line[c];
        }
        out += "\"";
    }
}

// Adds to out without emptying it and drops empty pieces, so a;;b yields a and b.
void SplitHistoryLines(CStringArray& out, const char* text)
{
    if (text == nullptr)
        return;
    const char* p = text;
    while (*p != 0) {
        CRefString line;
        if (*p == '"') {
            // A quoted line: "" is one quote; text after the closing quote up to ";" is kept.
            for (++p; *p != 0; ++p) {
                if (*p == '"') {
                    // A quote not followed by another closes the line. The break skips the loop's
                    // own step, so p moves past the quote here.
                    if (p[1] != '"') {
                        ++p;
                        break;
                    }
                    ++p;
                }
                line += *p;
            }
        }
        while (*p != 0 && *p != ';')
            line += *p++;
        if (*p == ';')
            ++p;
        if (!line.IsEmpty())
            out.Add(line);
    }
}

void CConsole::AddToHistory(const char* line)
{
    if (line == nullptr || *line == 0)
        return;
    // Retyping a line moves it to the end, which keeps the newest lines last, as SaveHistory
    // expects.
    for (int32_t i = 0; i < m_history.GetCount(); ++i)
        if (EqualsNoCase(m_history[i], line) != 0) {
            m_history.RemoveAt(i);
            break;
        }
    m_history.Add(CRefString(line));
}

void CConsole::LoadHistory(CSettings& settings)
{
    // Set before the lookup, so it holds even when no history is found.
    m_historySettings = &settings;
    SSettingValue value;
    std::string text;
    if (!settings.Section(kHistoryKey).Find(kHistoryValue, &value) || !value.GetString(&text))
        return;
    SplitHistoryLines(m_history, text.c_str());
}

void CConsole::SaveHistory(CSettings& settings) const
{
    // The newest lines are the ones worth keeping.
    CRefString joined;
    JoinHistoryLines(joined, m_history, m_history.GetCount() - kSavedHistoryLines);
    settings.UserRoot().CreateKey(kHistoryKey).SetString(kHistoryValue, std::string(joined.View()));
}
