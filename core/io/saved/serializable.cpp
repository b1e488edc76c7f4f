/*
 * Reads and writes the root classes' fields, base class first, so a counted object starts with its
 * flags word, then its count.
 */
#include "core/io/saved/serializable.h"

#include "core/io/streams/stream.h"

int CSerializable::Load(CStream*) { return 1; }

int CSerializable::Save(CStream*) { return 1; }

int CPersistent::Load(CStream* stream)
{
    CSerializable::Load(stream);
    stream->Read(&m_flags, sizeof m_flags);
    return 1;
}

int CPersistent::Save(CStream* stream)
{
    CSerializable::Save(stream);
    stream->Write(&m_flags, sizeof m_flags);
    return 1;
}

int CRefPersistent::Load(CStream* stream)
{
    CPersistent::Load(stream);
    // These four bytes must be consumed, or every later field would be read from the wrong place.
    int32_t savedCount = 0;
    stream->Read(&savedCount, sizeof savedCount);
    return 1;
}

int CRefPersistent::Save(CStream* stream)
{
    CPersistent::Save(stream);
    stream->Write(&m_refCount, sizeof m_refCount);
    return 1;
}

int32_t CRefPersistent::Release()
{
    if (m_refCount != 1)
        return --m_refCount;
    // Uninitialise is virtual, so it has to run before delete destroys the derived part.
    if (IsInitialised())
        Uninitialise();
    delete this;
    return 0;
}
