/*
 * Runs the timed replacement of a part in a unit's mount slot as a state machine stepped by Tick.
 * Begin creates the exchange and Start puts it in the slot with the old part mounted on itself;
 * Tick then opens, counts down, calls SwapParts and closes, and Finish hands the resulting part
 * back. The held part sits at mount index 0 of the exchange and the sub-part at index 0 of that
 * part, and the swap and the slot queries both follow this chain. Ownership is by reference count,
 * so a part that must outlive an unmount is given a reference first.
 */
#include "objects_special/equipment_exchange.h"

#include <type_traits>

#include "core/io/streams/stream.h"
#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/parameters/record_names.h"
#include "objects/system/class_registry.h"
#include "objects/system/object_services.h"

namespace {

// The saved form after the equipment part, one walk for both directions.
struct SExchangeWriter {
    CStream* stream;
    void Word(int32_t& value) { stream->Write(&value, 4); }
    void Record(int32_t& templateRef) { WriteRecordRef(stream, templateRef); }
};

struct SExchangeReader {
    CStream* stream;
    // Cleared before the read, so a read that stores nothing leaves 0 rather than the old value.
    void Word(int32_t& value)
    {
        value = 0;
        stream->Read(&value, 4);
    }
    void Record(int32_t& templateRef) { templateRef = ReadRecordRef(stream); }
};

// An absent template (-1) or one without a record adds no waiting time, so Start can sum both
// without testing them.
int32_t ExchangeTimeOf(int32_t templateRef)
{
    if (templateRef == -1)
        return 0;
    const CTemplateSource* templates = ObjectServices::TemplateSource();
    const CTemplateRecord* record = templates != nullptr ? templates->GetRecord(templateRef) : nullptr;
    return record != nullptr ? record->GetValue(ExchangeValue::ExchangeTime) : 0;
}

// Takes the object mounted on `host` off it and lets it go.
void DropMounted(CGameObject* host)
{
    // Accepts a null or empty host, so SwapParts need not check what the slot held.
    if (host != nullptr && host->GetMountedObject(0, 0) != nullptr)
        host->UnmountIndex(0, 0);
}

} // namespace

// --- start ----------------------------------------------------------------------------------------------

bool CEquipmentExchange::Begin(int32_t exchangeTemplate, CActive* unit, int mode, int slot, int32_t equipment,
                               int32_t subEquipment)
{
    if (unit == nullptr || exchangeTemplate == -1)
        return false;
    CGameObject* made = ObjectServices::World().CreateObjectFromTemplate(exchangeTemplate, unit->GetOwner(), 0);
    auto* exchange = dynamic_cast<CEquipmentExchange*>(made);
    bool started = false;
    if (exchange != nullptr) {
        // The first template is the new part, or the new sub-part when only that is new.
        const int32_t first = (mode & ExchangeMode::NewPart) ? equipment : subEquipment;
        // A second template needs both bits: mode 3 passes (equipment, subEquipment), mode 1
        // (equipment, -1) and mode 2 (subEquipment, -1).
        const int32_t second =
            (mode & (ExchangeMode::NewPart | ExchangeMode::NewSubPart)) == 3 ? subEquipment : -1;
        started = exchange->Start(unit, mode, slot, first, second);
    }
    // The slot holds the exchange now; an exchange that did not start goes with this reference.
    if (made != nullptr)
        made->Release();
    return started;
}

bool CEquipmentExchange::Start(CActive* unit, int mode, int slot, int32_t firstTemplate, int32_t secondTemplate)
{
    if (unit == nullptr || !CActive::IsMountIndex(slot) || unit->GetTemplateValue(ActiveValue::MountPoint0 + slot) == 0)
        return false;
    m_slot = slot;
    m_firstTemplate = firstTemplate;
    m_secondTemplate = secondTemplate;
    m_mode = mode;
    SetAnimationCounter(0);
    MarkStateFlags(2);
    m_phase = ExchangePhase::Opening;
    // Exchange times of 30 and 12 give a wait of 42 ticks; a template of -1 adds 0.
    m_countdown = ExchangeTimeOf(firstTemplate) + ExchangeTimeOf(secondTemplate);

    CGameObject* old = unit->GetMountedObject(slot, 0);
    if (old != nullptr) {
        // The extra reference keeps the old part alive between leaving the unit and being mounted
        // on the exchange, or back in the slot when the exchange cannot be mounted.
        old->AddRef();
        unit->UnmountObject(old, slot);
    }
    const bool mounted = unit->MountObject(this, slot, 0) != 0;
    if (mounted) {
        // The exchange stands in the slot before it receives the old part, because its answers
        // about the held part's place come from its carrier.
        AfterCreate(-1);
        if (old != nullptr)
            MountObject(old, -1, 0);
    } else if (old != nullptr) {
        unit->MountObject(old, slot, 0); // the slot stays as it was
    }
    if (old != nullptr)
        old->Release();
    if (!mounted) {
        m_phase = ExchangePhase::Idle;
        return false;
    }
    ActiveServices::Get().NotifyInterface(unit->GetOwner(), unit, ExchangeNotice::Started);
    return true;
}

// --- what the slot will hold ------------------------------------------------------------------------------

int32_t CEquipmentExchange::GetSlotTypeId()
{
    CGameObject* held = GetMountedObject(0, 0);
    // Once Closing begins the swap is done, so the held part is the answer. Before that, mode 2
    // keeps the held part, and mode 0 gives -1 because the slot will be emptied.
    if (m_phase == ExchangePhase::Closing || !(m_mode & ExchangeMode::NewPart))
        return held != nullptr && (m_phase == ExchangePhase::Closing || (m_mode & ExchangeMode::NewSubPart))
                   ? held->GetTemplateRef()
                   : -1;
    return m_firstTemplate;
}

int32_t CEquipmentExchange::GetSlotDesignId()
{
    CGameObject* held = GetMountedObject(0, 0);
    CGameObject* sub = held != nullptr ? held->GetMountedObject(0, 0) : nullptr;
    if (m_phase == ExchangePhase::Closing)
        return sub != nullptr ? sub->GetTemplateRef() : -1;
    switch (m_mode & 3) {
    case ExchangeMode::NewPart | ExchangeMode::NewSubPart:
        return m_secondTemplate;
    case ExchangeMode::NewPart:
        // The old sub-part is reported only under the family test that SwapParts applies before
        // carrying it over.
        return sub != nullptr && ActiveServices::Get().SameTypeFamily(m_firstTemplate, sub->GetTemplateRef())
                   ? sub->GetTemplateRef()
                   : -1;
    case ExchangeMode::NewSubPart:
        return m_firstTemplate;
    default:
        return -1;
    }
}

void CExchangeDesignRules::GetCombinedPart(CGameObject* part, int32_t* first, int32_t* second)
{
    auto* exchange = dynamic_cast<CEquipmentExchange*>(part);
    if (exchange == nullptr) {
        CUnitDesignRules::GetCombinedPart(part, first, second);
        return;
    }
    *first = exchange->GetSlotTypeId();
    *second = exchange->GetSlotDesignId();
}

// --- the tick --------------------------------------------------------------------------------------------

CActive* CEquipmentExchange::Unit() const { return dynamic_cast<CActive*>(GetCarrier()); }

int CEquipmentExchange::FrameCount() const
{
    const int frames = GetMesh() != nullptr ? GetMesh()->GetFrameCount() : 1;
    return frames < 1 ? 1 : frames;
}

int CEquipmentExchange::Tick(uint32_t /*tickFlags*/)
{
    const int frames = FrameCount();
    const int frame = GetAnimationCounter();
    switch (m_phase) {
    case ExchangePhase::Opening:
        // With 8 frames the counter climbs to 4; the next tick sees 5 > 4 and changes phase,
        // leaving the counter at 4. A one-frame mesh changes phase on its first tick.
        if (frame + 1 > frames / 2)
            m_phase = ExchangePhase::Exchanging;
        else if (frame + 1 < frames)
            SetAnimationCounter(uint8_t(frame + 1));
        return 1;
    case ExchangePhase::Exchanging:
        // A countdown of 3 takes three ticks to reach 0 and swaps on the fourth; 0 swaps on the
        // first tick of this phase.
        if (m_countdown >= 1) {
            --m_countdown;
            return 1;
        }
        MarkStateFlags(4);
        // The phase is already Closing when the parts change, so a slot query made during the swap
        // reports what is mounted.
        m_phase = ExchangePhase::Closing;
        SwapParts(Unit());
        return 1;
    case ExchangePhase::Closing:
        // Goes on from the frame where opening stopped: with 8 frames, 4 climbs to 7 and the
        // following tick finishes.
        if (frame + 1 < frames) {
            SetAnimationCounter(uint8_t(frame + 1));
            return 1;
        }
        // Finish can release the last reference, so no member is touched after it. Without a unit
        // the exchange stays and tries again next tick.
        if (CActive* unit = Unit()) {
            Finish(unit);
            return 0;
        }
        return 1;
    default:
        return 1;
    }
}

// The returned pointer carries no reference of its own; it is good only while the host keeps the
// part mounted.
CGameObject* CEquipmentExchange::MakePart(int32_t templateRef, CActive* unit, CGameObject* host, int code)
{
    if (templateRef == -1 || host == nullptr)
        return nullptr;
    CGameObject* part =
        ObjectServices::World().CreateObjectFromTemplate(templateRef, unit != nullptr ? unit->GetOwner() : nullptr, 0);
    if (part == nullptr)
        return nullptr;
    if (host->MountObject(part, -1, 0) == 0) {
        part->Release();
        return nullptr;
    }
    // Told after mounting: the part finds its bearer and its arc through the host.
    part->AfterCreate(code);
    part->Release(); // the host holds it
    return part;
}

void CEquipmentExchange::SwapParts(CActive* unit)
{
    const int code = unit != nullptr ? unit->FindMountIndex(this) : -1;
    // A sub-part's code is the slot's index plus one; both codes are -1 without a unit.
    const int subCode = code >= 0 ? code + 1 : -1;
    CGameObject* held = GetMountedObject(0, 0);
    switch (m_mode & 3) {
    case ExchangeMode::NewPart | ExchangeMode::NewSubPart:
        // The old sub-part goes along with the part it is mounted on. If the new part cannot be
        // made, the second template is not tried, as it would have no host.
        DropMounted(this);
        if (CGameObject* part = MakePart(m_firstTemplate, unit, this, code))
            MakePart(m_secondTemplate, unit, part, subCode);
        break;
    case ExchangeMode::NewPart: {
        // The old sub-part moves to the new part when that part's family takes it.
        CGameObject* kept = held != nullptr ? held->GetMountedObject(0, 0) : nullptr;
        // Referenced before the unmounts, which could otherwise destroy the sub-part. It must
        // leave the old part before joining the new one, and is let go when the families differ or
        // no part was made.
        if (kept != nullptr)
            kept->AddRef();
        DropMounted(held);
        DropMounted(this);
        CGameObject* part = MakePart(m_firstTemplate, unit, this, code);
        if (kept != nullptr) {
            if (part != nullptr && ActiveServices::Get().SameTypeFamily(part->GetTemplateRef(), kept->GetTemplateRef()))
                part->MountObject(kept, -1, 0);
            kept->Release();
        }
        break;
    }
    case ExchangeMode::NewSubPart:
        // The held part stays and only its sub-part changes; with nothing held, both calls do
        // nothing.
        DropMounted(held);
        MakePart(m_firstTemplate, unit, held, subCode);
        break;
    default:
        DropMounted(this);
        break;
    }
}

void CEquipmentExchange::Finish(CActive* unit)
{
    // The unit's slot holds the last reference but one: this one keeps the object whole to the end.
    AddRef();
    unit->SetFlagBits(ObjectFlag::ReEquipped);
    CGameObject* held = GetMountedObject(0, 0);
    if (held != nullptr) {
        // The part needs this reference while neither the exchange nor the slot holds it. The
        // exchange leaves the slot before the part goes in; with nothing held, the slot stays
        // empty.
        held->AddRef();
        UnmountIndex(0, 0);
    }
    unit->UnmountObject(this, m_slot);
    if (held != nullptr) {
        unit->MountObject(held, m_slot, 0);
        held->Release();
    }
    ActiveServices::Get().NotifyInterface(unit->GetOwner(), unit, ExchangeNotice::Finished);
    Release();
}

// --- placement of the held part ------------------------------------------------------------------------

void CEquipmentExchange::GetMountPoint(CGameObject* /*mounted*/, SMapOffset* out)
{
    // The carrier is asked about the exchange, not the held part, since the exchange is what its
    // slot contains. Without a carrier the output is left untouched.
    if (CGameObject* carrier = GetCarrier())
        carrier->GetMountPoint(this, out);
}

void CEquipmentExchange::GetMountPointAngles(CGameObject* /*mounted*/, int8_t* centre, uint8_t* halfWidth)
{
    if (CGameObject* carrier = GetCarrier())
        carrier->GetMountPointAngles(this, centre, halfWidth);
}

// --- saved form --------------------------------------------------------------------------------------------

template <class Walk>
void CEquipmentExchange::TransferFields(Walk& walk)
{
    // Save and Load share this order, so adding or moving a field changes both and no longer fits
    // existing saves.
    walk.Word(m_phase);
    walk.Word(m_slot);
    walk.Word(m_mode);
    walk.Record(m_firstTemplate);
    walk.Record(m_secondTemplate);
    walk.Word(m_countdown);
}

int CEquipmentExchange::Save(CStream* stream)
{
    if (!CEquipment::Save(stream))
        return 0;
    SExchangeWriter writer{stream};
    TransferFields(writer);
    return stream->IsGood() ? 1 : 0;
}

int CEquipmentExchange::Load(CStream* stream)
{
    if (!CEquipment::Load(stream))
        return 0;
    SExchangeReader reader{stream};
    TransferFields(reader);
    const bool known =
        m_phase >= ExchangePhase::Idle && m_phase <= ExchangePhase::Closing && CActive::IsMountIndex(m_slot);
    if (!stream->IsGood() || !known) {
        // A damaged exchange would swap into a slot the unit does not have.
        stream->SetError(kStreamRefused);
        return 0;
    }
    return 1;
}

namespace {
TClassRegistration<CEquipmentExchange> s_registration;
} // namespace
