// Security descriptor definition language: the text form of security identifiers.
#pragma once

#include <windows.h>

WINPLAT_BEGIN_C

WINADVAPI BOOL WINAPI ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid);
WINADVAPI BOOL WINAPI ConvertStringSidToSidW(LPCWSTR StringSid, PSID* Sid);
#define ConvertSidToStringSid ConvertSidToStringSidW
#define ConvertStringSidToSid ConvertStringSidToSidW

WINPLAT_END_C
