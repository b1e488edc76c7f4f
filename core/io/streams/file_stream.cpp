/*
 * Opens, reads and writes files by name. A read is resolved by the file system to a path, offset
 * and size that the raw stream then opens. A write goes to a temporary file, and Close decides its
 * fate: renamed over the target at once, queued for the background, or removed. A non-empty
 * m_tempPath marks a write in progress, and both Sync and Close choose their path by it.
 */
#include "core/io/streams/file_stream.h"

#include "core/io/files/file_system.h"
#include "platform/file/disk.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Temporary files are named after the target, so a crash leaves them beside it where they are
// easy to recognise: "<target>.<n>.part".
std::string TemporaryPathFor(const std::string& target)
{
    // Shared by all streams of the process, so two of them writing the same target at once get
    // different temporary names.
    static std::atomic<uint32_t> counter{0};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%u.part", counter.fetch_add(1) + 1);
    return target + suffix;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

} // namespace

bool IsSafeOutputName(const char* name)
{
    if (name == nullptr || name[0] == 0 || IsSeparator(name[0]) || (name[0] != 0 && name[1] == ':'))
        return false;
    const char* component = name;
    for (const char* p = name;; ++p) {
        if (*p == 0 || IsSeparator(*p)) {
            const size_t length = static_cast<size_t>(p - component);
            // Whole components are compared: "a\..\b" is refused, while "..a" has length 3 and
            // passes. The terminator ends a component too, so "a\.." is caught.
            if (length == 2 && component[0] == '.' && component[1] == '.')
                return false;
            if (*p == 0)
                return true;
            component = p + 1;
        }
    }
}

void FormatPathV(CRefString* out, const char* dir, const char* format, va_list args)
{
    const bool hasDir = dir != nullptr && dir[0] != 0;
    const bool hasFormat = format != nullptr && format[0] != 0;
    if (!hasDir && !hasFormat)
        return;
    // The joined text is itself the format: dir "save" and format "%d.dat" give "save\%d.dat".
    CRefString full(hasDir ? dir : format);
    if (hasDir && hasFormat) {
        full += "\\";
        full += format;
    }
    out->FormatV(full.GetText(), args);
}

CFileStream::CFileStream(CFileSystem* fileSystem) : m_fileSystem(fileSystem) {}

CFileStream::CFileStream(const char* name, uint32_t mode, CFileSystem* fileSystem) : m_fileSystem(fileSystem)
{
    Open(name, mode);
}

CFileStream::~CFileStream() { Close(); }

CFileSystem& CFileStream::Files() const { return m_fileSystem != nullptr ? *m_fileSystem : FileSystem(); }

int CFileStream::Open(const char* name, uint32_t mode)
{
    if ((mode & kStreamWrite) != 0) {
        CFileSystem& files = Files();
        // Refusing an already open stream here, before the paths are assigned, keeps the names of
        // a write in progress intact.
        if (GetMode() != 0 || files.GetOutputPath().IsEmpty() || !IsSafeOutputName(name)) {
            m_error = kStreamFailed;
            return 0;
        }
        m_name = name;
        CRefString target(files.GetOutputPath());
        target += name;
        m_targetPath = platform::ResolvePathNoCase(target.GetText());
        m_tempPath = TemporaryPathFor(m_targetPath);
        m_dataLength = 0;
        if (CRawFileStream::Open(m_tempPath.c_str(), mode, 0, -1) == 0) {
            platform::RemoveFile(m_tempPath.c_str());
            m_tempPath.clear();
            return 0;
        }
        return 1;
    }

    SFileInfo info;
    const char* path = Files().FindFile(name, &info);
    if (path == nullptr)
        return 0;
    m_name = name;
    const bool headed = info.HasHeaderInfo();
    uint32_t used = mode;
    // The caller's mode is replaced for a file with a header, so the text check below tests mode,
    // not used.
    if (headed)
        used = kStreamRead | ((info.flags & 0x01) != 0 ? 0x6000u : 0u);
    if (CRawFileStream::Open(path, used, info.offset, info.size) == 0)
        return 0;
    m_dataLength = headed ? info.size : GetSize();
    if (headed && (mode & kStreamText) != 0) {
        if (DetectTextEncoding() == 0)
            return 0;
        if (m_encoding == kTextUtf16)
            m_dataLength -= 2;
    }
    return 1;
}

int CFileStream::OpenByKey(const uint8_t key[16], uint32_t mode)
{
    CRefString name;
    Files().GetNameByKey(&name, key);
    return Open(name.GetText(), mode);
}

int CFileStream::OpenFormatted(const char* dir, const char* format, ...)
{
    CRefString name;
    va_list args;
    va_start(args, format);
    FormatPathV(&name, dir, format, args);
    va_end(args);
    return Open(name.GetText(), kStreamRead);
}

int CFileStream::Sync()
{
    if (!m_tempPath.empty() && (!m_closing || m_background))
        return kStreamGood;
    return CRawFileStream::Sync();
}

int CFileStream::Close()
{
    // Reading, never opened or already closed: a second Close, such as the destructor's, finds the
    // path empty and cannot rename or remove anything again.
    if (m_tempPath.empty())
        return CRawFileStream::Close();
    // A written file: only a good stream whose last bytes reached the disk replaces the target.
    const bool good = IsGood();
    // good was taken before closing, so an earlier write error still prevents the commit when the
    // close itself succeeds.
    if (good && m_background) {
        // The last bytes go to the system here; the sync, the close and the rename follow on the
        // file system's worker.
        const bool flushed = CStream::Close() != 0;
        // Only the base close has run, so m_file is still open for the worker to take over. The
        // moved-from string is cleared explicitly because a move leaves its content unspecified.
        std::string temp = std::move(m_tempPath);
        m_tempPath.clear();
        m_encoding = kTextNone;
        if (!flushed) {
            m_file.Close();
            platform::RemoveFile(temp.c_str());
            return 0;
        }
        Files().CommitInBackground(m_file, std::move(temp), m_targetPath, m_name.GetText());
        return 1;
    }
    // Lets the sync made during this close pass through Sync to the disk.
    m_closing = true;
    const bool closed = CRawFileStream::Close() != 0;
    m_closing = false;
    const std::string temp = std::move(m_tempPath);
    m_tempPath.clear();
    // The tests run in order: no rename without a good, closed file, and no registration before
    // the rename. Any failure falls through to removing the temporary file.
    if (good && closed && platform::RenameFile(temp.c_str(), m_targetPath.c_str())) {
        Files().RegisterPath(Files().GetOutputPath().GetText(), m_name.GetText());
        return 1;
    }
    platform::RemoveFile(temp.c_str());
    return 0;
}
