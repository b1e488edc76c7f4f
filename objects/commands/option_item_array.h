#pragma once
// The option items of a script command's option list: {text, data, hint}, saveable.
//
// Stream form (little-endian): u32 count, u32 grow step, then per item the text (u32 character
// count and that many UTF-16 characters), u32 data and the hint in the same form as the text.

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "core/io/saved/serializable.h"
#include "core/text/ref_string.h"

struct SOptionItem {
    CRefWString text;
    int32_t data = 0;
    CRefWString hint;
};

class COptionItemArray : public CDynArray<SOptionItem>, public CSerializable {
public:
    // Empties the array, then reads and appends each item; 0 with the stream in its error state
    // on a damaged stream (the items read so far stay).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
};
