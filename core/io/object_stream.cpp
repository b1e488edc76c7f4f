#include "core/io/object_stream.h"

#include "core/io/serializable.h"

namespace {

WriteClassIdFunction g_writeClassId = nullptr;
CreateFromClassIdFunction g_createFromClassId = nullptr;

void WriteId(CStream& stream, uint32_t id)
{
    const uint8_t bytes[4] = {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)};
    stream.Write(bytes, 4);
}

} // namespace

void SetObjectStreamClassIo(WriteClassIdFunction write, CreateFromClassIdFunction read)
{
    g_writeClassId = write;
    g_createFromClassId = read;
}

CObjectStream::CObjectStream() = default;

CObjectStream::CObjectStream(CStream* base) { Attach(base); }

CObjectStream::~CObjectStream()
{
    Detach();
}

int CObjectStream::Attach(CStream* base)
{
    if (m_base != nullptr || base == nullptr)
        return 0;
    m_base = base;
    if (!Open(base->GetMode(), base->GetDataStart(), base->GetSize()))
        return 0;
    TakeBaseState();
    return 1;
}

void CObjectStream::TakeBaseState()
{
    if (m_base->GetError() != kStreamGood)
        m_error = m_base->GetError();
}

int CObjectStream::Detach()
{
    if (m_base == nullptr)
        return 1;
    const bool wasOpen = (m_mode & (kStreamRead | kStreamWrite)) != 0;
    const int32_t failure = wasOpen ? m_error : kStreamGood;
    int ok = wasOpen ? CStream::Close() : 1;
    // A failure of the object stream is the base's failure too, so that a written file is not
    // kept as if it were good.
    if (failure != kStreamGood && failure != kStreamEnd && m_base->GetError() == kStreamGood)
        m_base->SetError(failure);
    // The base's idle compressor must not append a zlib stream of its own.
    m_base->ClearModeBits(kStreamCompressionMask);
    if (!m_base->Close())
        ok = 0;
    m_mode = m_base->GetMode();
    m_error = m_base->GetError();
    delete m_base;
    m_base = nullptr;
    m_written.clear();
    m_read.clear();
    m_nextId = 0;
    return ok;
}

int CObjectStream::RawRead(void* buffer, int* count, int position)
{
    if (m_base == nullptr) {
        *count = 0;
        return kStreamFailed;
    }
    const int state = m_base->RawRead(buffer, count, position);
    TakeBaseState();
    return state;
}

int CObjectStream::RawWrite(const void* buffer, int* count, int position)
{
    if (m_base == nullptr) {
        *count = 0;
        return kStreamFailed;
    }
    const int state = m_base->RawWrite(buffer, count, position);
    TakeBaseState();
    return state;
}

int CObjectStream::Sync()
{
    if (m_base == nullptr)
        return kStreamFailed;
    const int state = m_base->Sync();
    TakeBaseState();
    return state;
}

CObjectStream& CObjectStream::WriteReference(CRefPersistent* object)
{
    if (object == nullptr) {
        WriteId(*this, 0);
        return *this;
    }
    auto [it, inserted] = m_written.try_emplace(object, m_nextId + 1);
    WriteId(*this, it->second);
    if (!inserted)
        return *this; // the reader already knows the object
    ++m_nextId;
    if (!IsGood())
        return *this;
    if (g_writeClassId == nullptr || !g_writeClassId(this, object)) {
        // Without its class id the object could never be read back: the save fails here
        // rather than leaving a stream that only fails when it is loaded.
        if (IsGood())
            m_error = kStreamRefused;
        return *this;
    }
    if (m_nesting >= kMaxNesting) {
        m_error = kStreamRefused;
        return *this;
    }
    ++m_nesting;
    const int saved = object->Save(this);
    --m_nesting;
    if (!saved && IsGood())
        m_error = kStreamRefused;
    return *this;
}

CObjectStream& CObjectStream::ReadReference(CRefPersistent** out)
{
    *out = nullptr;
    uint8_t bytes[4] = {};
    Read(bytes, 4);
    const uint32_t id =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    if (!IsGood() || id == 0)
        return *this;
    if (auto it = m_read.find(id); it != m_read.end()) {
        *out = it->second;
        return *this;
    }
    if (m_nesting >= kMaxNesting) {
        m_error = kStreamRefused;
        return *this;
    }
    CRefPersistent* object = g_createFromClassId ? g_createFromClassId(this) : nullptr;
    if (object == nullptr) {
        // A truncated stream keeps its end state; a class id that names no class is refused.
        if (IsGood())
            m_error = kStreamRefused;
        return *this;
    }
    // Entered before loading, so that references to the object met while it loads resolve to it.
    m_read.emplace(id, object);
    ++m_nesting;
    const int loaded = object->Load(this);
    --m_nesting;
    if (!loaded) {
        m_read.erase(id);
        delete object;
        if (IsGood())
            m_error = kStreamRefused;
        return *this;
    }
    if (IsGood())
        *out = object;
    return *this;
}

void WriteObjectReference(CStream* stream, CRefPersistent* object)
{
    if (auto* objects = dynamic_cast<CObjectStream*>(stream))
        objects->WriteReference(object);
    else if (stream->IsGood())
        stream->SetError(kStreamRefused);
}

void ReadObjectReference(CStream* stream, CRefPersistent** out)
{
    *out = nullptr;
    if (auto* objects = dynamic_cast<CObjectStream*>(stream))
        objects->ReadReference(out);
    else if (stream->IsGood())
        stream->SetError(kStreamRefused);
}
