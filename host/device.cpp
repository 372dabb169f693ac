// wdrx7t device: the emulated ORVANTE Q8450N, serving till it is stopped (SIGINT or SIGTERM).
//
//   wdrx7t device [--root DIR] --listen HOST:PORT [--name NAME]
//
// HOST is a loopback address (127.0.0.0/8, or [::1]); PORT 0 takes a free port. The printer's folder is
// <root>/devices/<name> (default name "q8450n"): its state file (written with the default state when
// missing), the jobs it received and its request log. A printer made by `wdrx7t install --tcp HOST:PORT`
// prints to it.
#include <device.hpp>

#include <testkit/emulated_printer.hpp>

#include "args.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

int DeviceUsage(const std::string& why) {
    std::fprintf(stderr,
                 "wdrx7t device: %s\n"
                 "usage: wdrx7t device [--root DIR] --listen HOST:PORT [--name NAME]\n",
                 why.c_str());
    return 2;
}

bool SplitListen(const std::string& text, std::string& host, int& port) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    else if (host.find(':') != std::string::npos)
        return false; // an IPv6 address is written in brackets
    return ParseNumber(text.substr(colon + 1), 0, 65535, port);
}

bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > 32)
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    return true;
}

} // namespace

int RunDevice(const std::vector<std::string>& args) {
    std::string listen, name = "q8450n";
    for (size_t i = 1; i < args.size(); ++i) {
        std::string v;
        if (args[i] == "--root" && NextValue(args, i, v))
            continue;
        if (args[i] == "--listen" && NextValue(args, i, v))
            listen = v;
        else if (args[i] == "--name" && NextValue(args, i, v))
            name = v;
        else
            return DeviceUsage("unknown or incomplete option " + args[i]);
    }
    std::string host;
    int port = 0;
    if (listen.empty() || !SplitListen(listen, host, port))
        return DeviceUsage("--listen wants HOST:PORT with a port from 0 to 65535");
    if (!q8450n::IsLoopback(host))
        return DeviceUsage("the emulated printer listens on loopback addresses only (127.0.0.0/8, [::1])");
    if (!ValidName(name))
        return DeviceUsage("--name wants 1 to 32 letters, digits, '-' or '_'");

    q8450n::Options options;
    options.folder = testkit::EmulatedPrinterFolder(name);
    options.host = host;
    options.port = port;
    std::error_code ec;
    std::filesystem::create_directories(options.folder, ec);
    auto state = std::filesystem::path(options.folder) / "state";
    if (!std::filesystem::exists(state, ec)) {
        std::ofstream out(state, std::ios::binary);
        out << q8450n::FormatState(q8450n::State{});
    }

    // The stop signals are taken by sigwait below, not by a handler.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    q8450n::Device device(options);
    std::string error;
    if (!device.Start(&error)) {
        std::fprintf(stderr, "wdrx7t device: %s\n", error.c_str());
        return 1;
    }
    std::printf("ORVANTE Q8450N listening on %s:%d\nfolder %s\n",
                host.find(':') == std::string::npos ? host.c_str() : ("[" + host + "]").c_str(),
                device.Port(), options.folder.c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop, &sig);
    device.Stop();
    std::printf("stopped: %zu jobs, %zu requests\n", device.Jobs().size(), device.Requests().size());
    return 0;
}
