// The session's side of the file transfer: the senders and receivers of each player, the
// messages of types 1 to 7 routed to them, the files the session expects to receive, and the
// session's download folder.

#include "net/net_session.h"

#include "net/transfer/file_receiver.h"
#include "net/transfer/file_sender.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

// Keeps senders and receivers in maps keyed by player id and transfer id, and routes calls and
// messages to them. The first send to a player creates the sender and later ones reuse it, so its
// chunk numbers run on from file to file. Answers reach a sender that exists already, while a
// chunk or first chunk creates its receiver on demand. Objects are cancelled before the maps drop
// them, both when a player leaves and when transfers end. SendFileToSlot holds the lock while
// SendFile takes it again, so the lock has to nest.
EFileSend CNetSession::SendFileToSlot(int slot, const char* name)
{
    CNetworkLockScope lock(m_lock);
    if (slot < 0 || slot >= kSlots || m_players[slot].id == 0)
        return kFileRefused;
    return SendFile(m_players[slot].id, name);
}

// Refuses a null name, a session without a transport, an id without a slot and the local player
// before any sender is created. After that the result is the sender's own, which may still be a
// refusal.
EFileSend CNetSession::SendFile(uint32_t targetId, const char* name)
{
    CNetworkLockScope lock(m_lock);
    if (name == nullptr || m_peer == nullptr || FindSlot(targetId) < 0 || targetId == m_localId)
        return kFileRefused;
    const auto key = std::make_pair(targetId, FileTransfer::kFileTransferId);
    auto it = m_fileSenders.find(key);
    if (it == m_fileSenders.end())
        it = m_fileSenders
                 .emplace(key, TRefPtr<CFileSender>::Adopt(new CFileSender(*this, targetId, FileTransfer::kFileTransferId)))
                 .first;
    // The sender may be given up by a player's departure while it sends: it stays alive here.
    TRefPtr<CFileSender> sender = it->second;
    return sender->Send(name);
}

// The peer that answers is the target of our sender, so senderId serves as the first half of the
// key. An answer for a pair without a sender is dropped.
void CNetSession::HandleFileSenderMessage(uint32_t senderId, const uint8_t* data, uint32_t size)
{
    // Type 6 carries the transfer id in the upper half of its first word: id 0xF0F0 gives
    // 0xF0F00006, and the mask leaves 6.
    const uint32_t type = ReadU32(data) & 0xFFFF;
    if (type == SessionMsg::kFileResendRequest) {
        SFileResendView request;
        if (!ReadFileResend(data, size, &request))
            return;
        const auto it = m_fileSenders.find({senderId, request.transferId});
        if (it != m_fileSenders.end())
            TRefPtr<CFileSender>(it->second)->OnResendRequest(request);
    } else if (type == SessionMsg::kFileWindowAck) {
        SFileAckView ack;
        if (!ReadFileAck(data, size, &ack))
            return;
        const auto it = m_fileSenders.find({senderId, ack.transferId});
        if (it != m_fileSenders.end())
            TRefPtr<CFileSender>(it->second)->OnWindowAck(ack);
    }
}

void CNetSession::HandleFileReceiverMessage(uint32_t senderId, const uint8_t* data, uint32_t size)
{
    // Returns a counted reference by value, so the receiver stays alive during the call even if
    // its map entry is erased meanwhile.
    const auto receiverFor = [&](uint16_t transferId) {
        const auto key = std::make_pair(senderId, transferId);
        auto it = m_fileReceivers.find(key);
        if (it == m_fileReceivers.end())
            it = m_fileReceivers
                     .emplace(key, TRefPtr<CFileReceiver>::Adopt(new CFileReceiver(*this, senderId, transferId)))
                     .first;
        return it->second;
    };
    switch (ReadU32(data) & 0xFFFF) {
    case SessionMsg::kFileStart: {
        SFileStartView start;
        // The transfer id stands in the message twice, outside and in the nested chunk; a mismatch
        // is dropped before a receiver is created.
        if (ReadFileStart(data, size, &start) && start.chunk.transferId == start.transferId)
            receiverFor(start.transferId)->OnStart(start);
        return;
    }
    case SessionMsg::kFileChunk: {
        SFileChunkView chunk;
        if (ReadFileChunk(data, size, &chunk))
            receiverFor(chunk.transferId)->OnChunk(chunk);
        return;
    }
    case SessionMsg::kFileWindowSlide: {
        SFileSlideView slide;
        if (!ReadFileSlide(data, size, &slide) || slide.chunk.transferId != slide.transferId)
            return;
        const auto it = m_fileReceivers.find({senderId, slide.transferId});
        if (it != m_fileReceivers.end())
            TRefPtr<CFileReceiver>(it->second)->OnSlide(slide);
        return;
    }
    default:
        return; // 3 and 4 are never sent
    }
}

void CNetSession::RemoveSendersOfPlayer(uint32_t playerId)
{
    for (auto it = m_fileSenders.begin(); it != m_fileSenders.end();) {
        if (it->first.first == playerId) {
            // Erasing drops only the map's reference, so Cancel comes first to stop a sender that
            // is still held elsewhere.
            it->second->Cancel();
            it = m_fileSenders.erase(it);
        } else {
            ++it;
        }
    }
}

void CNetSession::RemoveReceiversOfPlayer(uint32_t playerId)
{
    for (auto it = m_fileReceivers.begin(); it != m_fileReceivers.end();) {
        if (it->first.first == playerId) {
            it->second->Cancel();
            it = m_fileReceivers.erase(it);
        } else {
            ++it;
        }
    }
}

void CNetSession::ExpectFile(const uint8_t key[16])
{
    CNetworkLockScope lock(m_lock);
    SKey16 wanted;
    std::memcpy(wanted.bytes, key, 16);
    if (std::find(m_expectedFiles.begin(), m_expectedFiles.end(), wanted) == m_expectedFiles.end())
        m_expectedFiles.push_back(wanted);
}

bool CNetSession::IsFileExpected(const uint8_t key[16]) const
{
    SKey16 wanted;
    std::memcpy(wanted.bytes, key, 16);
    return std::find(m_expectedFiles.begin(), m_expectedFiles.end(), wanted) != m_expectedFiles.end();
}

void CNetSession::OnFileReceived(uint32_t senderId, const uint8_t key[16])
{
    // The slot is negative when the sender no longer has one, so the callback has to cope with
    // that.
    if (m_callbacks.fileReceived)
        m_callbacks.fileReceived(FindSlot(senderId), key);
}

// The pointer is borrowed: the map holds the reference, and removing the player's senders or
// ending the transfers can end the object's life.
CFileSender* CNetSession::FindFileSender(uint32_t targetId) const
{
    const auto it = m_fileSenders.find({targetId, FileTransfer::kFileTransferId});
    return it != m_fileSenders.end() ? it->second.Get() : nullptr;
}

CFileReceiver* CNetSession::FindFileReceiver(uint32_t senderId) const
{
    const auto it = m_fileReceivers.find({senderId, FileTransfer::kFileTransferId});
    return it != m_fileReceivers.end() ? it->second.Get() : nullptr;
}

void CNetSession::StartFileTransfers()
{
    std::random_device random;
    char folder[48];
    // Two 32-bit values give 16 hex digits; with the 10 characters before them and the terminator,
    // 27 of the 48 bytes are used.
    std::snprintf(folder, sizeof folder, "Downloads\\%08x%08x", random(), random());
    m_downloadFolder = folder;
    m_expectedFiles.clear();
}

void CNetSession::EndFileTransfers()
{
    for (auto& entry : m_fileSenders)
        entry.second->Cancel();
    for (auto& entry : m_fileReceivers)
        entry.second->Cancel();
    m_fileSenders.clear();
    m_fileReceivers.clear();
    m_expectedFiles.clear();
}
