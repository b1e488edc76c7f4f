#pragma once
// CFileStream: the stream the program opens by file name. Reading goes through the file system:
// the name may be a loose file, an archive member (read at its offset, limited to its size and
// decompressed when stored compressed) or a link; a file with a header yields only its body.
// Writing creates the file in the output folder under a temporary name of the same folder; a
// good close renames it over the target and registers it in the file system, so the new version
// is found by the same name at once. A write that failed deletes only the temporary file: the
// old version of the file stays as it was.
//
// Names written must stay inside the output folder: absolute names and ".." components are
// refused.

#include "core/io/streams/raw_file_stream.h"
#include "core/text/ref_string.h"

#include <cstdarg>
#include <cstdint>
#include <string>

class CFileSystem;

class CFileStream : public CRawFileStream {
public:
    // A closed stream with an empty name. Streams use the program's file system unless one is
    // given.
    explicit CFileStream(CFileSystem* fileSystem = nullptr);
    CFileStream(const char* name, uint32_t mode, CFileSystem* fileSystem = nullptr);
    // Closes the stream: a written file is registered, or deleted when the write failed.
    ~CFileStream() override;

    // 1 or 0. Reading a name that is not registered fails with the error state left at 0.
    int Open(const char* name, uint32_t mode);
    // Opens the file that the file system's key table maps the key to.
    int OpenByKey(const uint8_t key[16], uint32_t mode);
    // Opens for reading the name FormatPathV builds from dir, format and the arguments.
    int OpenFormatted(const char* dir, const char* format, ...);
    int Close() override;
    // A file written under its temporary name reaches the disk once, when a good close is about
    // to rename it over the target: syncs asked for before that (the end of a header's zlib
    // stream, a flush) only hand the bytes to the system, since nothing reads the temporary file
    // and a crash before the rename leaves the old version in place anyway.
    int Sync() override;
    // A file being written whose close leaves the disk sync and the rename over the target to the
    // file system's background commits (CFileSystem::CommitInBackground): the close returns once
    // the bytes are handed to the system. The earlier version stays until the new one is on the
    // disk, and stays for good when the sync fails.
    void SetCommitInBackground(bool background) { m_background = background; }

    const CRefString& GetName() const { return m_name; }
    // The size the file system gave for a file with header information (-1 for a loose file),
    // else the stream size; 2 less when a UTF-16 byte-order mark was skipped.
    int32_t GetDataLength() const { return m_dataLength; }

private:
    CFileSystem& Files() const;

    CFileSystem* m_fileSystem;
    CRefString m_name;
    int32_t m_dataLength = 0;
    std::string m_tempPath;   // writing: the file being written
    std::string m_targetPath; // writing: where a good close puts it
    bool m_closing = false;   // writing: the close's own sync goes to the disk
    bool m_background = false; // writing: the close queues the sync and the rename
};

// out = printf-style formatting of dir + "\" + format when both are non-empty, of the one that
// is not empty otherwise; both empty: out unchanged. dir is part of the format, so it must not
// hold "%".
void FormatPathV(CRefString* out, const char* dir, const char* format, va_list args);

// Whether a name may be written or deleted in the output folder: not empty, not absolute
// (no leading separator, no drive letter) and without ".." components.
bool IsSafeOutputName(const char* name);
