// The kernel transaction manager's transactions (ktmw32): the subset the registry's transacted functions use.
#pragma once

#include <windef.h>
#include <winnt.h>
#include <winbase.h>

WINPLAT_BEGIN_C

#define TRANSACTION_DO_NOT_PROMOTE 0x00000001

// A new transaction; INVALID_HANDLE_VALUE on failure. Closing its last handle before CommitTransaction rolls
// it back.
WINBASEAPI HANDLE WINAPI CreateTransaction(LPSECURITY_ATTRIBUTES lpTransactionAttributes, LPGUID UOW,
                                           DWORD CreateOptions, DWORD IsolationLevel, DWORD IsolationFlags,
                                           DWORD Timeout, LPWSTR Description);
WINBASEAPI BOOL WINAPI CommitTransaction(HANDLE TransactionHandle);
WINBASEAPI BOOL WINAPI RollbackTransaction(HANDLE TransactionHandle);

WINPLAT_END_C
