// Reader of the binary description files (WDRX7T_D.XPD, WDRX7T__.XPD and the version section of
// WDRX7T_M.XPD). One source, compiled into every module that reads a description.
//
// All integers are little-endian; every offset is an unsigned 32-bit byte offset from the start of the
// file, 0 meaning "none". Keys and section names are NUL-terminated ASCII, display texts NUL-terminated
// UTF-16LE of at most XPD_MAX_TEXT characters.
#pragma once

#include <windows.h>

#include <stddef.h>

// Longest text, in characters without the NUL, that the text reads accept.
#define XPD_MAX_TEXT 350
// Size, in characters with the NUL, of a buffer that takes any text of XpdReadStringA/W.
#define XPD_TEXT_BUFFER (XPD_MAX_TEXT + 1)
// Result of XpdReadAt when a read from the file failed (seek mode only).
#define XPD_READ_ERROR 0xFFFFFFFFu

// Open flag of XpdOpenFile. Other bits are ignored.
#define XPD_OPEN_DEFAULT 0x00000001u

#pragma pack(push, 1)

typedef struct _XPDFILEHEADER {
    DWORD dwReserved;
    DWORD dwEndOffset; // every section header starts below this offset
} XPDFILEHEADER, *PXPDFILEHEADER;
static_assert(sizeof(XPDFILEHEADER) == 8);
static_assert(offsetof(XPDFILEHEADER, dwEndOffset) == 4);

typedef struct _XPDSECTIONHEADER {
    CHAR szName[32];
    DWORD dwFirstEntry;
    BYTE abReserved[12];
    DWORD dwNextSection;
} XPDSECTIONHEADER, *PXPDSECTIONHEADER;
static_assert(sizeof(XPDSECTIONHEADER) == 52);
static_assert(offsetof(XPDSECTIONHEADER, dwFirstEntry) == 32);
static_assert(offsetof(XPDSECTIONHEADER, dwNextSection) == 48);

// Section header of the command-template file.
typedef struct _XPDCMDSECTIONHEADER {
    CHAR szName[32];
    DWORD dwFirstEntry;
    DWORD dwNextSection;
} XPDCMDSECTIONHEADER, *PXPDCMDSECTIONHEADER;
static_assert(sizeof(XPDCMDSECTIONHEADER) == 40);
static_assert(offsetof(XPDCMDSECTIONHEADER, dwNextSection) == 36);

// Directly behind a section header: at section offset + XPD_LIST_OFFSET.
typedef struct _XPDLISTHEADER {
    DWORD dwCount;
    DWORD dwDefault;
    DWORD dwOffsetArray;
} XPDLISTHEADER, *PXPDLISTHEADER;
static_assert(sizeof(XPDLISTHEADER) == 12);
static_assert(offsetof(XPDLISTHEADER, dwOffsetArray) == 8);

#define XPD_LIST_OFFSET 52
#define XPD_RECORD_OFFSET 64 // range and size-pair records
#define XPD_EDITFIELD_OFFSET 112

typedef struct _XPDENTRY {
    DWORD dwKey;
    DWORD dwReserved;
    DWORD dwText;
    DWORD dwNext; // in a typed record: its first value (mostly the id)
} XPDENTRY, *PXPDENTRY;
static_assert(sizeof(XPDENTRY) == 16);
static_assert(offsetof(XPDENTRY, dwText) == 8);
static_assert(offsetof(XPDENTRY, dwNext) == 12);

typedef struct _XPDKEYVALUEBLOCK {
    DWORD dwCount;
    DWORD dwCryptRecords; // the records as the encryption sections ("UI_Encryption", "PJL_Encryption") take
                          // them
    DWORD dwRecords;      // the records as every other key/value section takes them
} XPDKEYVALUEBLOCK, *PXPDKEYVALUEBLOCK;
static_assert(sizeof(XPDKEYVALUEBLOCK) == 12);
static_assert(offsetof(XPDKEYVALUEBLOCK, dwRecords) == 8);

typedef struct _XPDKEYVALUE {
    CHAR szKey[32];
    CHAR szValue[32];
} XPDKEYVALUE, *PXPDKEYVALUE;
static_assert(sizeof(XPDKEYVALUE) == 64);

typedef struct _XPDLONGKEYVALUE {
    CHAR szKey[32];
    CHAR szValue[256];
} XPDLONGKEYVALUE, *PXPDLONGKEYVALUE;
static_assert(sizeof(XPDLONGKEYVALUE) == 288);

typedef struct _XPDOPTIONRECORD {
    DWORD dwKey;
    DWORD dwReserved;
    DWORD dwText;
    DWORD dwId;
    CHAR szCmdValue[128];
    DWORD dwReserved2;
} XPDOPTIONRECORD, *PXPDOPTIONRECORD;
static_assert(sizeof(XPDOPTIONRECORD) == 148);
static_assert(offsetof(XPDOPTIONRECORD, szCmdValue) == 16);
static_assert(offsetof(XPDOPTIONRECORD, dwReserved2) == 144);

typedef struct _XPDTRAYRECORD {
    DWORD dwKey;
    DWORD dwReserved;
    DWORD dwText;
    DWORD dwId;
    BYTE abReserved[8];
    DWORD dwListed; // "InTray": non-zero when listed; "Collate": a value kept with the choice
    CHAR szCmdValue[128];
} XPDTRAYRECORD, *PXPDTRAYRECORD;
static_assert(sizeof(XPDTRAYRECORD) == 156);
static_assert(offsetof(XPDTRAYRECORD, dwListed) == 24);
static_assert(offsetof(XPDTRAYRECORD, szCmdValue) == 28);

typedef struct _XPDRESOLUTIONRECORD {
    DWORD dwKey;
    DWORD dwReserved;
    DWORD dwText;
    BYTE abReserved[8];
    DWORD dwResoX;
    DWORD dwResoY;
    DWORD dwResoHV;
    DWORD dwBitsPerPixel;
    DWORD dwPatternScale;
} XPDRESOLUTIONRECORD, *PXPDRESOLUTIONRECORD;
static_assert(sizeof(XPDRESOLUTIONRECORD) == 40);
static_assert(offsetof(XPDRESOLUTIONRECORD, dwResoX) == 20);
static_assert(offsetof(XPDRESOLUTIONRECORD, dwPatternScale) == 36);

typedef struct _XPDOUTPAPERRECORD {
    DWORD dwKey;
    DWORD dwReserved;
    DWORD dwText;
    DWORD dwReserved2;
    DWORD dwId;
    BYTE abReserved[288];
    DWORD dwText2;
    DWORD dwValue1;
    DWORD dwReserved3;
    DWORD dwValue2;
} XPDOUTPAPERRECORD, *PXPDOUTPAPERRECORD;
static_assert(sizeof(XPDOUTPAPERRECORD) == 324);
static_assert(offsetof(XPDOUTPAPERRECORD, dwId) == 16);
static_assert(offsetof(XPDOUTPAPERRECORD, dwText2) == 308);
static_assert(offsetof(XPDOUTPAPERRECORD, dwValue2) == 320);

typedef struct _XPDPIXELEXTENT {
    DWORD dwResolution;
    DWORD dwExtentX;
    DWORD dwExtentY;
} XPDPIXELEXTENT;
static_assert(sizeof(XPDPIXELEXTENT) == 12);

typedef struct _XPDRESMARGIN {
    DWORD dwResolution;
    DWORD adwMargin[4];
} XPDRESMARGIN;
static_assert(sizeof(XPDRESMARGIN) == 20);

typedef struct _XPDPAPERRECORD {
    DWORD dwKey;
    DWORD dwReserved;
    DWORD dwText;
    DWORD dwReserved2;
    DWORD dwId;
    DWORD dwReserved3;
    DWORD dwWidth;
    DWORD dwLength;
    DWORD dwMaxWidth;  // "UserPaper" only
    DWORD dwMaxLength; // "UserPaper" only
    DWORD bPixelExtents;
    XPDPIXELEXTENT aPixelExtent[6];
    BYTE abReserved4[8];
    DWORD bValues2;
    DWORD adwValues2[2];
    DWORD adwMargin[4]; // left, top, right, bottom
    XPDRESMARGIN aResMargin[6];
    DWORD adwValues3[4];
    DWORD bMargin;
    DWORD bResMargin;
    DWORD bValues3;
    BYTE abReserved5[8];
    DWORD dwText2;
    CHAR szCmdValue[128];
    DWORD dwFeedCode;
    DWORD dwReserved6;
    DWORD bPrintPosition;
    CHAR szDoubleKey[32];
    DWORD dwDoubleId;
    DWORD dwDoubleWidth;
    DWORD dwDoubleLength;
    CHAR szDoubleCmdValue[128];
    DWORD bEntries;
    BYTE abEntries[72];
    DWORD adwCountry[47];
    BYTE abReserved7[248];
} XPDPAPERRECORD, *PXPDPAPERRECORD;
static_assert(sizeof(XPDPAPERRECORD) == 1136);
static_assert(offsetof(XPDPAPERRECORD, dwId) == 16);
static_assert(offsetof(XPDPAPERRECORD, dwWidth) == 24);
static_assert(offsetof(XPDPAPERRECORD, dwMaxWidth) == 32);
static_assert(offsetof(XPDPAPERRECORD, bPixelExtents) == 40);
static_assert(offsetof(XPDPAPERRECORD, aPixelExtent) == 44);
static_assert(offsetof(XPDPAPERRECORD, bValues2) == 124);
static_assert(offsetof(XPDPAPERRECORD, adwMargin) == 136);
static_assert(offsetof(XPDPAPERRECORD, aResMargin) == 152);
static_assert(offsetof(XPDPAPERRECORD, adwValues3) == 272);
static_assert(offsetof(XPDPAPERRECORD, bMargin) == 288);
static_assert(offsetof(XPDPAPERRECORD, bValues3) == 296);
static_assert(offsetof(XPDPAPERRECORD, dwText2) == 308);
static_assert(offsetof(XPDPAPERRECORD, szCmdValue) == 312);
static_assert(offsetof(XPDPAPERRECORD, dwFeedCode) == 440);
static_assert(offsetof(XPDPAPERRECORD, bPrintPosition) == 448);
static_assert(offsetof(XPDPAPERRECORD, szDoubleKey) == 452);
static_assert(offsetof(XPDPAPERRECORD, dwDoubleId) == 484);
static_assert(offsetof(XPDPAPERRECORD, szDoubleCmdValue) == 496);
static_assert(offsetof(XPDPAPERRECORD, bEntries) == 624);
static_assert(offsetof(XPDPAPERRECORD, adwCountry) == 700);
static_assert(offsetof(XPDPAPERRECORD, abReserved7) == 888);

// Value record ("TabPaperPaperSize", "DeviceOption" and the single-value sections).
typedef struct _XPDTABPAPERRECORD {
    DWORD dwKey;
    DWORD dwReserved;
    DWORD dwText;
    DWORD dwValue;
    DWORD adwValue[3];
} XPDTABPAPERRECORD, *PXPDTABPAPERRECORD;
static_assert(sizeof(XPDTABPAPERRECORD) == 28);
static_assert(offsetof(XPDTABPAPERRECORD, adwValue) == 16);

// Range record at section offset + XPD_RECORD_OFFSET.
typedef struct _XPDRANGERECORD {
    DWORD adwBlock1[3];
    DWORD adwBlock2[3];
    DWORD adwBlock3[3];
    LONG nMin;
    LONG nMax;
    LONG nDefault;
} XPDRANGERECORD, *PXPDRANGERECORD;
static_assert(sizeof(XPDRANGERECORD) == 48);
static_assert(offsetof(XPDRANGERECORD, nMin) == 36);
static_assert(offsetof(XPDRANGERECORD, nDefault) == 44);

// Size pair at section offset + XPD_RECORD_OFFSET, in 0.1 mm.
typedef struct _XPDSIZEPAIR {
    DWORD dwMin;
    DWORD dwMax;
} XPDSIZEPAIR, *PXPDSIZEPAIR;
static_assert(sizeof(XPDSIZEPAIR) == 8);

typedef struct _XPDMACHINEGROUP {
    CHAR szName[32];
    DWORD dwCount;
    DWORD dwItems;
} XPDMACHINEGROUP, *PXPDMACHINEGROUP;
static_assert(sizeof(XPDMACHINEGROUP) == 40);

typedef struct _XPDMACHINEITEM {
    CHAR szName[32];
    CHAR szValue[128];
} XPDMACHINEITEM, *PXPDMACHINEITEM;
static_assert(sizeof(XPDMACHINEITEM) == 160);

#pragma pack(pop)

// The range of a numeric section as XpdReadRange gives it.
typedef struct _XPDRANGE {
    LONG nMax;
    LONG nMin;
    LONG nDefault;
} XPDRANGE, *PXPDRANGE;

// An open description file. Used by one thread at a time; in seek mode each read moves the file pointer.
typedef struct _XPDFILE {
    HANDLE hFile;
    WCHAR szPath[MAX_PATH];
    LPBYTE pData; // the whole file, or null: every read seeks in the file
    DWORD cbData; // size of pData
    DWORD cbFile; // size of the file when it could be had, else 0xFFFFFFFF
} XPDFILE, *PXPDFILE;

// ---- Open and raw reads ----------------------------------------------------------------------------------
PXPDFILE XpdOpenFileEx(LPCWSTR pszPath, DWORD dwFlags);
PXPDFILE XpdOpenFile(LPCWSTR pszPath);
// The same with a path in the ANSI code page (the device-font library).
PXPDFILE XpdOpenFileExA(LPCSTR pszPath, DWORD dwFlags);
void XpdCloseFile(PXPDFILE pFile);
// Bytes placed in pDst: 0 at or past the end of the file, XPD_READ_ERROR when a file read failed.
DWORD XpdReadAt(PXPDFILE pFile, LPVOID pDst, DWORD cb, DWORD dwOffset);
// The largest number of cbEach-byte elements that the file can hold, or dwCount when that is smaller.
// Counts read from a file bound loops and allocations through it.
DWORD XpdClampCount(PXPDFILE pFile, DWORD dwCount, DWORD cbEach);

// ---- Sections and records --------------------------------------------------------------------------------
// Case-insensitive whole-name compare of ASCII keys (bytes above 0x7F compare exactly).
BOOL XpdKeyEquals(LPCSTR pszA, LPCSTR pszB);
DWORD XpdFindSection(PXPDFILE pFile, LPCSTR pszName);
// The same over the 40-byte section headers of the command-template file.
DWORD XpdFindCommandSection(PXPDFILE pFile, LPCSTR pszName);
BOOL XpdReadSectionHeader(PXPDFILE pFile, DWORD dwOffset, PXPDSECTIONHEADER pDst);
BOOL XpdReadCommandSectionHeader(PXPDFILE pFile, DWORD dwOffset, PXPDCMDSECTIONHEADER pDst);
BOOL XpdReadListHeader(PXPDFILE pFile, DWORD dwOffset, PXPDLISTHEADER pDst);
BOOL XpdReadOffset(PXPDFILE pFile, DWORD dwOffset, LPDWORD pdwDst);
BOOL XpdReadBlock(PXPDFILE pFile, DWORD dwOffset, DWORD cb, LPVOID pDst);
BOOL XpdReadEntry(PXPDFILE pFile, DWORD dwOffset, PXPDENTRY pDst);
BOOL XpdReadTabPaperRecord(PXPDFILE pFile, DWORD dwOffset, PXPDTABPAPERRECORD pDst);
BOOL XpdReadResolutionRecord(PXPDFILE pFile, DWORD dwOffset, PXPDRESOLUTIONRECORD pDst);
BOOL XpdReadOptionRecord(PXPDFILE pFile, DWORD dwOffset, PXPDOPTIONRECORD pDst);
BOOL XpdReadTrayRecord(PXPDFILE pFile, DWORD dwOffset, PXPDTRAYRECORD pDst);
BOOL XpdReadOutPaperRecord(PXPDFILE pFile, DWORD dwOffset, PXPDOUTPAPERRECORD pDst);
BOOL XpdReadPaperRecord(PXPDFILE pFile, DWORD dwOffset, PXPDPAPERRECORD pDst);
BOOL XpdReadRange(PXPDFILE pFile, DWORD dwOffset, PXPDRANGE pOut);
// Offset of the records of a key/value section, taken from the word its readers use.
BOOL XpdReadKeyValueBlock(PXPDFILE pFile, DWORD dwSection, LPCSTR pszSection, LPDWORD pdwCount,
                          LPDWORD pdwRecords);
BOOL XpdGetDefaultKey(PXPDFILE pFile, LPCSTR pszSection, LPSTR pszDst, DWORD cbDst);
// The same for the section already found at dwSection.
BOOL XpdGetDefaultKeyAt(PXPDFILE pFile, DWORD dwSection, LPSTR pszDst, DWORD cbDst);

// ---- Texts -----------------------------------------------------------------------------------------------
// pszDst takes XPD_TEXT_BUFFER characters.
BOOL XpdReadStringA(PXPDFILE pFile, DWORD dwOffset, LPSTR pszDst);
BOOL XpdReadStringW(PXPDFILE pFile, DWORD dwOffset, LPWSTR pszDst);
// Bounded forms: the text is cut to cchDst - 1 characters and always terminated.
BOOL XpdReadStringExA(PXPDFILE pFile, DWORD dwOffset, LPSTR pszDst, DWORD cchDst);
BOOL XpdReadStringExW(PXPDFILE pFile, DWORD dwOffset, LPWSTR pszDst, DWORD cchDst);

// ---- Numbers ---------------------------------------------------------------------------------------------
int XpdAtoi(LPCSTR pszText);
int CmnDevCap_Atoi(LPCSTR pszText);
int XpdParseFirstNumber(LPCSTR pszText);
void XpdParseVersionPair(LPCSTR pszText, WORD* pwFirst, WORD* pwSecond);
