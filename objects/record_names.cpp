/*
 * Saves template references as record names and looks them up again on loading. Both directions go
 * through WriteSavedName and ReadSavedName, so they keep one byte layout.
 */
#include "objects/record_names.h"

#include <cstring>

#include "core/io/stream.h"
#include "objects/object_services.h"

void WriteSavedName(CStream* stream, const char* name)
{
    const uint32_t length = name ? uint32_t(std::strlen(name)) : 0;
    stream->Write(&length, 4);
    if (length)
        stream->Write(name, int(length));
}

bool ReadSavedName(CStream* stream, std::string* name)
{
    // Cleared first, so none or a refused length leaves the string empty.
    name->clear();
    uint32_t length = 0;
    stream->Read(&length, 4);
    if (!stream->IsGood() || length == 0)
        return false;
    if (length > kMaxSavedNameLength) {
        stream->SetError(kStreamRefused);
        return false;
    }
    name->resize(length);
    // The string must already have its full length here, because the read fills its buffer
    // directly.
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
