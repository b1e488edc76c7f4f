/*
 * Stores option items as a header followed by each item's text, data and hint, and rebuilds the
 * array from that form. Load checks the stored grow step before applying it, then adds items until
 * the count is reached or the stream fails.
 */
#include "objects/commands/option_item_array.h"

#include "core/containers/array_stream.h"
#include "core/io/streams/stream.h"
#include "core/text/string_stream.h"

int COptionItemArray::Load(CStream* stream)
{
    RemoveAll();
    uint32_t count = 0;
    int32_t growStep = 0;
    if (!stream->Read(&count, 4).Read(&growStep, 4).IsGood())
        return 0;
    if (growStep < -1 || growStep > kMaxStoredGrowStep) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    // A stored -1 leaves the array's own grow step in place.
    if (growStep != -1)
        SetSize(0, growStep, 1);
    // Items are appended one at a time, so a damaged count reads no further than the stream.
    for (uint32_t i = 0; i < count; ++i) {
        SOptionItem item;
        ReadWString(*stream, item.text);
        stream->Read(&item.data, 4);
        ReadWString(*stream, item.hint);
        // Tested before Add, so a half-read item is never appended.
        if (!stream->IsGood())
            return 0;
        Add(item);
    }
    return 1;
}

int COptionItemArray::Save(CStream* stream)
{
    const int32_t header[2] = {GetCount(), GetGrowStep()};
    stream->Write(header, sizeof header);
    for (const SOptionItem& item : *this) {
        WriteWString(*stream, item.text);
        stream->Write(&item.data, 4);
        WriteWString(*stream, item.hint);
    }
    return stream->IsGood() ? 1 : 0;
}
