// The dialogue over Windows Sockets.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>
#include <winspool.h>

#include "dialogue.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ddproc {
namespace {

// Settles the port of a printer's host and carries one exchange of PJL commands over a new TCP
// connection. EndpointOf takes the port from the text, or looks for the host among the spooler's
// ports with PortOfHost. Ask and CanConnect each start Winsock, open a socket through Connect and
// close it before they return, so no connection is kept between calls. Ask stops reading once
// CountAnswers finds enough answers, and SplitAnswers makes the result.
const char kUel[] = "\x1B%-12345X";

DWORD Now() {
    return GetTickCount();
}

// Winsock counts its startups, so each successful one is paired with one cleanup, on whichever
// path the caller returns.
struct WsaSession {
    bool ok = false;
    WsaSession() {
        WSADATA data;
        ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WsaSession() {
        if (ok)
            WSACleanup();
    }
};

SOCKET Connect(const Endpoint& ep, DWORD msWait) {
    // EndpointOf keeps up to 64 characters, so a host of 80 arrives here as 64 and is refused
    // instead of being looked up under a cut name.
    if (ep.host.empty() || ep.host.size() > 63 || ep.port == 0 || ep.port > 65535)
        return INVALID_SOCKET;
    ADDRINFOA hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    char service[8];
    wsprintfA(service, "%u", ep.port);
    PADDRINFOA list = nullptr;
    if (getaddrinfo(ep.host.c_str(), service, &hints, &list) != 0 || !list)
        return INVALID_SOCKET;
    SOCKET s = INVALID_SOCKET;
    // The addresses are tried in the resolver's order until one connects. A failed connect puts s
    // back to INVALID_SOCKET, which keeps the loop going and is the result when no address is
    // left.
    for (PADDRINFOA a = list; a && s == INVALID_SOCKET; a = a->ai_next) {
        s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET)
            continue;
        DWORD ms = msWait;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof(ms));
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof(ms));
        if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
            closesocket(s);
            s = INVALID_SOCKET;
        }
    }
    freeaddrinfo(list);
    return s;
}

// The port number of a TCP/IP port through its Xcv object when its address is the host.
bool PortOfHost(LPCWSTR pszPort, const std::string& host, unsigned* pPort) {
    WCHAR szXcv[300];
    if (lstrlenW(pszPort) > 260)
        return false;
    wsprintfW(szXcv, TEXT(",XcvPort %s"), pszPort);
    HANDLE hXcv = nullptr;
    if (!OpenPrinterW(szXcv, &hXcv, nullptr))
        return false;
    bool found = false;
    WCHAR szHost[128] = {};
    DWORD cbNeeded = 0, dwStatus = 0;
    // The port monitor's own result comes in dwStatus, so it is tested beside the return value.
    // Two bytes are held back to keep szHost terminated.
    if (XcvDataW(hXcv, TEXT("HostAddress"), nullptr, 0, reinterpret_cast<PBYTE>(szHost), sizeof(szHost) - 2,
                 &cbNeeded, &dwStatus) &&
        dwStatus == ERROR_SUCCESS) {
        CHAR szAnsi[128] = {};
        WideCharToMultiByte(CP_ACP, 0, szHost, -1, szAnsi, sizeof(szAnsi) - 1, nullptr, nullptr);
        DWORD dwPort = 0;
        // The match is on the text, without regard to case: a port set up with an IP address is
        // not found by its host name.
        if (lstrcmpiA(szAnsi, host.c_str()) == 0 &&
            XcvDataW(hXcv, TEXT("PortNumber"), nullptr, 0, reinterpret_cast<PBYTE>(&dwPort), sizeof(dwPort),
                     &cbNeeded, &dwStatus) &&
            dwStatus == ERROR_SUCCESS && dwPort > 0 && dwPort <= 65535) {
            *pPort = dwPort;
            found = true;
        }
    }
    ClosePrinter(hXcv);
    return found;
}

} // namespace

Endpoint EndpointOf(LPCSTR pszHost) {
    Endpoint ep;
    if (!pszHost)
        return ep;
    ep.host.assign(pszHost, strnlen(pszHost, 64));
    // "host:port" (an IPv6 address has more than one colon and is taken whole).
    size_t colon = ep.host.rfind(':');
    if (colon != std::string::npos && ep.host.find(':') == colon) {
        unsigned port = 0;
        bool digits = colon + 1 < ep.host.size();
        for (size_t i = colon + 1; i < ep.host.size(); ++i) {
            char c = ep.host[i];
            // Testing the range before the multiplication keeps port at 65535 * 10 + 9 = 655359 or
            // less, so it cannot wrap. For 70000 the loop ends with digits still true, and the
            // test below refuses it.
            if (c < '0' || c > '9' || port > 65535) {
                digits = false;
                break;
            }
            port = port * 10 + static_cast<unsigned>(c - '0');
        }
        if (digits && port > 0 && port <= 65535) {
            ep.port = port;
            ep.host.resize(colon);
            return ep;
        }
    }
    DWORD cbNeeded = 0, nPorts = 0;
    EnumPortsW(nullptr, 1, nullptr, 0, &cbNeeded, &nPorts);
    if (cbNeeded == 0 || cbNeeded > (1u << 20))
        return ep;
    std::vector<BYTE> buf(cbNeeded);
    // If the list has grown since its size was asked, this call fails and the default port stands.
    if (!EnumPortsW(nullptr, 1, buf.data(), cbNeeded, &cbNeeded, &nPorts))
        return ep;
    auto* ports = reinterpret_cast<PORT_INFO_1W*>(buf.data());
    for (DWORD i = 0; i < nPorts; ++i) {
        unsigned port = 0;
        if (ports[i].pName && PortOfHost(ports[i].pName, ep.host, &port)) {
            ep.port = port;
            break;
        }
    }
    return ep;
}

BOOL CanConnect(const Endpoint& ep) {
    WsaSession wsa;
    if (!wsa.ok)
        return FALSE;
    SOCKET s = Connect(ep, kShortWaitMs);
    if (s == INVALID_SOCKET)
        return FALSE;
    closesocket(s);
    return TRUE;
}

// Once connected, every failure is NoAnswer. *out is written only on Answered, and out may be
// null.
Reply Ask(const Endpoint& ep, const std::vector<std::string>& commands, DWORD msWait,
          std::vector<Answer>* out) {
    WsaSession wsa;
    if (!wsa.ok)
        return Reply::Unreachable;
    SOCKET s = Connect(ep, msWait);
    if (s == INVALID_SOCKET)
        return Reply::Unreachable;
    std::string request = kUel;
    for (const auto& c : commands) {
        // A command is one line: nothing of it may start another.
        if (c.find_first_of("\r\n\f\x1B") != std::string::npos || c.size() > 200) {
            closesocket(s);
            return Reply::NoAnswer;
        }
        request += c + "\r\n";
    }
    request += kUel;
    size_t sent = 0;
    while (sent < request.size()) {
        int n = send(s, request.data() + sent, static_cast<int>(request.size() - sent), 0);
        if (n <= 0) {
            closesocket(s);
            return Reply::NoAnswer;
        }
        sent += static_cast<size_t>(n);
    }
    std::string received;
    const DWORD start = Now();
    char chunk[4096];
    // The whole text is counted again after each chunk, because an answer may be split between two
    // of them.
    while (CountAnswers(received) < commands.size() && received.size() < kMaxAnswerBytes) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        DWORD elapsed = Now() - start;
        if (elapsed >= msWait)
            break;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        // With 3500 ms left this is 3 seconds and 500000 microseconds.
        timeval tv = {static_cast<LONG>((msWait - elapsed) / 1000),
                      static_cast<LONG>((msWait - elapsed) % 1000 * 1000)};
        if (select(0, &readable, nullptr, nullptr, &tv) <= 0)
            break;
        int n = recv(s, chunk,
                     static_cast<int>(std::min<size_t>(sizeof(chunk), kMaxAnswerBytes - received.size())), 0);
        if (n <= 0)
            break;
        received.append(chunk, static_cast<size_t>(n));
    }
    closesocket(s);
    std::vector<Answer> answers = SplitAnswers(received);
    // Every way out of the loop is judged here by the answers alone: a connection closed after the
    // last one still counts as Answered. Surplus answers are dropped, which leaves one entry for
    // each command.
    if (answers.size() < commands.size())
        return Reply::NoAnswer;
    answers.resize(commands.size());
    if (out)
        *out = std::move(answers);
    return Reply::Answered;
}

} // namespace ddproc
