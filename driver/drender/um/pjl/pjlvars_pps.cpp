// The per-page-setting variables (an entry of the job's chapter list) and the middle-server input variables
// of the command templates.
#include <cstdio>
#include <cstring>

#include <authcomm.h>
#include <uicrypt.h>

#include "pclxl/xlpage.h"
#include "pjl/pjlgroups.h"
#include "pjl/pjlvarsfamily.h"
#include "render/rdpdev.h"

namespace {

// Writes the values of the current page-setting entry and of the current input control of the
// middle server. Both are read from raw records by byte offset: an entry comes from the job's
// chapter list through CurrentEntry, a control through CurrentControl. The typed input of a
// control is enciphered; DecipherPart makes it plain in a stack buffer, from which it is
// formatted. Which entry and which control are current is state kept outside these functions, so
// it must be set before a variable is asked for.
constexpr SHORT kBodyTray = 32767;

// Offsets of the chapter list's head and entries.
constexpr SIZE_T kListTabCount = 62;
// The entry is packed: the 4-byte paper source at 70 ends where the 2-byte staple code starts at
// 74, and the 4-byte staple end at 78 is not on a multiple of 4. Each offset must be read with the
// type of its field.
constexpr SIZE_T kEntryPaperSource = 70;
constexpr SIZE_T kEntryStaple = 74;
constexpr SIZE_T kEntryHolePunch = 76;
constexpr SIZE_T kEntryStapleEnd = 78;
constexpr SIZE_T kEntryUseTabPaper = 82;
constexpr SIZE_T kEntryInsertPages = 572;

// Offsets of a middle-server control's value area and of the record's screen id.
constexpr SIZE_T kControlValue = offsetof(MSITEM, Value);
constexpr SIZE_T kRecordScreenId = offsetof(MSINTERIMUI, szScreenId);
// VarInterimScreenID applies an offset of MSINTERIMUI to the bytes of the job state, so the build
// stops if the two sizes drift apart.
static_assert(sizeof(RDJOBSTATE) == MSINTERIMUI_SIZE);
// Width of the record's id texts. A control starts with such a text, and its type byte follows at
// offset 32.
constexpr INT kTextField = 32;

// Copies the value out instead of casting the pointer, because the packed offsets are not aligned
// for their types. No bounds are checked, and p must not be null.
template <typename T> T Read(const BYTE* p, SIZE_T off) {
    T v;
    memcpy(&v, p + off, sizeof(v));
    return v;
}

INT Put(LPCSTR psz, INT fUtf8, CHAR* pValue, INT cbValue) {
    return PjlPutValueText(psz, fUtf8, pValue, cbValue, FALSE);
}

// Plain bytes into the value, cut to the buffer.
INT PutPlain(LPCSTR psz, CHAR* pValue, INT cbValue) {
    if (cbValue > 0) {
        strncpy(pValue, psz, static_cast<SIZE_T>(cbValue - 1));
    }
    return 1;
}

// The current entry of the chapter list, null when the list, the entry or its arrays are missing.
const BYTE* CurrentEntry(RDPDEV* pdev) {
    const BYTE* pEntries = nullptr;
    DWORD cEntries = 0;
    PjlChapterEntries(pdev, &pEntries, &cEntries);
    SHORT i = pdev->nPageSetIndex;
    // The sign is tested before the cast, since -1 as a DWORD would be a huge index. With 3
    // entries, the indexes 0 to 2 are accepted.
    if (pEntries == nullptr || i < 0 || static_cast<DWORD>(i) >= cEntries) {
        return nullptr;
    }
    return pEntries + static_cast<SIZE_T>(i) * PJL_ISPERPAGE_SIZE;
}

INT VarPpsIndex(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG nIndex) {
    WORD w = static_cast<WORD>(nIndex);
    // The dispatch hands on the number in the name less one as a WORD, so a number of 0 arrives as
    // 65535. The high bit marks it as invalid, and no value is given.
    if ((w & 0x8000) != 0) {
        return 0;
    }
    // Counts from 1, relative to the current entry: PPSIndex1 is the entry itself, and PPSIndex2
    // at index 4 gives 4 + 1 + 1 = 6. The result is not compared with the number of entries.
    return PjlPutNumber("%ld", static_cast<SHORT>(pdev->nPageSetIndex + w + 1), fUtf8, pValue, cbValue);
}

INT VarPpsInsertPages(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const BYTE* pEntry = CurrentEntry(pdev);
    SHORT n = pEntry != nullptr ? Read<SHORT>(pEntry, kEntryInsertPages) : 0;
    // A count below 2, or a missing entry, gives no value, so a single page is not written out.
    return n >= 2 ? PjlPutNumber("%ld", n, fUtf8, pValue, cbValue) : 0;
}

// Finds the command text of a media code. The table ends at an empty key, and a null table or an
// unlisted code gives NOSET, the same word the cover variables use.
LPCSTR MediaText(const CMNDCCMDOPTION* p, LONG nCode) {
    for (; p != nullptr && p->head.szKey[0] != 0; ++p) {
        if (p->head.nId == nCode) {
            return p->szCmdValue;
        }
    }
    return "NOSET";
}

// The same search as MediaText, over the weight table's own row type.
LPCSTR WeightText(const CMNDCMEDIAWEIGHT* p, LONG nCode) {
    for (; p != nullptr && p->head.szKey[0] != 0; ++p) {
        if (p->head.nId == nCode) {
            return p->szCmdValue;
        }
    }
    return "NOSET";
}

LONG TrayIdOf(LPCSTR pszName) {
    for (const CMNDCTRAYNAME* p = CmnDevCap_TrayNameTable(); p != nullptr && p->szName[0] != 0; ++p) {
        if (strcmp(p->szName, pszName) == 0) {
            return p->nTrayId;
        }
    }
    // -1 marks a name that the device's tray table does not have, so a comparison with a real tray
    // id simply fails to match.
    return -1;
}

LPCSTR PpsStaple(const OEMDEV* o, SHORT s) {
    // 255 makes the entry follow the job. The centre fold is tested before the ordinary staple
    // here, while VarStaple tests them the other way round.
    if (s == 255 && o->bCenterStapleFold != 0) {
        return "CENTER";
    }
    if (s == 255 || s == 1) {
        // 255 respects the job's staple switch by passing mode 0, which gives OFF, when it is not
        // set. Code 1 staples this entry in the job's mode whatever the switch says.
        return PjlStapleKeyword(s == 255 && o->bStaple == 0 ? 0 : o->nStapleMode);
    }
    // The entry's own positions: 261 to 265 match the job modes 3 to 7 shifted by 258, and 266 is
    // the centre.
    switch (s) {
    case 261:
        return "LEFT1POINT";
    case 262:
        return "RIGHT1POINT";
    case 263:
    case 264:
    case 265:
        return "ANY2POINT";
    case 266:
        return "CENTER";
    default:
        return "OFF";
    }
}

LPCSTR PpsPunch(const OEMDEV* o, PCMNDCDATA pCmn, SHORT h) {
    if (pCmn->Feature.fgPPS_HolePunch == 0) {
        return "OFF";
    }
    // 255 follows the job, switch included; 1 takes the job's punch position without looking at
    // the switch; any other code means no holes. For example, h = 1 with position 8 gives "3".
    LONG p = h == 255 ? (o->bPunch != 0 ? o->nPunchNum : 0) : h == 1 ? o->nPunchNum : 0;
    return (p >= 4 && p <= 6) ? "2" : (p >= 7 && p <= 9) ? "3" : (p >= 10 && p <= 12) ? "4" : "OFF";
}

INT VarPpsParam(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const OEMDEV* o = PjlJobOem(pdev);
    PCMNDCDATA pCmn = RdGetCmnDevCap();
    const BYTE* pEntry = CurrentEntry(pdev);
    SHORT iEntry = pdev->nPageSetIndex;
    // The kinds and names are separate arrays indexed like the entries. CurrentEntry has already
    // bounded the index against the entry count; if any part is missing, no value is given.
    if (pEntry == nullptr || pdev->pPageSetKinds == nullptr || pdev->ppPageSetNames == nullptr ||
        pdev->ppPageSetNames[iEntry] == nullptr) {
        return 0;
    }
    LONG nKind = pdev->pPageSetKinds[iEntry];
    BOOL bTab = Read<LONG>(pEntry, kEntryUseTabPaper) != 0;
    // Kinds 1 to 3 print on the sheets. Another kind is BLANK, except for tab paper on a device
    // whose tab setting is 2.
    LPCSTR pszPrint =
        (nKind >= 1 && nKind <= 3) || (bTab && pCmn->Feature.nPPS_TabPaperSetting == 2) ? "PRINT" : "BLANK";
    // Kind 2 is always duplex, kind 3 only when the job itself is not at code 1, and the remaining
    // kinds are single-sided.
    LPCSTR pszDuplex = nKind == 2 ? "ON" : nKind == 3 && o->nDuplex != 1 ? "ON" : "OFF";
    LONG nTray = Read<LONG>(pEntry, kEntryPaperSource);
    // The body tray code is resolved before both lookups below, since neither the tray-name rows
    // nor the media records are searched by the stored code alone.
    if (nTray == kBodyTray) {
        nTray = o->nDefaultSource;
    }
    LPCSTR pszTray = "";
    for (const CMNDCTRAYNAME* p = CmnDevCap_TrayNameTable(); p != nullptr && p->nTrayId != 0; ++p) {
        if (p->nTrayId == nTray) {
            pszTray = p->szTrayText;
            break;
        }
    }
    LPCSTR pszType = "NOSET";
    LPCSTR pszWeight = "NOSET";
    LPCSTR pszColor = "NOSET";
    LPCSTR pszPunched = "OFF";
    // The two PITray sources skip the media search and keep NOSET and OFF. A device without them
    // yields -1 from TrayIdOf, so its ordinary trays pass this test.
    if (nTray != TrayIdOf("PITray1") && nTray != TrayIdOf("PITray2")) {
        const PTINFO* pInfo = nullptr;
        const CMNDCTRAYNAME* pFirst = CmnDevCap_TrayNameTable();
        // The same choice as for the cover and body trays: the first tray-name row stands for the
        // auto record, and only otherwise is a per-tray record searched by its nValue.
        if (pFirst != nullptr && pFirst->szName[0] != 0 && pFirst->nTrayId == nTray) {
            pInfo = &o->PTInfoAuto;
        }
        for (UINT i = 0; pInfo == nullptr && i < OEMDEV_TRAY_COUNT; ++i) {
            if (o->PTInfoEach[i].nValue == nTray) {
                pInfo = &o->PTInfoEach[i];
            }
        }
        if (pInfo != nullptr) {
            pszType = MediaText(pCmn->pMediaType, pInfo->nPaperType2);
            pszWeight = WeightText(pCmn->pMediaWeight, pInfo->nPaperWeight);
            pszColor = MediaText(pCmn->pMediaColor, pInfo->nPaperColor);
            pszPunched = pInfo->nPaperPrePunched != 0 ? "ON" : "OFF";
        }
    }
    CHAR szTab[8] = "NONE";
    if (bTab) {
        // The list pointer needs no test of its own, because CurrentEntry could only return an
        // entry by reading it from this list.
        const BYTE* pList = reinterpret_cast<const BYTE*>(pdev->pChapterList);
        LONG nTabs = Read<LONG>(pList, kListTabCount);
        // The tab count belongs to the whole list, not to the entry: 1 gives TAB, 5 gives TAB5,
        // and a count outside 1 to 15 leaves NONE.
        if (nTabs == 1) {
            snprintf(szTab, sizeof(szTab), "TAB");
        } else if (nTabs >= 2 && nTabs <= 15) {
            snprintf(szTab, sizeof(szTab), "TAB%ld", static_cast<long>(nTabs));
        }
    }
    LPCSTR pszStaple = PpsStaple(o, Read<SHORT>(pEntry, kEntryStaple));
    LPCSTR pszPunch = PpsPunch(o, pCmn, Read<SHORT>(pEntry, kEntryHolePunch));
    LPCSTR pszOutput = Read<LONG>(pEntry, kEntryStapleEnd) == 1 ? "END" : "CONT";
    CHAR szName[PJL_VALUE_BUFFER] = {};
    strncpy(szName, pdev->ppPageSetNames[iEntry], sizeof(szName) - 1);
    CHAR szText[PJL_VALUE_BUFFER * 2];
    // Thirteen comma-separated fields whose order is fixed by position. The name stands last, so a
    // text too long for the buffer loses the end of the name before any setting.
    snprintf(szText, sizeof(szText), "%s,%s,%s,%.128s,%.128s,%.128s,%.128s,%s,%s,%s,%s,%s,%s", pszPrint,
             PjlBindingKeyword(pdev), pszDuplex, pszTray, pszType, pszWeight, pszColor, pszPunched, szTab,
             pszStaple, pszPunch, pszOutput, szName);
    INT r = PjlPutValueText(szText, fUtf8, pValue, cbValue, FALSE);
    // Runs on the finished value, since the entry's name comes in as free text.
    PjlSanitizeValue(pValue, cbValue);
    return r;
}

// ---- Middle-server input ----

const BYTE* CurrentControl(RDPDEV* pdev) {
    // Gives null when there is no such control. The readers handle that themselves: DecipherPart
    // yields an empty text, and the type variable gives no value.
    return PjlInterimControl(pdev, PjlGetInterimControl(pdev));
}

// One enciphered part of a control deciphered into pOut (cbWork bytes of work, pOut holds cbWork + 1): the
// plain length, and an empty text when the part does not decipher.
INT DecipherPart(RDPDEV* pdev, const BYTE* pControl, SIZE_T offCipher, INT cbCipherField, SIZE_T offLength,
                 INT cbWork, CHAR* pOut) {
    // Clears the terminator byte past the work area too, so the result is a terminated string
    // however many bytes are copied. pOut must therefore hold cbWork + 1.
    memset(pOut, 0, static_cast<SIZE_T>(cbWork) + 1);
    if (pControl == nullptr) {
        return 0;
    }
    const BYTE* pValueArea = pControl + kControlValue;
    // Copies no more than the smaller of field and work size. With a 17-byte field and 33 bytes of
    // work, the remaining 16 bytes stay zero.
    memcpy(pOut, pValueArea + offCipher,
           static_cast<SIZE_T>(cbCipherField < cbWork ? cbCipherField : cbWork));
    SHORT nLength = Read<SHORT>(pValueArea, offLength);
    // Deciphers in place, with the cipher length stored in the control and the work size as the
    // limit.
    INT n = UiCrypt_DecryptPasswordAes(pdev->Device.hPrinter, pOut, nLength, cbWork);
    if (n <= 0) {
        // Without this the cipher bytes would stay in the buffer and be written out as if they
        // were the user's input.
        memset(pOut, 0, static_cast<SIZE_T>(cbWork) + 1);
        return 0;
    }
    return n;
}

// The date and time parts: offsets of the cipher and of its length in the value area.
struct DatePart {
    SIZE_T offCipher;
    SIZE_T offLength;
};
// Each part is a 17-byte cipher field followed by its 2-byte length, 20 bytes from one part to the
// next: the month's cipher at 20 ends before 37, and its length is at 38. Byte 0 of the area is
// the date kind that VarInpControlType reads, which is why the year starts at 1.
constexpr DatePart kYear = {1, 18};
constexpr DatePart kMonth = {20, 38};
constexpr DatePart kDay = {40, 58};
constexpr DatePart kHour = {60, 78};
constexpr DatePart kMinute = {80, 98};
constexpr DatePart kTzHour = {100, 118};
constexpr DatePart kTzMinute = {120, 138};

INT DecipherDate(RDPDEV* pdev, const DatePart& part, INT cbWork, CHAR* pOut) {
    // The date fields are all 17 bytes wide; only the work size differs. A 34-byte output buffer
    // covers both sizes in use, 17 and 33, with the terminator.
    return DecipherPart(pdev, CurrentControl(pdev), part.offCipher, 17, part.offLength, cbWork, pOut);
}

// A date part formatted: empty when it deciphers to nothing.
VOID FormatDate(RDPDEV* pdev, const DatePart& part, LPCSTR pszFormat, CHAR (&szOut)[16]) {
    CHAR sz[34];
    DecipherDate(pdev, part, 17, sz);
    szOut[0] = 0;
    // An empty part stays empty and is not turned into zeros, so a missing month differs from a
    // typed 0. A month of "7" with "%02d" gives "07".
    if (sz[0] != 0) {
        snprintf(szOut, sizeof(szOut), pszFormat, static_cast<int>(XlParseDecimal(sz)));
    }
    SecureZeroMemory(sz, sizeof(sz));
}

// The time-zone hour with its sign (cbWork: the work buffer of the hour).
VOID FormatTzHour(RDPDEV* pdev, INT cbWork, CHAR (&szOut)[16]) {
    CHAR sz[34];
    INT n = DecipherDate(pdev, kTzHour, cbWork, sz);
    szOut[0] = 0;
    if (sz[0] != 0) {
        if (n != 0 && sz[0] == '-' && XlParseDecimal(sz) != 0) {
            // The sign is written apart from the digits: "-5" becomes "-05", while "%02d" applied
            // to -5 would count the sign as part of the width and give "-5".
            snprintf(szOut, sizeof(szOut), "-%02d", static_cast<int>(XlParseDecimal(sz + 1)));
        } else {
            snprintf(szOut, sizeof(szOut), "%02d", static_cast<int>(XlParseDecimal(sz)));
        }
    }
}

// The time-zone minute, signed by the hour when bSigned.
VOID FormatTzMinute(RDPDEV* pdev, BOOL bSigned, CHAR (&szOut)[16]) {
    CHAR szMinute[34];
    CHAR szHour[34];
    DecipherDate(pdev, kTzMinute, 33, szMinute);
    // The hour is deciphered again only for its sign, because the minute is stored without one.
    INT nHour = DecipherDate(pdev, kTzHour, 17, szHour);
    szOut[0] = 0;
    if (szMinute[0] != 0) {
        DWORD nMinute = XlParseDecimal(szMinute);
        // The sign comes from the hour's text, not its value. A minute of 30 with the hour "-5"
        // gives "-30" when bSigned, and a minute of 0 never gets a sign.
        BOOL bMinus = bSigned && nHour != 0 && szHour[0] == '-' && nMinute != 0;
        snprintf(szOut, sizeof(szOut), bMinus ? "-%02d" : "%02d", static_cast<int>(nMinute));
    }
}

INT VarInpControlCount(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return PjlPutNumber("%ld", PjlInterimControlCount(pdev), fUtf8, pValue, cbValue);
}

INT VarInpControlNumber(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    // The current control is counted from 0 inside the driver and from 1 in the command.
    return PjlPutNumber("%ld", PjlGetInterimControl(pdev) + 1, fUtf8, pValue, cbValue);
}

// A text field of 32 bytes of the record, terminated inside it, made safe for a quoted string.
INT PutRecordText(const BYTE* pField, BOOL bUtf8Form, INT fUtf8, CHAR* pValue, INT cbValue) {
    // Without a control the call still returns 1, and the value buffer is left as it was.
    if (pField == nullptr) {
        return 1;
    }
    CHAR sz[kTextField + 1] = {};
    memcpy(sz, pField, kTextField);
    INT r = bUtf8Form ? PjlPutValueText(sz, fUtf8, pValue, cbValue, FALSE) : PutPlain(sz, pValue, cbValue);
    PjlSanitizeValue(pValue, cbValue);
    return r;
}

INT VarInpControlID(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    return PutRecordText(CurrentControl(pdev), TRUE, fUtf8, pValue, cbValue);
}

INT VarInterimScreenID(RDPDEV* pdev, INT, CHAR* pValue, INT cbValue, LONG) {
    return PutRecordText(pdev->JobState.abData + kRecordScreenId, FALSE, 0, pValue, cbValue);
}

INT VarInpControlType(RDPDEV* pdev, INT fUtf8, CHAR* pValue, INT cbValue, LONG) {
    const BYTE* pControl = CurrentControl(pdev);
    if (pControl == nullptr) {
        return 0;
    }
    static const LPCSTR kDateKinds[] = {"DATEANDTIME1", "DATEANDTIME2", "DATEANDTIME3", "DATEANDTIME4"};
    LPCSTR psz = nullptr;
    // The type byte follows the control's 32-byte id. Types without a keyword leave psz null, and
    // the line gets no value.
    switch (pControl[32]) {
    case 1:
    case 5:
    case 9:
    case 10:
        psz = "STRING";
        break;
    case 2:
        psz = "NUMERIC";
        break;
    case 3:
        psz = "TOGGLE";
        break;
    case 4: {
        // For type 4 the first byte of the value area picks one of the four date forms. The range
        // is tested before it is used as an index, so 0 or 5 gives no value.
        BYTE nKind = pControl[kControlValue];
        psz = nKind >= 1 && nKind <= 4 ? kDateKinds[nKind - 1] : nullptr;
        break;
    }
    case 6:
        psz = "STATICSELECT";
        break;
    default:
        break;
    }
    return psz != nullptr ? Put(psz, fUtf8, pValue, cbValue) : 0;
}

INT VarInpStringValue(RDPDEV* pdev, INT, CHAR* pValue, INT cbValue, LONG) {
    CHAR sz[402];
    // The text cipher takes 401 bytes from the start of the value area, and its length is at 402.
    // The buffer has one byte more than the work size, for the terminator.
    DecipherPart(pdev, CurrentControl(pdev), 0, 401, 402, 401, sz);
    PutPlain(sz, pValue, cbValue);
    SecureZeroMemory(sz, sizeof(sz));
    PjlRestoreBackslashPairs(pValue, cbValue);
    PjlSanitizeValue(pValue, cbValue);
    return 1;
}

// A signed decimal: leading blanks, an optional sign, digits up to the first other character.
LONG ParseSigned(LPCSTR psz) {
    while (*psz == ' ' || *psz == '\t') {
        ++psz;
    }
    BOOL bMinus = *psz == '-';
    if (*psz == '-' || *psz == '+') {
        ++psz;
    }
    LONG n = 0;
    for (; *psz >= '0' && *psz <= '9'; ++psz) {
        // The sum is formed in unsigned arithmetic, where too many digits wrap around; in a LONG
        // the overflow would be undefined. "-12x" stops at the x and gives -12, and an empty text
        // gives 0.
        n = static_cast<LONG>(static_cast<ULONG>(n) * 10u + static_cast<ULONG>(*psz - '0'));
    }
    // Negated as unsigned for the same reason: 2147483648 with a minus sign is the smallest LONG
    // and has no positive counterpart.
    return bMinus ? static_cast<LONG>(0u - static_cast<ULONG>(n)) : n;
}

INT VarInpNumericValue(RDPDEV* pdev, INT, CHAR* pValue, INT cbValue, LONG) {
    CHAR sz[18];
    DecipherPart(pdev, CurrentControl(pdev), 0, 17, 18, 17, sz);
    CHAR szNumber[16];
    // The input is parsed and printed again, so leading blanks, a plus sign or trailing characters
    // do not reach the command. An input that does not decipher is written as 0.
    snprintf(szNumber, sizeof(szNumber), "%ld", static_cast<long>(ParseSigned(sz)));
    return PutPlain(szNumber, pValue, cbValue);
}

INT VarInpToggleValue(RDPDEV* pdev, INT, CHAR* pValue, INT cbValue, LONG) {
    CHAR sz[18];
    DecipherPart(pdev, CurrentControl(pdev), 0, 17, 18, 17, sz);
    // Any number other than 0 counts as true.
    return PutPlain(XlParseDecimal(sz) != 0 ? "true" : "false", pValue, cbValue);
}

INT VarInpSelectionID(RDPDEV* pdev, INT, CHAR* pValue, INT cbValue, LONG) {
    CHAR sz[34];
    // The selection id has a 33-byte cipher field with its length at 34, between the short numeric
    // layout and the long text layout.
    DecipherPart(pdev, CurrentControl(pdev), 0, 33, 34, 33, sz);
    PutPlain(sz, pValue, cbValue);
    PjlSanitizeValue(pValue, cbValue);
    return 1;
}

// Makes a variable function for a single date part. The format fixes the padded width, four digits
// for the year and two for the others, and a missing part gives an empty value with a return of 1.
#define PJL_DATE_PART(name, part, format)                                                                    \
    INT name(RDPDEV* pdev, INT, CHAR* pValue, INT cbValue, LONG) {                                           \
        CHAR sz[16];                                                                                         \
        FormatDate(pdev, part, format, sz);                                                                  \
        return PutPlain(sz, pValue, cbValue);                                                                \
    }
PJL_DATE_PART(VarInpYear, kYear, "%04d")
PJL_DATE_PART(VarInpMonth, kMonth, "%02d")
PJL_DATE_PART(VarInpDay, kDay, "%02d")
PJL_DATE_PART(VarInpHour, kHour, "%02d")
PJL_DATE_PART(VarInpMinute, kMinute, "%02d")
#undef PJL_DATE_PART

INT VarInpTzHour(RDPDEV* pdev, INT, CHAR* pValue, INT cbValue, LONG) {
    CHAR sz[16];
    FormatTzHour(pdev, 17, sz);
    return PutPlain(sz, pValue, cbValue);
}

INT VarInpTzMinute(RDPDEV* pdev, INT, CHAR* pValue, INT cbValue, LONG) {
    CHAR sz[16];
    // Standing alone, the minute has to carry the sign of the zone itself.
    FormatTzMinute(pdev, TRUE, sz);
    return PutPlain(sz, pValue, cbValue);
}

// The joined date and time forms: 1 year to minute, 2 the date, 3 the time, 4 everything with the zone.
INT DateTimeForm(RDPDEV* pdev, INT nForm, CHAR* pValue, INT cbValue) {
    CHAR y[16], mo[16], d[16], h[16], mi[16], tzh[16], tzm[16];
    FormatDate(pdev, kYear, "%04d", y);
    FormatDate(pdev, kMonth, "%02d", mo);
    FormatDate(pdev, kDay, "%02d", d);
    FormatDate(pdev, kHour, "%02d", h);
    FormatDate(pdev, kMinute, "%02d", mi);
    // Holds seven parts of at most 15 characters with six commas, 111 characters in all, and the
    // terminator.
    CHAR sz[128];
    // Each form writes the same seven positions, year to zone minute, and leaves the unused ones
    // empty, so there are always six commas. The time form of 09:05 is ",,,09,05,,".
    switch (nForm) {
    case 1:
        snprintf(sz, sizeof(sz), "%s,%s,%s,%s,%s,,", y, mo, d, h, mi);
        break;
    case 2:
        snprintf(sz, sizeof(sz), "%s,%s,%s,,,,", y, mo, d);
        break;
    case 3:
        snprintf(sz, sizeof(sz), ",,,%s,%s,,", h, mi);
        break;
    default:
        FormatTzHour(pdev, 33, tzh);
        // The minute is unsigned in the joined form, where the sign stands with the hour just
        // before it.
        FormatTzMinute(pdev, FALSE, tzm);
        snprintf(sz, sizeof(sz), "%s,%s,%s,%s,%s,%s,%s", y, mo, d, h, mi, tzh, tzm);
        break;
    }
    return PutPlain(sz, pValue, cbValue);
}

INT VarInpDateTime1(RDPDEV* pdev, INT, CHAR* pValue, INT cbValue, LONG) {
    return DateTimeForm(pdev, 1, pValue, cbValue);
}
INT VarInpDateTime2(RDPDEV* pdev, INT, CHAR* pValue, INT cbValue, LONG) {
    return DateTimeForm(pdev, 2, pValue, cbValue);
}
INT VarInpDateTime3(RDPDEV* pdev, INT, CHAR* pValue, INT cbValue, LONG) {
    return DateTimeForm(pdev, 3, pValue, cbValue);
}
INT VarInpDateTime4(RDPDEV* pdev, INT, CHAR* pValue, INT cbValue, LONG) {
    return DateTimeForm(pdev, 4, pValue, cbValue);
}

} // namespace

// The dispatch compares PPSIndex by its first eight characters only, so one row serves every
// number behind it; the other names must match in full. The null row ends the search and must stay
// last.
const PJLFAMILYVAR PjlPpsVariables[] = {
    {"PPSIndex", VarPpsIndex, nullptr},
    {"PPSInsertPages", VarPpsInsertPages, nullptr},
    {"PPSParam", VarPpsParam, nullptr},
    {"InpControlCount", VarInpControlCount, nullptr},
    {"InpControlNumber", VarInpControlNumber, nullptr},
    {"InpControlID", VarInpControlID, nullptr},
    {"InpControlType", VarInpControlType, nullptr},
    {"InpStringValue", VarInpStringValue, nullptr},
    {"InpNumericValue", VarInpNumericValue, nullptr},
    {"InpToggleValue", VarInpToggleValue, nullptr},
    {"InpDateTimeYear", VarInpYear, nullptr},
    {"InpDateTimeMonth", VarInpMonth, nullptr},
    {"InpDateTimeDay", VarInpDay, nullptr},
    {"InpDateTimeHour", VarInpHour, nullptr},
    {"InpDateTimeMinute", VarInpMinute, nullptr},
    {"InpDateTimeTZHour", VarInpTzHour, nullptr},
    {"InpDateTimeTZMinute", VarInpTzMinute, nullptr},
    {"InpSelectionID", VarInpSelectionID, nullptr},
    {"InterimScreenID", VarInterimScreenID, nullptr},
    {"InpDateTime1", VarInpDateTime1, nullptr},
    {"InpDateTime2", VarInpDateTime2, nullptr},
    {"InpDateTime3", VarInpDateTime3, nullptr},
    {"InpDateTime4", VarInpDateTime4, nullptr},
    {nullptr, nullptr, nullptr},
};
