// Fuzz target of the user's stored authentication settings and passwords: arbitrary values in the groups of
// the user's printer key (Authentication, AccountTrack, SecurePrint, OutputMethod, PassCopy), read by the UI
// core when a job starts through a printer DC of the built driver.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The printer the jobs print to (its queue name): one printer DC for every job, until the next call (none for
// nullptr).
void UserSettingsFuzzSetPrinter(const char16_t* pszQueue);
// One job over the stored values the bytes describe; 0, or aborts when a job printed held carries no PIN.
int UserSettingsFuzzOne(const uint8_t* data, size_t size);
