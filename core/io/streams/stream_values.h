#pragma once
// Single little-endian values in streams, read and written field by field. Each returns 1 when
// the stream is still good afterwards; a failed read leaves the value as it was.

#include "core/io/streams/stream.h"

#include <bit>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "values are stored as they lie in memory");

template <class T>
int ReadValue(CStream& stream, T& value)
{
    static_assert(std::is_integral_v<T>);
    T v{};
    if (!stream.Read(&v, sizeof v).IsGood())
        return 0;
    value = v;
    return 1;
}

template <class T>
int WriteValue(CStream& stream, T value)
{
    static_assert(std::is_integral_v<T>);
    return stream.Write(&value, sizeof value).IsGood() ? 1 : 0;
}
