#pragma once
// The unit template and mesh of the unit benchmarks: one ground unit record ("Rover") that
// stands on the first `landClasses` terrain classes with the given movement word (class 0 with
// pose kind 1 by default), served as the objects' template source and mesh library.

#include <cstdint>

#include "objects/system/object_services.h"
#include "units/unit.h"

namespace benchunits {

constexpr int32_t kRover = 0x10000;

class CBenchMesh : public IObjectMesh {
public:
    void AddRef() override {}
    void Release() override {}
    int GetFrameCount() const override { return 1; }
    int GetHeight() const override { return 64; }
    bool GetSlotPositionAt(int, int, SMapOffset*) const override { return false; }
};

class CBenchRecord : public CTemplateRecord {
public:
    const char* GetName() const override { return "Rover"; }
    int GetValueCount() const override { return 56; }
    int32_t GetValue(int index) const override
    {
        if (index == 0)
            return int32_t(ClassId::Unit);
        if (index == 9 || index == 11 || index == 13 || index == 15)
            return -1;
        if (index >= UnitValue::Passability0 && index < UnitValue::Passability0 + landClasses)
            return 8;
        if (index == UnitValue::Movement)
            return movement;
        return 0;
    }
    const char* GetText(int index) const override { return index == 1 ? "Rover" : nullptr; }

    int landClasses = 1;
    int32_t movement = 1;
};

class CBenchTemplates : public CTemplateSource, public CMeshLibrary {
public:
    const CTemplateRecord* GetRecord(int32_t ref) const override { return ref == kRover ? &record : nullptr; }
    int32_t FindRecordByName(const char*) const override { return kRover; }
    IObjectMesh* GetMesh(const char*, int) override { return &mesh; }
    CBenchRecord record;
    CBenchMesh mesh;
};

} // namespace benchunits
