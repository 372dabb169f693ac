// Colour adjustment, ICM profile choices per object: the code words and profile references that a choice of
// the RGB source, destination or simulation profile writes, and the labels of printer-held profiles.
//
// A code below the list's base (256 for RGB source, 128 for destination and simulation) is a fixed entry of
// the description's option table; from the base up it is base + index into the sheet's saved profile list
// of that kind. A code whose index lies outside the list stands for the table's first fixed entry.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <drvrecords.h>

#define QADJ_RGB_BASE 256
#define QADJ_PROFILE_BASE 128

// Object: 1 photo, 2 figure, any other value text. Each writes the code and rebuilds the reference: a
// profile's whole record, or a cleared reference with the fixed entry's text as its shown name.
void QAdj_SetRgbSource(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nObject, INT nCode);
void QAdj_SetDestination(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nObject, INT nCode);
void QAdj_SetSimulation(HWND hPage, LPCPROPSHEETPAGEW pSheet, INT nCode);
// "<file> (<profile>) <location>", or "<file> <location>" without a profile name; FALSE for a null entry.
BOOL QAdj_FormatProfileLabel(const PROFILEITEM* pEntry, LPWSTR pszBuffer, INT cchBuffer);
// The display text of the first Prof_Location option of the value; FALSE (empty buffer) when none.
BOOL QAdj_GetProfileLocationName(DWORD dwValue, LPWSTR pszBuffer, INT cchBuffer);
