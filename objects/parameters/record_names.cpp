/*
 * Saves references to records and named data as names and looks those names up again on load. The
 * record and data functions differ only in their lookup; both go through the same name reader and
 * writer, and the array functions hand one of them as a callback to a shared loop. A single
 * reference that comes back as -1 may mean no name, an unknown name or a failed read, so only the
 * stream's state tells damage apart.
 */
#include "objects/parameters/record_names.h"

#include <cstring>

#include "core/io/streams/stream.h"
#include "objects/system/object_services.h"

void WriteSavedName(CStream* stream, const char* name)
{
    const uint32_t length = name ? uint32_t(std::strlen(name)) : 0;
    stream->Write(&length, 4);
    if (length)
        stream->Write(name, int(length));
}

bool ReadSavedName(CStream* stream, std::string* name)
{
    name->clear();
    uint32_t length = 0;
    stream->Read(&length, 4);
    // Length 0 also gives false but leaves the stream good.
    if (!stream->IsGood() || length == 0)
        return false;
    if (length > kMaxSavedNameLength) {
        stream->SetError(kStreamRefused);
        return false;
    }
    // If the read below fails, name keeps its new size with incomplete content, so it counts only
    // after a true result.
    name->resize(length);
    stream->Read(name->data(), int(length));
    return stream->IsGood();
}

void WriteRecordName(CStream* stream, int32_t templateRef)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    WriteSavedName(stream, record ? record->GetName() : nullptr);
}

int32_t ReadRecordName(CStream* stream)
{
    std::string name;
    return ReadSavedName(stream, &name) ? ObjectServices::FindRecordByName(name.c_str()) : -1;
}

void WriteRecordRef(CStream* stream, int32_t templateRef)
{
    // A reference that names no record is saved as none: read back as another record it would
    // silently turn into something else.
    WriteRecordName(stream, templateRef);
}

int32_t ReadRecordRef(CStream* stream) { return ReadRecordName(stream); }

void WriteDataRef(CStream* stream, int32_t dataRef)
{
    WriteSavedName(stream, dataRef < 0 ? nullptr : ObjectServices::GetResearchName(dataRef));
}

int32_t ReadDataRef(CStream* stream)
{
    std::string name;
    return ReadSavedName(stream, &name) ? ObjectServices::FindDataByName(name.c_str()) : -1;
}

namespace {

void WriteRefArray(CStream* stream, const CDynArray<int32_t>& refs, void (*write)(CStream*, int32_t))
{
    const uint32_t count = uint32_t(refs.GetCount());
    stream->Write(&count, 4);
    for (int32_t ref : refs)
        write(stream, ref);
}

bool ReadRefArray(CStream* stream, CDynArray<int32_t>* refs, int32_t (*read)(CStream*))
{
    uint32_t count = 0;
    stream->Read(&count, 4);
    if (!stream->IsGood())
        return false;
    // No saved array comes near this; a larger count is damage, refused before allocating.
    if (count > kMaxSavedRefArrayCount) {
        stream->SetError(kStreamRefused);
        return false;
    }
    // Until here a refusal leaves the old array untouched. The loop below does not stop at an
    // error; the elements after it become -1 and the result is false. An unknown name alone is no
    // error and keeps its slot: three names with the second unknown load as first, -1, third.
    refs->SetSize(int32_t(count));
    for (uint32_t i = 0; i < count; ++i)
        (*refs)[int32_t(i)] = read(stream);
    return stream->GetError() == kStreamGood;
}

} // namespace

void WriteRecordRefArray(CStream* stream, const CDynArray<int32_t>& refs)
{
    WriteRefArray(stream, refs, &WriteRecordRef);
}
bool ReadRecordRefArray(CStream* stream, CDynArray<int32_t>* refs)
{
    return ReadRefArray(stream, refs, &ReadRecordRef);
}
void WriteDataRefArray(CStream* stream, const CDynArray<int32_t>& refs) { WriteRefArray(stream, refs, &WriteDataRef); }
bool ReadDataRefArray(CStream* stream, CDynArray<int32_t>* refs) { return ReadRefArray(stream, refs, &ReadDataRef); }
