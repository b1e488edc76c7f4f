#pragma once
// Sessions whose peers each have a file system of their own (a temporary output folder), with
// helpers that write keyed files, read them back, and build a sender's chunk stream by hand for
// the tests of what a receiver does with a stream it did not expect.

#include "core/io/saved/file_header.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "net/transfer/transfer_messages.h"
#include "net_fixture.h"
#include "support/temp_dir.h"

#include <zlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nettest {

inline FileKey MakeKey(uint8_t seed)
{
    FileKey key;
    for (int i = 0; i < 16; ++i)
        key[static_cast<size_t>(i)] = static_cast<uint8_t>(seed * 31 + i + 1);
    return key;
}

// Bytes that do not compress, the same for the same seed.
inline std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> out(size);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& b : out) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    return out;
}

// A plain file with a header that carries only its key.
inline std::vector<uint8_t> KeyedFileBytes(const FileKey& key, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out = {kHeaderSignature[0], kHeaderSignature[1], kHeaderSignature[2], kFileHasKey};
    out.insert(out.end(), key.begin(), key.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// One file of a sender's byte sequence: {1, size, 0, name length}, the name, the bytes.
inline std::vector<uint8_t> SequenceOf(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out(16);
    WriteU32(out.data(), 1);
    WriteU32(out.data() + 4, static_cast<uint32_t>(bytes.size()));
    WriteU32(out.data() + 12, static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

inline std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The sequence cut into pieces of `piece` bytes, each a zlib stream of its own.
inline std::vector<std::vector<uint8_t>> Chunks(const std::vector<uint8_t>& sequence, size_t piece)
{
    std::vector<std::vector<uint8_t>> out;
    for (size_t at = 0; at < sequence.size(); at += piece) {
        const size_t n = std::min(piece, sequence.size() - at);
        uLongf size = compressBound(static_cast<uLong>(n));
        std::vector<uint8_t> chunk(size);
        EXPECT_EQ(compress2(chunk.data(), &size, sequence.data() + at, static_cast<uLong>(n), 6), Z_OK);
        chunk.resize(size);
        out.push_back(std::move(chunk));
    }
    return out;
}

class FileTransferFixture : public NetTest {
protected:
    struct Received {
        int slot = -1;
        FileKey key{};
        bool operator==(const Received& other) const { return slot == other.slot && key == other.key; }
    };

    // A session of n peers (peer 0 hosts), each with an empty file system of its own.
    void StartTransferSession(int n)
    {
        TearDown();
        network.SetLoss({});
        files.clear();
        dirs.clear();
        received.assign(static_cast<size_t>(n), {});
        StartSession(n);
        for (int i = 0; i < n; ++i) {
            dirs.push_back(std::make_unique<testsupport::TempDir>());
            std::filesystem::create_directories(dirs.back()->Path() / "out");
            files.push_back(std::make_unique<CFileSystem>());
            files.back()->SetOutputPath((dirs.back()->Path() / "out").string().c_str());
            CNetSession& session = *peers[static_cast<size_t>(i)]->session;
            session.SetFileSystem(files.back().get());
            auto* list = &received[static_cast<size_t>(i)];
            session.Callbacks().fileReceived = [list](int slot, const uint8_t key[16]) {
                Received r;
                r.slot = slot;
                std::copy(key, key + 16, r.key.begin());
                list->push_back(r);
            };
        }
    }

    CNetSession& Sender(int i) { return *peers[static_cast<size_t>(i)]->session; }
    CNetSession& Receiver(int i) { return *peers[static_cast<size_t>(i)]->session; }
    CFileSystem& Files(int i) { return *files[static_cast<size_t>(i)]; }

    static void WriteKeyedFile(CFileSystem& fs, const char* name, const FileKey& key, const std::vector<uint8_t>& body,
                               bool compressed)
    {
        CFileStream out(name, kStreamWrite, &fs);
        ASSERT_TRUE(out.IsGood());
        out.WriteHeader(key.data(), "Test file", 0x10, compressed ? 1 : 0);
        out.Write(body.data(), static_cast<int>(body.size()));
        ASSERT_EQ(out.Close(), 1);
    }

    // The body of a registered file (its header left out).
    static std::vector<uint8_t> ReadBody(CFileSystem& fs, const char* name)
    {
        CFileStream in(name, kStreamRead, &fs);
        std::vector<uint8_t> out;
        uint8_t block[4096];
        while (in.IsGood()) {
            int got = 0;
            in.ReadCounted(block, sizeof block, &got);
            out.insert(out.end(), block, block + got);
        }
        return out;
    }

    void SendRaw(int from, int to, const std::vector<uint8_t>& message)
    {
        Sender(from).SendToPlayer(message.data(), static_cast<uint32_t>(message.size()), Sender(to).LocalId());
    }

    // The sequence as a sender would send it in one window: a start message, then chunks.
    void SendRawStream(int from, int to, const std::vector<uint8_t>& sequence, size_t piece)
    {
        const std::vector<std::vector<uint8_t>> chunks = Chunks(sequence, piece);
        ASSERT_LT(chunks.size(), FileTransfer::kWindowChunks);
        std::vector<uint8_t> message;
        for (size_t i = 0; i < chunks.size(); ++i) {
            const auto size = static_cast<uint32_t>(chunks[i].size());
            if (i == 0)
                BuildFileStart(FileTransfer::kFileTransferId, FileTransfer::kWindowChunks, 0, chunks[i].data(), size,
                               &message);
            else
                BuildFileChunk(FileTransfer::kFileTransferId, static_cast<uint32_t>(i), chunks[i].data(), size,
                               &message);
            SendRaw(from, to, message);
        }
    }

    bool PumpUntil(const std::function<bool()>& done, int maxSteps)
    {
        for (int i = 0; i < maxSteps; ++i) {
            if (done())
                return true;
            Pump(1);
        }
        return done();
    }

    std::filesystem::path OutDir(int i) const { return dirs[static_cast<size_t>(i)]->Path() / "out"; }

    std::filesystem::path DownloadPath(int i, std::string name)
    {
        std::string relative = Receiver(i).DownloadFolder() + "\\" + name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return OutDir(i) / relative;
    }

    // Every file the peer's folder holds lies in a download folder (or is the one named).
    bool OnlyDownloadsWritten(int i, const std::string& own = "") const
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dirs[static_cast<size_t>(i)]->Path()))
            if (entry.is_regular_file()) {
                const std::string relative = std::filesystem::relative(entry.path(), OutDir(i)).generic_string();
                if (relative.rfind("Downloads/", 0) != 0 && relative != own) {
                    ADD_FAILURE() << relative;
                    return false;
                }
            }
        return true;
    }

    bool DownloadFolderHoldsNoFiles(int i) const
    {
        const std::filesystem::path downloads = OutDir(i) / "Downloads";
        if (!std::filesystem::exists(downloads))
            return true;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(downloads))
            if (entry.is_regular_file())
                return false;
        return true;
    }

    std::vector<std::unique_ptr<testsupport::TempDir>> dirs;
    std::vector<std::unique_ptr<CFileSystem>> files;
    std::vector<std::vector<Received>> received;
};

} // namespace nettest
