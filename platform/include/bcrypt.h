// The system's random number generator.
#pragma once

#include <windef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef PVOID BCRYPT_ALG_HANDLE;
#define BCRYPT_USE_SYSTEM_PREFERRED_RNG 0x00000002
#ifndef STATUS_SUCCESS
#define STATUS_SUCCESS ((NTSTATUS)0x00000000L)
#endif
#define STATUS_INVALID_HANDLE ((NTSTATUS)0xC0000008L)
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000DL)
#define BCRYPT_SUCCESS(Status) (((NTSTATUS)(Status)) >= 0)

// cbBuffer random bytes of the system's generator; hAlgorithm is null with BCRYPT_USE_SYSTEM_PREFERRED_RNG.
WINBASEAPI NTSTATUS WINAPI BCryptGenRandom(BCRYPT_ALG_HANDLE hAlgorithm, PUCHAR pbBuffer, ULONG cbBuffer,
                                           ULONG dwFlags);

#ifdef __cplusplus
}
#endif
