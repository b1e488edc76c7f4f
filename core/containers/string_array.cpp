/*
 * Splits text at a separator into string elements and sorts the narrow ones; one template serves
 * both character widths, and the constructors go through the same InsertSplit path.
 */
#include "core/containers/string_array.h"

#include <algorithm>

namespace {

template <class Array, class C>
int32_t SplitInto(Array& array, int32_t index, const C* text, C separator)
{
    if (text == nullptr || *text == 0)
        return 0;
    // Unclamped, an index of -1 would send the first two pieces both to 0, leaving them reversed.
    index = std::clamp(index, 0, array.GetCount());
    int32_t added = 0;
    const C* start = text;
    for (const C* p = text;; ++p) {
        // The terminator closes a piece too, so "a,,b" split at a comma gives "a", "" and "b", and
        // "a," gives "a" and "".
        if (*p == separator || *p == 0) {
            typename Array::value_type piece(start, static_cast<int32_t>(p - start));
            // Pieces keep their text order: from index 2 they land at 2, 3, 4.
            array.InsertAt(index + added, piece);
            ++added;
            if (*p == 0)
                break;
            start = p + 1;
        }
    }
    return added;
}

} // namespace

CStringArray::CStringArray(const char* text, char separator) { InsertSplit(0, text, separator); }

int32_t CStringArray::InsertSplit(int32_t index, const char* text, char separator)
{
    return SplitInto(*this, index, text, separator);
}

void CStringArray::Sort(bool caseSensitive)
{
    // Stable, so that names equal but for case keep their order on every machine.
    if (caseSensitive)
        std::stable_sort(begin(), end(),
                         [](const CRefString& a, const CRefString& b) { return a.Compare(b.GetText()) < 0; });
    else
        std::stable_sort(begin(), end(), [](const CRefString& a, const CRefString& b) {
            return CompareNoCase(a.GetText(), b.GetText()) < 0;
        });
}

CWStringArray::CWStringArray(const char16_t* text, char16_t separator) { InsertSplit(0, text, separator); }

int32_t CWStringArray::InsertSplit(int32_t index, const char16_t* text, char16_t separator)
{
    return SplitInto(*this, index, text, separator);
}
