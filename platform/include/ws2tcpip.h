// Address lookup of Windows Sockets 2 ("ws2_32.dll"): getaddrinfo and freeaddrinfo with Windows' record
// layout (the canonical name comes before the address) and Windows' flag and error values.
#pragma once

#include <winsock2.h>

// A lookup passes AI_* flags in through a hints record, gets a linked list of the same record type
// back through ppResult, and ends by giving that list to freeaddrinfo.
#define AI_PASSIVE 0x00000001
#define AI_CANONNAME 0x00000002
#define AI_NUMERICHOST 0x00000004
#define AI_NUMERICSERV 0x00000008
#define AI_ALL 0x00000100
#define AI_ADDRCONFIG 0x00000400
#define AI_V4MAPPED 0x00000800

#define EAI_AGAIN WSATRY_AGAIN
#define EAI_BADFLAGS WSAEINVAL
#define EAI_FAIL WSANO_RECOVERY
#define EAI_FAMILY WSAEAFNOSUPPORT
#define EAI_MEMORY WSA_NOT_ENOUGH_MEMORY
#define EAI_NONAME WSAHOST_NOT_FOUND
// Same value as EAI_NONAME, so one switch cannot have a case for both.
#define EAI_NODATA EAI_NONAME
#define EAI_SERVICE WSATYPE_NOT_FOUND
#define EAI_SOCKTYPE WSAESOCKTNOSUPPORT

typedef struct addrinfo {
    int ai_flags;
    int ai_family;
    int ai_socktype;
    int ai_protocol;
    size_t ai_addrlen;
    char* ai_canonname;
    struct sockaddr* ai_addr;
    struct addrinfo* ai_next;
} ADDRINFOA, *PADDRINFOA;
// Four 4-byte ints fill bytes 0 to 15; four 8-byte members follow without padding: 16 + 4 × 8 =
// 48.
static_assert(sizeof(ADDRINFOA) == 48 && offsetof(ADDRINFOA, ai_addrlen) == 16 &&
                  offsetof(ADDRINFOA, ai_canonname) == 24 && offsetof(ADDRINFOA, ai_addr) == 32 &&
                  offsetof(ADDRINFOA, ai_next) == 40,
              "addrinfo layout on x64");

extern "C" {
// Returns 0 or an EAI_* value; the list is there to read only after 0.
int WSAAPI getaddrinfo(const char* pNodeName, const char* pServiceName, const ADDRINFOA* pHints,
                       PADDRINFOA* ppResult) WINPLAT_WS2_EXPORT(getaddrinfo);
// Frees the whole list with its addresses and names, so copy first what must outlive it.
void WSAAPI freeaddrinfo(PADDRINFOA pAddrInfo) WINPLAT_WS2_EXPORT(freeaddrinfo);
}
