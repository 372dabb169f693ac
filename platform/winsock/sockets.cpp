// Windows Sockets 2 over the host's sockets. A SOCKET is the layer's handle for one host socket, which is
// always non-blocking underneath: blocking calls wait with poll, bounded by the socket's SO_RCVTIMEO and
// SO_SNDTIMEO (milliseconds, 0 = no limit) as on Windows, and a blocking connect gives up after the system's
// connect time. Every call but WSAStartup needs a started library (WSANOTINITIALISED), and errors are the
// WSAE* codes of WSAGetLastError, which is the thread's last error as on Windows.
//
// This file sees the host's socket headers, so it describes the Windows records it exchanges itself; their
// layouts are those of <winsock2.h> and <ws2tcpip.h>, whose static_asserts and the tests hold them equal.
#include <windows.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The prefix keeps exports such as socket, connect and htons apart from the host functions of the
// same name, which the bodies below still call. Pasting with ## also takes the name as written, so
// a host macro called htons is not expanded first. Entry points whose names the host lacks, such
// as closesocket and ioctlsocket, are exported plainly.
#define WS2_EXPORT(name) extern "C" __attribute__((visibility("default"))) auto winplat_ws2_32_##name

namespace {

using SOCKET_ = UINT_PTR;
constexpr SOCKET_ kInvalidSocket = ~static_cast<SOCKET_>(0);
constexpr int kSocketError = -1;

// Windows values of <winsock2.h>.
constexpr int kWinAfUnspec = 0, kWinAfInet = 2, kWinAfInet6 = 23;
constexpr int kWinSolSocket = 0xffff, kWinIpprotoTcp = 6;
constexpr int kSoReuseAddr = 0x0004, kSoKeepAlive = 0x0008, kSoLinger = 0x0080, kSoSndBuf = 0x1001,
              kSoRcvBuf = 0x1002, kSoSndTimeo = 0x1005, kSoRcvTimeo = 0x1006, kSoError = 0x1007,
              kSoType = 0x1008, kTcpNoDelay = 0x0001;
constexpr int kMsgOob = 0x1, kMsgPeek = 0x2, kMsgDontRoute = 0x4, kMsgWaitAll = 0x8;
// Both are unsigned 32-bit command codes, and FIONBIO has its top bit set. Casting to LONG gives
// it the same negative value that callers pass in ioctlsocket's signed cmd, so the comparison
// there matches.
constexpr LONG kFionbio = static_cast<LONG>(0x8004667E), kFionread = static_cast<LONG>(0x4004667F);
constexpr int kAiPassive = 0x1, kAiCanonName = 0x2, kAiNumericHost = 0x4, kAiNumericServ = 0x8,
              kAiAll = 0x100, kAiAddrConfig = 0x400, kAiV4Mapped = 0x800;
constexpr unsigned kFdSetSize = 64;
// How long a blocking connect waits, as the system's connect retries do on Windows.
constexpr int kBlockingConnectMs = 21000;

// Field order is that of the 64-bit record, with the vendor pointer ahead of the two strings. The
// fields take 8 + 8 + 257 + 129 = 402 bytes, and pointer alignment pads that to the asserted 408.
struct WinWsaData {
    WORD wVersion;
    WORD wHighVersion;
    USHORT iMaxSockets;
    USHORT iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[257];
    char szSystemStatus[129];
};
static_assert(sizeof(WinWsaData) == 408);

// Matches the host's sockaddr_in6 byte for byte apart from the family value, which is why
// HostAddress can copy the whole record and then rewrite only the family.
struct WinSockaddrIn6 {
    short family;
    USHORT port;
    ULONG flowinfo;
    unsigned char addr[16];
    ULONG scope;
};
static_assert(sizeof(WinSockaddrIn6) == 28 && sizeof(sockaddr_in6) == 28);

// Handles are 8 bytes wide, so 4 bytes of padding follow fd_count: 8 + 64 * 8 = 520. Unlike a host
// fd_set this is a counted list, not a bitmap, so a handle's value has no upper limit.
struct WinFdSet {
    UINT fd_count;
    SOCKET_ fd_array[kFdSetSize];
};
static_assert(sizeof(WinFdSet) == 520);

struct WinTimeval {
    LONG tv_sec;
    LONG tv_usec;
};

struct WinLinger {
    USHORT onoff;
    USHORT seconds;
};

// The canonical name comes before the address here, while glibc's addrinfo has them the other way
// round. Host results therefore have to be rebuilt node by node in getaddrinfo and cannot be
// handed out as they are.
struct WinAddrInfo {
    int ai_flags;
    int ai_family;
    int ai_socktype;
    int ai_protocol;
    size_t ai_addrlen;
    char* ai_canonname;
    void* ai_addr;
    WinAddrInfo* ai_next;
};
static_assert(sizeof(WinAddrInfo) == 48 && offsetof(WinAddrInfo, ai_canonname) == 24 &&
              offsetof(WinAddrInfo, ai_addr) == 32);

// Shared between the handle table and the calls in progress. The descriptor closes only when the
// last reference goes, so a thread still polling it cannot find its number reused by a newly
// opened file.
struct Socket {
    int fd = -1;
    int type = 0;
    // Both timeouts are kept here and applied by WaitFor. The host's own socket timeouts would
    // have no effect, because the descriptor never blocks.
    DWORD recvTimeout = 0; // ms, 0 = none
    DWORD sendTimeout = 0;
    // The mode the program asked for through FIONBIO. It decides whether a call waits or returns
    // WSAEWOULDBLOCK, and says nothing about the descriptor, which is non-blocking either way.
    bool nonBlocking = false;
    // Set by connect and cleared by select once the outcome is known. While it is set, another
    // connect gets WSAEALREADY, and select reports the socket as neither readable nor writable.
    bool connecting = false;    // a non-blocking connect in progress
    bool connectFailed = false; // it ended in an error, reported by select's exceptfds
    int pendingError = 0;       // host error of the failed connect, for SO_ERROR
    bool sendShut = false;
    bool recvShut = false;
    ~Socket() {
        if (fd >= 0)
            ::close(fd);
    }
};

// The lock guards the start count, the next handle and the table. Calls hold it just long enough
// to copy a shared_ptr out, so a thread waiting in poll does not stop others from opening or
// closing sockets.
struct State {
    std::mutex lock;
    int starts = 0;
    SOCKET_ next = 0x100;
    std::map<SOCKET_, std::shared_ptr<Socket>> sockets;
};

// Allocated once and deliberately not destroyed, so threads that still use sockets while the
// process exits do not touch a dead mutex or map.
State& Sockets() {
    static auto* state = new State();
    return *state;
}

// Only sets the thread's last error and takes no lock, so it may be called with the state lock
// held, as WSACleanup and closesocket do.
int Fail(int code) {
    SetLastError(static_cast<DWORD>(code));
    return kSocketError;
}

bool Started() {
    auto& st = Sockets();
    std::lock_guard g(st.lock);
    return st.starts > 0;
}

// The socket behind a handle, or null with WSANOTINITIALISED / WSAENOTSOCK set.
std::shared_ptr<Socket> Lookup(SOCKET_ s) {
    auto& st = Sockets();
    std::lock_guard g(st.lock);
    if (st.starts <= 0) {
        SetLastError(WSANOTINITIALISED);
        return nullptr;
    }
    auto it = st.sockets.find(s);
    if (it == st.sockets.end()) {
        SetLastError(WSAENOTSOCK);
        return nullptr;
    }
    // The returned copy is made under the lock, so the socket outlives a closesocket in another
    // thread for as long as the caller holds it. That copy is also what raises the use_count
    // tested by closesocket and CloseAll.
    return it->second;
}

// Pass errno on at once, before another library call can overwrite it. EWOULDBLOCK has no case of
// its own because on Linux it equals EAGAIN, and a second label would not compile. Codes without a
// case become WSAEINVAL.
int WsaFromErrno(int err) {
    switch (err) {
    case EINTR:
        return WSAEINTR;
    case EBADF:
        return WSAEBADF;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case EAGAIN:
        return WSAEWOULDBLOCK;
    // Winsock reports a connect that has merely begun as WSAEWOULDBLOCK, not as an "in progress"
    // code.
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EALREADY:
        return WSAEALREADY;
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EDESTADDRREQ:
        return WSAEDESTADDRREQ;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EPROTOTYPE:
        return WSAEPROTOTYPE;
    case ENOPROTOOPT:
        return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
        return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
        return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
        return WSAEOPNOTSUPP;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case EHOSTDOWN:
        return WSAEHOSTDOWN;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    default:
        return WSAEINVAL;
    }
}

int HostFamily(int winFamily) {
    switch (winFamily) {
    case kWinAfUnspec:
        return AF_UNSPEC;
    case kWinAfInet:
        return AF_INET;
    case kWinAfInet6:
        return AF_INET6;
    default:
        // -1 marks an unknown family. It cannot be 0, since that is AF_UNSPEC, which getaddrinfo
        // accepts and socket refuses.
        return -1;
    }
}

// Waits for events on one descriptor; 1 when ready, 0 after timeoutMs (negative: no limit), -1 on error.
int WaitFor(int fd, short events, int timeoutMs, short* revents = nullptr) {
    // The deadline is fixed before the loop, so a poll interrupted by a signal resumes with the
    // time that is left. With a limit of 500 ms and a signal after 200 ms, the second poll waits
    // about 300 ms. A negative limit skips this arithmetic and goes to poll unchanged.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (true) {
        int wait = timeoutMs;
        if (timeoutMs >= 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, wait);
        if (n < 0 && errno == EINTR)
            continue;
        if (revents)
            *revents = n > 0 ? p.revents : 0;
        return n;
    }
}

// Windows uses 0 for no limit where poll uses a negative number. The clamp keeps large values
// positive: 0xffffffff becomes 0x7fffffff, about 24.8 days, where a plain cast would give -1 and
// wait without end.
int TimeoutMs(DWORD ms) {
    return ms == 0 ? -1 : static_cast<int>(std::min<DWORD>(ms, 0x7fffffff));
}

// Converts a Windows socket address into the host's form.
bool HostAddress(const void* name, int namelen, sockaddr_storage& out, socklen_t& len, int& error) {
    if (!name || namelen < static_cast<int>(sizeof(USHORT))) {
        error = WSAEFAULT;
        return false;
    }
    // Copied out with memcpy because the caller's pointer has no guaranteed alignment. The check
    // above makes sure that these two bytes are there to read.
    USHORT family = 0;
    std::memcpy(&family, name, sizeof family);
    std::memset(&out, 0, sizeof out);
    if (family == kWinAfInet) {
        if (namelen < static_cast<int>(sizeof(sockaddr_in))) {
            error = WSAEFAULT;
            return false;
        }
        std::memcpy(&out, name, sizeof(sockaddr_in));
        // The copy brought the Windows family along. For IPv6 that is 23, which the host would not
        // recognise, so the family is written again in host terms; port and address are in network
        // order on both sides.
        out.ss_family = AF_INET;
        len = sizeof(sockaddr_in);
        return true;
    }
    if (family == kWinAfInet6) {
        if (namelen < static_cast<int>(sizeof(WinSockaddrIn6))) {
            error = WSAEFAULT;
            return false;
        }
        std::memcpy(&out, name, sizeof(sockaddr_in6));
        out.ss_family = AF_INET6;
        len = sizeof(sockaddr_in6);
        return true;
    }
    error = WSAEAFNOSUPPORT;
    return false;
}

// Windows refuses to connect to the unspecified address or to port 0.
bool ConnectableAddress(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(a);
        return in.sin_addr.s_addr != htonl(INADDR_ANY) && in.sin_port != 0;
    }
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a);
    return !IN6_IS_ADDR_UNSPECIFIED(&in6.sin6_addr) && in6.sin6_port != 0;
}

// Returns the outcome of a finished connect as a host errno, 0 for success. Reading SO_ERROR also
// clears it in the host, so the caller must keep the value if it will be needed again; select
// stores it in pendingError for that reason.
int PendingConnectError(int fd) {
    int soError = 0;
    socklen_t len = sizeof soError;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0)
        return errno;
    return soError;
}

// Call with the state lock held. Sockets used by a call in progress are shut down first, which
// wakes a thread waiting in poll; their descriptors close when that call drops its reference. The
// others close as the table is cleared.
void CloseAll(State& st) {
    for (auto& [handle, sock] : st.sockets)
        if (sock.use_count() > 1)
            ::shutdown(sock->fd, SHUT_RDWR);
    st.sockets.clear();
}

} // namespace

extern "C" int WINAPI WSAStartup(WORD wVersionRequested, void* lpWSAData) {
    // The major version is in the low byte, so 2.2 is 0x0202 and 1.1 is 0x0101. Failures here are
    // returned as the error code itself, not as -1 with a last error.
    BYTE major = LOBYTE(wVersionRequested), minor = HIBYTE(wVersionRequested);
    // Versions 1.0 to 2.2 are served; a request above 2.2 gets 2.2.
    if (major < 1)
        return WSAVERNOTSUPPORTED;
    if (!lpWSAData)
        return WSAEFAULT;
    // Requests within range are echoed back: 1.1 stays 1.1, while 2.3 and 3.0 both become 2.2.
    // wHighVersion reports 2.2 in either case.
    WORD version = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : wVersionRequested;
    WinWsaData data{};
    data.wVersion = version;
    data.wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data.szDescription, "WinSock 2.0");
    std::strcpy(data.szSystemStatus, "Running");
    // The two limits are filled in for version 1 callers only; later versions see 0.
    if (major == 1) {
        data.iMaxSockets = 32767;
        data.iMaxUdpDg = 65467;
    }
    std::memcpy(lpWSAData, &data, sizeof data);
    auto& st = Sockets();
    std::lock_guard g(st.lock);
    ++st.starts;
    return 0;
}

extern "C" int WINAPI WSACleanup() {
    auto& st = Sockets();
    std::lock_guard g(st.lock);
    if (st.starts <= 0)
        return Fail(WSANOTINITIALISED);
    // Starts are counted, so after two WSAStartup calls the first WSACleanup leaves the sockets
    // open and the second closes them all.
    if (--st.starts == 0)
        CloseAll(st);
    return 0;
}

extern "C" int WINAPI WSAGetLastError() {
    return static_cast<int>(GetLastError());
}

extern "C" void WINAPI WSASetLastError(int iError) {
    SetLastError(static_cast<DWORD>(iError));
}

// The function behind the FD_ISSET macro. The count comes from the caller, so it is capped at the
// 64 slots that exist before the list is searched.
extern "C" int WINAPI __WSAFDIsSet(SOCKET_ fd, WinFdSet* set) {
    if (!set)
        return 0;
    UINT n = std::min<UINT>(set->fd_count, kFdSetSize);
    for (UINT i = 0; i < n; ++i)
        if (set->fd_array[i] == fd)
            return 1;
    return 0;
}

WS2_EXPORT(socket)(int af, int type, int protocol)->SOCKET_ {
    if (!Started()) {
        SetLastError(WSANOTINITIALISED);
        return kInvalidSocket;
    }
    int family = HostFamily(af);
    // AF_UNSPEC is a valid family for HostFamily, but no socket can be created from it.
    if (family < 0 || family == AF_UNSPEC) {
        SetLastError(WSAEAFNOSUPPORT);
        return kInvalidSocket;
    }
    if (type != SOCK_STREAM && type != SOCK_DGRAM) {
        SetLastError(WSAESOCKTNOSUPPORT);
        return kInvalidSocket;
    }
    if (protocol != 0 && protocol != (type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP)) {
        SetLastError(WSAEPROTONOSUPPORT);
        return kInvalidSocket;
    }
    // The stream and datagram types and the TCP and UDP protocol numbers are the same on both
    // sides, so they pass through untranslated. SOCK_NONBLOCK is what lets the waits in this layer
    // apply the timeouts, and SOCK_CLOEXEC keeps the descriptor out of programs started by exec.
    int fd = ::socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
    if (fd < 0) {
        SetLastError(static_cast<DWORD>(WsaFromErrno(errno)));
        return kInvalidSocket;
    }
    auto sock = std::make_shared<Socket>();
    sock->fd = fd;
    sock->type = type;
    auto& st = Sockets();
    std::lock_guard g(st.lock);
    // Checked a second time because the last WSACleanup may have run since Started returned. An
    // entry added after it would be left in the table of a stopped library; on this return the
    // Socket destructor closes the descriptor.
    if (st.starts <= 0) {
        SetLastError(WSANOTINITIALISED);
        return kInvalidSocket;
    }
    // Handles run 0x100, 0x104, 0x108 and so on, and closing one does not give its number back.
    // recv relies on this when it looks its handle up again after a wait.
    SOCKET_ handle = st.next;
    st.next += 4;
    st.sockets.emplace(handle, std::move(sock));
    return handle;
}

extern "C" int WINAPI closesocket(SOCKET_ s) {
    auto& st = Sockets();
    std::lock_guard g(st.lock);
    if (st.starts <= 0)
        return Fail(WSANOTINITIALISED);
    auto it = st.sockets.find(s);
    if (it == st.sockets.end())
        return Fail(WSAENOTSOCK);
    // A call blocked on the socket in another thread ends now; the host socket closes with its last user.
    if (it->second.use_count() > 1)
        ::shutdown(it->second->fd, SHUT_RDWR);
    // Drops the table's reference. With no call in progress that is the last one and the host
    // socket closes here, otherwise when that call returns.
    st.sockets.erase(it);
    return 0;
}

WS2_EXPORT(connect)(SOCKET_ s, const void* name, int namelen)->int {
    auto sock = Lookup(s);
    if (!sock)
        return kSocketError;
    sockaddr_storage addr;
    socklen_t len = 0;
    int error = 0;
    if (!HostAddress(name, namelen, addr, len, error))
        return Fail(error);
    if (!ConnectableAddress(addr))
        return Fail(WSAEADDRNOTAVAIL);
    if (sock->connecting)
        return Fail(WSAEALREADY);
    int rc = ::connect(sock->fd, reinterpret_cast<sockaddr*>(&addr), len);
    int err = rc == 0 ? 0 : errno;
    // These outcomes are held back for select. Other errors, such as EISCONN, fall through and are
    // returned at once, since they concern the call itself and not the attempt to reach the peer.
    if (sock->nonBlocking && (rc == 0 || err == EINPROGRESS || err == ECONNREFUSED || err == ENETUNREACH ||
                              err == EHOSTUNREACH || err == ETIMEDOUT)) {
        // As on Windows, a non-blocking connect always completes later: select reports it writable, or
        // in exceptfds with its error for SO_ERROR, even when the host settled it at once.
        sock->connecting = err == EINPROGRESS;
        // A refusal the host reports at once is stored as a finished failure. select then puts the
        // socket in exceptfds without waiting, and SO_ERROR returns the stored code.
        sock->connectFailed = rc != 0 && err != EINPROGRESS;
        sock->pendingError = sock->connectFailed ? err : 0;
        if (rc == 0)
            sock->connecting = true;
        return Fail(WSAEWOULDBLOCK);
    }
    if (rc == 0)
        return 0;
    // EINPROGRESS is the normal answer even for a blocking caller, because the descriptor is
    // non-blocking; the wait below supplies the blocking.
    if (err != EINPROGRESS)
        return Fail(WsaFromErrno(err));
    int n = WaitFor(sock->fd, POLLOUT, kBlockingConnectMs);
    if (n == 0)
        return Fail(WSAETIMEDOUT);
    if (n < 0)
        return Fail(WsaFromErrno(errno));
    // Writable only means that the attempt has ended. Success and failure look alike to poll, and
    // SO_ERROR tells them apart.
    err = PendingConnectError(sock->fd);
    return err == 0 ? 0 : Fail(WsaFromErrno(err));
}

WS2_EXPORT(send)(SOCKET_ s, const char* buf, int len, int flags)->int {
    auto sock = Lookup(s);
    if (!sock)
        return kSocketError;
    if (len < 0 || (!buf && len > 0))
        return Fail(WSAEFAULT);
    if (flags & ~(kMsgOob | kMsgDontRoute))
        return Fail(WSAEOPNOTSUPP);
    // Answered from the layer's own flag because the host would fail with EPIPE, which
    // WsaFromErrno turns into WSAECONNRESET.
    if (sock->sendShut)
        return Fail(WSAESHUTDOWN);
    // Without MSG_NOSIGNAL, writing to a stream the peer has closed would raise SIGPIPE, which
    // ends the process by default.
    int hostFlags =
        MSG_NOSIGNAL | ((flags & kMsgOob) ? MSG_OOB : 0) | ((flags & kMsgDontRoute) ? MSG_DONTROUTE : 0);
    size_t done = 0, total = static_cast<size_t>(len);
    // The body runs once even for len 0, so an empty datagram is still sent. A blocking stream
    // send loops until everything is accepted: if the host takes 4096 of 10000 bytes, the next
    // pass starts at offset 4096. A non-blocking send returns 4096 instead.
    do {
        ssize_t k = ::send(sock->fd, buf + done, total - done, hostFlags);
        if (k >= 0) {
            done += static_cast<size_t>(k);
            if (sock->nonBlocking)
                break;
            continue;
        }
        if (errno == EINTR)
            continue;
        // Only a full send buffer leads to waiting; any other error ends the call.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(WsaFromErrno(errno));
        if (sock->nonBlocking) {
            if (done)
                break;
            return Fail(WSAEWOULDBLOCK);
        }
        short revents = 0;
        int n = WaitFor(sock->fd, POLLOUT, TimeoutMs(sock->sendTimeout), &revents);
        if (n == 0)
            return Fail(WSAETIMEDOUT);
        if (n < 0)
            return Fail(WsaFromErrno(errno));
    } while (done < total);
    return static_cast<int>(done);
}

WS2_EXPORT(recv)(SOCKET_ s, char* buf, int len, int flags)->int {
    auto sock = Lookup(s);
    if (!sock)
        return kSocketError;
    if (len < 0 || (!buf && len > 0))
        return Fail(WSAEFAULT);
    if (flags & ~(kMsgOob | kMsgPeek | kMsgWaitAll))
        return Fail(WSAEOPNOTSUPP);
    // After a read shutdown the host would return 0, which a program takes for an orderly close by
    // the peer. The flag gives the Windows error instead.
    if (sock->recvShut)
        return Fail(WSAESHUTDOWN);
    int hostFlags = ((flags & kMsgOob) ? MSG_OOB : 0) | ((flags & kMsgPeek) ? MSG_PEEK : 0);
    // MSG_WAITALL is done by the loop below, as the non-blocking descriptor would not wait for the
    // full length. It is dropped with MSG_PEEK because peeking consumes nothing, and a second pass
    // would append the same bytes again.
    bool waitAll = (flags & kMsgWaitAll) && !sock->nonBlocking && !(flags & kMsgPeek);
    size_t done = 0, total = static_cast<size_t>(len);
    while (true) {
        ssize_t k = ::recv(sock->fd, buf + done, total - done, hostFlags);
        if (k > 0) {
            done += static_cast<size_t>(k);
            if (!waitAll || done == total)
                return static_cast<int>(done);
            continue;
        }
        // The peer closed its side, the datagram was empty, or len was 0. With MSG_WAITALL the
        // bytes gathered so far are returned, so the result can be shorter than len.
        if (k == 0)
            return static_cast<int>(done);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(WsaFromErrno(errno));
        if (sock->nonBlocking)
            return Fail(WSAEWOULDBLOCK);
        int n = WaitFor(sock->fd, POLLIN, TimeoutMs(sock->recvTimeout));
        if (n == 0)
            return Fail(WSAETIMEDOUT);
        if (n < 0)
            return Fail(WsaFromErrno(errno));
        // closesocket shuts the host socket down, which wakes the poll above, and by then the
        // handle is no longer in the table. Lookup leaves WSAENOTSOCK or WSANOTINITIALISED behind,
        // and Fail replaces it with WSAEINTR.
        if (Lookup(s) != sock)
            return Fail(WSAEINTR); // closed by another thread while waiting
    }
}

WS2_EXPORT(select)
(int, WinFdSet* readfds, WinFdSet* writefds, WinFdSet* exceptfds, const WinTimeval* timeout)->int {
    if (!Started())
        return Fail(WSANOTINITIALISED);
    WinFdSet* sets[3] = {readfds, writefds, exceptfds};
    size_t count = 0;
    for (auto* set : sets)
        if (set)
            count += std::min<UINT>(set->fd_count, kFdSetSize);
    // Null and empty sets count the same, so select cannot serve as a plain sleep with only a
    // timeout.
    if (count == 0)
        return Fail(WSAEINVAL);
    int timeoutMs = -1;
    if (timeout) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0)
            return Fail(WSAEINVAL);
        // Microseconds round up, so a short timeout does not turn into a pure poll: 1 us gives 1
        // ms, and 2 s with 500 us gives 2001 ms. The sum is 64 bits wide because tv_sec * 1000 can
        // exceed an int.
        int64_t ms = static_cast<int64_t>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
        timeoutMs = static_cast<int>(std::min<int64_t>(ms, 0x7fffffff));
    }
    // One poll entry per listed socket and set.
    struct Entry {
        int set;
        SOCKET_ handle;
        // Held for the whole call, so the descriptor stays open during poll even if another thread
        // closes the handle.
        std::shared_ptr<Socket> sock;
    };
    std::vector<Entry> entries;
    std::vector<pollfd> polls;
    for (int i = 0; i < 3; ++i) {
        if (!sets[i])
            continue;
        UINT n = std::min<UINT>(sets[i]->fd_count, kFdSetSize);
        for (UINT j = 0; j < n; ++j) {
            auto sock = Lookup(sets[i]->fd_array[j]);
            // One bad handle fails the whole call. The caller's sets are still untouched here,
            // since they are rewritten only at the very end.
            if (!sock)
                return kSocketError;
            short events = i == 0 ? POLLIN : i == 1 ? POLLOUT : POLLPRI;
            // The host signals the end of a connect through POLLOUT or an error event, not through
            // POLLPRI, so a connecting socket in exceptfds has to watch for that.
            if (i == 2 && sock->connecting)
                events = POLLOUT;
            entries.push_back({i, sets[i]->fd_array[j], sock});
            polls.push_back({sock->fd, events, 0});
        }
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    // The sockets whose connect already ended in an error are reported at once.
    bool anyFailed = false;
    for (auto& e : entries)
        anyFailed = anyFailed || (e.set == 2 && e.sock->connectFailed);
    while (true) {
        // The poll still runs when a failure is already known, but with no wait, so that the other
        // sockets in the three sets are reported in the same call.
        int wait = anyFailed ? 0 : timeoutMs;
        if (!anyFailed && timeoutMs >= 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        int n = ::poll(polls.data(), polls.size(), wait);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(WsaFromErrno(errno));
        break;
    }
    // A finished non-blocking connect: writable when it succeeded, an exception when it failed.
    for (size_t i = 0; i < entries.size(); ++i) {
        auto& sock = *entries[i].sock;
        if (sock.connecting && (polls[i].revents & (POLLOUT | POLLERR | POLLHUP))) {
            int err = PendingConnectError(sock.fd);
            sock.connecting = false;
            sock.connectFailed = err != 0;
            sock.pendingError = err;
        }
    }
    std::vector<SOCKET_> ready[3];
    for (size_t i = 0; i < entries.size(); ++i) {
        auto& e = entries[i];
        auto& sock = *e.sock;
        short r = polls[i].revents;
        bool hit = false;
        // Hang-up and error count as readable because a recv would then return at once with the
        // end of the stream or the error.
        if (e.set == 0)
            hit = (r & (POLLIN | POLLHUP | POLLERR)) && !sock.connecting && !sock.connectFailed;
        else if (e.set == 1)
            hit = (r & POLLOUT) && !sock.connecting && !sock.connectFailed;
        else
            hit = sock.connectFailed || (r & POLLPRI);
        // A handle listed twice in one set is reported once. That also keeps each result no longer
        // than its input, so it fits back into fd_array.
        if (hit && std::find(ready[e.set].begin(), ready[e.set].end(), e.handle) == ready[e.set].end())
            ready[e.set].push_back(e.handle);
    }
    int total = 0;
    for (int i = 0; i < 3; ++i) {
        if (!sets[i])
            continue;
        sets[i]->fd_count = static_cast<UINT>(ready[i].size());
        std::copy(ready[i].begin(), ready[i].end(), sets[i]->fd_array);
        // Counts per set: a socket that is both readable and writable adds 2. On a timeout all
        // given sets end up empty and the result is 0.
        total += static_cast<int>(ready[i].size());
    }
    return total;
}

WS2_EXPORT(setsockopt)(SOCKET_ s, int level, int optname, const char* optval, int optlen)->int {
    auto sock = Lookup(s);
    if (!sock)
        return kSocketError;
    if (!optval)
        return Fail(WSAEFAULT);
    // Handled before the general path because its value is a pair of 16-bit fields, not one DWORD.
    // They are widened into the host's linger, whose two members are ints.
    if (level == kWinSolSocket && optname == kSoLinger) {
        if (optlen < static_cast<int>(sizeof(WinLinger)))
            return Fail(WSAEFAULT);
        WinLinger l;
        std::memcpy(&l, optval, sizeof l);
        ::linger hl{l.onoff ? 1 : 0, l.seconds};
        return ::setsockopt(sock->fd, SOL_SOCKET, SO_LINGER, &hl, sizeof hl) == 0 ? 0
                                                                                  : Fail(WsaFromErrno(errno));
    }
    if (level != kWinSolSocket && level != kWinIpprotoTcp)
        return Fail(WSAEINVAL);
    if (optlen < static_cast<int>(sizeof(DWORD)))
        return Fail(WSAEFAULT);
    DWORD value = 0;
    std::memcpy(&value, optval, sizeof value);
    int hostLevel = SOL_SOCKET, hostName = 0, hostValue = static_cast<int>(value);
    if (level == kWinIpprotoTcp) {
        if (optname != kTcpNoDelay)
            return Fail(WSAENOPROTOOPT);
        hostLevel = IPPROTO_TCP;
        hostName = TCP_NODELAY;
        // On/off options are reduced to 0 or 1, so any non-zero value from the caller, such as
        // 0xffffffff, means on.
        hostValue = value ? 1 : 0;
    } else {
        switch (optname) {
        case kSoRcvTimeo:
            // Stays in the layer and takes effect at the next wait in recv, with 0 meaning no
            // limit; no host call is made.
            sock->recvTimeout = value;
            return 0;
        case kSoSndTimeo:
            sock->sendTimeout = value;
            return 0;
        case kSoReuseAddr:
            hostName = SO_REUSEADDR;
            hostValue = value ? 1 : 0;
            break;
        case kSoKeepAlive:
            hostName = SO_KEEPALIVE;
            hostValue = value ? 1 : 0;
            break;
        case kSoSndBuf:
            hostName = SO_SNDBUF;
            break;
        case kSoRcvBuf:
            hostName = SO_RCVBUF;
            break;
        default:
            return Fail(WSAENOPROTOOPT);
        }
    }
    return ::setsockopt(sock->fd, hostLevel, hostName, &hostValue, sizeof hostValue) == 0
               ? 0
               : Fail(WsaFromErrno(errno));
}

WS2_EXPORT(getsockopt)(SOCKET_ s, int level, int optname, char* optval, int* optlen)->int {
    auto sock = Lookup(s);
    if (!sock)
        return kSocketError;
    if (!optval || !optlen || *optlen < static_cast<int>(sizeof(DWORD)))
        return Fail(WSAEFAULT);
    DWORD value = 0;
    if (level == kWinIpprotoTcp && optname == kTcpNoDelay) {
        int v = 0;
        socklen_t len = sizeof v;
        if (::getsockopt(sock->fd, IPPROTO_TCP, TCP_NODELAY, &v, &len) != 0)
            return Fail(WsaFromErrno(errno));
        value = v ? 1 : 0;
    } else if (level != kWinSolSocket) {
        return Fail(level == kWinIpprotoTcp ? WSAENOPROTOOPT : WSAEINVAL);
    } else if (optname == kSoRcvTimeo || optname == kSoSndTimeo) {
        value = optname == kSoRcvTimeo ? sock->recvTimeout : sock->sendTimeout;
    } else if (optname == kSoType) {
        // The type given to socket is remembered, so no host query is needed.
        value = static_cast<DWORD>(sock->type);
    } else if (optname == kSoError) {
        // A connect error found by select has already been cleared from the host, so the stored
        // one goes first. It is then reset: after a refused connect the first query gives
        // WSAECONNREFUSED, and the next one asks the host again.
        int err = sock->pendingError ? sock->pendingError : PendingConnectError(sock->fd);
        sock->pendingError = 0;
        value = err ? static_cast<DWORD>(WsaFromErrno(err)) : 0;
    } else {
        int hostName = optname == kSoReuseAddr   ? SO_REUSEADDR
                       : optname == kSoKeepAlive ? SO_KEEPALIVE
                       : optname == kSoSndBuf    ? SO_SNDBUF
                       : optname == kSoRcvBuf    ? SO_RCVBUF
                                                 : -1;
        if (hostName < 0)
            return Fail(WSAENOPROTOOPT);
        int v = 0;
        socklen_t len = sizeof v;
        if (::getsockopt(sock->fd, SOL_SOCKET, hostName, &v, &len) != 0)
            return Fail(WsaFromErrno(errno));
        value = static_cast<DWORD>(v);
    }
    // Every option handled here is returned as a 4-byte DWORD, and optlen is set to 4 even when
    // the caller's buffer is larger.
    std::memcpy(optval, &value, sizeof value);
    *optlen = sizeof value;
    return 0;
}

WS2_EXPORT(shutdown)(SOCKET_ s, int how)->int {
    auto sock = Lookup(s);
    if (!sock)
        return kSocketError;
    if (how < 0 || how > 2)
        return Fail(WSAEINVAL);
    if (::shutdown(sock->fd, how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR) != 0)
        return Fail(WsaFromErrno(errno));
    // Recorded only after the host accepted the shutdown, and never cleared. how 0 stops
    // receiving, 1 stops sending and 2 stops both, so two calls with 0 and 1 add up to 2.
    sock->recvShut = sock->recvShut || how != 1;
    sock->sendShut = sock->sendShut || how != 0;
    return 0;
}

extern "C" int WINAPI ioctlsocket(SOCKET_ s, LONG cmd, ULONG* argp) {
    auto sock = Lookup(s);
    if (!sock)
        return kSocketError;
    if (!argp)
        return Fail(WSAEFAULT);
    if (cmd == kFionbio) {
        // Only the flag changes; the descriptor was made non-blocking when it was created and must
        // stay so. Calls read the flag as they go, so the new mode applies from then on.
        sock->nonBlocking = *argp != 0;
        return 0;
    }
    if (cmd == kFionread) {
        int n = 0;
        if (::ioctl(sock->fd, FIONREAD, &n) != 0)
            return Fail(WsaFromErrno(errno));
        *argp = static_cast<ULONG>(n);
        return 0;
    }
    return Fail(WSAEINVAL);
}

WS2_EXPORT(htons)(USHORT v)->USHORT {
    return htons(v);
}
WS2_EXPORT(ntohs)(USHORT v)->USHORT {
    return ntohs(v);
}
WS2_EXPORT(htonl)(ULONG v)->ULONG {
    return htonl(v);
}
WS2_EXPORT(ntohl)(ULONG v)->ULONG {
    return ntohl(v);
}

WS2_EXPORT(inet_addr)(const char* cp)->ULONG {
    in_addr a{};
    if (!cp || !*cp || ::inet_aton(cp, &a) == 0)
        return 0xffffffffu;
    return a.s_addr;
}

namespace {

int WsaFromGai(int rc) {
    switch (rc) {
    case EAI_AGAIN:
        return WSATRY_AGAIN;
    case EAI_BADFLAGS:
        return WSAEINVAL;
    case EAI_FAIL:
        return WSANO_RECOVERY;
    case EAI_FAMILY:
        return WSAEAFNOSUPPORT;
    case EAI_MEMORY:
        return WSA_NOT_ENOUGH_MEMORY;
    case EAI_SERVICE:
        return WSATYPE_NOT_FOUND;
    case EAI_SOCKTYPE:
        return WSAESOCKTNOSUPPORT;
    case EAI_SYSTEM:
        // Here the real reason is in errno, so this must run straight after the host's
        // getaddrinfo, with no other call between.
        return WsaFromErrno(errno);
    default: // EAI_NONAME, EAI_NODATA, EAI_ADDRFAMILY
        return WSAHOST_NOT_FOUND;
    }
}

int HostAiFlags(int flags, bool& ok) {
    constexpr int known =
        kAiPassive | kAiCanonName | kAiNumericHost | kAiNumericServ | kAiAll | kAiAddrConfig | kAiV4Mapped;
    // Clears ok when a flag outside the known set is present, so the caller can refuse the
    // request; otherwise that bit would be dropped silently by the translation below.
    ok = (flags & ~known) == 0;
    return ((flags & kAiPassive) ? AI_PASSIVE : 0) | ((flags & kAiCanonName) ? AI_CANONNAME : 0) |
           ((flags & kAiNumericHost) ? AI_NUMERICHOST : 0) | ((flags & kAiNumericServ) ? AI_NUMERICSERV : 0) |
           ((flags & kAiAll) ? AI_ALL : 0) | ((flags & kAiAddrConfig) ? AI_ADDRCONFIG : 0) |
           ((flags & kAiV4Mapped) ? AI_V4MAPPED : 0);
}

// Each node is a single calloc block that also holds its address and name, so one free per node is
// enough. The next pointer must be read before its node is freed. Only lists built by this file's
// getaddrinfo may be passed in, and null is accepted.
void FreeChain(WinAddrInfo* a) {
    while (a) {
        WinAddrInfo* next = a->ai_next;
        std::free(a);
        a = next;
    }
}

} // namespace

WS2_EXPORT(freeaddrinfo)(WinAddrInfo* pAddrInfo)->void {
    FreeChain(pAddrInfo);
}

WS2_EXPORT(getaddrinfo)
(const char* node, const char* service, const WinAddrInfo* hints, WinAddrInfo** result)->int {
    // The error is both returned and left as the last error, unlike the calls that return -1.
    auto fail = [](int code) {
        SetLastError(static_cast<DWORD>(code));
        return code;
    };
    if (result)
        *result = nullptr;
    if (!Started())
        return fail(WSANOTINITIALISED);
    if (!result)
        return fail(WSAEINVAL);
    if ((!node || !*node) && (!service || !*service))
        return fail(WSAHOST_NOT_FOUND);
    addrinfo h{};
    if (hints) {
        bool ok = true;
        h.ai_flags = HostAiFlags(hints->ai_flags, ok);
        // The hints may carry only flags, family, type and protocol; the remaining fields must be
        // zero or null.
        if (!ok || hints->ai_addrlen || hints->ai_canonname || hints->ai_addr || hints->ai_next)
            return fail(WSAEINVAL);
        h.ai_family = HostFamily(hints->ai_family);
        if (h.ai_family < 0)
            return fail(WSAEAFNOSUPPORT);
        if (hints->ai_socktype != 0 && hints->ai_socktype != SOCK_STREAM && hints->ai_socktype != SOCK_DGRAM)
            return fail(WSAESOCKTNOSUPPORT);
        h.ai_socktype = hints->ai_socktype;
        h.ai_protocol = hints->ai_protocol;
    }
    addrinfo* list = nullptr;
    // An empty node name is treated like a null one, which asks the host for local addresses to go
    // with the service.
    int rc = ::getaddrinfo(node && *node ? node : nullptr, service, hints ? &h : nullptr, &list);
    if (rc != 0)
        return fail(WsaFromGai(rc));
    WinAddrInfo* head = nullptr;
    // tail points at the link to fill next, first head and then each node's ai_next, so the host's
    // order of addresses is kept without a special case for the first node.
    WinAddrInfo** tail = &head;
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6)
            continue;
        size_t nameLen = a->ai_canonname ? std::strlen(a->ai_canonname) + 1 : 0;
        // One block holds the node, a full sockaddr_storage and the optional name, in that order.
        // On 64-bit Linux the address starts at offset 48 and the name at 48 + 128 = 176. calloc
        // leaves ai_next and an absent ai_canonname null.
        size_t size = sizeof(WinAddrInfo) + sizeof(sockaddr_storage) + nameLen;
        auto* w = static_cast<WinAddrInfo*>(std::calloc(1, size));
        if (!w) {
            // Frees the partial copy as well as the host's list; *result was set to null at the
            // start, so the caller is left with nothing to free.
            FreeChain(head);
            ::freeaddrinfo(list);
            return fail(WSA_NOT_ENOUGH_MEMORY);
        }
        auto* addr = reinterpret_cast<char*>(w + 1);
        std::memcpy(addr, a->ai_addr, std::min<size_t>(a->ai_addrlen, sizeof(sockaddr_storage)));
        // The copied address starts with the host's family number, so its first two bytes are
        // overwritten with the Windows one, 23 for IPv6.
        USHORT family = a->ai_family == AF_INET ? kWinAfInet : kWinAfInet6;
        std::memcpy(addr, &family, sizeof family);
        // Returns the caller's own Windows flags, not the translated host bits in h.ai_flags.
        w->ai_flags = hints ? hints->ai_flags : 0;
        w->ai_family = family;
        w->ai_socktype = a->ai_socktype;
        w->ai_protocol = a->ai_protocol;
        w->ai_addrlen = a->ai_family == AF_INET ? sizeof(sockaddr_in) : sizeof(WinSockaddrIn6);
        w->ai_addr = addr;
        if (nameLen) {
            w->ai_canonname = addr + sizeof(sockaddr_storage);
            std::memcpy(w->ai_canonname, a->ai_canonname, nameLen);
        }
        *tail = w;
        tail = &w->ai_next;
    }
    ::freeaddrinfo(list);
    // Possible even after a successful lookup, when none of the host's entries was IPv4 or IPv6.
    if (!head)
        return fail(WSAHOST_NOT_FOUND);
    *result = head;
    return 0;
}
