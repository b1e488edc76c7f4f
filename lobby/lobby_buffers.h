#pragma once
// The two framings of a lobby connection:
//   CLobbyBlockBuffer: one handshake block being sent or received, with the position reached.
//   CLobbyLineBuffer: NUL-terminated 8-bit lines queued for sending or received and not yet
//     split. Popping lines moves a start offset (the bytes are moved down only once half the
//     storage is behind it), growth is geometric and the search for the next NUL resumes where
//     the last one stopped, so a burst of many lines costs time in proportion to its bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CLobbyBlockBuffer {
public:
    // A copy of the bytes, from the start. Refused (false, nothing changed) while a previous
    // block is not finished; otherwise true when size is not 0.
    bool SetFrom(const uint8_t* data, uint32_t size);
    // size zeroed bytes to be filled; the same refusal rule (false only when refused).
    bool Allocate(uint32_t size);
    // Forgets the block, finished or not.
    void Reset();

    uint8_t* Remaining() { return m_data.data() + m_position; }
    uint32_t RemainingSize() const { return uint32_t(m_data.size()) - m_position; }
    // Moves the position on by n (kept within the block); true when the block is complete.
    bool Advance(uint32_t n);
    // No block, or its last byte done.
    bool IsFinished() const { return !m_held || m_position == m_data.size(); }
    bool IsHeld() const { return m_held; }
    const uint8_t* Data() const { return m_data.data(); }
    uint32_t Size() const { return uint32_t(m_data.size()); }
    uint32_t Position() const { return m_position; }

private:
    std::vector<uint8_t> m_data;
    uint32_t m_position = 0;
    bool m_held = false;
};

class CLobbyLineBuffer {
public:
    // maxLine: the longest line popped (bytes without the NUL); longer ones are dropped.
    explicit CLobbyLineBuffer(size_t maxLine);

    // Sending: the text and its NUL.
    void AppendLine(std::string_view text);
    // Receiving: raw bytes. A partial line that already passes maxLine is dropped at once, and
    // so is the rest of it as it arrives, up to its NUL.
    void AppendBytes(const uint8_t* data, size_t size);

    // Whether a complete line waits.
    bool HasLine();
    // The next complete line without its NUL (valid until the buffer changes); false when none
    // is complete. Lines longer than maxLine are dropped on the way and counted.
    bool PopLine(std::string_view* line);
    // Removes the first n bytes (all when n is larger); true when the buffer became empty.
    bool Drop(size_t n);
    void Clear();

    const uint8_t* Data() const { return m_bytes.data() + m_start; }
    size_t Length() const { return m_bytes.size() - m_start; }
    // Bytes of storage (grows, never shrinks).
    size_t Capacity() const { return m_bytes.capacity(); }
    size_t DroppedLines() const { return m_dropped; }

private:
    void Compact();

    std::vector<uint8_t> m_bytes;
    size_t m_start = 0;     // first byte held
    size_t m_scanned = 0;   // bytes from m_start known to hold no NUL
    size_t m_tailStart = 0; // first byte after the last NUL held (the partial line)
    size_t m_maxLine;
    bool m_skipping = false; // dropping the rest of an oversized line
    size_t m_dropped = 0;
};
