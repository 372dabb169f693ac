// Windows Sockets 2 as this platform layer offers it ("ws2_32.dll"): start-up and clean-up, stream and
// datagram sockets, connect, send, recv, select, socket options, shutdown and close, with the WSAE* error
// codes of WSAGetLastError. Functions whose names the C library also uses are the layer's exports under
// "winplat_ws2_32_<name>"; these declarations bind the Windows names to them, and GetProcAddress on
// "ws2_32.dll" answers the Windows names with the same functions.
//
// As on Windows, <winsock2.h> comes before every other header of a translation unit: the C library's own
// select(), fd_set, struct timeval and u_long (which <stdlib.h> brings in) are kept out in its favour.
#pragma once

#if defined(_SYS_SELECT_H) || defined(__timeval_defined) || defined(__u_char_defined)
#error "<winsock2.h> must come before every other header of the translation unit"
#endif
// Gives Windows socket code its own types, constants and function names on a host whose C library
// has rivals for many of them. Defining the library's guard macros first keeps its versions out,
// and assembler labels then tie the clashing function names to this layer's exports. A program
// calls WSAStartup, creates and uses sockets, closes them with closesocket and ends with
// WSACleanup. Waiting goes through fd_set, a counted list of handles that the FD_* macros edit and
// select takes.
#define _SYS_SELECT_H 1
#define __timeval_defined 1
#define __u_char_defined 1

#include <windows.h>

#include <stddef.h>

#define WSAAPI

// Sets the symbol a declaration links to: WINPLAT_WS2_EXPORT(send) becomes "winplat_ws2_32_send".
// Without it, a call to send would reach the C library's function, which expects the host's flags
// and descriptors.
#define WINPLAT_WS2_EXPORT(name) __asm__("winplat_ws2_32_" #name)

typedef UCHAR u_char;
typedef USHORT u_short;
typedef UINT u_int;
// Must stay 32 bits wide, because htonl and ntohl work on IPv4 addresses; the host's own u_long
// has 64 bits.
typedef ULONG u_long;
typedef USHORT ADDRESS_FAMILY;

typedef UINT_PTR SOCKET;
// ~0 is the int -1, which widens to all 64 bits set. SOCKET is unsigned, so a test for "less than
// 0" never holds; compare with this constant.
#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

// The x64 layout: the counts and the vendor pointer come before the strings.
typedef struct WSAData {
    WORD wVersion;
    WORD wHighVersion;
    USHORT iMaxSockets;
    USHORT iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[WSADESCRIPTION_LEN + 1];
    // Begins at 16 + 257 = 273 and ends at 402; the pointer's alignment rounds the record up to
    // 408.
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;
static_assert(sizeof(WSADATA) == 408, "WSADATA is 408 bytes on x64");
static_assert(offsetof(WSADATA, lpVendorInfo) == 8 && offsetof(WSADATA, szDescription) == 16 &&
                  offsetof(WSADATA, szSystemStatus) == 273,
              "WSADATA offsets");

#define AF_UNSPEC 0
#define AF_INET 2
// Windows numbering: Linux uses 10 for this family. SOL_SOCKET and several SO_* values differ as
// well, so they need translating before they reach a host call.
#define AF_INET6 23
#define PF_UNSPEC AF_UNSPEC
#define PF_INET AF_INET
#define PF_INET6 AF_INET6

#define SOCK_STREAM 1
#define SOCK_DGRAM 2

#define IPPROTO_IP 0
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

#define SOL_SOCKET 0xffff
#define SO_DEBUG 0x0001
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_DONTROUTE 0x0010
#define SO_BROADCAST 0x0020
#define SO_LINGER 0x0080
#define SO_OOBINLINE 0x0100
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDTIMEO 0x1005
#define SO_RCVTIMEO 0x1006
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008
#define TCP_NODELAY 0x0001

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTROUTE 0x4
#define MSG_WAITALL 0x8

// The cast to LONG makes the value negative, which matches the signed cmd parameter of
// ioctlsocket.
#define FIONBIO ((LONG)0x8004667E)
#define FIONREAD ((LONG)0x4004667F)

#define INADDR_ANY ((ULONG)0x00000000)
// In host byte order, so it must pass through htonl before it goes into s_addr.
#define INADDR_LOOPBACK 0x7f000001
#define INADDR_NONE 0xffffffff

typedef struct in_addr {
    union {
        struct {
            UCHAR s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            USHORT s_w1, s_w2;
        } S_un_w;
        ULONG S_addr;
    } S_un;
} IN_ADDR, *PIN_ADDR;
// A plain text macro, so the word s_addr is replaced wherever it appears after this header,
// including in unrelated names of members or variables.
#define s_addr S_un.S_addr

typedef struct in6_addr {
    union {
        UCHAR Byte[16];
        USHORT Word[8];
    } u;
} IN6_ADDR, *PIN6_ADDR;
#define s6_addr u.Byte

typedef struct sockaddr {
    ADDRESS_FAMILY sa_family;
    CHAR sa_data[14];
} SOCKADDR, *PSOCKADDR, *LPSOCKADDR;

typedef struct sockaddr_in {
    short sin_family;
    // In network byte order: htons(80) turns 0x0050 into 0x5000.
    USHORT sin_port;
    IN_ADDR sin_addr;
    CHAR sin_zero[8];
} SOCKADDR_IN, *PSOCKADDR_IN;

typedef struct sockaddr_in6 {
    short sin6_family;
    USHORT sin6_port;
    ULONG sin6_flowinfo;
    IN6_ADDR sin6_addr;
    ULONG sin6_scope_id;
} SOCKADDR_IN6, *PSOCKADDR_IN6;

typedef struct sockaddr_storage {
    ADDRESS_FAMILY ss_family;
    CHAR __ss_pad1[6];
    // Forces 8-byte alignment, so the storage can be cast to the other address records; 2 + 6 + 8
    // + 112 makes 128 bytes.
    int64_t __ss_align;
    CHAR __ss_pad2[112];
} SOCKADDR_STORAGE, *PSOCKADDR_STORAGE;

static_assert(sizeof(SOCKADDR) == 16 && sizeof(SOCKADDR_IN) == 16 && sizeof(SOCKADDR_IN6) == 28 &&
                  sizeof(SOCKADDR_STORAGE) == 128,
              "socket address sizes");

// Two 32-bit fields, unlike the host's timeval with its 64-bit ones, so one cannot be passed as
// the other by a cast.
typedef struct timeval {
    LONG tv_sec;
    LONG tv_usec;
} TIMEVAL, *PTIMEVAL;

typedef struct linger {
    u_short l_onoff;
    u_short l_linger;
} LINGER, *PLINGER;

// Limits how many sockets a set holds, not how large a handle value may be.
#define FD_SETSIZE 64
typedef struct fd_set {
    u_int fd_count;
    // Only the first fd_count entries count. The name FD_SET can be both this type and a macro
    // because the macro expands only before an opening parenthesis.
    SOCKET fd_array[FD_SETSIZE];
} fd_set, FD_SET, *PFD_SET;
static_assert(sizeof(fd_set) == 520 && offsetof(fd_set, fd_array) == 8, "fd_set layout");

extern "C" {

// Returns its error code directly, since WSAGetLastError is not usable until start-up has
// succeeded.
int WSAAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
int WSAAPI WSACleanup(void);
int WSAAPI WSAGetLastError(void);
void WSAAPI WSASetLastError(int iError);
int WSAAPI __WSAFDIsSet(SOCKET fd, fd_set* set);

SOCKET WSAAPI socket(int af, int type, int protocol) WINPLAT_WS2_EXPORT(socket);
int WSAAPI connect(SOCKET s, const struct sockaddr* name, int namelen) WINPLAT_WS2_EXPORT(connect);
int WSAAPI send(SOCKET s, const char* buf, int len, int flags) WINPLAT_WS2_EXPORT(send);
// 0 means that the peer has closed a stream in good order; SOCKET_ERROR means failure. A stream
// may deliver fewer bytes than len, so read in a loop.
int WSAAPI recv(SOCKET s, char* buf, int len, int flags) WINPLAT_WS2_EXPORT(recv);
// The sets are overwritten with the sockets that are ready, so rebuild them before each call. A
// null timeout waits without limit.
int WSAAPI select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const TIMEVAL* timeout)
    WINPLAT_WS2_EXPORT(select);
int WSAAPI setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen)
    WINPLAT_WS2_EXPORT(setsockopt);
int WSAAPI getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen)
    WINPLAT_WS2_EXPORT(getsockopt);
int WSAAPI shutdown(SOCKET s, int how) WINPLAT_WS2_EXPORT(shutdown);
int WSAAPI closesocket(SOCKET s);
int WSAAPI ioctlsocket(SOCKET s, LONG cmd, u_long* argp);

u_short WSAAPI htons(u_short hostshort) WINPLAT_WS2_EXPORT(htons);
u_short WSAAPI ntohs(u_short netshort) WINPLAT_WS2_EXPORT(ntohs);
u_long WSAAPI htonl(u_long hostlong) WINPLAT_WS2_EXPORT(htonl);
u_long WSAAPI ntohl(u_long netlong) WINPLAT_WS2_EXPORT(ntohl);
ULONG WSAAPI inet_addr(const char* cp) WINPLAT_WS2_EXPORT(inet_addr);

} // extern "C"

// Closes the gap by moving later entries down, which keeps their order: clearing 7 from {5, 7, 9}
// copies 9 into slot 1 and lowers the count to 2. An absent socket changes nothing. The arguments
// are evaluated repeatedly, so they must have no side effects.
#define FD_CLR(fd, set)                                                                                      \
    do {                                                                                                     \
        u_int __i;                                                                                           \
        for (__i = 0; __i < ((fd_set*)(set))->fd_count; __i++) {                                             \
            if (((fd_set*)(set))->fd_array[__i] == (fd)) {                                                   \
                while (__i < ((fd_set*)(set))->fd_count - 1) {                                               \
                    ((fd_set*)(set))->fd_array[__i] = ((fd_set*)(set))->fd_array[__i + 1];                   \
                    __i++;                                                                                   \
                }                                                                                            \
                ((fd_set*)(set))->fd_count--;                                                                \
                break;                                                                                       \
            }                                                                                                \
        }                                                                                                    \
    } while (0)

// Adds a socket once: the loop stops early at a duplicate, and then __i is below fd_count. A full
// set of 64 drops the new socket without a sign.
#define FD_SET(fd, set)                                                                                      \
    do {                                                                                                     \
        u_int __i;                                                                                           \
        for (__i = 0; __i < ((fd_set*)(set))->fd_count; __i++)                                               \
            if (((fd_set*)(set))->fd_array[__i] == (fd))                                                     \
                break;                                                                                       \
        if (__i == ((fd_set*)(set))->fd_count && ((fd_set*)(set))->fd_count < FD_SETSIZE) {                  \
            ((fd_set*)(set))->fd_array[__i] = (fd);                                                          \
            ((fd_set*)(set))->fd_count++;                                                                    \
        }                                                                                                    \
    } while (0)

// Resets the count alone; old handles stay in the array but are no longer looked at.
#define FD_ZERO(set) (((fd_set*)(set))->fd_count = 0)
#define FD_ISSET(fd, set) __WSAFDIsSet((SOCKET)(fd), (fd_set*)(set))
