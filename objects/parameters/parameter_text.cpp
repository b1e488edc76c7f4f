/*
 * Reads and writes optional texts in one shared layout, in which an empty string and no text look
 * alike and both come back as none.
 */
#include "objects/parameters/parameter_text.h"

#include "core/io/streams/stream.h"

ParameterText ReadParameterText(CStream& stream, int32_t maxLength, size_t* memoryLeft)
{
    int32_t length = 0;
    if (!stream.Read(&length, 4).IsGood())
        return std::nullopt;
    const int64_t left = stream.GetMaxBytesLeft();
    // The sign test comes before the cast to size_t, where a negative length would turn huge. A
    // negative left skips the comparison with the remaining bytes.
    const bool fits = length >= 0 && length <= maxLength && (left < 0 || length <= left) &&
                      (memoryLeft == nullptr || size_t(length) <= *memoryLeft);
    if (!fits) {
        if (memoryLeft != nullptr)
            *memoryLeft = 0;
        stream.SetError(kStreamRefused);
        return std::nullopt;
    }
    if (memoryLeft != nullptr)
        *memoryLeft -= size_t(length);
    if (length == 0)
        return std::nullopt;
    std::string text(size_t(length), '\0');
    if (!stream.Read(text.data(), length).IsGood())
        return std::nullopt;
    return text;
}

void WriteParameterText(CStream& stream, const ParameterText& text)
{
    const int32_t length = text ? int32_t(text->size()) : 0;
    stream.Write(&length, 4);
    if (length > 0)
        stream.Write(text->data(), length);
}
