#pragma once
// Streams: every byte the program reads or writes (data files, archives, saved games, levels,
// memory images of them) goes through CStream. It owns a 512-byte buffer, a direction, a sticky
// error state and, for the compressed modes, a zlib compressor or decompressor between the
// buffer and the medium. Concrete streams supply only three raw operations over their medium:
// read a block, write a block, sync (CRawFileStream over a disk file, CMemoryStream over a
// caller's memory block, and streams built on those).
//
// Callers test the error state after a batch of operations instead of checking every call: once
// the state is not good, every operation does nothing until Close.

#include <cstdint>

struct z_stream_s;

// Open-mode bits.
constexpr uint32_t kStreamRead = 0x1;
constexpr uint32_t kStreamWrite = 0x2;
constexpr uint32_t kStreamRandomAccess = 0x4;       // positioned raw operations and seeking
constexpr uint32_t kStreamKeepFile = 0x8;           // writing opens an existing file without emptying it
constexpr uint32_t kStreamText = 0x40;              // line-end translation, byte-order-mark detection
constexpr uint32_t kStreamCompressionMask = 0xF000; // nonzero: the data is a zlib stream; when
                                                    // writing, the value >> 12 is the level
constexpr uint32_t kStreamReadCompressed = 0x6001;
constexpr uint32_t kStreamWriteCompressed = 0x6002;

// Error states; the raw operations return the same codes.
constexpr int32_t kStreamGood = 0;
constexpr int32_t kStreamEnd = 1;
constexpr int32_t kStreamRefused = 2; // wrong direction, bad seek, an object that failed
constexpr int32_t kStreamFailed = 4;  // medium, memory or compression failure

// zlib flush values used by Fill and FlushBuffer.
constexpr int kFlushNone = 0;
constexpr int kFlushFull = 3;
constexpr int kFlushFinish = 4;

// ReadToken flags.
constexpr int kTokenCollapseSpace = 1; // white space runs become one blank, trimmed at both ends
constexpr int kTokenQuotes = 2;        // double quotes protect their contents
constexpr int kTokenLineComments = 4;  // "//" comments (only at the start of a line without 8)
constexpr int kTokenBlockComments = 8; // "/* */" comments, and "//" anywhere with 4

class CStreamRoot {
public:
    CStreamRoot() = default;
    CStreamRoot(const CStreamRoot&) = delete;
    CStreamRoot& operator=(const CStreamRoot&) = delete;
    virtual ~CStreamRoot();

    // Mode and error state back to 0; 1.
    virtual int Close();

    uint32_t GetMode() const { return m_mode; }
    int32_t GetError() const { return m_error; }
    // Loaders put a stream into a state of their own (kStreamRefused for a record that does not fit).
    void SetError(int32_t state) { m_error = state; }
    // A stream that forwards its data through this one (an object stream) takes away the
    // compression bits before closing it, so that its idle compressor appends nothing.
    void ClearModeBits(uint32_t bits) { m_mode &= ~bits; }
    bool IsGood() const { return (m_mode & (kStreamRead | kStreamWrite)) != 0 && m_error == kStreamGood; }

protected:
    uint32_t m_mode = 0;
    int32_t m_error = kStreamGood;
};

class CStream : public CStreamRoot {
public:
    static constexpr int kBufferSize = 512;
    // Compressed reading decompresses into a larger buffer: zlib's fast path needs room, and
    // no medium or file layout depends on how much decompressed data is held.
    static constexpr int kInflateBufferSize = 4096;

    CStream() = default;
    // Frees what an open stream holds without writing out: derived classes close first.
    ~CStream() override;

    // Writes out what is buffered (finishing a compressed stream), ends the compressor and frees
    // the buffers. 1 when the stream was open and is still good after the final write-out.
    int Close() override;

    // Raw operations over the medium: move up to *count bytes, store the number moved in *count
    // and return a state (0 ok, 1 end of data, 4 failure). A position of -1 means the medium's
    // current position; any other value is an absolute position in the medium.
    virtual int RawRead(void* buffer, int* count, int position) = 0;
    virtual int RawWrite(const void* buffer, int* count, int position) = 0;
    // 0 or 4.
    virtual int Sync() = 0;

    CStream& Read(void* buffer, int count);
    // As Read; *got is set to the number of bytes copied.
    CStream& ReadCounted(void* buffer, int count, int* got);
    CStream& GetByte(char* out);
    CStream& PutByte(char c);
    CStream& Write(const void* buffer, int count);
    // whence 0 from the data start, 1 from the current position, 2 from the end (the size); any
    // other value counts from the data start. Reading only; sequential streams may only rewind.
    CStream& Seek(int position, int whence);
    CStream& Flush();
    // 1 when one byte can be taken from (put into) the buffer directly, refilling (writing out)
    // first; used by byte-by-byte copy loops.
    int PrepareRead();
    int PrepareWrite();
    // Compressed streams only: ends the current zlib stream (writing) or expects a new one
    // (reading), so that independent zlib streams follow each other in the medium. A reading
    // stream first finishes the current zlib stream; bytes of it that were not read are dropped.
    int RestartCompression();
    // Compressed writing streams only, at the start of a zlib stream (opened, or just after
    // RestartCompression): the deflate level (1 fastest to 9 smallest) of that stream and of those
    // RestartCompression starts after it. 0, and the stream refused, otherwise.
    int SetCompressionLevel(int level);

    // Reads up to the stop byte (consumed, not stored) into dst, NUL-terminated, at most max - 1
    // bytes; the rest of a longer line is skipped. A last line without a stop byte reads like any
    // other: the end state is cleared when something was read.
    CStream& ReadLine(char* dst, int max, char stop);
    // As ReadLine for UTF-16 text (max counts characters); with LF as the stop character a CR
    // right before it is dropped.
    CStream& ReadLineW(char16_t* dst, int max, char16_t stop);
    // Reads one logical line of a text file (comments, quotes and white space as the flags say).
    CStream& ReadToken(char* dst, int max, int flags, int* lines);

    // Writes the common file header (file_header.cpp).
    CStream& WriteHeader(const uint8_t* key, const char* name, uint32_t value, int startCompression);

    int GetDataStart() const { return m_dataStart; }
    // The data length for reading (-1 when unknown; compressed bytes for compressed data); for
    // writing the highest position written.
    int GetSize() const { return m_size; }
    // Position in the (uncompressed) data.
    int GetPosition() const { return m_bufferStart + m_cursor; }
    // Compressed reading: where, relative to the data start, the last zlib stream that the
    // decompressor finished ended; -1 when none has ended.
    int GetCompressedStreamEnd() const { return m_zStreamEnd; }
    // Reading: the bytes left before the end of the data, or -1 when the stream cannot tell (a
    // compressed stream, or a medium of unknown length). Readers check counts and lengths taken
    // from the data against it before they allocate for them.
    int GetBytesLeft() const
    {
        if ((m_mode & kStreamRead) == 0 || (m_mode & kStreamCompressionMask) != 0 || m_size < 0)
            return -1;
        const int left = m_size - GetPosition();
        return left > 0 ? left : 0;
    }
    // Reading: the most bytes the stream can still give, -1 when it cannot tell. A plain stream
    // answers what GetBytesLeft does; a compressed one of known length what its compressed bytes
    // left can expand to at most (deflate never expands more than 1032 : 1), so that a count
    // or length a damaged or hostile file declares is refused before anything is inflated for it.
    int64_t GetMaxBytesLeft() const;

protected:
    // Refused (kStreamFailed) when the stream is already open or in error, for both or neither of read
    // and write, for text with random access, and for writing with a nonzero data start.
    int Open(uint32_t mode, int dataStart, int size);
    // Refills the empty buffer.
    void Fill(int zflush);
    // Writes out the buffer (kFlushNone, kFlushFull or kFlushFinish).
    void FlushBuffer(int zflush);
    // Empties the buffer so that the next read starts again at the data start (and a compressed
    // stream starts decompressing from its first byte).
    void Rewind();
    // Sets the data length once the medium is known (-1: unknown).
    void SetSize(int size) { m_size = size < 0 ? -1 : size; }
    bool IsCompressed() const { return (m_mode & kStreamCompressionMask) != 0; }

private:
    void FillPlain();
    // Decompresses up to capacity bytes into dst; the number produced (0 with the error set).
    int Inflate(uint8_t* dst, int capacity, int zflush);
    void FlushPlain(int zflush);
    void FlushCompressed(int zflush);
    bool WriteOutCompressed();
    void ReleaseState();
    void SkipForward(int target);

    uint8_t* m_buffer = nullptr;
    int m_capacity = kBufferSize;
    int m_valid = 0; // valid bytes (reading) or capacity (writing)
    int m_cursor = 0;
    int m_bufferStart = 0; // data position of the first buffer byte
    int m_size = -1;
    int m_dataStart = 0;
    bool m_reposition = false; // the next raw read goes to data start + buffer start

    z_stream_s* m_zstream = nullptr;
    uint8_t* m_zbuffer = nullptr;
    int m_zcount = 0; // compressed bytes waiting in m_zbuffer (writing)
    int m_zTaken = 0; // compressed bytes taken from the medium (reading)
    int m_zStreamEnd = -1;
    bool m_zEnded = false; // the decompressor reached the end of its zlib stream
};

// Field helpers; little-endian as in memory. Each returns 1 when the stream is still good.
int WriteShort3(CStream& stream, const int16_t values[3]);
int ReadShort3(CStream& stream, int16_t values[3]);
int WriteByte3(CStream& stream, const uint8_t values[3]);
int ReadByte3(CStream& stream, uint8_t values[3]);
int WriteInt4(CStream& stream, const int32_t values[4]);
int ReadInt4(CStream& stream, int32_t values[4]);
