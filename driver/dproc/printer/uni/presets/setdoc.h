// Settings document: the INI-style text in which presets and settings files carry settings outside the
// DEVMODE. Named sections of lines; every line kept exactly as read (comments and other lines included) and
// written back in order. Presets hold the UTF-16 text behind their header; settings files hold it as UTF-8
// with a byte-order mark.
//
// Grammar: lines end only at CR LF (a lone CR or LF is an ordinary character). A line whose copy trimmed of
// blanks and tabs starts with "[" and has its first "]" at least two characters later is a section header
// (the name between them, cut to 255 characters; the rest ignored). Other lines belong to the current
// section (an unnamed leading section for lines before the first header, kept and written back but never
// found). A line is a comment (kind 0) when its trimmed form starts with ";", else it splits at its first
// "=" into a trimmed key and value (each cut to 1,023 characters); a line without "=" is all key. Kind 1 has
// a key, kind 2 an empty one.
//
// Every failing operation returns null or FALSE and sets the thread's last error (ERROR_INVALID_PARAMETER
// for a bad argument, otherwise the failing allocation's, file's or conversion's error).
#pragma once

#include <windows.h>

#define SETDOC_MAX_NAME 255
#define SETDOC_MAX_KEY 1023
#define SETDOC_MAX_VALUE 1023

#define SETDOCLINE_COMMENT 0u
#define SETDOCLINE_ENTRY 1u
#define SETDOCLINE_EMPTYKEY 2u

// One line; one zero-filled GlobalAlloc block that also holds its text, key and value.
typedef struct _SETDOCLINE {
    LPWSTR pszText; // the whole line without its line end (cchText characters, NUL after them)
    DWORD cchText;
    DWORD dwKind;
    LPWSTR pszKey;
    DWORD cchKey;
    LPWSTR pszValue;
    DWORD cchValue;
    struct _SETDOCLINE* pPrev;
    struct _SETDOCLINE* pNext;
} SETDOCLINE, *PSETDOCLINE;

// One section; one zero-filled GlobalAlloc block with its name (empty: the unnamed leading section).
typedef struct _SETDOCSECTION {
    LPWSTR pszName;
    DWORD cchName;
    PSETDOCLINE pFirst;
    PSETDOCLINE pLast;
    struct _SETDOCSECTION* pPrev;
    struct _SETDOCSECTION* pNext;
} SETDOCSECTION, *PSETDOCSECTION;

typedef struct _SETDOC {
    PSETDOCSECTION pFirst;
    PSETDOCSECTION pLast;
} SETDOC, *PSETDOC;

PSETDOC SetFile_Create(void);
// Parses cch characters (null text or 0: ERROR_INVALID_PARAMETER).
PSETDOC SetFile_Parse(LPCWSTR pszText, DWORD cch);
PSETDOC SetFile_ParseBytes(const void* pText, DWORD cbText);
// Reads a UTF-8 file (byte-order mark optional). An empty file or one holding only the mark fails.
PSETDOC SetFile_Load(LPCWSTR pszPath);
// A new UTF-16 buffer (not terminated) with the document's text; *pcbSize its size in bytes.
LPWSTR SetFile_Serialize(const SETDOC* pDoc, DWORD* pcbSize);
// Writes the document as UTF-8 with a byte-order mark. The text goes to a new file beside the target that
// then replaces it, so a save that fails at any step leaves the target as it was.
BOOL SetFile_Save(const SETDOC* pDoc, LPCWSTR pszPath);
void SetFile_Destroy(PSETDOC pDoc);
void SetFile_MemFree(LPVOID pBuffer);

PSETDOCSECTION SetFile_FindSection(const SETDOC* pDoc, LPCWSTR pszName);
PSETDOCLINE SetFile_FindKey(const SETDOCSECTION* pSection, LPCWSTR pszKey);
BOOL SetFile_HasValue(const SETDOC* pDoc, LPCWSTR pszSection, LPCWSTR pszKey);
BOOL SetFile_GetRaw(const SETDOC* pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszDefault, LPWSTR pszOut,
                    DWORD cchOut);
// Replaces the first entry of the key in place, or appends it (and the section when missing). The value must
// not be empty; a key or value holding a line end (CR LF) or a key holding "=" is refused, since it would
// write other lines than the one asked for.
BOOL SetFile_SetRaw(PSETDOC pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszValue);
BOOL SetFile_GetInt(const SETDOC* pDoc, LPCWSTR pszSection, LPCWSTR pszKey, INT* pnValue);
BOOL SetFile_SetInt(PSETDOC pDoc, LPCWSTR pszSection, LPCWSTR pszKey, INT nValue);
// The text between quotes with \n \r \" \' \\ turned back into their characters; an empty raw value leaves
// the buffer as it was.
BOOL SetFile_GetString(const SETDOC* pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPWSTR pszOut, DWORD cchOut);
BOOL SetFile_SetString(PSETDOC pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCWSTR pszText);
// The string in the ANSI code page; FALSE (ERROR_INSUFFICIENT_BUFFER) when it does not fit cbOut bytes.
BOOL SetFile_GetStringA(const SETDOC* pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPSTR pszOut, DWORD cbOut);
BOOL SetFile_SetStringA(PSETDOC pDoc, LPCWSTR pszSection, LPCWSTR pszKey, LPCSTR pszText);
