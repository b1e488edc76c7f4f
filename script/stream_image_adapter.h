#pragma once
// CStreamImageAdapter: reads and writes a script image through one of the program's streams
// (a saved game's object stream, a file stream). A stream in error refuses further bytes. The
// bytes left are not told (compressed and object streams cannot say); the image reader reads
// big blocks piece by piece, so a damaged count costs no more than the bytes really there.

#include "script/image_stream.h"

class CStream;

class CStreamImageAdapter final : public CImageStream {
public:
    explicit CStreamImageAdapter(CStream& stream) : m_stream(stream) {}
    bool Read(void* buffer, uint32_t count) override;
    bool Write(const void* buffer, uint32_t count) override;

private:
    CStream& m_stream;
};
