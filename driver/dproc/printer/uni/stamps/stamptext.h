// The one-line texts the stamp dialogs show: the date/time format text of a format record and the share
// number as the printer prints it.
#pragma once

#include <windows.h>

#include <drvrecords.h>

// The buffer the date/time format text is built in, with its NUL; a longer text is cut there.
#define STAMP_DATETIME_TEXT_CHARS 72

// The date/time format text of the record from the DateFormat and TimeFormat lists: the date row's text
// without its first and last character, a space, then (time on) the time row's text without its first
// character; the last character of the whole is dropped. So "(YYYY/MM/DD)" and "(HH:MM)" give
// "YYYY/MM/DD HH:MM". FALSE, with the buffer unchanged, when either list has no row of the record's id or
// there is no room. The text is cut to the buffer (at most STAMP_DATETIME_TEXT_CHARS - 1 characters).
BOOL Stamp_BuildDateTimeText(const DATETIMEFORMAT* pFormat, LPWSTR pszText, INT cchText);
// The same from two row texts (null: no such row).
BOOL Stamp_JoinDateTimeText(LPCWSTR pszDate, LPCWSTR pszTime, BOOL bTime, LPWSTR pszText, INT cchText);
// The display text of the DateFormat (or TimeFormat) row with the id, in a buffer of the thread that the
// next call of the same function overwrites; null when no row has it.
LPCWSTR Stamp_DateFormatText(INT nId);
LPCWSTR Stamp_TimeFormatText(INT nId);

// The share number: digit flag 0 gives eight digits with leading zeros, any other value the digits the
// number needs. The characters written without the NUL (0 without room).
#define STAMP_SHARENUMBER_CHARS 16
INT Cp_FormatShareNumber(INT nDigit, LPWSTR pszText, INT cchText, LONG nNumber);
