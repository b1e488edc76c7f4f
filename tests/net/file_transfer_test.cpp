// Files sent between the players of a session: whole files of several windows over a lossy
// network, queued files, what a receiver refuses (unexpected keys, names that would leave the
// download folder, names too long, files already there), transfers whose first message was lost,
// and transfers cancelled by a departure.

#include "file_transfer_fixture.h"

#include "net/transfer/file_receiver.h"
#include "net/transfer/file_sender.h"

namespace file_transfer_test {

using namespace nettest;

// Checks file sending between peers by what lands in peer 1's received record and on its disk. A
// test either has peer 0's real sender do the work through SendFileToSlot, or plays the sender
// itself with hand-built messages given to SendRaw or SendRawStream. Keys that peer 1 should
// accept are registered with ExpectFile before the first message, and nothing moves until Pump or
// PumpUntil runs the network. The looping tests start a new session per case and count on
// received[1] being empty again each time.
class FileTransferTest : public FileTransferFixture {};

TEST_F(FileTransferTest, FilesOfEverySizeArriveWholeAlsoOverALossyNetwork)
{
    struct SCase {
        const char* name;
        size_t size;
        bool compressed;
        uint32_t dropPerMille;
    };
    const SCase cases[] = {
        {"Levels\\Tiny.lnd", 100, false, 0},        // one type-2 message, no acknowledgement
        {"Levels\\Three.lnd", 300000, false, 0},    // three windows and a part
        {"Scripts\\Packed.qso", 200000, true, 0},   // a body stored compressed
        {"Levels\\Lossy.lnd", 250000, false, 200},  // a fifth of the chunks lost
        {"Levels\\Reorder.lnd", 120000, false, 50}, // lost, delayed and reordered
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartTransferSession(2);
        // One figure serves as the rate per mille for loss, delay and reordering, with delays up
        // to 20 ms: 200 means one message in five for each. Set only once the session is up, so
        // this case's losses hit the transfer and not the joining.
        network.SetLoss({c.dropPerMille, c.dropPerMille, 20, c.dropPerMille, 7});
        // The cast keeps the low byte of the size, which still differs for every case: 100, 224,
        // 64, 144 and 192.
        const FileKey key = MakeKey(static_cast<uint8_t>(c.size));
        const std::vector<uint8_t> body = RandomBytes(c.size, static_cast<uint32_t>(c.size));
        WriteKeyedFile(Files(0), c.name, key, body, c.compressed);
        Receiver(1).ExpectFile(key.data());

        EXPECT_EQ(Sender(0).SendFileToSlot(1, c.name), kFileSending);
        // Must stop the test on failure, because the next line reads received[1][0].
        ASSERT_TRUE(PumpUntil([&] { return received[1].size() == 1; }, 60000));
        // The record holds the slot that peer 1 gives the sender, so it is looked up by id rather
        // than assumed.
        EXPECT_EQ(received[1][0], (Received{Receiver(1).FindSlot(Sender(0).LocalId()), key}));
        // The plain body is compared, so the compressed case must also come out as the original
        // bytes.
        EXPECT_EQ(ReadBody(Files(1), c.name), body);
        // The file lies in the session's download folder and is found by its key.
        CRefString byKey;
        Files(1).GetNameByKey(&byKey, key.data());
        EXPECT_FALSE(byKey.IsEmpty());
        EXPECT_TRUE(std::filesystem::exists(DownloadPath(1, c.name)));
    }
}

TEST_F(FileTransferTest, AFileSentWhileAnotherIsBusyFollowsInTheSameStream)
{
    StartTransferSession(2);
    const FileKey first = MakeKey(1), second = MakeKey(2);
    WriteKeyedFile(Files(0), "Levels\\First.lnd", first, RandomBytes(150000, 1), false);
    WriteKeyedFile(Files(0), "Levels\\Second.lnd", second, RandomBytes(5000, 2), false);
    Receiver(1).ExpectFile(first.data());
    Receiver(1).ExpectFile(second.data());

    // 150000 bytes take more than one window, and no pump runs between these calls, so the first
    // file is still busy when the second is asked for.
    EXPECT_EQ(Sender(0).SendFileToSlot(1, "Levels\\First.lnd"), kFileSending);
    EXPECT_EQ(Sender(0).SendFileToSlot(1, "Levels\\Second.lnd"), kFileQueued);
    // A name without a file is refused at the call itself and must not disturb the queue: exactly
    // two files arrive below.
    EXPECT_EQ(Sender(0).SendFileToSlot(1, "Levels\\Missing.lnd"), kFileRefused);
    ASSERT_TRUE(PumpUntil([&] { return received[1].size() == 2; }, 20000));
    EXPECT_EQ(received[1][0].key, first);
    EXPECT_EQ(received[1][1].key, second);
    // RandomBytes gives the same bytes for the same arguments, so the expected body can simply be
    // made again.
    EXPECT_EQ(ReadBody(Files(1), "Levels\\Second.lnd"), RandomBytes(5000, 2));
}

TEST_F(FileTransferTest, AFullNameQueueRefusesTheFile)
{
    StartTransferSession(2);
    WriteKeyedFile(Files(0), "Levels\\Big.lnd", MakeKey(1), RandomBytes(200000, 1), false);
    WriteKeyedFile(Files(0), "Levels\\Small.lnd", MakeKey(2), {1, 2, 3}, false);
    ASSERT_EQ(Sender(0).SendFileToSlot(1, "Levels\\Big.lnd"), kFileSending);
    // Nothing is pumped here, so Big.lnd stays busy and no name leaves the queue. The same name is
    // queued every time: duplicates take a place each.
    for (size_t i = 0; i < CFileSender::kNameQueueLimit; ++i)
        ASSERT_EQ(Sender(0).SendFileToSlot(1, "Levels\\Small.lnd"), kFileQueued) << i;
    EXPECT_EQ(Sender(0).SendFileToSlot(1, "Levels\\Small.lnd"), kFileRefused);
    // The file being sent is not counted, and the refused call added nothing.
    EXPECT_EQ(Sender(0).FindFileSender(Sender(1).LocalId())->QueuedNames(), CFileSender::kNameQueueLimit);
}

// A hostile or confused sender's stream, written message by message: every refused file is
// passed over by exactly its announced size, so the good file after it arrives intact, and
// nothing is written outside the download folder.
TEST_F(FileTransferTest, RefusedFilesAreSkippedAndTheNextOneArrives)
{
    const FileKey good = MakeKey(9);
    const std::vector<uint8_t> goodFile = KeyedFileBytes(good, RandomBytes(3000, 9));
    struct SCase {
        const char* what;
        std::string name;
        std::vector<uint8_t> bytes;
    };
    // The first seven rows carry the expected key, so it is the name that has to get them refused.
    // The last two have harmless names and fail on the key.
    const std::vector<SCase> cases = {
        {"parent folder", "..\\..\\evil.txt", KeyedFileBytes(good, {1, 2, 3})},
        {"parent folder inside", "Levels\\..\\..\\evil.txt", KeyedFileBytes(good, {1, 2, 3})},
        {"leading backslash", "\\etc\\evil.txt", KeyedFileBytes(good, {1})},
        {"leading slash", "/tmp/evil.txt", KeyedFileBytes(good, {1})},
        {"drive colon", "C:evil.txt", KeyedFileBytes(good, {1})},
        {"name above the limit", std::string(300, 'a'), KeyedFileBytes(good, RandomBytes(2000, 3))},
        {"empty name", "", KeyedFileBytes(good, {5})},
        {"unexpected key", "Levels\\Other.lnd", KeyedFileBytes(MakeKey(77), RandomBytes(500, 4))},
        {"no key at all", "Levels\\Bare.lnd", RandomBytes(700, 5)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        StartTransferSession(2);
        Receiver(1).ExpectFile(good.data());
        const std::vector<uint8_t> sequence =
            Concat(SequenceOf(c.name, c.bytes), SequenceOf("Levels\\Good.lnd", goodFile));
        // Chunks of 600 bytes pay no heed to file borders: the 700 bytes of the bare file have to
        // be skipped across more than one chunk.
        SendRawStream(0, 1, sequence, 600);
        ASSERT_TRUE(PumpUntil([&] { return !received[1].empty(); }, 5000));
        ASSERT_EQ(received[1].size(), 1u);
        EXPECT_EQ(received[1][0].key, good);
        // The key cannot tell the good file from a wrongly accepted one, as most rows share it;
        // the body under this name can. It also shows that a refusal does not use up the expected
        // key.
        EXPECT_EQ(ReadBody(Files(1), "Levels\\Good.lnd"), RandomBytes(3000, 9));
        EXPECT_TRUE(OnlyDownloadsWritten(1));
        // Climbing names could end up above peer 1's directory, so its parent is searched too.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dirs[1]->Path()).parent_path() / "evil.txt"));
    }
}

TEST_F(FileTransferTest, AFileAlreadyDownloadedIsNotWrittenOver)
{
    StartTransferSession(2);
    const FileKey a = MakeKey(1), b = MakeKey(2);
    Receiver(1).ExpectFile(a.data());
    // Both keys are expected, which leaves the taken name as the reason to refuse the second file.
    Receiver(1).ExpectFile(b.data());
    const std::vector<uint8_t> sequence = Concat(SequenceOf("Levels\\Same.lnd", KeyedFileBytes(a, {1, 1, 1})),
                                                 SequenceOf("Levels\\Same.lnd", KeyedFileBytes(b, {2, 2, 2})));
    SendRawStream(0, 1, sequence, 1000);
    // A fixed number of pumps, since waiting for the first arrival would end before a wrongly
    // accepted second file could show.
    Pump(200);
    ASSERT_EQ(received[1].size(), 1u);
    EXPECT_EQ(received[1][0].key, a);
    EXPECT_EQ(ReadBody(Files(1), "Levels\\Same.lnd"), (std::vector<uint8_t>{1, 1, 1}));
}

TEST_F(FileTransferTest, AStreamWhoseFirstMessageWasLostStillArrives)
{
    StartTransferSession(2);
    const FileKey key = MakeKey(4);
    Receiver(1).ExpectFile(key.data());
    const std::vector<uint8_t> file = KeyedFileBytes(key, RandomBytes(5000, 4));
    // Chunk 1 comes first: the receiver, not knowing its window yet, asks for chunk 0, and the
    // start message then sets it up.
    const std::vector<std::vector<uint8_t>> chunks = Chunks(SequenceOf("Levels\\Late.lnd", file), 3000);
    // More than 5000 bytes cut at 3000 give at least two chunks; chunks[1] is read next.
    ASSERT_GE(chunks.size(), 2u);
    std::vector<uint8_t> message;
    BuildFileChunk(FileTransfer::kFileTransferId, 1, chunks[1].data(), static_cast<uint32_t>(chunks[1].size()),
                   &message);
    SendRaw(0, 1, message);
    Pump(5);
    // A lone chunk is enough to create the receiver, but the window size travels in the start
    // message, so the flag must still be clear.
    EXPECT_EQ(Receiver(1).FindFileReceiver(Sender(0).LocalId())->Flags() & CFileReceiver::kWindowKnown, 0u);
    BuildFileStart(FileTransfer::kFileTransferId, 100, 0, chunks[0].data(), static_cast<uint32_t>(chunks[0].size()),
                   &message);
    SendRaw(0, 1, message);
    // Chunks 0 and 1 are already sent; with only two chunks this loop does nothing.
    for (size_t i = 2; i < chunks.size(); ++i) {
        BuildFileChunk(FileTransfer::kFileTransferId, static_cast<uint32_t>(i), chunks[i].data(),
                       static_cast<uint32_t>(chunks[i].size()), &message);
        SendRaw(0, 1, message);
    }
    ASSERT_TRUE(PumpUntil([&] { return received[1].size() == 1; }, 2000));
    EXPECT_EQ(ReadBody(Files(1), "Levels\\Late.lnd"), RandomBytes(5000, 4));
}

TEST_F(FileTransferTest, ChunksOutsideTheWindowAndWrongSlidesAreIgnored)
{
    StartTransferSession(2);
    const FileKey key = MakeKey(6);
    Receiver(1).ExpectFile(key.data());
    // 9000 bytes of body cut at 1000 give at least nine chunks, so indexes 4 and 8 below exist.
    const std::vector<std::vector<uint8_t>> chunks =
        Chunks(SequenceOf("Levels\\W.lnd", KeyedFileBytes(key, RandomBytes(9000, 6))), 1000);
    std::vector<uint8_t> message;
    // A window of four starting at 0 takes chunks 0 to 3, which makes 4 the first number outside
    // it.
    BuildFileStart(FileTransfer::kFileTransferId, 4, 0, chunks[0].data(), static_cast<uint32_t>(chunks[0].size()),
                   &message);
    SendRaw(0, 1, message);
    // Beyond the window of four, and a slide that names the wrong window: both dropped.
    BuildFileChunk(FileTransfer::kFileTransferId, 4, chunks[4].data(), static_cast<uint32_t>(chunks[4].size()),
                   &message);
    SendRaw(0, 1, message);
    BuildFileSlide(FileTransfer::kFileTransferId, 4, 8, 8, chunks[8].data(), static_cast<uint32_t>(chunks[8].size()),
                   &message);
    SendRaw(0, 1, message);
    Pump(5);
    CFileReceiver* receiver = Receiver(1).FindFileReceiver(Sender(0).LocalId());
    ASSERT_NE(receiver, nullptr);
    // Still 0: the slide did not move the window. The empty backlog below shows that chunk 4 was
    // not kept for later either.
    EXPECT_EQ(receiver->WindowStart(), 0u);
    EXPECT_EQ(receiver->Backlog(), 0u);
    EXPECT_TRUE(received[1].empty());
}

TEST_F(FileTransferTest, ADepartureCancelsTheTransferAndLeavesNoPartOfTheFile)
{
    // The third peer leaves peer 1 with company in the session after the sender has gone.
    StartTransferSession(3);
    const FileKey key = MakeKey(3);
    WriteKeyedFile(Files(0), "Levels\\Cut.lnd", key, RandomBytes(400000, 3), false);
    Receiver(1).ExpectFile(key.data());
    ASSERT_EQ(Sender(0).SendFileToSlot(1, "Levels\\Cut.lnd"), kFileSending);
    // Without a receiver in place the departure would have no transfer to cancel and the test
    // would prove nothing.
    ASSERT_TRUE(PumpUntil([&] { return Receiver(1).FindFileReceiver(Sender(0).LocalId()) != nullptr; }, 1000));
    Pump(20);
    // Taken before the session closes, as the receiver is looked up by this id afterwards.
    const uint32_t senderId = Sender(0).LocalId();
    Sender(0).CloseSession();
    ASSERT_TRUE(PumpUntil([&] { return Receiver(1).FindFileReceiver(senderId) == nullptr; }, 5000));
    // Further pumps give a late write or a late arrival the chance to show.
    Pump(50);
    EXPECT_TRUE(received[1].empty());
    EXPECT_FALSE(std::filesystem::exists(DownloadPath(1, "Levels\\Cut.lnd")));
    // Catches a partial file left under another name, which the check of Cut.lnd would miss.
    EXPECT_TRUE(DownloadFolderHoldsNoFiles(1));
}

} // namespace file_transfer_test
