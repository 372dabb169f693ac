// Fuzz target of the credentials kept for a job's first page: arbitrary bytes as the values of the job's
// record under the user's printer key, read back by the job's first page through a printer DC.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The printer the jobs print to (its queue name): one printer DC for every job, until the next call (none for
// nullptr).
void JobAuthFuzzSetPrinter(const char16_t* pszQueue);
// One job whose record holds the values the bytes describe; 0, or aborts when the record outlives its page.
int JobAuthFuzzOne(const uint8_t* data, size_t size);
