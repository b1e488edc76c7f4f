/*
 * Prints a line on stderr for a data file that could not be used and remembers its name in a list
 * shared by all threads. The name is entered before the line is printed, so of two threads
 * reporting the same file at once only one prints.
 */
#include "core/io/files/data_file_report.h"

#include "core/io/files/file_system.h"
#include "platform/threads/monitor.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The files named so far, upper case; meshes may be loaded off the main thread, hence the lock.
struct SReported {
    CMonitor monitor;
    std::vector<std::string> names;
};

SReported& Reported()
{
    // Built on the first call; the language makes this happen once even when several threads
    // arrive together.
    static SReported reported;
    return reported;
}

std::string Upper(const char* name)
{
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

} // namespace

void ReportUnusableDataFile(const char* name, const char* replacement)
{
    if (name == nullptr || *name == 0)
        return;
    SReported& reported = Reported();
    {
        // Held only for the search and the entry; the file lookup and the printing run after the
        // block.
        auto lock = reported.monitor.Lock();
        const std::string key = Upper(name);
        for (const std::string& seen : reported.names)
            if (seen == key)
                return;
        reported.names.push_back(key);
    }
    SFileInfo info;
    const bool known = FileSystem().FindFile(name, &info) != nullptr;
    if (replacement != nullptr)
        std::fprintf(stderr, "Data file %s is %s; %s stands in for it.\n", name, known ? "damaged" : "missing",
                     replacement);
    else
        std::fprintf(stderr, "Data file %s is %s; it is left out.\n", name, known ? "damaged" : "missing");
    std::fflush(stderr);
}

void ForgetReportedDataFiles()
{
    auto lock = Reported().monitor.Lock();
    Reported().names.clear();
}
