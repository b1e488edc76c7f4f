#pragma once
// The file transfer's messages (session message types 1, 2, 5, 6 and 7), all little-endian
// without gaps:
//
//   1 chunk          u32 (transfer id << 16) | 1, u32 chunk bytes n, u32 chunk number, n bytes,
//                    a zero byte: n + 13 bytes
//   2 first chunk    u32 2, u16 transfer id, u32 window size, a whole type-1 chunk (chunk 0):
//                    n + 23 bytes
//   5 window slide   u32 5, u16 transfer id, u32 previous window start, u32 new window start, a
//                    whole type-1 chunk (the first of the new window): n + 27 bytes
//   6 resend request u32 (transfer id << 16) | 6, u16 count k, k x u32 chunk numbers: 6 + 4k
//   7 window ack     u32 7, u16 transfer id, u32 window start, u32 window end: 14 bytes
//
// The readers check every length against the message and refuse what does not fit; the views
// they fill point into the message.

#include <cstdint>
#include <vector>

namespace FileTransfer {
// The transfer id of file sending.
constexpr uint16_t kFileTransferId = 0xF0F0;
// A chunk holds about this many compressed bytes (the last of a sequence fewer).
constexpr uint32_t kChunkBytes = 1024;
constexpr uint32_t kWindowChunks = 100;
constexpr uint32_t kChunkHeaderBytes = 12;
// A window larger than this is refused (the senders use kWindowChunks).
constexpr uint32_t kMaxWindowChunks = 1024;
// What one chunk may inflate to: a sender's chunk holds at most a few hundred flushed pieces of
// at most kChunkBytes each.
constexpr uint32_t kMaxChunkRawBytes = 512 * 1024;
// The resend timer's period.
constexpr uint32_t kResendMs = 1000;
} // namespace FileTransfer

struct SFileChunkView {
    uint16_t transferId = 0;
    uint32_t number = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    // The whole type-1 message (for the receiver's backlog).
    const uint8_t* message = nullptr;
    uint32_t messageSize = 0;
};

struct SFileStartView {
    uint16_t transferId = 0;
    uint32_t windowSize = 0;
    SFileChunkView chunk;
};

struct SFileSlideView {
    uint16_t transferId = 0;
    uint32_t previousStart = 0;
    uint32_t newStart = 0;
    SFileChunkView chunk;
};

struct SFileResendView {
    uint16_t transferId = 0;
    std::vector<uint32_t> numbers;
};

struct SFileAckView {
    uint16_t transferId = 0;
    uint32_t windowStart = 0;
    uint32_t windowEnd = 0;
};

// Builders: the message replaces the bytes of *out.
void BuildFileChunk(uint16_t transferId, uint32_t number, const uint8_t* data, uint32_t size,
                    std::vector<uint8_t>* out);
void BuildFileStart(uint16_t transferId, uint32_t windowSize, uint32_t number, const uint8_t* data, uint32_t size,
                    std::vector<uint8_t>* out);
void BuildFileSlide(uint16_t transferId, uint32_t previousStart, uint32_t newStart, uint32_t number,
                    const uint8_t* data, uint32_t size, std::vector<uint8_t>* out);
void BuildFileResend(uint16_t transferId, const std::vector<uint32_t>& numbers, std::vector<uint8_t>* out);
void BuildFileAck(uint16_t transferId, uint32_t windowStart, uint32_t windowEnd, std::vector<uint8_t>* out);

// Readers: false for a message of another type, a damaged one or one whose lengths do not fit.
bool ReadFileChunk(const uint8_t* message, uint32_t size, SFileChunkView* out);
bool ReadFileStart(const uint8_t* message, uint32_t size, SFileStartView* out);
bool ReadFileSlide(const uint8_t* message, uint32_t size, SFileSlideView* out);
bool ReadFileResend(const uint8_t* message, uint32_t size, SFileResendView* out);
bool ReadFileAck(const uint8_t* message, uint32_t size, SFileAckView* out);
