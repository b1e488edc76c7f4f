#pragma once
// The stream form of arrays:
//   count (u32), grow step (i32; -1 on reading keeps the array's step), then count elements,
//   each in its kind's form: numbers as their little-endian bytes, narrow strings as a u32 length
//   and the bytes, wide strings as a u32 count and UTF-16 characters (0 for an empty string),
//   records through their own Save and Load (serializable ones, or records with
//   Save(CStream&) / Load(CStream&)), other plain records as their raw bytes.
// Loading first releases every element and frees the storage, then appends the elements one by
// one, so a damaged count never allocates more than the stream holds; it stops at the first
// stream error. A grow step below -1 or above kMaxStoredGrowStep is refused (kStreamRefused).
//
// TSaveableArray<Array> gives an array the saveable root's operations (class id 0 unless a
// derived class says otherwise), so that it can be saved as a member of a saved object.

#include <cstdint>
#include <type_traits>

#include "core/containers/dyn_array.h"
#include "core/io/saved/serializable.h"
#include "core/io/streams/stream.h"
#include "core/text/ref_string.h"
#include "core/text/string_stream.h"

template <class T>
int SaveArrayElement(CStream& stream, const T& element)
{
    if constexpr (std::is_same_v<T, CRefString>)
        return WriteString(stream, element);
    else if constexpr (std::is_same_v<T, CRefWString>)
        return WriteWString(stream, element);
    else if constexpr (std::is_base_of_v<CSerializable, T>)
        return const_cast<T&>(element).Save(&stream) != 0 && stream.IsGood() ? 1 : 0;
    else if constexpr (requires(CStream & s) { element.Save(s); })
        return element.Save(stream) != 0 && stream.IsGood() ? 1 : 0;
    else {
        static_assert(std::is_trivially_copyable_v<T>, "no stream form for this element kind");
        return stream.Write(&element, sizeof(T)).IsGood() ? 1 : 0;
    }
}

template <class T>
int LoadArrayElement(CStream& stream, T& element)
{
    if constexpr (std::is_same_v<T, CRefString>)
        return ReadString(stream, element);
    else if constexpr (std::is_same_v<T, CRefWString>)
        return ReadWString(stream, element);
    else if constexpr (std::is_base_of_v<CSerializable, T>)
        return element.Load(&stream) != 0 && stream.IsGood() ? 1 : 0;
    else if constexpr (requires(CStream & s) { element.Load(s); })
        return element.Load(stream) != 0 && stream.IsGood() ? 1 : 0;
    else {
        static_assert(std::is_trivially_copyable_v<T>, "no stream form for this element kind");
        return stream.Read(&element, sizeof(T)).IsGood() ? 1 : 0;
    }
}

// The largest grow step a stream may hold; anything else marks a damaged stream (a huge step
// would make the next growth allocate gigabytes).
constexpr int32_t kMaxStoredGrowStep = 1 << 16;

// Every reader of a saved array checks the stored grow step before an array takes it: -1 (the
// array keeps its own) up to kMaxStoredGrowStep. Anything else refuses the stream as damaged
// (kStreamRefused) and answers false.
constexpr bool IsStoredGrowStep(int32_t growStep) { return growStep >= -1 && growStep <= kMaxStoredGrowStep; }
inline bool AcceptStoredGrowStep(CStream& stream, int32_t growStep)
{
    if (IsStoredGrowStep(growStep))
        return true;
    stream.SetError(kStreamRefused);
    return false;
}

template <class T, class P>
int SaveArray(CStream& stream, const CDynArray<T, P>& array)
{
    const int32_t header[2] = {array.GetCount(), array.GetGrowStep()};
    if (!stream.Write(header, sizeof header).IsGood())
        return 0;
    for (const T& element : array)
        if (SaveArrayElement(stream, element) == 0)
            return 0;
    return 1;
}

template <class T, class P>
int LoadArray(CStream& stream, CDynArray<T, P>& array)
{
    array.RemoveAll();
    uint32_t count = 0;
    int32_t growStep = -1;
    if (!stream.Read(&count, sizeof count).Read(&growStep, sizeof growStep).IsGood())
        return 0;
    if (!AcceptStoredGrowStep(stream, growStep))
        return 0;
    if (growStep != -1)
        array.SetSize(0, growStep, 1);
    for (uint32_t i = 0; i < count; ++i) {
        T element{};
        if (LoadArrayElement(stream, element) == 0)
            return 0;
        array.Add(element);
    }
    return 1;
}

template <class Array>
class TSaveableArray : public Array, public CSerializable {
public:
    using Array::Array;

    int Load(CStream* stream) override { return LoadArray(*stream, static_cast<Array&>(*this)); }
    int Save(CStream* stream) override { return SaveArray(*stream, static_cast<const Array&>(*this)); }
};
