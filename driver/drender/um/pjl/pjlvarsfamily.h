// The variable families of the command templates (paper and finishing, stamps, authentication, per-page
// settings and middle-server input): their tables and the helpers they share. Every variable of these
// families exists in the plain placeholder form only.
#pragma once

#include "pjl/pjlcmd.h"

// A family provider: the render context, the UTF-8 flag, the value buffer and its length, the extra value
// (0 unless the row names a source for it). Called only with the job's settings and the description at hand.
typedef INT (*PFNPJLFAMILYVAR)(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG nExtra);
struct PJLFAMILYVAR {
    LPCSTR pszName;
    PFNPJLFAMILYVAR pfn;
    LONG (*pfnExtra)(RDPDEV* pdev); // the extra value, null for none
};

extern const PJLFAMILYVAR PjlPaperVariables[];
extern const PJLFAMILYVAR PjlStampVariables[];
extern const PJLFAMILYVAR PjlAuthVariables[];
extern const PJLFAMILYVAR PjlPpsVariables[];

// Calls the family provider of pszName ("PPSIndex" names by prefix): *pfFound tells whether a family knows
// the name. The API form gives 0; a job without settings or a process without a description gives an empty
// value.
INT PjlCallFamilyVariable(RDPDEV* pdev, LPCSTR pszName, INT fApi, INT fUtf8, CHAR* pValue, INT cbValue,
                          BOOL* pfFound);

// The job's private settings (never null while a family provider runs).
OEMDEV* PjlJobOem(RDPDEV* pdev);
// A number formatted with pszFormat into the value.
INT PjlPutNumber(LPCSTR pszFormat, LONG n, INT fUtf8, CHAR* pValue, INT cbValue);
// Turns every CR LF of a NUL-terminated value back into the two backslashes it was stored as.
VOID PjlRestoreBackslashPairs(CHAR* pValue, INT cbValue);

// A custom paper size in 0.1 mm clamped, as unsigned numbers, to [nMin, nMax]; with bInch the size and both
// limits are first taken to 1/1000 inch as (v * 1000 + 127) / 254.
ULONG PjlClampCustomSize(LONG nValue, LONG nMin, LONG nMax, BOOL bInch);

// Shared by the paper and per-page variables.
LPCSTR PjlStapleKeyword(LONG nMode);
LPCSTR PjlBindingKeyword(RDPDEV* pdev);
// The media code of a tray: 0 type, 1 weight, 2 colour, 3 pre-punched; from the auto record, the first
// per-tray record of the tray, else the job's media type (type) or 0.
LONG PjlTrayMediaCode(const OEMDEV* pOem, LONG nTray, INT nProperty);
// The entries of the chapter list that the header chose for the job (null and 0 when none).
VOID PjlChapterEntries(RDPDEV* pdev, const BYTE** ppEntries, DWORD* pcEntries);
