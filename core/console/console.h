#pragma once
// The console: the program's registry of named variables and commands (CConsoleEntry) and the
// interpreter of console lines. Lines come from the autoexec files, from files run with "@",
// from the interface's console window and from the scheduler, which runs timed lines on console
// ticks advanced by the game thread. Typed lines are kept in a history that is stored in the
// settings ("Console", "History").
//
// Line grammar:
//   @name               run the console file name, line by line
//   [+|++]t [p [n]]: X  run X at tick t (from the current tick with "+", from the last scheduled
//                       time with "++"), then every p ticks, n times in all (0 = without end)
//   Name                show a variable, or run a command that needs no argument
//   Name arg, Name(arg) run a command with its argument
//   Name arg, Name = arg  set a variable
// A name ends at a blank, a tab, "(" or "=" and is matched without regard to case.
//
// All output goes to one callback as UTF-16 text; without a callback it is dropped. Console
// files are opened through a file opener (the program's file system by default).
//
// Not locked: lines run on the main thread and on the game thread, under the frame semaphore.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/console/console_entry.h"
#include "core/console/scheduled_command.h"
#include "core/containers/dyn_array.h"
#include "core/containers/string_array.h"

class CStream;
class CSettings;

// ScheduleCommand modes.
enum EScheduleMode : int {
    eScheduleAbsolute = 0,
    eScheduleFromTick = 1,          // relative to the current console tick
    eScheduleFromLastScheduled = 2, // relative to the start of the last scheduled command
};

class CConsole {
public:
    using OutputCallback = std::function<void(const char16_t* text)>;
    // Opens a console file for reading as text; null when it cannot be opened.
    using FileOpener = std::function<std::unique_ptr<CStream>(const char* name)>;

    // The longest line, in characters (the line buffer holds one more for the terminator).
    static constexpr int kMaxLineLength = 259;
    // How deep "@" files may run each other.
    static constexpr int kMaxFileDepth = 8;
    // How many lines the "@" files of one outermost "@" line may run in all (files that run
    // each other several times over would otherwise multiply their lines at every level).
    static constexpr int kMaxFileLines = 10000;
    // How many history lines are stored in the settings.
    static constexpr int kSavedHistoryLines = 10;

    // With the built-in commands "Console.Help", "Console.List" and "Console.Delete".
    CConsole();
    ~CConsole();
    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;

    // Appends a copy of the entry: 1, or 0 when an entry of the same name (ignoring case) exists.
    int Register(const CConsoleEntry& entry);
    // Index of the last entry named name (ignoring case), or -1.
    int FindEntry(const char* name) const;
    // Points the variable entry named name (ignoring case) at another variable of its type: 1, or
    // 0 when the console has no variable of that name. For variables that live in state made
    // more than once (a game session's), so that the console reaches the one in use.
    int RetargetVariable(const char* name, void* target);
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    const CConsoleEntry& GetEntry(int index) const { return *m_entries[index]; }

    // 0 when callback is empty; otherwise stores it, runs firstLine when one is given, and 1.
    int SetOutput(OutputCallback callback, const char* firstLine = nullptr);
    void ClearOutput() { m_output = nullptr; }
    void SetFileOpener(FileOpener opener) { m_openFile = std::move(opener); }

    // Runs one line (grammar above); 1 on success, 0 on failure (the reason printed). With
    // addToHistory the line joins the history.
    int ExecuteLine(const char* line, int addToHistory);
    // Formats (at most 259 characters) and prints; 0 when there is no output callback.
    int PrintF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Passes UTF-16 text to the output callback as it is.
    void PrintWide(const char16_t* text);

    // Scheduler.
    // 1 when scheduled, 0 when start lies before the current tick ("It's too late").
    int ScheduleCommand(uint32_t start, int32_t period, int32_t count, int mode, const char* command);
    // Advances the console tick to tick (a negative tick: current tick + 1) and runs what is due;
    // 1 when records were run or dropped.
    int RunScheduled(int64_t tick = -1);
    uint32_t GetTick() const { return m_tick; }
    uint32_t GetLastScheduledTime() const { return m_lastScheduled; }
    const TRefPtrArray<CScheduledCommand>& GetScheduled() const { return m_scheduled; }
    // "Console.List" / "Console.Delete": a start tick and an optional end tick.
    int ListScheduled(const char* range);
    int DeleteScheduled(const char* range);
    // "Console.Help": help lines of the entries matching the pattern (all when empty).
    void Help(const char* pattern);

    // History: the lines typed, oldest first.
    const CStringArray& GetHistory() const { return m_history; }
    void AddToHistory(const char* line);
    // Reads "History" of the key "Console" (user store, then machine store); the console keeps
    // these settings and saves the history into them when it is destroyed.
    void LoadHistory(CSettings& settings);
    // Writes the newest ten lines into the user key "Console".
    void SaveHistory(CSettings& settings) const;

private:
    int RunFile(const char* name);
    int RunTimedLine(const char* line);
    int Print(const char* text);

    std::vector<std::unique_ptr<CConsoleEntry>> m_entries;
    TRefPtrArray<CScheduledCommand> m_scheduled;
    uint32_t m_tick = 0;
    uint32_t m_lastScheduled = 0;
    CStringArray m_history;
    CSettings* m_historySettings = nullptr;
    OutputCallback m_output;
    FileOpener m_openFile;
    int m_fileDepth = 0;
    int m_fileLinesRun = 0; // by the files of the outermost "@" line running now
};

// The program's console, made on first use (registrations of static initialisers included).
CConsole& Console();
// Runs a line on the program's console.
int ExecuteConsoleLine(const char* line, int addToHistory);
// The program's console history in the program's settings.
void LoadConsoleHistory();
void SaveConsoleHistory();

// Joins history lines for the settings value and splits them back (";" separates lines; a line
// holding ";" or starting with a quote is quoted, quotes doubled).
void JoinHistoryLines(CRefString& out, const CStringArray& lines, int first);
void SplitHistoryLines(CStringArray& out, const char* text);
