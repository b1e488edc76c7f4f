#pragma once
// A session of three peers in one process for the order path tests: one world, three human
// players with twelve units each (all entered in the object id registry), an interface
// controller per peer, and a fake session ring that hands every queued payload back to every
// controller, as an executed turn does. Each delivery is checked to make every peer queue the
// same orders.

#include "interface/controller/game_interface.h"
#include "interface/interface_host.h"
#include "interface/session/order_session.h"
#include "objects/commands/command.h"
#include "objects/designs/unit_design.h"
#include "objects/map_object.h"
#include "tests/players/players_fixture.h"
#include "world/services/object_id_registry.h"

#include <string>
#include <vector>

namespace ordertest {

struct SPayload {
    int sender = 0;
    std::vector<uint8_t> bytes;
};

class CFakeRing : public IOrderSession {
public:
    int QueuePlayerCommand(const uint8_t* bytes, uint32_t size) override
    {
        if (!accept)
            return 0;
        queued.push_back({sender, std::vector<uint8_t>(bytes, bytes + size)});
        return 1;
    }
    bool IsHost() override { return sender == host; }
    int HostPlayerIndex() override { return host; }
    void SetPlayerVoiceState(int player, int setting) override
    {
        log.push_back("voice " + std::to_string(player) + " " + std::to_string(setting));
    }
    int UseNetVoice() override { return 1; }
    int FindPlayerSlot(int player) override { return player < 8 ? player : -1; }
    void RemoveSlotPlayer(int slot) override { log.push_back("remove slot " + std::to_string(slot)); }

    bool accept = true;
    int sender = 0; // the peer whose controller queues now
    int host = 0;
    std::vector<SPayload> queued;
    std::vector<std::string> log;
};

// A pacing whose pause and rate the tests read back.
class CFakePacing : public IGamePacingService {
public:
    uint32_t GameRate() override { return rate; }
    void SetGameRate(uint32_t r) override { rate = r; }
    int SetGamePaused(bool pause) override
    {
        const bool changed = paused != pause;
        paused = pause;
        return changed ? 1 : 0;
    }
    bool IsGamePaused() override { return paused; }
    void PostQuit() override { ++quits; }
    uint32_t rate = 20;
    bool paused = false;
    int quits = 0;
};

// A host that records the interface's notices and status texts.
class CNoticeHost : public IInterfaceHost {
public:
    void ShowConsoleLine(const char16_t* text) override { lines.emplace_back(text); }
    void SetStatusText(const char16_t* text) override { status = text; }
    void RefreshDialogPausedInfo() override { ++dialogRefreshes; }
    uint32_t SideColourValue(int index) override { return 0x100 + static_cast<uint32_t>(index); }
    const char* CurrentPlayerName() override { return playerName.c_str(); }
    void InstallPlayerBanner(const char* path, int colour) override
    {
        banners.push_back(std::string(path) + " " + std::to_string(colour));
    }
    std::vector<std::u16string> lines;
    std::u16string status = u"<unset>";
    int dialogRefreshes = 0;
    std::vector<std::string> banners;
    std::string playerName;
};

class OrderPathTest : public playertest::PlayersTest {
protected:
    static constexpr int kPeers = 3;
    static constexpr int kUnits = 12;

    void SetUp() override
    {
        PlayersTest::SetUp();
        EnterWorld(0, 0, 0, 64, 64);
        GameSessionFlags() = 2;
        GameServices().pacing = &pacing;
        ProgramContext().Bind<IOrderSession>(&ring);
        ProgramContext().Bind<IInterfaceHost>(&host);
        for (int k = 0; k < kPeers; ++k) {
            players[k] = EnterPlayer(k);
            players[k]->playerType = 1;
            gi[k] = new CGameInterface();
            gi[k]->SetWorldPlayer(players[k]->GetWorldPlayer(0));
            for (int i = 0; i < kUnits; ++i) {
                units[k][i] = MakeObject(players[k]->GetWorldPlayer(0));
                ObjectIdRegistry().Register(units[k][i]);
            }
        }
    }
    void TearDown() override
    {
        for (CGameInterface* controller : gi)
            controller->Release();
        ObjectIdRegistry().ReleaseObjectList();
        GameSessionFlags() = 0;
        ProgramContext().Bind<IOrderSession>(nullptr);
        ProgramContext().Bind<IInterfaceHost>(nullptr);
        PlayersTest::TearDown();
    }

    CWorldPlayer* WorldPlayer(int peer) { return players[peer]->GetWorldPlayer(0); }
    uint32_t Id(int peer, int unit) { return static_cast<uint32_t>(units[peer][unit]->GetObjectId()); }

    // The peer's selection becomes these of its units, in this order.
    void Select(int peer, const std::vector<int>& indices)
    {
        CObjectRefArray*& slot = *gi[peer]->GetSelectionSlot();
        delete slot;
        slot = new CObjectRefArray;
        for (int i : indices)
            slot->Add(units[peer][i]);
    }

    // A command issued by a peer's controller (the ring knows who sent it).
    void Issue(int peer, CCommand* command, CGameObject* unit = nullptr, CObjectRefArray* targets = nullptr)
    {
        ring.sender = peer;
        gi[peer]->IssueCommand(command, unit, targets);
        command->Release();
    }

    // What every world player queued, as text ("p<player> <number> t<target> [ids]" per order,
    // "p<player> design+ <number> <name>" per design), emptied afterwards.
    std::string DrainQueued()
    {
        std::string out;
        for (CPlayer* player : players) {
            CWorldPlayer* wp = player->GetWorldPlayer(0);
            for (SPendingOrder& entry : wp->pendingOrders) {
                out += "p" + std::to_string(player->playerIndex) + " ";
                if (entry.kind != SPendingOrder::kOrder) {
                    out += (entry.kind == SPendingOrder::kDesignAdd ? "design+ " : "design* ") +
                           std::to_string(entry.design->designNumber) + ";";
                    continue;
                }
                CGameObject* target = entry.command->GetTarget();
                out += std::to_string(entry.command->GetNumber()) + " t" +
                       std::to_string(target != nullptr ? static_cast<CMapObject*>(target)->GetObjectId() : 0) + " [";
                for (int32_t i = 0; i < entry.objects.GetCount(); ++i)
                    out += (i ? " " : "") + std::to_string(static_cast<CMapObject*>(entry.objects[i])->GetObjectId());
                out += "];";
            }
            wp->pendingOrders.clear();
            wp->hasPendingOrders = 0;
        }
        return out;
    }

    // Hands every queued payload to every peer's controller, as the executed turn does, and
    // checks that every peer queued the same; what the payloads queued, one text per payload.
    std::vector<std::string> Deliver()
    {
        std::vector<std::string> results;
        std::vector<SPayload> turn;
        turn.swap(ring.queued);
        for (const SPayload& payload : turn) {
            std::string first;
            for (int k = 0; k < kPeers; ++k) {
                gi[k]->ApplyNetCommand(payload.bytes.data(), static_cast<uint32_t>(payload.bytes.size()),
                                       payload.sender);
                const std::string got = DrainQueued();
                if (k == 0)
                    first = got;
                else
                    EXPECT_EQ(got, first) << "peer " << k << " applied the payload differently";
            }
            results.push_back(first);
        }
        return results;
    }

    // The ids of a list, for comparisons.
    static std::vector<uint32_t> Ids(const CIdList& list)
    {
        return std::vector<uint32_t>(list.GetData(), list.GetData() + list.GetCount());
    }

    CFakeRing ring;
    CFakePacing pacing;
    CNoticeHost host;
    CPlayer* players[kPeers] = {};
    CGameInterface* gi[kPeers] = {};
    playertest::RecordingActive* units[kPeers][kUnits] = {};
};

} // namespace ordertest
