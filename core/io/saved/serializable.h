#pragma once
// The roots of everything that is written into saved games: CSerializable (a class id and the
// two stream operations), CPersistent (a flags word whose bit 0 says the object is initialised)
// and CRefPersistent (a reference count that is saved and loaded with the object, so that a
// restored object graph comes back with the counts it had when saved). Game objects derive from
// CRefPersistent; other saveable records from CSerializable or CPersistent.
//
// Derived classes call the base operation first and then load or save their own fields in the
// same order. Load and save return nonzero on success; the bases' operations return 1 whatever
// the stream state, and callers check the stream.

#include <cstdint>

class CStream;

class CSerializable {
public:
    CSerializable() = default;
    CSerializable(const CSerializable&) = default;
    CSerializable& operator=(const CSerializable&) = default;

    // The class id under which the class registry creates the object when loading; 0 here.
    virtual uint32_t GetClassId() const { return 0; }
    virtual int Load(CStream* stream);
    virtual int Save(CStream* stream);
    virtual ~CSerializable() = default;
};

constexpr uint32_t kPersistentInitialised = 0x1;

class CPersistent : public CSerializable {
public:
    // Reads (writes) the flags word.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;

    virtual void SetInitialised() { m_flags |= kPersistentInitialised; }
    virtual void Uninitialise() { m_flags &= ~kPersistentInitialised; }
    bool IsInitialised() const { return (m_flags & kPersistentInitialised) != 0; }

    // Bit 0: initialised; the other bits belong to derived classes.
    uint32_t m_flags = 0;
};

class CRefPersistent : public CPersistent {
public:
    // Reads (writes) the flags, then the reference count; the count read is skipped.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;

    // The new count.
    int32_t AddRef() { return ++m_refCount; }
    // The new count. The last release uninitialises an initialised object (so that it can unlink
    // itself from the containers that hold it while still whole) and then deletes it.
    int32_t Release();

    // Drops every reference the object holds to other saveable objects, counted or plain, and
    // leaves it empty. Object streams call it on the objects of a failed load before releasing
    // them, so that cycles among them are broken and no destructor reaches a freed neighbour.
    // A class that holds references overrides it and calls its base.
    virtual void DropObjectLinks() {}

    // 1 after construction: the creator's reference.
    int32_t m_refCount = 1;
};
