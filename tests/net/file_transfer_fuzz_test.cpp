// Damaged and hostile file transfer messages: the readers of types 1, 2, 5, 6 and 7, and a
// session whose player sends mutated streams (headers, names, sizes, windows, acknowledgements)
// to a peer that is receiving from it and sending to it at the same time.

#include "file_transfer_fixture.h"
#include "support/fuzz.h"

namespace file_transfer_fuzz_test {

using namespace nettest;

std::vector<testsupport::Bytes> Seeds()
{
    const FileKey key = MakeKey(5);
    const std::vector<uint8_t> sequence =
        Concat(SequenceOf("Levels\\A.lnd", KeyedFileBytes(key, RandomBytes(1500, 1))),
               SequenceOf("Levels\\Sub\\B.lnd", KeyedFileBytes(key, {1, 2, 3})));
    const std::vector<std::vector<uint8_t>> chunks = Chunks(sequence, 700);
    std::vector<testsupport::Bytes> seeds;
    std::vector<uint8_t> message;
    const auto id = FileTransfer::kFileTransferId;
    BuildFileStart(id, 100, 0, chunks[0].data(), static_cast<uint32_t>(chunks[0].size()), &message);
    seeds.push_back(message);
    BuildFileStart(id, 2, 0, chunks[0].data(), static_cast<uint32_t>(chunks[0].size()), &message);
    seeds.push_back(message);
    BuildFileChunk(id, 1, chunks[1].data(), static_cast<uint32_t>(chunks[1].size()), &message);
    seeds.push_back(message);
    BuildFileChunk(id, 2, chunks[2].data(), static_cast<uint32_t>(chunks[2].size()), &message);
    seeds.push_back(message);
    BuildFileSlide(id, 0, 2, 2, chunks[2].data(), static_cast<uint32_t>(chunks[2].size()), &message);
    seeds.push_back(message);
    BuildFileResend(id, {0, 1, 2, 99}, &message);
    seeds.push_back(message);
    BuildFileAck(id, 0, 100, &message);
    seeds.push_back(message);
    seeds.push_back({3, 0, 0xF0, 0xF0});
    return seeds;
}

TEST(FileTransferFuzzTest, ReadersKeepEveryViewInsideTheMessage)
{
    testsupport::FuzzReader(Seeds(), 4000, [](const uint8_t* data, size_t size) {
        const auto n = static_cast<uint32_t>(size);
        const auto inside = [&](const uint8_t* p, uint32_t bytes) {
            EXPECT_GE(p, data);
            EXPECT_LE(p + bytes, data + size);
        };
        SFileChunkView chunk;
        if (ReadFileChunk(data, n, &chunk)) {
            inside(chunk.data, chunk.size);
            inside(chunk.message, chunk.messageSize);
        }
        SFileStartView start;
        if (ReadFileStart(data, n, &start)) {
            inside(start.chunk.data, start.chunk.size);
            EXPECT_GE(start.windowSize, 1u);
            EXPECT_LE(start.windowSize, FileTransfer::kMaxWindowChunks);
        }
        SFileSlideView slide;
        if (ReadFileSlide(data, n, &slide)) {
            inside(slide.chunk.data, slide.chunk.size);
        }
        SFileResendView resend;
        if (ReadFileResend(data, n, &resend)) {
            EXPECT_LE(6 + 4 * resend.numbers.size(), size);
        }
        SFileAckView ack;
        ReadFileAck(data, n, &ack);
    });
}

class FileTransferSessionFuzzTest : public FileTransferFixture {};

TEST_F(FileTransferSessionFuzzTest, MutatedStreamsNeverWriteOutsideTheDownloadFolder)
{
    StartTransferSession(2);
    Receiver(1).ExpectFile(MakeKey(5).data());
    // Peer 1 sends a file of its own to peer 0 meanwhile, so that resend requests and
    // acknowledgements meet a live sender.
    WriteKeyedFile(Files(1), "Levels\\Own.lnd", MakeKey(6), RandomBytes(250000, 6), false);
    ASSERT_EQ(Sender(1).SendFileToSlot(Sender(1).FindSlot(Sender(0).LocalId()), "Levels\\Own.lnd"), kFileSending);
    int sent = 0;
    testsupport::FuzzReader(Seeds(), 3000, [&](const uint8_t* data, size_t size) {
        SendRaw(0, 1, std::vector<uint8_t>(data, data + size));
        // A fresh receiver now and then, so that starts and headers are read again.
        if (++sent % 200 == 0) {
            CNetworkLockScope lock(Receiver(1).Lock());
            Receiver(1).RemoveReceiversOfPlayer(Sender(0).LocalId());
        }
        Pump(1);
    });
    Pump(3000);
    EXPECT_TRUE(OnlyDownloadsWritten(1, "Levels/Own.lnd"));
    // Whatever was kept carries the one expected key.
    for (const Received& r : received[1])
        EXPECT_EQ(r.key, MakeKey(5));
}

} // namespace file_transfer_fuzz_test
