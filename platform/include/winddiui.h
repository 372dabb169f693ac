// The printer interface of a driver's user-interface module as GDI calls it around a document:
// DrvDocumentEvent, its event codes, results and the records some events pass.
#pragma once

#include <windows.h>

WINPLAT_BEGIN_C

#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTDOCPRE 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
#define DOCUMENTEVENT_LAST 15

#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// CREATEDCPRE input: the names and DEVMODE given to CreateDC, and whether it was CreateIC.
typedef struct _DOCEVENT_CREATEDCPRE {
    PWSTR pszDriver;
    PWSTR pszDevice;
    PDEVMODEW pdm;
    BOOL bIC;
} DOCEVENT_CREATEDCPRE, *PDCEVENT_CREATEDCPRE;

// ESCAPE input: the escape code and input buffer given to ExtEscape (the output buffer is pvOut).
typedef struct _DOCEVENT_ESCAPE {
    int iEscape;
    int cjInput;
    PVOID pvInData;
} DOCEVENT_ESCAPE, *PDOCEVENT_ESCAPE;

typedef int(WINAPI* PFN_DrvDocumentEvent)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn,
                                          ULONG cbOut, PVOID pvOut);

WINPLAT_END_C

#ifdef __cplusplus
static_assert(sizeof(DOCEVENT_CREATEDCPRE) == 32);
static_assert(sizeof(DOCEVENT_ESCAPE) == 16);
#endif
