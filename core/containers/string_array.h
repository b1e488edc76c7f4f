#pragma once
// Arrays of counted strings (each element holds one reference of its string block), with
// splitting of a text at a separator and sorting.

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "core/text/ref_string.h"

class CStringArray : public CDynArray<CRefString> {
public:
    CStringArray() = default;
    // The pieces of text between separators, in order; two separators in a row or one at either
    // end give empty pieces; an empty or null text gives an empty array.
    CStringArray(const char* text, char separator);

    // Inserts the pieces of text (as above) before index; returns how many were added.
    int32_t InsertSplit(int32_t index, const char* text, char separator);

    // Ascending: by byte value when caseSensitive, otherwise ignoring the case of A-Z.
    void Sort(bool caseSensitive);
};

class CWStringArray : public CDynArray<CRefWString> {
public:
    CWStringArray() = default;
    CWStringArray(const char16_t* text, char16_t separator);

    int32_t InsertSplit(int32_t index, const char16_t* text, char16_t separator);
};
