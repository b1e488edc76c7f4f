// lobby_server: the test lobby server (lobby_server.h) as a program, until Ctrl+C or SIGTERM.
//
//   lobby_server [--address A.B.C.D] [--port N] [--certificate FILE] [--banner FILE]...
//
// It makes a new self-signed TLS identity for "localhost" and 127.0.0.1 at every start and
// writes its certificate (never its key) to FILE, which the game trusts when the setting
// "Network\Corvanet" "TrustedCertificates" names it (the sample data's machine settings do). A
// banner file is a texture file sent as a banner of the login answer (at most two). Accounts
// are made by the clients (the account creation block) and live as long as the server.
#include "tools/lobby_server/lobby_server.h"

#include <arpa/inet.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

bool ReadFile(const char* path, std::vector<uint8_t>* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: lobby_server [--address A.B.C.D] [--port N] [--certificate FILE] [--banner FILE]...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    SLobbyServerOptions options;
    std::string certificateFile;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (option == "--port") {
            options.port = uint16_t(std::strtoul(value, nullptr, 10));
        } else if (option == "--address") {
            in_addr address{};
            if (inet_pton(AF_INET, value, &address) != 1)
                return Usage();
            std::memcpy(&options.address, &address.s_addr, 4);
        } else if (option == "--certificate") {
            certificateFile = value;
        } else if (option == "--banner") {
            std::vector<uint8_t> banner;
            if (!ReadFile(value, &banner)) {
                std::fprintf(stderr, "lobby_server: cannot read %s\n", value);
                return 1;
            }
            options.banners.push_back(std::move(banner));
        } else {
            return Usage();
        }
    }
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);

    CSocketPump pump;
    CLobbyServer server(pump, options);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "lobby_server: %s\n", error.c_str());
        return 1;
    }
    if (!certificateFile.empty()) {
        std::ofstream out(certificateFile, std::ios::binary | std::ios::trunc);
        out << server.Identity().certificatePem;
        if (!out) {
            std::fprintf(stderr, "lobby_server: cannot write %s\n", certificateFile.c_str());
            return 1;
        }
    }
    std::printf("lobby_server: listening on port %u\n", unsigned(server.Port()));
    std::fflush(stdout);
    while (!g_stop)
        pump.Pump(500);
    return 0;
}
