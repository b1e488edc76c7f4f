#pragma once
// The loss harness of the tests: it judges every packet that arrives on a path (one sender to
// one receiver) and drops it, lets it pass, holds it back for a while (a delay), or holds it
// until the next packet of its path has passed (a reordering). Its decisions come from its own
// seeded generator, so one seed gives the same decisions for the same packets; time is counted
// in whatever unit the owner uses (milliseconds for sockets, pump steps for in-process peers).
//
//     TLossHarness<Packet> harness(settings);
//     if (harness.Submit(path, packet, now) == ELossVerdict::Pass) deliver(packet);
//     harness.TakeDue(now, deliver);   // held packets whose time has come, in order

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct SLossSettings {
    uint32_t dropPerMille = 0;
    uint32_t delayPerMille = 0;
    uint32_t maxDelay = 0; // a delayed packet waits 1..maxDelay units
    uint32_t reorderPerMille = 0;
    uint64_t seed = 1;

    bool IsActive() const { return dropPerMille != 0 || delayPerMille != 0 || reorderPerMille != 0; }
};

enum class ELossVerdict { Pass, Drop, Held };

template <class T>
class TLossHarness {
public:
    explicit TLossHarness(const SLossSettings& settings = {}) : m_settings(settings), m_state(settings.seed) {}

    const SLossSettings& Settings() const { return m_settings; }
    void SetSettings(const SLossSettings& settings)
    {
        m_settings = settings;
        m_state = settings.seed;
    }

    // Judges a packet. Pass: the caller delivers it now; any packet of the path held for
    // reordering becomes due now, after it. Held: TakeDue hands it out later.
    ELossVerdict Submit(uint64_t path, T packet, uint64_t now)
    {
        if (Chance(m_settings.dropPerMille)) {
            ++dropped;
            return ELossVerdict::Drop;
        }
        if (Chance(m_settings.reorderPerMille)) {
            ++reordered;
            // Waits for the next packet of its path, at most a little longer than a delay.
            m_held.push_back({now + Span() + 1, m_sequence++, path, true, std::move(packet)});
            return ELossVerdict::Held;
        }
        if (m_settings.maxDelay != 0 && Chance(m_settings.delayPerMille)) {
            ++delayed;
            m_held.push_back({now + 1 + Next() % m_settings.maxDelay, m_sequence++, path, false, std::move(packet)});
            return ELossVerdict::Held;
        }
        ReleaseWaiting(path, now);
        return ELossVerdict::Pass;
    }

    // Hands every held packet due at now to fn, earliest first (ties in arrival order).
    template <class F>
    void TakeDue(uint64_t now, F&& fn)
    {
        for (;;) {
            size_t best = m_held.size();
            for (size_t i = 0; i < m_held.size(); ++i)
                if (m_held[i].releaseAt <= now &&
                    (best == m_held.size() || m_held[i].releaseAt < m_held[best].releaseAt ||
                     (m_held[i].releaseAt == m_held[best].releaseAt && m_held[i].order < m_held[best].order)))
                    best = i;
            if (best == m_held.size())
                return;
            SHeld held = std::move(m_held[best]);
            m_held.erase(m_held.begin() + static_cast<std::ptrdiff_t>(best));
            if (!held.waitsForNext)
                ReleaseWaiting(held.path, now);
            fn(std::move(held.packet));
        }
    }

    // The earliest release time of a held packet; false when none is held.
    bool NextDue(uint64_t* at) const
    {
        if (m_held.empty())
            return false;
        uint64_t earliest = m_held.front().releaseAt;
        for (const SHeld& held : m_held)
            earliest = held.releaseAt < earliest ? held.releaseAt : earliest;
        *at = earliest;
        return true;
    }
    size_t HeldCount() const { return m_held.size(); }
    void Clear() { m_held.clear(); }

    uint64_t dropped = 0;
    uint64_t delayed = 0;
    uint64_t reordered = 0;

private:
    struct SHeld {
        uint64_t releaseAt;
        uint64_t order;
        uint64_t path;
        bool waitsForNext;
        T packet;
    };

    // splitmix64: small, fast and the same everywhere.
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    bool Chance(uint32_t perMille) { return perMille != 0 && Next() % 1000 < perMille; }
    uint64_t Span() const { return m_settings.maxDelay != 0 ? m_settings.maxDelay : 1; }

    // Packets of the path waiting for the next one are due now, behind it.
    void ReleaseWaiting(uint64_t path, uint64_t now)
    {
        for (SHeld& held : m_held)
            if (held.waitsForNext && held.path == path) {
                held.waitsForNext = false;
                held.releaseAt = now;
                held.order = m_sequence++;
            }
    }

    SLossSettings m_settings;
    uint64_t m_state;
    uint64_t m_sequence = 0;
    std::vector<SHeld> m_held;
};
