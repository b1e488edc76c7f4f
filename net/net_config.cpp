#include "net/net_config.h"

#include "core/io/streams/stream.h"

#include <cstring>

namespace {

constexpr uint32_t kLowestPort = 1024;
constexpr uint32_t kHighestPort = 65534;
constexpr int kLineCharacters = 1024; // 1023 kept, and the terminator

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

const char* SkipSpace(const char* p)
{
    while (IsSpace(*p))
        ++p;
    return p;
}

} // namespace

uint32_t ParseLocalPortLine(const char* line)
{
    const char* p = SkipSpace(line);
    constexpr char kKey[] = "LocalPort";
    if (std::strncmp(p, kKey, sizeof(kKey) - 1) != 0)
        return 0;
    p = SkipSpace(p + sizeof(kKey) - 1);
    if (*p != '=')
        return 0;
    p = SkipSpace(p + 1);
    // An unsigned conversion: an optional sign, then at least one digit; a minus wraps around
    // as it does for the C library, which puts the value out of range.
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9')
        return 0;
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > kHighestPort)
            return 0; // far out of range already (also for the minus form)
    }
    if (negative && value != 0)
        return 0;
    return value >= kLowestPort && value <= kHighestPort ? static_cast<uint32_t>(value) : 0;
}

uint32_t ReadLocalPort(CStream& stream)
{
    char line[kLineCharacters];
    while (stream.IsGood()) {
        line[0] = 0;
        stream.ReadLine(line, kLineCharacters, '\n');
        if (!stream.IsGood())
            break;
        if (const uint32_t port = ParseLocalPortLine(line); port != 0)
            return port;
    }
    return 0;
}
