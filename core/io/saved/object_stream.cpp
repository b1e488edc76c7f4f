#include "core/io/saved/object_stream.h"

#include <algorithm>

#include "core/io/saved/serializable.h"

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

CObjectStream::CObjectStream(std::unique_ptr<CStream> base) { Attach(std::move(base)); }

CObjectStream::~CObjectStream()
{
    Detach();
    // Without a base there is nothing to detach, but a load may still hold objects.
    EndLoad();
}

int CObjectStream::Attach(std::unique_ptr<CStream> base)
{
    if (m_base != nullptr || base == nullptr)
        return 0;
    m_base = std::move(base);
    if (!Open(m_base->GetMode(), m_base->GetDataStart(), m_base->GetSize()))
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
    int ok = EndLoad();
    const int32_t failure = wasOpen ? m_error : kStreamGood;
    if (wasOpen && !CStream::Close())
        ok = 0;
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
    m_base.reset();
    m_written.clear();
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

CObjectStream& CObjectStream::ReadReference(CRefPersistent** out) { return ReadObject(out, eCounted); }

CObjectStream& CObjectStream::ReadLink(CRefPersistent** out) { return ReadObject(out, eLink); }

CObjectStream& CObjectStream::ReadHolderLink(CRefPersistent** out) { return ReadObject(out, eHolderLink); }

CObjectStream& CObjectStream::ReadObject(CRefPersistent** out, EReadKind kind)
{
    *out = nullptr;
    uint8_t bytes[4] = {};
    Read(bytes, 4);
    const uint32_t id =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    if (!IsGood()) {
        m_loadFailed = true; // a reference that was expected is missing
        return *this;
    }
    if (id == 0)
        return *this;
    uint32_t index;
    if (auto it = m_read.find(id); it != m_read.end()) {
        index = it->second;
    } else {
        if (m_nesting >= kMaxNesting) {
            m_error = kStreamRefused;
            m_loadFailed = true;
            return *this;
        }
        CRefPersistent* object = g_createFromClassId ? g_createFromClassId(this) : nullptr;
        if (object == nullptr) {
            // A truncated stream keeps its end state; a class id that names no class is refused.
            if (IsGood())
                m_error = kStreamRefused;
            m_loadFailed = true;
            return *this;
        }
        // From here the stream holds the object's first reference until the load ends, whatever
        // its load or its holders do. It is entered before loading, so that references to the
        // object met while it loads (cycles) resolve to it.
        index = uint32_t(m_made.size());
        m_made.push_back({object, false});
        m_read.emplace(id, index);
        m_loading.push_back(index);
        ++m_nesting;
        const int loaded = object->Load(this);
        --m_nesting;
        m_loading.pop_back();
        if (!loaded && IsGood())
            m_error = kStreamRefused;
        if (!IsGood())
            m_loadFailed = true;
    }
    if (!IsGood())
        return *this;
    SMadeObject& made = m_made[index];
    if (kind == eCounted) {
        made.object->AddRef();
        if (m_loading.empty())
            made.takenByCaller = true;
        else
            m_holds.emplace_back(m_loading.back(), index);
    } else if (kind == eHolderLink && !m_loading.empty()) {
        m_holderLinks.emplace_back(index, m_loading.back());
    }
    *out = made.object;
    return *this;
}

bool CObjectStream::EveryObjectIsHeld() const
{
    // Objects that no holder took but the stream itself would be freed as the load ends, under
    // any link that points at them. So would a cycle that nothing outside it holds, later.
    std::vector<uint32_t> holdsFrom(m_holds.size());
    std::vector<uint32_t> firstHold(m_made.size() + 1, 0);
    for (const auto& hold : m_holds)
        ++firstHold[hold.first + 1];
    for (size_t i = 1; i < firstHold.size(); ++i)
        firstHold[i] += firstHold[i - 1];
    std::vector<uint32_t> next(firstHold.begin(), firstHold.end() - 1);
    for (const auto& hold : m_holds)
        holdsFrom[next[hold.first]++] = hold.second;

    std::vector<bool> reached(m_made.size(), false);
    std::vector<uint32_t> pending;
    for (uint32_t i = 0; i < m_made.size(); ++i)
        if (m_made[i].takenByCaller) {
            reached[i] = true;
            pending.push_back(i);
        }
    while (!pending.empty()) {
        const uint32_t holder = pending.back();
        pending.pop_back();
        for (uint32_t k = firstHold[holder]; k < firstHold[holder + 1]; ++k)
            if (!reached[holdsFrom[k]]) {
                reached[holdsFrom[k]] = true;
                pending.push_back(holdsFrom[k]);
            }
    }
    for (uint32_t i = 0; i < m_made.size(); ++i)
        if (!reached[i] || m_made[i].object->m_refCount < 2)
            return false;
    return true;
}

bool CObjectStream::EveryHolderLinkIsHeld() const
{
    if (m_holderLinks.empty())
        return true;
    std::vector<std::pair<uint32_t, uint32_t>> holds = m_holds;
    std::sort(holds.begin(), holds.end());
    for (const auto& link : m_holderLinks)
        if (!std::binary_search(holds.begin(), holds.end(), link))
            return false;
    return true;
}

void CObjectStream::TakeBackLoad()
{
    // First every object drops what it holds and links to, while all of them are still alive
    // (the stream's references keep them), so that no cycle survives and no destructor meets a
    // freed neighbour. A half-loaded object is not an initialised one: its last release must not
    // run the unlinking meant for a whole object in a world.
    for (const SMadeObject& made : m_made) {
        made.object->m_flags &= ~kPersistentInitialised;
        made.object->DropObjectLinks();
    }
}

int CObjectStream::EndLoad()
{
    // Plain reads past the end of the data after the last object (a caller probing for more)
    // do not spoil the objects read before; a failed reference or object load does.
    bool good = !m_loadFailed && (GetError() == kStreamGood || GetError() == kStreamEnd);
    m_loadFailed = false;
    if (m_made.empty())
        return good ? 1 : 0;
    if (good && (!EveryObjectIsHeld() || !EveryHolderLinkIsHeld())) {
        if (IsGood())
            m_error = kStreamRefused;
        good = false;
    }
    if (!good)
        TakeBackLoad();
    // Each object is released once here; the ones nobody else holds are freed. A later read
    // starts a new graph.
    std::vector<SMadeObject> made;
    made.swap(m_made);
    m_read.clear();
    m_holds.clear();
    m_holderLinks.clear();
    for (const SMadeObject& entry : made)
        entry.object->Release();
    return good ? 1 : 0;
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

void ReadObjectHolderLink(CStream* stream, CRefPersistent** out)
{
    *out = nullptr;
    if (auto* objects = dynamic_cast<CObjectStream*>(stream))
        objects->ReadHolderLink(out);
    else if (stream->IsGood())
        stream->SetError(kStreamRefused);
}

void ReadObjectLink(CStream* stream, CRefPersistent** out)
{
    *out = nullptr;
    if (auto* objects = dynamic_cast<CObjectStream*>(stream))
        objects->ReadLink(out);
    else if (stream->IsGood())
        stream->SetError(kStreamRefused);
}
