/*
 * Translates between the transfer's values and its byte messages. The builders append fields one
 * after another to a cleared vector, and the first-chunk and slide messages end in a complete
 * chunk message made by the same AppendChunk that builds a plain one. The readers mirror this:
 * they check the outer fields, then hand the rest to ReadFileChunk. Nothing is kept between calls,
 * and a reader that returns false may already have filled part of its view.
 */
#include "net/transfer/transfer_messages.h"

#include "net/session_messages.h"

namespace {

// Where the nested chunk begins: 4 + 2 + 4 = 10 bytes after type, id and window size, and 4 + 2 +
// 4 + 4 = 14 after type, id and two window starts. Changing the fields in a builder means changing
// these too.
constexpr uint32_t kStartChunkOffset = 10;
constexpr uint32_t kSlideChunkOffset = 14;

void PutU32(std::vector<uint8_t>* out, uint32_t v)
{
    const size_t at = out->size();
    out->resize(at + 4);
    WriteU32(out->data() + at, v);
}

void PutU16(std::vector<uint8_t>* out, uint32_t v)
{
    const size_t at = out->size();
    out->resize(at + 2);
    WriteU16(out->data() + at, v);
}

// The size field counts the data alone, not the closing zero byte: 5 data bytes give 12 + 5 + 1 =
// 18 bytes. The data must not lie inside *out, because the builders clear it first and appending
// may move its storage.
void AppendChunk(uint16_t transferId, uint32_t number, const uint8_t* data, uint32_t size, std::vector<uint8_t>* out)
{
    PutU32(out, static_cast<uint32_t>(transferId) << 16 | SessionMsg::kFileChunk);
    PutU32(out, size);
    PutU32(out, number);
    if (size != 0)
        out->insert(out->end(), data, data + size);
    out->push_back(0);
}

} // namespace

void BuildFileChunk(uint16_t transferId, uint32_t number, const uint8_t* data, uint32_t size,
                    std::vector<uint8_t>* out)
{
    out->clear();
    AppendChunk(transferId, number, data, size, out);
}

void BuildFileStart(uint16_t transferId, uint32_t windowSize, uint32_t number, const uint8_t* data, uint32_t size,
                    std::vector<uint8_t>* out)
{
    out->clear();
    PutU32(out, SessionMsg::kFileStart);
    PutU16(out, transferId);
    PutU32(out, windowSize);
    AppendChunk(transferId, number, data, size, out);
}

void BuildFileSlide(uint16_t transferId, uint32_t previousStart, uint32_t newStart, uint32_t number,
                    const uint8_t* data, uint32_t size, std::vector<uint8_t>* out)
{
    out->clear();
    PutU32(out, SessionMsg::kFileWindowSlide);
    PutU16(out, transferId);
    PutU32(out, previousStart);
    PutU32(out, newStart);
    AppendChunk(transferId, number, data, size, out);
}

// The count has 16 bits, which is ample for the gaps of one window of at most 1024 chunks. Three
// numbers make 6 + 12 = 18 bytes.
void BuildFileResend(uint16_t transferId, const std::vector<uint32_t>& numbers, std::vector<uint8_t>* out)
{
    out->clear();
    PutU32(out, static_cast<uint32_t>(transferId) << 16 | SessionMsg::kFileResendRequest);
    PutU16(out, static_cast<uint32_t>(numbers.size()));
    for (uint32_t number : numbers)
        PutU32(out, number);
}

void BuildFileAck(uint16_t transferId, uint32_t windowStart, uint32_t windowEnd, std::vector<uint8_t>* out)
{
    out->clear();
    PutU32(out, SessionMsg::kFileWindowAck);
    PutU16(out, transferId);
    PutU32(out, windowStart);
    PutU32(out, windowEnd);
}

bool ReadFileChunk(const uint8_t* message, uint32_t size, SFileChunkView* out)
{
    if (message == nullptr || size < FileTransfer::kChunkHeaderBytes)
        return false;
    const uint32_t first = ReadU32(message);
    if ((first & 0xFFFF) != SessionMsg::kFileChunk)
        return false;
    const uint32_t bytes = ReadU32(message + 4);
    // The trailing zero byte is not required; the chunk bytes are.
    if (bytes > size - FileTransfer::kChunkHeaderBytes)
        return false;
    out->transferId = static_cast<uint16_t>(first >> 16);
    out->size = bytes;
    out->number = ReadU32(message + 8);
    out->data = message + FileTransfer::kChunkHeaderBytes;
    out->message = message;
    // Leaves out the closing zero byte even when it is there, so the stored length can be read
    // again by this same function.
    out->messageSize = FileTransfer::kChunkHeaderBytes + bytes;
    return true;
}

bool ReadFileStart(const uint8_t* message, uint32_t size, SFileStartView* out)
{
    if (message == nullptr || size < kStartChunkOffset || ReadU32(message) != SessionMsg::kFileStart)
        return false;
    out->transferId = ReadU16(message + 4);
    out->windowSize = ReadU32(message + 6);
    // A window of 0 chunks or of more than 1024 is refused here, before the nested chunk is looked
    // at.
    if (out->windowSize == 0 || out->windowSize > FileTransfer::kMaxWindowChunks)
        return false;
    return ReadFileChunk(message + kStartChunkOffset, size - kStartChunkOffset, &out->chunk);
}

bool ReadFileSlide(const uint8_t* message, uint32_t size, SFileSlideView* out)
{
    if (message == nullptr || size < kSlideChunkOffset || ReadU32(message) != SessionMsg::kFileWindowSlide)
        return false;
    out->transferId = ReadU16(message + 4);
    out->previousStart = ReadU32(message + 6);
    out->newStart = ReadU32(message + 10);
    return ReadFileChunk(message + kSlideChunkOffset, size - kSlideChunkOffset, &out->chunk);
}

bool ReadFileResend(const uint8_t* message, uint32_t size, SFileResendView* out)
{
    if (message == nullptr || size < 6)
        return false;
    const uint32_t first = ReadU32(message);
    if ((first & 0xFFFF) != SessionMsg::kFileResendRequest)
        return false;
    const uint32_t count = ReadU16(message + 4);
    // Dividing the room avoids overflow in a product: 16 bytes leave 10 after the header, so a
    // count of 2 passes and 3 fails. The check precedes the resize, and the numbers are copied, so
    // they outlive the message.
    if (count > (size - 6) / 4)
        return false;
    out->transferId = static_cast<uint16_t>(first >> 16);
    out->numbers.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        out->numbers[i] = ReadU32(message + 6 + 4 * i);
    return true;
}

bool ReadFileAck(const uint8_t* message, uint32_t size, SFileAckView* out)
{
    if (message == nullptr || size < 14 || ReadU32(message) != SessionMsg::kFileWindowAck)
        return false;
    out->transferId = ReadU16(message + 4);
    out->windowStart = ReadU32(message + 6);
    out->windowEnd = ReadU32(message + 10);
    return true;
}
