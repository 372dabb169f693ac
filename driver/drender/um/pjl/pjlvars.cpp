// The template variables: the index of every name with its provider, the dispatch rules (whole names, the
// PPSIndex prefix, the extension table, the perfect-binding and tab-image-shift gates) and the providers of
// the job's identity and of image adjustment.
#include <cstdio>
#include <cstring>

#include "pjl/pjlcmd.h"
#include "pjl/pjlvarsfamily.h"
#include "render/description.h"

namespace {

// Points into the job's devmode and is not a copy. It is null when the job has no devmode, which
// callers must test before they read a field.
OEMDEV* JobOemDev(RDPDEV* pdev) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    return pJob != nullptr ? &pJob->DrvDevMode.OemDev : nullptr;
}

DEVDMODE* JobDevDMode(RDPDEV* pdev) {
    SELFDMODE* pJob = RdGetJobDevmode(pdev);
    return pJob != nullptr ? &pJob->DevDMode : nullptr;
}

// pszFormat must hold exactly one int conversion, since the LONG is passed as an int. With the
// formats used here the longest result is a sign and ten digits, well within the 32 bytes.
INT PutNumber(LPCSTR pszFormat, LONG n, INT fUtf8, CHAR* pValue, INT cbValue) {
    CHAR sz[32];
    snprintf(sz, sizeof(sz), pszFormat, static_cast<int>(n));
    return PjlPutValueText(sz, fUtf8, pValue, cbValue, FALSE);
}

// ---- Job identity ----

INT VarUserName(RDPDEV* pdev, INT fApi, INT fUtf8, BYTE, CHAR* pValue, INT cbValue, LONG) {
    // This provider and VarJobName serve only calls with fApi set, while the other providers of
    // this file that test fApi refuse those calls. A 0 says that the form is not served; a 1 says
    // that the call was handled, even if nothing was written.
    if (!fApi) {
        return 0;
    }
    // With no room for even a terminator, the call counts as handled and the buffer is not
    // touched.
    if (cbValue <= 0) {
        return 1;
    }
    PjlGetLoginUserName(pdev->Device.hPrinter, pValue, cbValue, fUtf8 ? PJL_ENCODING_UTF8 : PJL_ENCODING_ANSI,
                        RdGetJobId(pdev));
    PjlSanitizeValue(pValue, cbValue);
    return 1;
}

INT VarJobName(RDPDEV* pdev, INT fApi, INT fUtf8, BYTE, CHAR* pValue, INT cbValue, LONG) {
    if (!fApi) {
        return 0;
    }
    // The whole fixed-size field is copied, and the length passed on is the capacity of the array
    // in characters, not the length of the text.
    WCHAR szDoc[ARRAYSIZE(pdev->Device.szDocName)];
    memcpy(szDoc, pdev->Device.szDocName, sizeof(szDoc));
    return PjlPutJobText(szDoc, ARRAYSIZE(szDoc), fUtf8, pValue, cbValue);
}

// A UTF-16 text of the job's private settings (plain form only), copied out of the packed record.
template <SIZE_T N>
INT PutOemText(RDPDEV* pdev, WCHAR (OEMDEV::*pField)[N], INT fApi, INT fUtf8, CHAR* pValue, INT cbValue) {
    OEMDEV* pOem = JobOemDev(pdev);
    // The two refusals differ: the fApi form gives 0, as not served, while a job without private
    // settings gives 1 with nothing written, so the variable counts as handled.
    if (fApi || pOem == nullptr) {
        return fApi ? 0 : 1;
    }
    WCHAR szText[N];
    memcpy(szText, pOem->*pField, sizeof(szText));
    return PjlPutJobText(szText, static_cast<INT>(N), fUtf8, pValue, cbValue);
}

INT VarJobNameCustom(RDPDEV* pdev, INT fApi, INT fUtf8, BYTE, CHAR* pValue, INT cbValue, LONG) {
    return PutOemText(pdev, &OEMDEV::szJobName, fApi, fUtf8, pValue, cbValue);
}

INT VarHostName(RDPDEV* pdev, INT fApi, INT fUtf8, BYTE, CHAR* pValue, INT cbValue, LONG) {
    if (fApi) {
        return 0;
    }
    // The result of the lookup is kept in r and returned after the clean-up, which runs whatever
    // that result was.
    INT r = PjlGetHostName(pdev, cbValue, pValue, fUtf8 ? PJL_ENCODING_UTF8 : PJL_ENCODING_ANSI);
    PjlSanitizeValue(pValue, cbValue);
    return r;
}

INT VarDateStamp(RDPDEV* pdev, INT fApi, INT fUtf8, BYTE bCipher, CHAR* pValue, INT cbValue, LONG) {
    // Of the providers in this table, this is the only one that uses bCipher; the others leave
    // that parameter unnamed.
    return PjlDateStampValue(pdev, 0, fApi, fUtf8, bCipher, pValue, cbValue);
}

INT VarDriverJobId(RDPDEV* pdev, INT fApi, INT fUtf8, BYTE, CHAR* pValue, INT cbValue, LONG) {
    if (fApi) {
        return 0;
    }
    // The source is a field of 26 bytes that need not end in a zero. The 27th byte stays zero and
    // ends the string even when all 26 are filled.
    CHAR szId[27] = {};
    memcpy(szId, pdev->Xl.abPjl1326, 26);
    PjlPutValueText(szId, fUtf8, pValue, cbValue, FALSE);
    PjlSanitizeValue(pValue, cbValue);
    return 1;
}

INT VarCopies(RDPDEV* pdev, INT fApi, INT fUtf8, BYTE, CHAR* pValue, INT cbValue, LONG) {
    OEMDEV* pOem = JobOemDev(pdev);
    if (fApi) {
        return 0;
    }
    // A job without private settings prints 0 copies here, not 1.
    return PutNumber("%d", pOem != nullptr ? LONG{pOem->nCopies} : 0, fUtf8, pValue, cbValue);
}

INT VarAccessNumber(RDPDEV* pdev, INT fApi, INT fUtf8, BYTE, CHAR* pValue, INT cbValue, LONG) {
    DEVDMODE* pDev = JobDevDMode(pdev);
    if (fApi) {
        return 0;
    }
    // sizeof does not evaluate pDev, so this line is valid for a null devmode too. The extra byte
    // ends a number that fills its field, and without a devmode the number stays empty.
    CHAR szNumber[sizeof(pDev->szAccessNumber) + 1] = {};
    if (pDev != nullptr) {
        memcpy(szNumber, pDev->szAccessNumber, sizeof(pDev->szAccessNumber));
    }
    PjlPutValueText(szNumber, fUtf8, pValue, cbValue, FALSE);
    PjlSanitizeValue(pValue, cbValue);
    return 1;
}

INT VarEmailAddress(RDPDEV* pdev, INT fApi, INT fUtf8, BYTE, CHAR* pValue, INT cbValue, LONG) {
    return PutOemText(pdev, &OEMDEV::szEmailAddress, fApi, fUtf8, pValue, cbValue);
}

// The quotient that the parser works out: a sign for 1 and more.
INT VarColAdj(RDPDEV*, INT fApi, INT fUtf8, BYTE, CHAR* pValue, INT cbValue, LONG nQuotient) {
    if (fApi) {
        return 0;
    }
    // A quotient of 2 gives "+2" and 0 gives "0". A negative one such as -3 takes the plain
    // format, which prints its own minus sign.
    return PutNumber(nQuotient >= 1 ? "%+d" : "%d", nQuotient, fUtf8, pValue, cbValue);
}

INT VarDensity(RDPDEV* pdev, INT fApi, INT fUtf8, BYTE, CHAR* pValue, INT cbValue, LONG) {
    OEMDEV* pOem = JobOemDev(pdev);
    if (fApi) {
        return 0;
    }
    // Zero must avoid the signed format, which would print "+0". A density of 3 gives "+3" and -2
    // gives "-2".
    LONG n = pOem != nullptr ? pOem->nMonoDensity : 0;
    return PutNumber(n != 0 ? "%+d" : "%d", n, fUtf8, pValue, cbValue);
}

// Every variable of the template language. A null provider is served by the variable families (paper and
// finishing, stamps, authentication, per-page settings and middle-server input).
const PJLVARENTRY kVariables[] = {
    {VarUserName, "UserName"},
    {VarJobName, "JobName"},
    {VarJobNameCustom, "JobNameCustom"},
    {VarHostName, "HostName"},
    {VarDateStamp, "DateStamp"},
    {VarDriverJobId, "DriverJobId"},
    {VarCopies, "Copies"},
    {VarAccessNumber, "AccessNumber"},
    {VarEmailAddress, "EmailAddress"},
    {VarColAdj, "ColAdj_Brightness"},
    {VarColAdj, "ColAdj_Contrast"},
    {VarDensity, "Dnst_Density"},
    {nullptr, "OutPaperSize"},
    {nullptr, "CustomPaperWidthM"},
    {nullptr, "CustomPaperHeightM"},
    {nullptr, "CustomPaperWidthI"},
    {nullptr, "CustomPaperHeightI"},
    {nullptr, "InTray"},
    {nullptr, "MediaType"},
    {nullptr, "MediaWeight"},
    {nullptr, "MediaColor"},
    {nullptr, "OutputTray"},
    {nullptr, "PaperArrangement"},
    {nullptr, "FrontCoverTray"},
    {nullptr, "BackCoverTray"},
    {nullptr, "FCTrayMediaType"},
    {nullptr, "FCTrayMediaWeight"},
    {nullptr, "FCTrayMediaColor"},
    {nullptr, "FCTrayMediaPrePunched"},
    {nullptr, "BCTrayMediaType"},
    {nullptr, "BCTrayMediaWeight"},
    {nullptr, "BCTrayMediaColor"},
    {nullptr, "BCTrayMediaPrePunched"},
    {nullptr, "OHPOpTray"},
    {nullptr, "HolePunch"},
    {nullptr, "Staple"},
    {nullptr, "Binding"},
    {nullptr, "Duplex"},
    {nullptr, "Chapter"},
    {nullptr, "ImgShiftMFP_FrontH"},
    {nullptr, "ImgShiftMFP_FrontV"},
    {nullptr, "ImgShiftMFP_FrontI"},
    {nullptr, "ImgShiftMFP_FrontO"},
    {nullptr, "ImgShiftMFP_BackH"},
    {nullptr, "ImgShiftMFP_BackV"},
    {nullptr, "ImgShiftMFP_BackI"},
    {nullptr, "ImgShiftMFP_BackO"},
    {nullptr, "DivideFinish"},
    {nullptr, "PBMode"},
    {nullptr, "PBTray"},
    {nullptr, "PBDuplex"},
    {nullptr, "PBTrim"},
    {nullptr, "PBSpin"},
    {nullptr, "TISInfo"},
    {nullptr, "DateStampType"},
    {nullptr, "DPE_DateTimeDate"},
    {nullptr, "DPE_DateTimeTime"},
    {nullptr, "PageStampStartPage"},
    {nullptr, "DPE_PageNumStartPage"},
    {nullptr, "PageStampStartNumber"},
    {nullptr, "DPE_PageNumStartNum"},
    {nullptr, "DPE_PN_ChapterNum"},
    {nullptr, "NumberingDensity"},
    {nullptr, "NumberingColor"},
    {nullptr, "NumberingStartNumber"},
    {nullptr, "DPE_NumberingDensit"},
    {nullptr, "DPE_NumberingStartNum"},
    {nullptr, "HFE_SelectDevSetting"},
    {nullptr, "HFE_HeadStartNum"},
    {nullptr, "HFE_FootStartNum"},
    {nullptr, "CP_Pattern"},
    {nullptr, "CP_Pattern2"},
    {nullptr, "CP_PatIdx"},
    {nullptr, "CP_Date"},
    {nullptr, "CP_Date2"},
    {nullptr, "CP_Time"},
    {nullptr, "CP_Time2"},
    {nullptr, "CP_PatSize"},
    {nullptr, "CP_Effect"},
    {nullptr, "CP_Composition"},
    {nullptr, "CP_Color"},
    {nullptr, "CP_Density"},
    {nullptr, "CP_Contrast"},
    {nullptr, "CP_Angle"},
    {nullptr, "StartNumber"},
    {nullptr, "Password"},
    {nullptr, "SecurePrintId"},
    {nullptr, "BoxNum"},
    {nullptr, "BoxFileName"},
    {nullptr, "RecipientUserName"},
    {nullptr, "RecipientPassword"},
    {nullptr, "PublicUser"},
    {nullptr, "DepartmentName"},
    {nullptr, "DepartmentPassword"},
    {nullptr, "ServerSetting"},
    {nullptr, "TreeDomainName"},
    {nullptr, "ExpenseCode"},
    {nullptr, "ExpenseCodePassword"},
    {nullptr, "CSE_Password"},
    {nullptr, "PPSIndex"},
    {nullptr, "PPSInsertPages"},
    {nullptr, "PPSParam"},
    {nullptr, "PPSInsertPage"},
    {nullptr, "PPSParam2"},
    {nullptr, "PPSMediaPrePrinted"},
    {nullptr, "InpControlCount"},
    {nullptr, "InpControlNumber"},
    {nullptr, "InpControlID"},
    {nullptr, "InpControlType"},
    {nullptr, "InpStringValue"},
    {nullptr, "InpNumericValue"},
    {nullptr, "InpToggleValue"},
    {nullptr, "InpDateTimeYear"},
    {nullptr, "InpDateTimeMonth"},
    {nullptr, "InpDateTimeDay"},
    {nullptr, "InpDateTimeHour"},
    {nullptr, "InpDateTimeMinute"},
    {nullptr, "InpDateTimeTZHour"},
    {nullptr, "InpDateTimeTZMinute"},
    {nullptr, "InpSelectionID"},
    {nullptr, "InterimScreenID"},
    {nullptr, "InpDateTime1"},
    {nullptr, "InpDateTime2"},
    {nullptr, "InpDateTime3"},
    {nullptr, "InpDateTime4"},
};

BOOL IsPerfectBindingVariable(LPCSTR pszName) {
    return strcmp(pszName, "PBMode") == 0 || strcmp(pszName, "PBTray") == 0 ||
           strcmp(pszName, "PBDuplex") == 0 || strcmp(pszName, "PBTrim") == 0 ||
           strcmp(pszName, "PBSpin") == 0;
}

// The extension rows of a name, compared over the longer of the two names (whole names).
INT CallExtensions(RDPDEV* pdev, LPCSTR pszName, INT fApi, INT fUtf8, BYTE bCipher, CHAR* pValue, INT cbValue,
                   BOOL fFirstOnly, BOOL* pfCalled) {
    *pfCalled = FALSE;
    // With no matching row the result is 1 and *pfCalled stays FALSE, so a caller that must tell
    // "handled" from "no row" has to look at the flag.
    INT r = 1;
    for (const PJLVARENTRY* p = PjlVarExtensions; p->szName[0] != 0; ++p) {
        // A row without a provider is passed over and does not count as a call.
        if (strcmp(p->szName, pszName) == 0 && p->pfn != nullptr) {
            *pfCalled = TRUE;
            // Without fFirstOnly every matching row runs on the same value buffer, in table order,
            // and the result of the last one is returned.
            r = p->pfn(pdev, fApi, fUtf8, bCipher, pValue, cbValue, 0);
            if (fFirstOnly) {
                break;
            }
        }
    }
    return r;
}

} // namespace

// The row with the empty name ends the walk in CallExtensions. It must stay last, so new rows go
// before it.
const PJLVARENTRY PjlVarExtensions[] = {
    {nullptr, ""},
};

// Tells whether a template name exists, without calling its provider. A name passes here even if
// its gate in PjlCallProvider is closed for the job. PPSIndex is matched by its first eight
// characters, so "PPSIndex3" is known, while any other name must match in full.
BOOL PjlIsKnownVariable(LPCSTR pszName) {
    if (strncmp(pszName, "PPSIndex", 8) == 0) {
        return TRUE;
    }
    for (const PJLVARENTRY& v : kVariables) {
        if (strcmp(v.szName, pszName) == 0) {
            return TRUE;
        }
    }
    return FALSE;
}

// Writes the value of one variable into pValue. The gates come first, then the extension rows,
// then the table, and the first of these that settles the name returns. A closed gate and an
// unknown name both give 1 and leave pValue as it was, so the caller must have set the buffer to a
// defined content beforehand.
INT PjlCallProvider(RDPDEV* pdev, LPCSTR pszName, INT fApi, INT fUtf8, BYTE bCipher, CHAR* pValue,
                    INT cbValue) {
    OEMDEV* pOem = JobOemDev(pdev);
    // Missing settings count as perfect binding switched off. The test stands before the table
    // search because the families would otherwise be asked for a value.
    if (IsPerfectBindingVariable(pszName) && (pOem == nullptr || pOem->bPerfectBinding == 0)) {
        return 1;
    }
    if (strcmp(pszName, "TISInfo") == 0 && (pOem == nullptr || pOem->bTABImageShift == 0)) {
        return 1;
    }
    BOOL fCalled = FALSE;
    if (strcmp(pszName, "OutputTray") == 0) {
        INT r = CallExtensions(pdev, pszName, fApi, fUtf8, bCipher, pValue, cbValue, TRUE, &fCalled);
        // An extension settles OutputTray only with a nonzero result. If no row ran, or the row
        // returned 0, control goes on to the table below, whose null provider leads to the
        // families.
        if (fCalled && r != 0) {
            return r;
        }
    } else if (strcmp(pszName, "PPSInsertPage") == 0 || strcmp(pszName, "PPSParam2") == 0 ||
               strcmp(pszName, "PPSMediaPrePrinted") == 0) {
        // These three names end here whether or not a row was called. Their rows in kVariables
        // therefore serve only PjlIsKnownVariable, and their families are not reached from this
        // function.
        return CallExtensions(pdev, pszName, fApi, fUtf8, bCipher, pValue, cbValue, FALSE, &fCalled);
    }
    LONG nExtra = 0;
    // The division drops the remainder towards zero: a brightness of 12 gives 2, -7 gives -1, and
    // anything from -4 to 4 gives 0. VarColAdj then prints 2 as "+2". Without settings the
    // quotient stays 0.
    if (pOem != nullptr && strcmp(pszName, "ColAdj_Brightness") == 0) {
        nExtra = pOem->nMonoBrightness / 5;
    } else if (pOem != nullptr && strcmp(pszName, "ColAdj_Contrast") == 0) {
        nExtra = pOem->nMonoContrast / 5;
    }
    for (const PJLVARENTRY& v : kVariables) {
        // The prefix rule applies to the PPSIndex row alone. "PPSIndex3" lands there, while a name
        // such as "PPSParam" cannot be caught by a shorter or longer neighbour.
        BOOL fMatch = strcmp(v.szName, "PPSIndex") == 0 ? strncmp(pszName, "PPSIndex", 8) == 0
                                                        : strcmp(v.szName, pszName) == 0;
        if (fMatch) {
            if (v.pfn == nullptr) {
                BOOL fFamily = FALSE;
                // The name is passed on as the template wrote it, not as the table spells it, so
                // whatever follows PPSIndex still reaches the family.
                return PjlCallFamilyVariable(pdev, pszName, fApi, fUtf8, pValue, cbValue, &fFamily);
            }
            // nExtra is nonzero only for the two ColAdj names, and VarColAdj is the one provider
            // here that reads it.
            return v.pfn(pdev, fApi, fUtf8, bCipher, pValue, cbValue, nExtra);
        }
    }
    return 1;
}
