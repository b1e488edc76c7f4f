/*
 * Turns a fatal signal into a text report, with the work split between install time and signal
 * time. InstallCrashHandler fills the global buffers (paths, program time, UTC offset, probe pipe)
 * before it registers CrashHandler, which relies on them. The handler builds its output in CLine
 * objects on the stack, and CLine::Flush opens the file on first use, so the file is not opened
 * until there is something to report. CrashWriteStack sends the frame walk through the same output
 * path and tests each frame with Readable before reading it.
 */
#include "platform/crash/crash_handler.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <ctime>

namespace {

const char kSeparator[] = "------------------------------------------------------------------\r\n";

struct SCodeName {
    uint32_t code;
    const char* name;
};

// The exception-name table, in report order.
constexpr SCodeName kCodeNames[] = {
    {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},     {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0x80000003, "EXCEPTION_BREAKPOINT"},           {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"}, {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},   {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},         {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},        {0x80000001, "EXCEPTION_GUARD_PAGE"},
    {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},  {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},   {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},  {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},     {0x80000004, "EXCEPTION_SINGLE_STEP"},
    {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
};
constexpr uint32_t kAbortCode = 0x40000015; // a fatal application exit: not in the table

constexpr int kSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGTRAP, SIGABRT};

// Prepared at install time.
char g_reportPath[PATH_MAX + 64];
char g_programPath[PATH_MAX];
char g_programTime[32];  // "" when the program file could not be read
long g_utcOffsetSeconds; // local time = UTC + offset
int g_probe[2] = {-1, -1};
char g_altStack[64 * 1024];

// Used from the handler.
int g_fd = -1;
// Kept between frames and between calls, so that consecutive frames in one module share a single
// "Module:" line.
char g_lastModule[PATH_MAX];

// ---- async-signal-safe output -------------------------------------------------------------

class CLine {
public:
    CLine& Text(const char* s)
    {
        // Text that does not fit is cut off silently; Hex and Dec stop at the same limit, so a
        // long path cannot run past the buffer.
        while (*s && m_len < sizeof(m_buf))
            m_buf[m_len++] = *s++;
        return *this;
    }
    CLine& Hex(uint64_t v, int digits, bool upper = false)
    {
        // Digits are produced lowest first into tmp and copied out in reverse. The digits argument
        // is a minimum width and must not exceed 16, the size of tmp: Hex(0x1F, 4) gives 001f, and
        // Hex(0, 1) gives 0 because the loop body runs at least once.
        const char* d = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char tmp[16];
        int n = 0;
        do {
            tmp[n++] = d[v & 15];
            v >>= 4;
        } while (v && n < 16);
        while (n < digits)
            tmp[n++] = '0';
        while (n && m_len < sizeof(m_buf))
            m_buf[m_len++] = tmp[--n];
        return *this;
    }
    CLine& Dec(uint64_t v, int digits)
    {
        // Twenty places hold the largest 64-bit value; the width asked for must stay within them.
        // Dec(7, 2) gives 07.
        char tmp[20];
        int n = 0;
        do {
            tmp[n++] = char('0' + v % 10);
            v /= 10;
        } while (v && n < 20);
        while (n < digits)
            tmp[n++] = '0';
        while (n && m_len < sizeof(m_buf))
            m_buf[m_len++] = tmp[--n];
        return *this;
    }
    void Flush();

private:
    char m_buf[PATH_MAX + 128];
    size_t m_len = 0;
};

// The 24-character "Www Mmm dd hh:mm:ss yyyy" form of a time in seconds since 1970.
void FormatTime(CLine& line, int64_t t)
{
    // Starts with Thursday because day 0, 1 January 1970, was a Thursday.
    static const char* const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Rounds down for times before 1970 too, so secs stays within 0 to 86399: t = -1 gives day -1
    // and second 86399, which is 23:59:59.
    int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    int64_t secs = t - days * 86400;
    // Civil date from a day count.
    int64_t z = days + 719468;
    // Splits the days into 400-year eras of 146097 days, with years that begin on 1 March so that
    // a leap day comes last. Day 0 gives z 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10,
    // hence d 1 and m 1.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year:
    // 369 + 4 * 400 + 1 = 1970.
    int64_t y = yoe + era * 400 + (m <= 2);
    line.Text(kDays[((days % 7) + 7) % 7]).Text(" ").Text(kMonths[m - 1]).Text(" ");
    line.Dec(uint64_t(d), 2).Text(" ").Dec(uint64_t(secs / 3600), 2).Text(":");
    line.Dec(uint64_t(secs / 60 % 60), 2).Text(":").Dec(uint64_t(secs % 60), 2).Text(" ");
    line.Dec(uint64_t(y), 4);
}

void WriteAll(const char* p, size_t n)
{
    // write may accept only part of the data, so the loop goes on from where it stopped.
    while (n > 0) {
        ssize_t w = write(g_fd, p, n);
        if (w <= 0)
            return; // the report is lost; the fault is still handled as usual
        p += w;
        n -= size_t(w);
    }
}

void OpenReport()
{
    // Also ends the recursion: header.Flush() below calls OpenReport again, and g_fd is already
    // set by then.
    if (g_fd >= 0)
        return;
    g_fd = open(g_reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (g_fd < 0)
        return;
    CLine header;
    header.Text("******************************************************************\r\n");
    header.Text(g_programPath).Text("\r\n");
    if (g_programTime[0])
        header.Text(g_programTime).Text("\r\n");
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    FormatTime(header, int64_t(now.tv_sec) + g_utcOffsetSeconds);
    header.Text("\r\n").Text(kSeparator);
    header.Flush();
}

void CLine::Flush()
{
    // When the file cannot be opened the line is dropped, and the next Flush tries to open it
    // again.
    OpenReport();
    if (g_fd >= 0)
        WriteAll(m_buf, m_len);
    m_len = 0;
}

void Print(const char* s)
{
    CLine line;
    line.Text(s).Flush();
}

// True when 16 bytes at p can be read: the kernel copies them into the probe pipe or refuses.
bool Readable(uintptr_t p)
{
    if (g_probe[1] < 0)
        return false;
    // Sixteen bytes cover the two words CrashWriteStack reads from a frame: the saved frame
    // pointer and the return address. A bad address makes write fail instead of raising a signal.
    ssize_t w = write(g_probe[1], reinterpret_cast<const void*>(p), 16);
    if (w > 0) {
        char sink[16];
        // Empties the pipe so that repeated probes never fill it. The pipe is non-blocking, so
        // read fails once nothing is left and the loop ends.
        while (read(g_probe[0], sink, sizeof(sink)) > 0) {
        }
    }
    return w == 16;
}

bool SameNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

void Copy(char* dst, size_t size, const char* src)
{
    // Cuts src to size - 1 characters and always terminates dst; size must be at least 1.
    size_t i = 0;
    for (; src[i] && i + 1 < size; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

void Register(CLine& line, const char* label, uint64_t value, bool last)
{
    line.Text(label).Text(" = 0x").Hex(value, 16);
    line.Text(last ? "\r\n" : " ");
}

void CrashHandler(int sig, siginfo_t* info, void* context)
{
    auto* uc = static_cast<ucontext_t*>(context);
    const greg_t* r = uc->uc_mcontext.gregs;
    uint32_t code = CrashCodeForSignal(sig, info ? info->si_code : 0);
    {
        // Each part is flushed on its own, so what has been written stays in the file if a later
        // step fails.
        CLine line;
        line.Text("Unhandled Exception\r\n  Code: ").Hex(code, 1).Text("\r\n");
        line.Flush();
    }
    {
        CLine line;
        const char* name = CrashCodeName(code);
        if (name)
            line.Text("  Description: ").Text(name).Text("\r\n");
        else
            line.Text("  Description unavailable\r\n");
        line.Flush();
    }
    // For these two signals si_addr is the memory address whose access failed; the others report
    // the instruction pointer.
    uintptr_t address = sig == SIGSEGV || sig == SIGBUS ? uintptr_t(info->si_addr) : uintptr_t(r[REG_RIP]);
    {
        CLine line;
        line.Text("Exception address: 0x").Hex(address, 16).Text("\r\n");
        line.Flush();
    }
    struct SReg {
        const char* label;
        int index;
    };
    // Negative indexes mark the segment registers, which have no slot of their own in gregs.
    // Labels are padded to three characters to keep the columns aligned.
    static const SReg kRows[5][4] = {
        {{"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}},
        {{"RSI", REG_RSI}, {"RDI", REG_RDI}, {"RBP", REG_RBP}, {"RSP", REG_RSP}},
        {{"R8 ", REG_R8}, {"R9 ", REG_R9}, {"R10", REG_R10}, {"R11", REG_R11}},
        {{"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15}},
        {{"RIP", REG_RIP}, {"CS ", -1}, {"FS ", -2}, {"Flg", REG_EFL}},
    };
    // One slot packs the selectors in 16-bit fields: CS in bits 0-15, GS in 16-31, FS in 32-47.
    uint64_t csgsfs = uint64_t(r[REG_CSGSFS]);
    for (const auto& row : kRows) {
        CLine line;
        line.Text("Registers: ");
        for (int i = 0; i < 4; ++i) {
            uint64_t v = row[i].index == -1   ? (csgsfs & 0xFFFF)
                         : row[i].index == -2 ? ((csgsfs >> 32) & 0xFFFF)
                                              : uint64_t(r[row[i].index]);
            Register(line, row[i].label, v, i == 3);
        }
        line.Flush();
    }
    CrashWriteStack(uintptr_t(r[REG_RBP]), uintptr_t(r[REG_RIP]));

    // End as the signal would: default action, delivered when this handler returns.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // The signal is blocked while its own handler runs, so the raised copy stays pending until the
    // return and then meets the default action.
    if (info == nullptr || info->si_code <= 0)
        raise(sig); // sent by kill/raise/abort: resend it; a fault recurs by itself
}

} // namespace

uint32_t CrashCodeForSignal(int signal, int signalCode)
{
    switch (signal) {
    // A stack overflow also arrives as SIGSEGV, so it is reported as an access violation;
    // 0xC00000FD is not produced here.
    case SIGSEGV:
        return 0xC0000005;
    case SIGBUS:
        return signalCode == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGTRAP:
        return signalCode == TRAP_TRACE ? 0x80000004 : 0x80000003;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTSUB:
            return 0xC000008C;
        // Takes in invalid operations and codes not listed above, such as the 0 of a SIGFPE sent
        // by kill.
        default:
            return 0xC0000090;
        }
    default:
        // SIGABRT ends here; CrashCodeName finds no entry for it, so the report says "Description
        // unavailable".
        return kAbortCode;
    }
}

const char* CrashCodeName(uint32_t code)
{
    for (const SCodeName& c : kCodeNames)
        if (c.code == code)
            return c.name;
    return nullptr;
}

void CrashWriteStack(uintptr_t framePointer, uintptr_t instructionPointer)
{
    Print("\r\nCall stack:\r\n");
    Print(kSeparator);
    uintptr_t fp = framePointer;
    uintptr_t pending = instructionPointer;
    // The first pass prints the instruction pointer and leaves fp alone; each later pass prints
    // the return address at fp and moves up one frame. With instruction pointer A and a frame
    // holding {F2, R1}, the output is A, then R1, and the walk goes on at F2. The bound limits the
    // report to 256 addresses.
    for (int depth = 0; depth < 256; ++depth) {
        if (fp % sizeof(void*) != 0 || !Readable(fp))
            break;
        uintptr_t address = pending;
        const uintptr_t* frame = reinterpret_cast<const uintptr_t*>(fp);
        if (address == 0) {
            address = frame[1];
            uintptr_t next = frame[0];
            // Callers' frames lie at higher addresses, so a link that stays or goes down would
            // loop or is damaged. The value 1 fails the alignment test on the next pass, after
            // this frame's address has been printed.
            if (next <= fp)
                fp = 1; // a chain that does not climb the stack ends at the next step
            else
                fp = next;
        }
        Dl_info dl{};
        // An address outside every loaded module ends the walk.
        if (address == 0 || !dladdr(reinterpret_cast<void*>(address), &dl) || !dl.dli_fname)
            break;
        if (!SameNoCase(dl.dli_fname, g_lastModule)) {
            struct stat st {};
            // The stamp is the module file's modification time in hexadecimal, or 00000000 when
            // stat fails.
            uint64_t stamp = stat(dl.dli_fname, &st) == 0 ? uint64_t(st.st_mtime) : 0;
            CLine line;
            line.Text("Module: ").Text(dl.dli_fname).Text("    Timestamp: ").Hex(stamp, 8).Text("\r\n");
            line.Flush();
            Copy(g_lastModule, sizeof(g_lastModule), dl.dli_fname);
        }
        CLine line;
        line.Text("0x").Hex(address, 16, true).Text("\r\n");
        line.Flush();
        pending = 0;
    }
    Print(kSeparator);
}

std::string CrashReportPath() { return g_reportPath; }

void InstallCrashHandler(const std::string& outputFolder)
{
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) != 0 || !host[0])
        Copy(host, sizeof(host), "localhost");
    std::string path = outputFolder + host + ".err";
    Copy(g_reportPath, sizeof(g_reportPath), path.c_str());
    // Closing the old file makes the next Flush open the new path and write a fresh header there.
    if (g_fd >= 0) {
        close(g_fd);
        g_fd = -1;
    }

    // readlink adds no terminator, so one byte is held back and the zero is placed at the returned
    // length; a failure leaves an empty path.
    ssize_t n = readlink("/proc/self/exe", g_programPath, sizeof(g_programPath) - 1);
    g_programPath[n > 0 ? n : 0] = 0;
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // Taken now because localtime_r is not async-signal-safe; the handler only adds it. At UTC+2
    // it is 7200.
    g_utcOffsetSeconds = local.tm_gmtoff;
    struct stat st {};
    g_programTime[0] = 0;
    if (g_programPath[0] && stat(g_programPath, &st) == 0) {
        time_t t = st.st_mtime;
        tm lt{};
        localtime_r(&t, &lt);
        strftime(g_programTime, sizeof(g_programTime), "%a %b %d %H:%M:%S %Y", &lt);
    }

    // The pipe is made once and kept across calls. Without it Readable returns false for every
    // address, so the call stack section stays empty.
    if (g_probe[0] < 0 && pipe2(g_probe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_probe[0] = g_probe[1] = -1;

    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // An alternate stack lets the handler run even when the fault is that the normal stack is used
    // up; sigaltstack sets it for the calling thread.
    stack_t ss{};
    ss.ss_sp = g_altStack;
    ss.ss_size = sizeof(g_altStack);
    sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = CrashHandler;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals)
        sigaction(s, &sa, nullptr);
}
