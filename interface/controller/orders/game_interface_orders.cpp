// The order path of the interface controller: orders, batches and unit designs go straight to
// the controlled world player in a game without a session; in a session they are packed into
// payloads, handed to the session, and applied by every peer (the sender included) when the
// session executes their turn. The payload layouts are in net_messages.h.
//
// A session peer keeps, for every player, the unit list of that player's last order; an order
// carries only the change against it (the unit-list modes). The sender changes its own list only
// once the session has taken the message, so a message the session refuses leaves the sender and
// the peers in agreement.

#include "interface/controller/game_interface.h"

#include "interface/session/net_messages.h"
#include "interface/session/order_session.h"
#include "interface/layout/viewport_placement.h"
#include "objects/commands/command.h"
#include "objects/commands/command_info.h"
#include "objects/designs/unit_design.h"
#include "objects/map_object.h"
#include "objects/system/object_services.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/services/object_id_registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Class id bit tested before an object is cast to CMapObject.
constexpr uint32_t kMapObjectBit = 0x1;
// Units of a received order: live active map objects.
constexpr uint32_t kActiveMapObject = 0x101;

// The one unit of an order that names a single unit.
CObjectRefArray& SingleUnitList()
{
    // One list is reused by every call. IssueCommand empties it before and after use, so no unit
    // stays listed between orders.
    static CObjectRefArray list;
    return list;
}

// The groups of a batch: first command and the targets of all its commands.
struct SBatchGroup {
    // Borrowed from the caller's array for the length of one batch; it is null again when the
    // batch ends.
    CCommand* command = nullptr;
    CObjectRefArray targets;
};

std::vector<SBatchGroup>& BatchGroups()
{
    // The vector keeps its groups between batches, so its size is not the number in use;
    // IssueCommandBatch counts that itself.
    static std::vector<SBatchGroup> groups;
    return groups;
}

// -1 stands for no reference and passes; any other value must name an existing record.
bool IsRecordReference(int32_t ref) { return ref == -1 || ObjectServices::GetRecord(ref) != nullptr; }

// The entity id of a map object; 0 for none or for an object that is not a map object.
uint32_t EntityIdOf(CGameObject* object)
{
    if (object == nullptr || (object->GetClassId() & kMapObjectBit) == 0)
        return 0;
    return static_cast<uint32_t>(GetEntityId(static_cast<CMapObject*>(object)));
}

// The 16 bytes of the change-script command: the six parameter bytes, the two after them, the
// parameter and template reference A.
void GetScriptKeyBytes(const CCommand& command, uint8_t out[16])
{
    // Layout: 0-5 parameter bytes, 6-7 key bytes, 8-11 parameter, 12-15 template reference A.
    // SetScriptKeyBytes must read the same offsets.
    std::memcpy(out, command.m_bytes, 6);
    std::memcpy(out + 6, command.m_keyBytes, 2);
    PutU32(out + 8, static_cast<uint32_t>(command.m_parameter));
    PutU32(out + 12, static_cast<uint32_t>(command.m_templateA));
}

void SetScriptKeyBytes(CCommand& command, const uint8_t in[16])
{
    std::memcpy(command.m_bytes, in, 6);
    std::memcpy(command.m_keyBytes, in + 6, 2);
    command.m_parameter = static_cast<int32_t>(GetU32(in + 8));
    command.m_templateA = static_cast<int32_t>(GetU32(in + 12));
}

CWorldPlayer* SenderWorldPlayer(int sender)
{
    // Null covers both an empty slot and a player without a world player, so callers need a single
    // test.
    CPlayer* player = GetPlayerSlot(sender);
    return player != nullptr ? player->GetWorldPlayer(0) : nullptr;
}

// Hands a payload to the session. Kinds at or above 0xFD are the session's own and never leave
// here, whatever a caller packed.
int QueuePayload(const uint8_t* bytes, uint32_t size)
{
    // The size test comes first because the kind byte of an empty payload must not be read.
    if (size == 0 || bytes[0] >= NetMessage::kFirstSessionKind)
        return 0;
    return OrderSession().QueuePlayerCommand(bytes, size);
}

// An order given while a local game is paused resumes it.
void ResumeAfterLocalOrder(CGameInterface& gi)
{
    if (!IsSessionOrderMode() && GameServices().pacing->IsGamePaused()) {
        gi.ResumeSoon();
        PauseGame(0);
    }
}

} // namespace

// A local game queues the order at once, for the given unit or else for the selection; targets has
// no effect there. In a session nothing is applied here: the order is packed and handed over, and
// it takes effect when it comes back through ApplyNetCommand.
void CGameInterface::IssueCommand(CCommand* command, CGameObject* unit, CObjectRefArray* targets)
{
    if (command == nullptr)
        return;
    if (!IsSessionOrderMode()) {
        if (m_player.worldPlayer == nullptr)
            return;
        if (unit != nullptr) {
            // QueueOrder takes the address of a list pointer, the same form as the selection slot,
            // so a single unit has to be wrapped in a list first.
            CObjectRefArray& single = SingleUnitList();
            single.SetSize(0, -1, 0);
            single.Add(unit);
            CObjectRefArray* list = &single;
            m_player.worldPlayer->QueueOrder(command, &list);
            single.SetSize(0, -1, 0);
        } else {
            m_player.worldPlayer->QueueOrder(command, GetSelectionSlot());
        }
        ResumeAfterLocalOrder(*this);
        return;
    }
    // In a session the change-script command goes out only while allPlayerInfo is set.
    if (command->GetNumber() == CommandNumber::ChangeScript && m_net.allPlayerInfo == 0)
        return;
    if (m_player.worldPlayer == nullptr)
        return;
    uint8_t* message = nullptr;
    const uint32_t size = PackCommand(&message, command, unit, targets);
    if (size == 0)
        return;
    // PackCommand left the new unit list in scratch, and the swap makes it the base of the next
    // delta. Nothing may write to scratch between packing and this line. With lastSent {5,7} and
    // selection {5,7,9}, the message carries only 9; if the session takes it, lastSent becomes
    // {5,7,9}, otherwise it stays {5,7} and 9 is sent again next time.
    if (QueuePayload(message, size) == 1 && m_net.lastSentPending)
        m_net.lastSent.Swap(m_net.scratch);
    m_net.lastSentPending = false;
}

// A local game queues each command separately. In a session, commands that agree in everything but
// the target are grouped, so one message can serve many targets.
void CGameInterface::IssueCommandBatch(CCommand* const* commands, int32_t count)
{
    if (!IsSessionOrderMode()) {
        if (m_player.worldPlayer == nullptr)
            return;
        for (int32_t i = 0; i < count; ++i)
            if (commands[i] != nullptr)
                m_player.worldPlayer->QueueOrder(commands[i], GetSelectionSlot());
        ResumeAfterLocalOrder(*this);
        return;
    }
    if (count <= 0 || m_player.worldPlayer == nullptr)
        return;
    // Commands that differ only in their target travel as one order with a target list. The
    // command number is part of the key: two different commands never merge.
    std::vector<SBatchGroup>& groups = BatchGroups();
    // used counts the groups filled in this batch, given the commands that were not null.
    // Comparing the two later shows whether anything was merged.
    size_t used = 0;
    int32_t given = 0;
    for (int32_t i = 0; i < count; ++i) {
        CCommand* c = commands[i];
        if (c == nullptr)
            continue;
        ++given;
        size_t g = 0;
        for (; g < used; ++g) {
            // Every field but the target is compared with the group's first command, because only
            // that command is sent and its values stand for the whole group.
            const CCommand& first = *groups[g].command;
            if (first.GetNumber() == c->GetNumber() && std::memcmp(first.m_bytes, c->m_bytes, 6) == 0 &&
                std::memcmp(first.m_keyBytes, c->m_keyBytes, 2) == 0 && first.m_parameter == c->m_parameter &&
                first.m_templateA == c->m_templateA && first.m_templateB == c->m_templateB)
                break;
        }
        if (g == used) {
            // Groups left from earlier batches are reused first; the vector grows only when this
            // batch needs more than any before it.
            if (used == groups.size())
                groups.emplace_back();
            groups[used].command = c;
            groups[used].targets.SetSize(0, -1, 0);
            ++used;
        }
        if (c->GetTarget() != nullptr)
            groups[g].targets.Add(c->GetTarget());
    }
    // Fewer groups than commands means at least one merge: three commands, two of them alike but
    // for the target, give used 2 and given 3. Every group of such a batch then goes out as a
    // target list.
    if (static_cast<int32_t>(used) < given) {
        for (size_t g = 0; g < used; ++g) {
            CCommand* c = groups[g].command;
            // The targets travel in the list, so the target field of the order header must be 0.
            // This changes the caller's own command object.
            c->SetTarget(nullptr);
            IssueCommand(c, nullptr, &groups[g].targets);
        }
    } else {
        // Nothing was merged: each command keeps its target in the header and is sent for the
        // current selection. Once the first is taken, the following ones need no unit ids, as the
        // selection then equals lastSent.
        for (size_t g = 0; g < used; ++g)
            IssueCommand(groups[g].command, nullptr, nullptr);
    }
    // The groups outlive the call, so the borrowed pointers and the listed targets are cleared
    // here.
    for (size_t g = 0; g < used; ++g) {
        groups[g].command = nullptr;
        groups[g].targets.SetSize(0, -1, 0);
    }
}

namespace {

// Common path for new and changed designs; kind picks the queue call in a local game and the
// message kind in a session.
void SubmitDesign(CGameInterface& gi, const CUnitDesign& design, uint8_t kind)
{
    if (!IsSessionOrderMode()) {
        CWorldPlayer* worldPlayer = gi.GetWorldPlayer();
        if (worldPlayer == nullptr)
            return;
        if (kind == NetMessage::kNewDesign)
            worldPlayer->QueueDesignAdd(design);
        else
            worldPlayer->QueueDesignChange(design);
        ResumeAfterLocalOrder(gi);
        return;
    }
    if (!gi.HasAllPlayerInformation())
        return;
    uint8_t* message = nullptr;
    const uint32_t size = gi.PackUnitDesign(&message, design);
    if (size == 0)
        return;
    // PackUnitDesign leaves byte 0 at zero, as both kinds share one layout. The kind has to be set
    // before queueing, since QueuePayload checks it.
    message[0] = kind;
    QueuePayload(message, size);
}

} // namespace

void CGameInterface::SubmitUnitDesign(const CUnitDesign& design)
{
    SubmitDesign(*this, design, NetMessage::kNewDesign);
}

void CGameInterface::SubmitChangedUnitDesign(const CUnitDesign& design)
{
    SubmitDesign(*this, design, NetMessage::kChangedDesign);
}

// Returns the message size, or 0 when there is nothing to send. The bytes lie in the shared
// m_net.message buffer, so they must be used before the next message is packed or applied.
// lastSentPending tells IssueCommand whether scratch holds a new unit list to keep.
uint32_t CGameInterface::PackCommand(uint8_t** out, CCommand* command, CGameObject* unit, CObjectRefArray* targets)
{
    m_net.lastSentPending = false;
    if (command == nullptr || m_player.worldPlayer == nullptr)
        return 0;
    CIdList& outgoing = m_net.outgoing;
    uint8_t mode = UnitListMode::Full;
    // A target list wins over a unit. It leaves lastSentPending false, because receivers do not
    // change the sender's unit list for this mode either.
    if (targets != nullptr) {
        outgoing.Clear();
        for (int32_t i = 0; i < targets->GetCount(); ++i)
            outgoing.Add(EntityIdOf((*targets)[i]));
        mode = UnitListMode::Targets;
    } else if (unit != nullptr) {
        // A single unit is sent as a full list of one id. It also becomes the new lastSent, so the
        // next selection order is compared with this unit and not with the selection before it.
        const uint32_t id = EntityIdOf(unit);
        m_net.scratch.Assign(&id, 1);
        outgoing.Assign(&id, 1);
        m_net.lastSentPending = true;
    } else {
        // The diff leaves the whole selection in scratch and only the ids to send in outgoing. An
        // unchanged selection needs no later swap.
        mode = static_cast<uint8_t>(DiffSelectionIds(m_net.lastSent, outgoing));
        m_net.lastSentPending = mode != UnitListMode::Unchanged;
    }
    const uint32_t n = mode == UnitListMode::Unchanged ? 0 : static_cast<uint32_t>(outgoing.GetCount());
    // The count travels in 16 bits: a longer list cannot be sent.
    if (n > 0xFFFF) {
        m_net.lastSentPending = false;
        return 0;
    }
    const uint32_t size = NetMessage::kOrderHeader + 4 * n;
    uint8_t* m = m_net.message.Grow(size);
    *out = m;
    // Clearing the header gives the bytes that no field below writes a fixed value. The ids after
    // it are overwritten in full.
    std::memset(m, 0, NetMessage::kOrderHeader);
    m[0] = NetMessage::kOrder;
    PutU32(m + NetMessage::kSizeOffset, size);
    // ApplyNetOrder goes by its own sender argument and does not read this byte.
    m[NetMessage::kSenderOffset] = static_cast<uint8_t>(m_player.worldPlayer->playerIndex);
    PutU16(m + 12, command->GetNumber());
    if (command->GetNumber() == CommandNumber::ChangeScript) {
        // The key covers bytes 14-29; the upper half of template reference B follows, unused.
        GetScriptKeyBytes(*command, m + 14);
        PutU16(m + 30, static_cast<uint32_t>(command->m_templateB) >> 16);
    } else {
        // The common layout has room for both template references in full: 14-19 parameter bytes,
        // 20 parameter, 24 reference A, 28 reference B. ApplyNetOrder chooses between the two
        // layouts by the command number at 12.
        std::memcpy(m + 14, command->m_bytes, 6);
        PutU32(m + 20, static_cast<uint32_t>(command->m_parameter));
        PutU32(m + 24, static_cast<uint32_t>(command->m_templateA));
        PutU32(m + 28, static_cast<uint32_t>(command->m_templateB));
    }
    // 0 means no target; the receiver looks up only a nonzero id.
    PutU32(m + 32, EntityIdOf(command->GetTarget()));
    m[36] = mode;
    PutU16(m + 38, n);
    if (n > 0) {
        // The ids are copied whole and then rearranged in place: all low halves first, then all
        // high halves. Ids 0x00010005 and 0x00010007 become the 16-bit values 5, 7, 1, 1.
        uint32_t* ids = reinterpret_cast<uint32_t*>(m + NetMessage::kOrderHeader);
        std::memcpy(ids, outgoing.GetData(), 4 * n);
        SplitIdHalves(1, ids, static_cast<int32_t>(n));
    }
    return size;
}

// Compares the selection with last, puts the ids to send into out and returns the unit-list mode.
// On every path scratch ends up holding the complete selection, which PackCommand and IssueCommand
// rely on, so neither argument may be scratch itself.
int CGameInterface::DiffSelectionIds(const CIdList& last, CIdList& out)
{
    CIdList& s = m_net.scratch;
    s.Clear();
    // An empty slot leaves scratch empty, which counts as an empty selection.
    if (CObjectRefArray* selection = *GetSelectionSlot())
        for (int32_t i = 0; CGameObject* object = selection->LiveAt(i); ++i)
            s.Add(EntityIdOf(object));
    const int32_t ns = s.GetCount();
    const int32_t nl = last.GetCount();
    if (s.SameIds(last)) {
        out.Clear();
        return UnitListMode::Unchanged;
    }
    // A delta is tried only if both lists have ids, their lengths differ and the difference is
    // below the shorter length. 6 against 4 qualifies (2 < 4); 10 against 4 does not (6 >= 4) and
    // is sent in full, as are changed lists of equal length.
    if (ns != nl && ns != 0 && nl != 0 && std::abs(ns - nl) < std::min(ns, nl)) {
        if (ns > nl) {
            // Appending works only if the old list is an exact prefix: {5,7} to {5,7,9} sends 9,
            // while {7,5,9} is sent in full because the order counts.
            if (std::memcmp(s.GetData(), last.GetData(), sizeof(uint32_t) * static_cast<size_t>(nl)) == 0) {
                out.Assign(s.GetData() + nl, ns - nl);
                return UnitListMode::Appended;
            }
        } else {
            // Walks both lists in step and collects the old ids that the selection lacks. From
            // {5,7,9} to {5,9}, 5 matches, 7 is collected, 9 matches. If j stops short of ns, the
            // selection is not the old list with ids left out.
            out.Clear();
            int32_t i = 0, j = 0;
            for (; i < nl && j < ns; ++i) {
                if (last[i] == s[j])
                    ++j;
                else
                    out.Add(last[i]);
            }
            if (j == ns) {
                // The walk stops as soon as the selection is used up; what remains of the old list
                // was removed too.
                out.Append(last.GetData() + i, nl - i);
                // Receivers remove the first occurrence of each id: with an id listed twice that
                // can be another one than the walk left out, so the delta is used only when it
                // gives back the selection.
                CIdList& check = m_net.check;
                // Example: from {5,7,5,9} to {5,7,9} the walk collects the second 5, but removing
                // the first 5 gives {7,5,9}. The lists differ, so the full list is sent.
                check.Assign(last);
                check.RemoveEach(out.GetData(), out.GetCount());
                if (check.SameIds(s))
                    return UnitListMode::Removed;
            }
        }
    }
    // Replaces whatever a failed removal attempt has left in out.
    out.Assign(s);
    return UnitListMode::Full;
}

// A nonzero split separates the ids into low and high halves; 0 joins them again. The result
// replaces the input.
void CGameInterface::SplitIdHalves(int split, uint32_t* ids, int32_t count)
{
    if (ids == nullptr || count <= 0)
        return;
    const size_t n = static_cast<size_t>(count);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(ids);
    // A separate work area is needed: with two ids, the high half of the first goes to bytes 4-5,
    // where the second id has not been read yet.
    uint8_t* work = m_net.halves.Grow(static_cast<uint32_t>(4 * n));
    if (split != 0) {
        for (size_t i = 0; i < n; ++i) {
            const uint32_t id = GetU32(bytes + 4 * i);
            PutU16(work + 2 * i, id & 0xFFFF);
            PutU16(work + 2 * (n + i), id >> 16);
        }
    } else {
        for (size_t i = 0; i < n; ++i)
            PutU32(work + 4 * i, GetU16(bytes + 2 * i) | GetU16(bytes + 2 * (n + i)) << 16);
    }
    std::memcpy(bytes, work, 4 * n);
}

// Writes everything but the kind byte, which SubmitDesign fills in. Like PackCommand, it returns a
// pointer into the shared message buffer.
uint32_t CGameInterface::PackUnitDesign(uint8_t** out, const CUnitDesign& design)
{
    if (m_player.worldPlayer == nullptr)
        return 0;
    const uint32_t length = static_cast<uint32_t>(design.name.GetLength());
    const uint32_t pairs = static_cast<uint32_t>(design.extraPairs.GetCount());
    // Four name characters and two pairs take 8 + 16 bytes, plus 2 for the terminator, on top of
    // the header and the padding.
    const uint32_t size = 2 * length + 8 * pairs + NetMessage::kDesignHeader + 2 + NetMessage::kDesignPadding;
    uint8_t* m = m_net.message.Grow(size);
    *out = m;
    // The whole message is cleared, not just the header: the name loop below writes no terminator,
    // so the zero after the last character comes from here.
    std::memset(m, 0, size);
    PutU32(m + NetMessage::kSizeOffset, size);
    m[NetMessage::kSenderOffset] = static_cast<uint8_t>(m_player.worldPlayer->playerIndex);
    PutU32(m + 12, static_cast<uint32_t>(design.designNumber));
    PutU32(m + 16, static_cast<uint32_t>(design.templateRef));
    PutU32(m + 20, design.flags);
    PutU32(m + 24, design.time);
    PutU32(m + 28, design.price);
    PutU32(m + 32, static_cast<uint32_t>(design.shieldIndex));
    std::memcpy(m + 36, design.identifier, 16);
    // The parts fill bytes 52 to 83, 8 per place. The pair count follows at 84, so the layout has
    // room for exactly four places.
    for (int p = 0; p < kDesignPlaces; ++p)
        for (int k = 0; k < 2; ++k)
            PutU32(m + 52 + 8 * p + 4 * k, static_cast<uint32_t>(design.parts[p][k]));
    PutU32(m + 84, pairs);
    PutU32(m + 88, length + 1);
    uint8_t* p = m + NetMessage::kDesignHeader;
    for (uint32_t i = 0; i < pairs; ++i, p += 8) {
        PutU32(p, static_cast<uint32_t>(design.extraPairs[static_cast<int32_t>(i)].first));
        PutU32(p + 4, static_cast<uint32_t>(design.extraPairs[static_cast<int32_t>(i)].second));
    }
    const char16_t* name = design.name.GetText();
    for (uint32_t i = 0; i < length; ++i, p += 2)
        PutU16(p, name[i]);
    return size;
}

// Returns 1 on success and 0 for a message that fails a check. All checks come before the first
// write to design, so a rejected message leaves it unchanged.
int CGameInterface::UnpackUnitDesign(const uint8_t* m, uint32_t size, CUnitDesign& design)
{
    if (size < NetMessage::kDesignHeader)
        return 0;
    // Every reference must name a record (or none), and the pairs and the name with its
    // terminator must lie inside the message.
    int32_t refs[1 + 2 * kDesignPlaces];
    // refs holds the template at 0 and the part [p][k] at 1 + 2 * p + k; the copy into the design
    // below uses the same index.
    refs[0] = static_cast<int32_t>(GetU32(m + 16));
    for (int i = 0; i < 2 * kDesignPlaces; ++i)
        refs[1 + i] = static_cast<int32_t>(GetU32(m + 52 + 4 * i));
    for (int32_t ref : refs)
        if (!IsRecordReference(ref))
            return 0;
    // The counts are widened to 64 bits so the size sum cannot wrap: 0x20000000 pairs times 8
    // would be 0 in 32 bits and pass the test.
    const uint64_t pairs = GetU32(m + 84);
    const uint64_t chars = GetU32(m + 88);
    if (chars == 0 || NetMessage::kDesignHeader + 8 * pairs + 2 * chars > size)
        return 0;
    const uint8_t* name = m + NetMessage::kDesignHeader + 8 * pairs;
    // The last counted character must be zero. This is what stops the name loop below inside the
    // message.
    if (GetU16(name + 2 * (chars - 1)) != 0)
        return 0;
    design.designNumber = static_cast<int32_t>(GetU32(m + 12));
    design.templateRef = refs[0];
    design.flags = GetU32(m + 20);
    design.time = GetU32(m + 24);
    design.price = GetU32(m + 28);
    design.shieldIndex = static_cast<int32_t>(GetU32(m + 32));
    std::memcpy(design.identifier, m + 36, 16);
    for (int p = 0; p < kDesignPlaces; ++p)
        for (int k = 0; k < 2; ++k)
            design.parts[p][k] = refs[1 + 2 * p + k];
    design.extraPairs.SetSize(static_cast<int32_t>(pairs), -1, 1);
    const uint8_t* p = m + NetMessage::kDesignHeader;
    for (int32_t i = 0; i < static_cast<int32_t>(pairs); ++i, p += 8)
        design.extraPairs[i] = SDesignPair{static_cast<int32_t>(GetU32(p)), static_cast<int32_t>(GetU32(p + 4))};
    std::u16string text;
    // The name ends at the first zero, which may come before the counted end.
    for (const uint8_t* c = name; GetU16(c) != 0; c += 2)
        text.push_back(static_cast<char16_t>(GetU16(c)));
    design.name = text.c_str();
    return 1;
}

// Entry point for a payload whose turn is executed, for the local player's own messages as well.
// Unknown kinds are ignored.
void CGameInterface::ApplyNetCommand(const uint8_t* message, uint32_t size, int sender)
{
    if (message == nullptr || size == 0 || sender < 0 || sender >= kSessionPlayers || GetPlayerSlot(sender) == nullptr)
        return;
    // The message is worked on in the shared buffer, which overwrites whatever was packed there.
    // It may already lie in that buffer, hence the pointer comparison and memmove.
    uint8_t* m = m_net.message.Grow(size);
    if (m != message)
        std::memmove(m, message, size);
    switch (m[0]) {
    case NetMessage::kOrder:
        ApplyNetOrder(m, size, sender);
        break;
    case NetMessage::kNewDesign:
    case NetMessage::kChangedDesign: {
        CWorldPlayer* worldPlayer = SenderWorldPlayer(sender);
        CUnitDesign design;
        if (worldPlayer == nullptr || UnpackUnitDesign(m, size, design) == 0)
            break;
        if (m[0] == NetMessage::kNewDesign)
            worldPlayer->QueueDesignAdd(design);
        else
            worldPlayer->QueueDesignChange(design);
        break;
    }
    case NetMessage::kPlayerInfo:
        ReceivePlayerInformation(m, size, sender);
        break;
    default:
        break;
    }
}

// The steps run in a fixed order: check the size, update the sender's unit list, build the
// command, then look up the objects and queue the order. Every check that drops an order whose
// message is well formed comes after the list update.
void CGameInterface::ApplyNetOrder(const uint8_t* m, uint32_t size, int sender)
{
    if (sender < 0 || sender >= kSessionPlayers || size < NetMessage::kOrderHeader)
        return;
    CWorldPlayer* worldPlayer = SenderWorldPlayer(sender);
    if (worldPlayer == nullptr)
        return;
    const uint8_t mode = m[36];
    // The count field is ignored for an unchanged list. At 16 bits, n is at most 65535, so 4 * n
    // cannot overflow in the size test.
    const uint32_t n = mode == UnitListMode::Unchanged ? 0 : GetU16(m + 38);
    if (mode > UnitListMode::Targets || NetMessage::kOrderHeader + 4 * n > size)
        return;
    // The carried ids, joined into a list of their own (the message stays as it came).
    CIdList& carried = m_net.outgoing;
    // The outgoing list is borrowed here as work space; PackCommand fills it anew for each order
    // it sends.
    carried.Clear();
    for (uint32_t i = 0; i < n; ++i)
        carried.Add(GetU16(m + NetMessage::kOrderHeader + 2 * i) | GetU16(m + NetMessage::kOrderHeader + 2 * (n + i))
                                                                       << 16);
    const uint32_t* ids = carried.GetData();
    // The sender changed its list when the session took the message, so this peer's copy follows
    // even when the order itself is dropped below.
    CIdList& list = m_net.senderLists[sender];
    const CIdList* units = &list;
    switch (mode) {
    case UnitListMode::Full:
        list.Assign(ids, static_cast<int32_t>(n));
        break;
    case UnitListMode::Appended:
        list.Append(ids, static_cast<int32_t>(n));
        break;
    case UnitListMode::Removed:
        list.RemoveEach(ids, static_cast<int32_t>(n));
        break;
    case UnitListMode::Targets:
        // Targets go into scratch, not into the sender's list, so the next delta still applies to
        // the units of the last ordinary order.
        m_net.scratch.Assign(ids, static_cast<int32_t>(n));
        units = &m_net.scratch;
        break;
    default:
        break;
    }

    const uint16_t number = static_cast<uint16_t>(GetU16(m + 12));
    if (number >= kCommandNumberLimit)
        return;
    CCommand* command = new CCommand(number);
    if (command == nullptr) // the command pool is exhausted
        return;
    if (number == CommandNumber::ChangeScript) {
        SetScriptKeyBytes(*command, m + 14);
    } else {
        std::memcpy(command->m_bytes, m + 14, 6);
        command->m_parameter = static_cast<int32_t>(GetU32(m + 20));
        command->m_templateA = static_cast<int32_t>(GetU32(m + 24));
        command->m_templateB = static_cast<int32_t>(GetU32(m + 28));
    }
    bool drop = false;
    // An order whose target no longer exists is dropped as a whole; it is not carried out without
    // a target.
    if (const uint32_t targetId = GetU32(m + 32); targetId != 0) {
        CMapObject* target = FindObjectById(targetId);
        if (target == nullptr)
            drop = true;
        else
            command->SetTarget(target);
    }
    if (number != CommandNumber::ChangeScript &&
        (!IsRecordReference(command->m_templateA) || !IsRecordReference(command->m_templateB)))
        drop = true;
    if (drop) {
        command->Release();
        return;
    }

    CObjectRefArray& resolved = m_net.resolved;
    resolved.SetSize(0, -1, 0);
    // Ids that find no live active object are skipped for this order only. They stay in the
    // sender's list, which must keep matching the sender's own copy for later deltas.
    for (int32_t i = 0; i < units->GetCount(); ++i) {
        CMapObject* object = FindObjectById((*units)[i]);
        if (object != nullptr && (object->GetClassId() & kActiveMapObject) == kActiveMapObject)
            resolved.Add(object);
    }
    if (mode == UnitListMode::Targets) {
        QueueOrderPerTarget(worldPlayer, command, &resolved);
    } else {
        ExecuteNetOrder(worldPlayer, command, &resolved);
        // Only the peer whose own player gave the order touches its selection state, and only for
        // commands with input mode 1.
        if (worldPlayer == m_player.worldPlayer)
            if (const SCommandInfo* info = FindCommandInfo(number); info != nullptr && info->inputMode == 1)
                m_selection.selectionCountdown = 1;
    }
    resolved.SetSize(0, -1, 0);
    command->Release();
}

// The target is a field of the command, so each target needs its own copy. No unit list is passed
// with these orders.
void QueueOrderPerTarget(CWorldPlayer* worldPlayer, CCommand* command, CObjectRefArray* targets)
{
    if (worldPlayer == nullptr || command == nullptr || targets == nullptr)
        return;
    for (int32_t i = 0; CGameObject* target = targets->LiveAt(i); ++i) {
        CCommand* copy = CCommand::ConstructCopy(*command);
        // If no copy can be made, the remaining targets are left out; the orders queued before
        // stay queued.
        if (copy == nullptr)
            return;
        copy->SetTarget(target);
        worldPlayer->QueueOrder(copy, nullptr);
        copy->Release();
    }
}
