#include "objects/designs/research_variant.h"

#include <string>

#include "core/io/streams/stream.h"
#include "objects/system/class_registry.h"
#include "objects/system/object_services.h"
#include "objects/parameters/record_names.h"

CResearchVariant::~CResearchVariant()
{
    m_research.SetSize(0, -1, 1);
    m_group = kNoGroup;
}

int CResearchVariant::Save(CStream* stream)
{
    CRefPersistent::Save(stream);
    const int32_t count = m_research.GetCount();
    stream->Write(&count, 4);
    for (int32_t reference : m_research)
        WriteSavedName(stream, ObjectServices::GetResearchName(reference));
    stream->Write(&m_group, 4);
    return 1;
}

int CResearchVariant::Load(CStream* stream)
{
    CRefPersistent::Load(stream);
    int32_t count = 0;
    stream->Read(&count, 4);
    m_research.SetSize(0, -1, 1);
    if (count < 0) { // a damaged file: refused rather than read as an empty list
        stream->SetError(kStreamRefused);
        return 0;
    }
    // Elements are appended as they are read, so a damaged count costs nothing before the
    // stream runs out.
    std::string name;
    for (int32_t i = 0; i < count && stream->IsGood(); ++i) {
        const bool named = ReadSavedName(stream, &name);
        if (stream->IsGood())
            m_research.Add(named ? ObjectServices::FindDataByName(name.c_str()) : -1);
    }
    stream->Read(&m_group, 4);
    return 1;
}

namespace {
TClassRegistration<CResearchVariant> s_registration;
} // namespace
