// UI framework: the input rules of the edit controls.
#include "uieditrules.h"

#include <windows.h>

#include <commctrl.h>
#include <stdint.h>
#include <string.h>

#include <drvdefaults.h>

#include "../startup/startup_internal.h"
#include "../startup/uniglobals.h"
#include "uiformat.h"
#include "uiframework_startup.h"
#include "uisheet.h"
#include "uitext.h"
#include "uiunits.h"

namespace {

// Loads a rule per edit control from sections of a driver data file, then uses the rules to
// filter, limit, clamp or refuse what the controls hold. UiEditRulesLoad hangs each rule on its
// row of this table; the table owns the rules until UiEditRulesFree, and lookups by control id or
// section key only lend them out. A check copies the control's text, tests its characters and
// length, and compares numbers in the display unit with bounds converted from the rule's unit. It
// then writes corrected text back or shows a warning, returning 1 to accept and 0 to refuse. A row
// without a rule lets its field's text pass, and the row with control id 0 ends every search.
EDITRULEROW s_aRows[EDITRULE_ROWS + 1] = {
    {"Paper_Name", 1553, NULL},
    {"UserPaper_Width", 1555, NULL},
    {"UserPaper_Length", 1559, NULL},
    {"Copies", 1011, NULL},
    {"SecurePrintId", 1424, NULL},
    {"JobNameCustom", 1417, NULL},
    {"PasswordDigits", 2027, NULL},
    {"BoxFileName", 1421, NULL},
    {"BoxNum", 1419, NULL},
    {"BindShift_Front", 1362, NULL},
    {"BindShift_Back", 1365, NULL},
    {"ImgShiftPrn_FrontH", 1258, NULL},
    {"ImgShiftPrn_FrontV", 1269, NULL},
    {"ImgShiftPrn_BackH", 1265, NULL},
    {"ImgShiftPrn_BackV", 1363, NULL},
    {"RecipientUserName", 1874, NULL},
    {"RecipientPassword", 2028, NULL},
    {"DepartmentName", 1870, NULL},
    {"DepartmentPassword", 2029, NULL},
    {"PerPageEditListName", 1626, NULL},
    {"PerPageNumber", 1614, NULL},
    {"PerPageCaption", 1146, NULL},
    {"WM_String", 1678, NULL},
    {"SaveEasy_Name", 1901, NULL},
    {"SaveEasy_Comment", 1906, NULL},
    {"DestPrinterName", 1857, NULL},
    {"EncryptionKey_op", 2188, NULL},
    {"Prof_FileName", 1543, NULL},
    {"Prof_ProfName", 1545, NULL},
    {"OvlForm_FileName", 1572, NULL},
    {"OvlForm_FormName", 1574, NULL},
    {"PBSpinWidth", 2319, NULL},
    {"TABImageShiftValue", 2325, NULL},
    {"CPE_CP_Density", 2095, NULL},
    {"CPE_SS_Density", 2109, NULL},
    {"CSE_Password", 3174, NULL},
    {"CSE_CP_Density", 3216, NULL},
    {"VXLKDriverUserPassword", 3282, NULL},
    {"", 0, NULL},
};

// These two ids repeat the ids of the UserPaper rows in the table. They must stay equal to them,
// because UiEditRulesLoad finds those rows through FindRow and quietly skips the device limits
// when no row matches.
const INT kUserPaperWidthId = 1555;
const INT kUserPaperLengthId = 1559;
// The rule record starts this far behind the start of its section.
const DWORD kRecordOffset = 64;
// The warning texts: a message text and a range line of at most one table entry each, with two bounds.
const INT kWarnTextChars = 1050;

// ---- Loading -------------------------------------------------------------------------------------------

void FreeRule(PEDITRULE pRule) {
    // UiEditRulesFree passes the pointer of each row, including rows that never received a rule,
    // so null has to be accepted.
    if (pRule == NULL)
        return;
    // Each list has its own allocation, so the lists go before the rule that holds their pointers.
    // A rule abandoned halfway through loading can be freed here too: it was allocated zeroed, so
    // lists not yet read still have a null pointer.
    EDITRULELIST* aLists[4] = {&pRule->Letters, &pRule->Digits, &pRule->Symbols, &pRule->DoubleBytes};
    for (EDITRULELIST* pList : aLists) {
        if (pList->pData != NULL)
            GlobalFree(pList->pData);
    }
    GlobalFree(pRule);
}

// A read of exactly cb bytes (a record cut off by the end of the file fails).
BOOL ReadExact(PXPDFILE pFile, DWORD dwAt, DWORD cb, LPVOID pDst) {
    return XpdReadAt(pFile, pDst, cb, dwAt) == cb;
}

// The offset moves only after a complete read, so the callers can chain reads without computing
// positions themselves.
BOOL ReadDwords(PXPDFILE pFile, DWORD* pdwAt, LPVOID pDst, DWORD cDwords) {
    DWORD cb = cDwords * 4;
    if (!ReadExact(pFile, *pdwAt, cb, pDst))
        return FALSE;
    *pdwAt += cb;
    return TRUE;
}

// A list: kind, count, then count elements of cbEach bytes. A count the file cannot hold fails the whole
// rule; a buffer that cannot be allocated leaves the list empty.
BOOL ReadList(PXPDFILE pFile, DWORD* pdwAt, DWORD cbEach, EDITRULELIST* pList) {
    DWORD adw[2] = {};
    if (!ReadDwords(pFile, pdwAt, adw, 2))
        return FALSE;
    // The kind is kept even when the count is zero, but it has no effect then, since ListRemoves
    // ignores an empty list.
    pList->dwKind = adw[0];
    DWORD dwCount = adw[1];
    if (dwCount == 0)
        return TRUE;
    if (XpdClampCount(pFile, dwCount, cbEach) < dwCount)
        return FALSE;
    // The size is formed only after the count has been checked against the file. Five symbols of
    // two bytes each, for example, take 10 bytes.
    DWORD cb = dwCount * cbEach;
    LPVOID pData = GlobalAlloc(GPTR, cb);
    if (pData != NULL) {
        // On a failed read the buffer is released here and never reaches the list. FreeRule, which
        // the caller runs next, therefore cannot free it a second time.
        if (!ReadExact(pFile, *pdwAt, cb, pData)) {
            GlobalFree(pData);
            return FALSE;
        }
        // Count and pointer are set together, so a count above zero always comes with data.
        // ListHolds and ListHoldsPair depend on this because they do not test the pointer.
        pList->dwCount = dwCount;
        pList->pData = pData;
    } else {
        // Without a buffer the last byte of the elements is still read, so a truncated file fails
        // the rule just as it would with memory available. The offset then steps over the
        // elements, and the next list is read from its proper place.
        BYTE probe = 0;
        if (!ReadExact(pFile, *pdwAt + cb - 1, 1, &probe))
            return FALSE;
    }
    *pdwAt += cb;
    return TRUE;
}

// The record is twelve dwords, four lists of variable length and ten more dwords. Only the running
// offset tells where a part begins: with four empty lists of 8 bytes each, the last block starts
// 48 + 32 = 80 bytes into the record. On failure the rule may already own some lists, so the
// caller must release it with FreeRule.
BOOL ReadRule(PXPDFILE pFile, DWORD dwAt, PEDITRULE pRule) {
    DWORD adwHead[12] = {};
    if (!ReadDwords(pFile, &dwAt, adwHead, 12))
        return FALSE;
    // The copy takes the size of the destination, so that array may not grow beyond the twelve
    // dwords read above.
    memcpy(pRule->adwHead, adwHead, sizeof(pRule->adwHead));
    pRule->dwLengthKind = adwHead[6];
    pRule->dwMinLength = adwHead[7];
    pRule->dwMaxLength = adwHead[8];
    // The two bounds are stored as dwords but are signed, so 0xFFFFFFFF is read as -1.
    pRule->nMinValue = static_cast<INT>(adwHead[9]);
    pRule->nMaxValue = static_cast<INT>(adwHead[10]);
    pRule->dwValueExtra = adwHead[11];
    // The reads must follow the order of the file. Symbols are the only list with two-byte
    // elements. The double-byte list counts single bytes, not pairs, which is why ListHoldsPair
    // walks it in steps of two.
    if (!ReadList(pFile, &dwAt, 1, &pRule->Letters) || !ReadList(pFile, &dwAt, 1, &pRule->Digits) ||
        !ReadList(pFile, &dwAt, 2, &pRule->Symbols) || !ReadList(pFile, &dwAt, 1, &pRule->DoubleBytes))
        return FALSE;
    DWORD adwChecks[10] = {};
    if (!ReadDwords(pFile, &dwAt, adwChecks, 10))
        return FALSE;
    // The first five dwords steer the character and range check with its warning texts, the last
    // five the length check with its own.
    pRule->dwCheckKind = adwChecks[0];
    pRule->dwCheckTitle = adwChecks[1];
    pRule->dwCheckText = adwChecks[2];
    pRule->dwCheckRange = adwChecks[3];
    pRule->dwCheckRangeInch = adwChecks[4];
    pRule->dwLengthCheckKind = adwChecks[5];
    pRule->dwLengthTitle = adwChecks[6];
    pRule->dwLengthText = adwChecks[7];
    pRule->dwLengthRange = adwChecks[8];
    pRule->dwLengthExtra = adwChecks[9];
    return TRUE;
}

// Id 0 marks the end of the table, so a search for 0 gives null, as does an unknown id.
EDITRULEROW* FindRow(INT nControlId) {
    for (EDITRULEROW* p = s_aRows; p->nControlId != 0; p++) {
        if (p->nControlId == nControlId)
            return p;
    }
    return NULL;
}

// ---- Characters ------------------------------------------------------------------------------------------

// The length in UTF-16 units of the character at psz (a surrogate pair is one character).
INT CharUnits(LPCWSTR psz) {
    // The second unit is looked at only when the first is a leading surrogate. The first is then
    // not the terminator, so the read stays within the string. A surrogate without its partner
    // counts as one unit.
    if (psz[0] >= 0xD800 && psz[0] <= 0xDBFF && psz[1] >= 0xDC00 && psz[1] <= 0xDFFF)
        return 2;
    return 1;
}

// The character's bytes in the system code page (1 or 2; an unmappable one is the code page's default
// character, one byte).
INT CharAnsi(LPCWSTR psz, INT cUnits, BYTE* pb) {
    // The buffer is larger than any single result needs, so that a code page with more than two
    // bytes per character does not make the conversion fail for lack of room.
    char ab[8] = {};
    INT n = WideCharToMultiByte(CP_ACP, 0, psz, cUnits, ab, sizeof(ab), NULL, NULL);
    if (n <= 0) {
        pb[0] = '?';
        return 1;
    }
    // The callers provide two bytes, so the result is cut to that. For a one-byte character the
    // second byte comes from the zeroed buffer and is 0.
    if (n > 2)
        n = 2;
    pb[0] = static_cast<BYTE>(ab[0]);
    pb[1] = static_cast<BYTE>(ab[1]);
    return n;
}

// Whether a list of bytes (letters, digits) or of wide characters (symbols) holds the value.
template <typename T> BOOL ListHolds(const EDITRULELIST& list, T value) {
    // T must be the element size ReadList used for this list: one byte for letters and digits, two
    // for symbols. An empty list has a count of 0, so its null pointer is never followed.
    const T* p = static_cast<const T*>(list.pData);
    for (DWORD i = 0; i < list.dwCount; i++) {
        if (p[i] == value)
            return TRUE;
    }
    return FALSE;
}

// Pairs are compared at even positions only, so the trail byte of one pair and the lead byte of
// the next cannot match together. In the bytes 81 40 82 60 (hex), the pair 40 82 is not found. An
// odd byte at the end is ignored.
BOOL ListHoldsPair(const EDITRULELIST& list, const BYTE* pb) {
    const BYTE* p = static_cast<const BYTE*>(list.pData);
    for (DWORD i = 0; i + 1 < list.dwCount; i += 2) {
        if (p[i] == pb[0] && p[i + 1] == pb[1])
            return TRUE;
    }
    return FALSE;
}

// Whether one list removes a character of its class, given whether the list holds it.
BOOL ListRemoves(const EDITRULELIST& list, BOOL bHeld) {
    // An empty list removes nothing, even when its kind is allow. The same holds for a list whose
    // buffer could not be allocated, so a memory shortage loosens the field instead of blocking
    // all input.
    if (list.dwCount == 0 || list.pData == NULL)
        return FALSE;
    if (list.dwKind == EDITRULE_LIST_ALLOW)
        return !bHeld;
    if (list.dwKind == EDITRULE_LIST_FORBID)
        return bHeld;
    // A list of any other kind has no effect on its class.
    return FALSE;
}

// Whether the rule's lists remove the character at psz.
BOOL RuleRemoves(const EDITRULE* pRule, LPCWSTR psz, INT cUnits) {
    WCHAR ch = psz[0];
    // Single units below 256 are sorted into ASCII letters, ASCII digits and the rest. The rest
    // goes to the symbol list, so blanks, control characters and accented Latin letters are judged
    // there. Larger units and surrogate pairs are judged by the double-byte list.
    if (cUnits == 1 && ch < 256) {
        BYTE b = static_cast<BYTE>(ch);
        if ((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'))
            return ListRemoves(pRule->Letters, ListHolds<BYTE>(pRule->Letters, b));
        if (ch >= u'0' && ch <= u'9')
            return ListRemoves(pRule->Digits, ListHolds<BYTE>(pRule->Digits, b));
        return ListRemoves(pRule->Symbols, ListHolds<WCHAR>(pRule->Symbols, ch));
    }
    BYTE ab[2] = {};
    // The pair is looked up only if the code page gives the character two bytes. A character that
    // gives one byte counts as not held: an allow list removes it, a forbid list keeps it.
    BOOL bHeld = CharAnsi(psz, cUnits, ab) == 2 && ListHoldsPair(pRule->DoubleBytes, ab);
    return ListRemoves(pRule->DoubleBytes, bHeld);
}

// Removes in place what the lists remove. *pnStart and *pnEnd (may be null) are positions in the text that
// move left by the units removed before them. The result is the number of units removed.
INT FilterText(const EDITRULE* pRule, LPWSTR psz, INT* pnStart, INT* pnEnd) {
    INT nStart = pnStart != NULL ? *pnStart : 0;
    INT nEnd = pnEnd != NULL ? *pnEnd : 0;
    // The text is compacted in place. The write position never passes the read position, so the
    // forward copy below cannot overwrite units that are still to be read.
    INT nRead = 0, nWrite = 0, nRemoved = 0;
    INT nNewStart = nStart, nNewEnd = nEnd;
    while (psz[nRead] != 0) {
        INT cUnits = CharUnits(psz + nRead);
        if (RuleRemoves(pRule, psz + nRead, cUnits)) {
            // The comparison uses the old position, because nRead also counts in the old text.
            // With digits removed from "a1b2" and a start of 3, the 1 moves it to 2, while the 2
            // at position 3 does not count; the text is "ab" and the start 2. The smaller amount
            // is taken so that a position inside a removed pair moves only by the part before it.
            if (nRead < nStart)
                nNewStart -= nStart - nRead < cUnits ? nStart - nRead : cUnits;
            if (nRead < nEnd)
                nNewEnd -= nEnd - nRead < cUnits ? nEnd - nRead : cUnits;
            nRemoved += cUnits;
        } else {
            for (INT i = 0; i < cUnits; i++)
                psz[nWrite + i] = psz[nRead + i];
            nWrite += cUnits;
        }
        nRead += cUnits;
    }
    psz[nWrite] = 0;
    if (pnStart != NULL)
        *pnStart = nNewStart < 0 ? 0 : nNewStart;
    if (pnEnd != NULL)
        *pnEnd = nNewEnd < 0 ? 0 : nNewEnd;
    return nRemoved;
}

// Applies the test of FilterText without changing the text, for callers that refuse a value
// instead of repairing it. It stops at the first character that would be removed.
BOOL HasRemovable(const EDITRULE* pRule, LPCWSTR psz) {
    for (INT i = 0; psz[i] != 0 && i < EDITRULE_TEXT_CHARS;) {
        INT cUnits = CharUnits(psz + i);
        if (RuleRemoves(pRule, psz + i, cUnits))
            return TRUE;
        i += cUnits;
    }
    return FALSE;
}

// The size follows from the code point, without a conversion: U+0041 takes 1 byte, U+00E9 takes 2,
// U+20AC takes 3, and a surrogate pair takes 4. A lone surrogate counts as 3.
INT Utf8Bytes(LPCWSTR psz, INT cUnits) {
    if (cUnits == 2)
        return 4;
    return psz[0] < 0x80 ? 1 : psz[0] < 0x800 ? 2 : 3;
}

// The size of the character at psz in a length mode: wide units, ANSI bytes or UTF-8 bytes.
INT CharSize(DWORD dwMode, LPCWSTR psz, INT cUnits) {
    if (dwMode == EDITRULE_LEN_ANSI) {
        BYTE ab[2] = {};
        return CharAnsi(psz, cUnits, ab);
    }
    if (dwMode == EDITRULE_LEN_UTF8)
        return Utf8Bytes(psz, cUnits);
    // Any mode other than ANSI and UTF-8 counts wide units, so a surrogate pair has size 2 here.
    return cUnits;
}

// The count of a text in a length mode, stopping at EDITRULE_TEXT_CHARS characters.
INT CountUnitsOf(DWORD dwMode, LPCWSTR psz) {
    if (psz == NULL)
        return 0;
    INT nCount = 0;
    // The cap counts characters while the index counts units, so a text with surrogate pairs can
    // be read further than EDITRULE_TEXT_CHARS units unless its terminator comes first.
    for (INT i = 0, nChars = 0; psz[i] != 0 && nChars < EDITRULE_TEXT_CHARS; nChars++) {
        INT cUnits = CharUnits(psz + i);
        nCount += CharSize(dwMode, psz + i, cUnits);
        i += cUnits;
    }
    return nCount;
}

INT CountIn(DWORD dwMode, LPCWSTR psz) {
    return CountUnitsOf(
        dwMode == EDITRULE_LEN_ANSI || dwMode == EDITRULE_LEN_UTF8 ? dwMode : EDITRULE_LEN_WIDE, psz);
}

// The number of units of the longest start of the text whose count stays within nLimit (a character is never
// split).
INT FitUnits(DWORD dwMode, LPCWSTR psz, INT nLimit) {
    // The scan ends at the first character that does not fit, even if a narrower one follows. With
    // an ANSI limit of 3 and two double-byte characters, the first brings the count to 2 and the
    // second would make 4, so the result is 1 unit. The caller can write the terminator at that
    // index.
    INT nCount = 0, i = 0;
    while (psz[i] != 0) {
        INT cUnits = CharUnits(psz + i);
        INT nSize = CharSize(dwMode, psz + i, cUnits);
        if (nCount + nSize > nLimit)
            break;
        nCount += nSize;
        i += cUnits;
    }
    return i;
}

// ---- Numbers ---------------------------------------------------------------------------------------------

// Blanks, an optional sign, digits, optionally a point and more digits, blanks; at least one digit.
BOOL IsNumberText(LPCWSTR psz, BOOL* pbPoint) {
    INT i = 0, nDigits = 0;
    *pbPoint = FALSE;
    while (psz[i] == u' ')
        i++;
    if (psz[i] == u'-' || psz[i] == u'+')
        i++;
    for (; psz[i] >= u'0' && psz[i] <= u'9'; i++)
        nDigits++;
    // Digits on either side of the point count, so "5." and ".5" are both numbers, while a lone
    // sign or point is not. The point is reported even without digits behind it, which lets
    // UiEditParseInUnit refuse "5." for a plain number.
    if (psz[i] == u'.') {
        *pbPoint = TRUE;
        for (i++; psz[i] >= u'0' && psz[i] <= u'9'; i++)
            nDigits++;
    }
    while (psz[i] == u' ')
        i++;
    return psz[i] == 0 && nDigits > 0;
}

// Reads the whole part and stops at the first character that is not a digit. It does not validate,
// so UiEditParseInUnit calls it only after IsNumberText has accepted the text.
INT ParseDecimal(LPCWSTR psz) {
    INT i = 0;
    while (psz[i] == u' ')
        i++;
    BOOL bNegative = psz[i] == u'-';
    if (psz[i] == u'-' || psz[i] == u'+')
        i++;
    int64_t v = 0;
    for (; psz[i] >= u'0' && psz[i] <= u'9'; i++) {
        // Digits are dropped once the value has left the 32-bit range, which keeps the 64-bit sum
        // from overflowing on long input. For "99999999999" the sum stops at 9999999999 after ten
        // digits, and the clamp below makes it 2147483647.
        if (v < 0x80000000LL)
            v = v * 10 + (psz[i] - u'0');
    }
    if (bNegative)
        v = -v;
    if (v > 0x7FFFFFFF)
        v = 0x7FFFFFFF;
    if (v < -0x7FFFFFFFLL)
        v = -0x7FFFFFFFLL;
    return static_cast<INT>(v);
}

// The range is symmetric: the lowest result is -2147483647, so a result can be negated without
// overflow.
INT Saturate(int64_t v) {
    if (v > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    if (v < -0x7FFFFFFFLL)
        return -0x7FFFFFFF;
    return static_cast<INT>(v);
}

// The magnitude x * nMul / nDiv rounded up, truncated or to the nearest.
int64_t ScaleMagnitude(int64_t x, int64_t nMul, int64_t nDiv, INT nRound) {
    // x must not be negative, since the rounding adds to the product before dividing; the sign is
    // the caller's job. One hundredth of an inch in tenths of a millimetre is 254 / 100, which
    // gives 3 rounded up, 2 truncated and 3 to the nearest.
    int64_t p = x * nMul;
    if (nRound > 0)
        return (p + nDiv - 1) / nDiv;
    if (nRound < 0)
        return p / nDiv;
    return (p + nDiv / 2) / nDiv;
}

// The length units are consecutive values starting at 1, as UiEditConvertUnit relies on when it
// indexes its tables with unit - 1. Any value outside them, 0 included, means a plain number.
BOOL IsLengthUnit(INT nUnit) {
    return nUnit >= EDITUNIT_MM && nUnit <= EDITUNIT_IN1000;
}

// Both bounds are inclusive and are compared in the display unit, the minimum rounded up and the
// maximum down. A minimum of 1000 tenths of a millimetre is 393.7 hundredths of an inch, so 394 is
// the lowest value accepted. A missing bound does not limit its side.
BOOL InRange(const EDITRULE* pRule, INT nValue, INT nRuleUnit, INT nDisplayUnit) {
    if (pRule->nMinValue != EDITRULE_NO_BOUND) {
        INT nMin = pRule->nMinValue;
        UiEditConvertUnit(nRuleUnit, nDisplayUnit, 1, &nMin);
        if (nValue < nMin)
            return FALSE;
    }
    if (pRule->nMaxValue != EDITRULE_NO_BOUND) {
        INT nMax = pRule->nMaxValue;
        UiEditConvertUnit(nRuleUnit, nDisplayUnit, 2, &nMax);
        if (nValue > nMax)
            return FALSE;
    }
    return TRUE;
}

// Tenths of a millimetre of a value in a rule unit.
INT ToTenths(INT nValue, INT nRuleUnit) {
    switch (nRuleUnit) {
    case EDITUNIT_MM:
        return Saturate(static_cast<int64_t>(nValue) * 10);
    case EDITUNIT_IN100:
        return UiIn100ToMm10(nValue);
    case EDITUNIT_IN1000: {
        // The value is widened before it is negated, since the lowest INT has no positive
        // counterpart. The division then truncates toward zero for both signs: 1000 and -1000
        // thousandths become 254 and -254 tenths.
        int64_t m = nValue < 0 ? -static_cast<int64_t>(nValue) : nValue;
        int64_t r = m * 254 / 1000;
        return Saturate(nValue < 0 ? -r : r);
    }
    default:
        // Tenths are already in the target unit. A plain number also passes through unchanged.
        return nValue;
    }
}

// A bound in the display unit, for the range label and the warning.
void FormatInUnit(INT nValue, INT nUnit, LPWSTR pszOut, INT cchOut) {
    switch (nUnit) {
    case EDITUNIT_MM10:
        UiFormatTenths(nValue, pszOut, cchOut);
        break;
    case EDITUNIT_IN100:
        UiFormatHundredths(nValue, pszOut, cchOut);
        break;
    case EDITUNIT_IN1000:
        UiFormatThousandths(nValue, pszOut, cchOut);
        break;
    default:
        UiFormatTwoNumbers(pszOut, cchOut, u"%d", nValue, 0);
        break;
    }
}

// ---- Controls --------------------------------------------------------------------------------------------

void ReadControlText(HWND hDlg, INT nId, LPWSTR pszText) {
    // The buffer must hold EDITRULE_TEXT_CHARS units. Longer text arrives cut to one unit less, so
    // the checks see only that much of it.
    pszText[0] = 0;
    GetDlgItemTextW(hDlg, nId, pszText, EDITRULE_TEXT_CHARS);
    pszText[EDITRULE_TEXT_CHARS - 1] = 0;
}

void GetSelection(HWND hDlg, INT nId, INT* pnStart, INT* pnEnd) {
    DWORD dwStart = 0, dwEnd = 0;
    // The pointer form of EM_GETSEL is used because the message's return value carries each
    // position in only 16 bits.
    SendDlgItemMessageW(hDlg, nId, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart),
                        reinterpret_cast<LPARAM>(&dwEnd));
    *pnStart = static_cast<INT>(dwStart);
    *pnEnd = static_cast<INT>(dwEnd);
}

// The text is set before the selection because setting it resets the caret. The positions may
// belong to a longer text, so they are first pulled back into the new one.
void SetTextAndSelection(HWND hDlg, INT nId, LPCWSTR pszText, INT nStart, INT nEnd) {
    INT nLength = lstrlenW(pszText);
    SetDlgItemTextW(hDlg, nId, pszText);
    nStart = nStart < 0 ? 0 : nStart > nLength ? nLength : nStart;
    nEnd = nEnd < 0 ? 0 : nEnd > nLength ? nLength : nEnd;
    SendDlgItemMessageW(hDlg, nId, EM_SETSEL, static_cast<WPARAM>(nStart), static_cast<LPARAM>(nEnd));
}

void FocusControl(HWND hDlg, INT nId) {
    HWND hControl = GetDlgItem(hDlg, nId);
    if (hControl == NULL)
        return;
    // WM_NEXTDLGCTL lets the dialog manager move the focus, so that the default button and the
    // selection of the edit text follow. SetFocus is only the fallback when the focus has not
    // arrived.
    SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hControl), TRUE);
    if (GetFocus() != hControl)
        SetFocus(hControl);
}

LPCWSTR MessageEntry(LPCWSTR pTable, DWORD dwEntry) {
    return GetMsgStrEntry(pTable, dwEntry);
}

// The escapes are expanded in place, so the text must be in a writable buffer. The focus moves
// only after the box has closed, because the box takes it while it is open.
void ShowWarning(HWND hDlg, INT nId, LPWSTR pszText, LPCWSTR pszCaption) {
    UiExpandNewlineEscapes(pszText);
    MessageBoxW(hDlg, pszText, pszCaption, MB_ICONWARNING);
    FocusControl(hDlg, nId);
}

// The bound text of the range warning in whole millimetres: the exact tenths follow in brackets when the
// whole millimetres lie outside the bound.
void FormatMmBound(INT nBound, INT nRuleUnit, INT nDirection, LPWSTR pszOut, INT cchOut) {
    // Brackets appear when rounding to the nearest has crossed the bound. A minimum of 1004 tenths
    // becomes 100 mm, and 1000 is below 1004, so the text is 100 followed by the tenths of 1004 in
    // brackets. A minimum of 996 becomes 100 mm, which lies inside, and stays plain.
    INT nMm = nBound, nTenths = nBound;
    UiEditConvertUnit(nRuleUnit, EDITUNIT_MM, nDirection, &nMm);
    UiEditConvertUnit(nRuleUnit, EDITUNIT_MM10, nDirection, &nTenths);
    int64_t nTen = static_cast<int64_t>(nMm) * 10;
    BOOL bOutside = nDirection == 1 ? nTen < nTenths : nTenths < nTen;
    if (!bOutside) {
        UiFormatTwoNumbers(pszOut, cchOut, u"%d", nMm, 0);
        return;
    }
    WCHAR szTenths[32] = {};
    UiFormatTenths(nTenths, szTenths, 32);
    WCHAR szMm[32] = {};
    UiFormatTwoNumbers(szMm, 32, u"%d", nMm, 0);
    UiFormatTwoTexts(pszOut, cchOut, u"%s(%s)", szMm, szTenths);
}

// Shows the rule's range warning and puts the focus back on the control. The result is always 0,
// so a check can return it directly as its refusal.
INT RangeErrorBox(HWND hDlg, INT nId, BOOL bWithRange, INT nRuleUnit, INT nDisplayUnit,
                  const EDITRULE* pRule) {
    HGLOBAL hTable = GetMessageStrTable();
    LPCWSTR pTable = hTable != NULL ? static_cast<LPCWSTR>(GlobalLock(hTable)) : NULL;
    WCHAR szCaption[MSGSTR_CHARS] = {};
    WCHAR szText[kWarnTextChars] = {};
    // The texts are copied into local buffers while the table is locked, so the message box can
    // stay open after the table has been unlocked.
    lstrcpynW(szCaption, MessageEntry(pTable, pRule->dwCheckTitle), MSGSTR_CHARS);
    lstrcpynW(szText, MessageEntry(pTable, pRule->dwCheckText), kWarnTextChars);
    if (bWithRange) {
        // A side without a bound keeps this blank, so the range line is still filled in on both
        // sides.
        WCHAR szMin[48] = {u' ', 0}, szMax[48] = {u' ', 0};
        const INT anBounds[2] = {pRule->nMinValue, pRule->nMaxValue};
        LPWSTR apsz[2] = {szMin, szMax};
        for (INT i = 0; i < 2; i++) {
            if (anBounds[i] == EDITRULE_NO_BOUND)
                continue;
            if (nDisplayUnit == EDITUNIT_MM) {
                // The loop index also gives the rounding direction: 0 + 1 = 1 rounds the minimum
                // up, 1 + 1 = 2 rounds the maximum down, as in InRange.
                FormatMmBound(anBounds[i], nRuleUnit, i + 1, apsz[i], 48);
            } else if (IsLengthUnit(nDisplayUnit)) {
                INT nValue = anBounds[i];
                UiEditConvertUnit(nRuleUnit, nDisplayUnit, i + 1, &nValue);
                FormatInUnit(nValue, nDisplayUnit, apsz[i], 48);
            } else {
                FormatInUnit(anBounds[i], 0, apsz[i], 48);
            }
        }
        BOOL bInch = nDisplayUnit == EDITUNIT_IN100 || nDisplayUnit == EDITUNIT_IN1000;
        WCHAR szLine[MSGSTR_CHARS + 2 * 48] = {};
        UiFormatTwoTexts(szLine, MSGSTR_CHARS + 2 * 48,
                         MessageEntry(pTable, bInch ? pRule->dwCheckRangeInch : pRule->dwCheckRange), szMin,
                         szMax);
        INT nLength = lstrlenW(szText);
        // The range line goes directly behind the message. The size passed is the room left in the
        // buffer, terminator included, so an overlong line is cut.
        lstrcpynW(szText + nLength, szLine, kWarnTextChars - nLength);
    }
    if (pTable != NULL)
        GlobalUnlock(hTable);
    ShowWarning(hDlg, nId, szText, szCaption);
    return 0;
}

// Counterpart of RangeErrorBox for text lengths, also with the constant result 0. The limits come
// from the caller because the effective maximum can be smaller than the one in the rule.
INT LengthErrorBox(HWND hDlg, INT nId, INT nMinimum, INT nMaximum, const EDITRULE* pRule) {
    HGLOBAL hTable = GetMessageStrTable();
    LPCWSTR pTable = hTable != NULL ? static_cast<LPCWSTR>(GlobalLock(hTable)) : NULL;
    WCHAR szCaption[MSGSTR_CHARS] = {};
    WCHAR szText[kWarnTextChars] = {};
    lstrcpynW(szCaption, MessageEntry(pTable, pRule->dwLengthTitle), MSGSTR_CHARS);
    lstrcpynW(szText, MessageEntry(pTable, pRule->dwLengthText), kWarnTextChars);
    // The line with the permitted lengths is added only when the rule names a title entry.
    if (pRule->dwLengthTitle != 0) {
        WCHAR szLine[MSGSTR_CHARS + 32] = {};
        UiFormatTwoNumbers(szLine, MSGSTR_CHARS + 32, MessageEntry(pTable, pRule->dwLengthRange), nMinimum,
                           nMaximum);
        INT nLength = lstrlenW(szText);
        lstrcpynW(szText + nLength, szLine, kWarnTextChars - nLength);
    }
    if (pTable != NULL)
        GlobalUnlock(hTable);
    ShowWarning(hDlg, nId, szText, szCaption);
    return 0;
}

// Mode, limit and minimum of the length checks.
void LengthMode(const EDITRULE* pRule, INT nDefaultLength, DWORD* pdwMode, INT* pnLimit, INT* pnMinimum) {
    // The default length can lower the rule's maximum but not raise it: a default of 32 with a
    // maximum of 64 gives 32, a default of 100 or 0 gives 64. Unsigned lengths beyond the INT
    // range are capped, so they cannot turn negative.
    DWORD dwKind = pRule->dwLengthKind;
    if (dwKind == EDITRULE_LEN_WIDE || dwKind == EDITRULE_LEN_ANSI || dwKind == EDITRULE_LEN_UTF8) {
        INT nMax = pRule->dwMaxLength > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<INT>(pRule->dwMaxLength);
        *pdwMode = dwKind;
        *pnLimit = nDefaultLength > 0 && nDefaultLength < nMax ? nDefaultLength : nMax;
        *pnMinimum = pRule->dwMinLength > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<INT>(pRule->dwMinLength);
    } else {
        *pdwMode = EDITRULE_LEN_NONE;
        *pnLimit = nDefaultLength;
        *pnMinimum = 0;
    }
}

// Whether a text is range-checked, and its value: with a spin control every text is, without one a number
// text (a sign and a point included) is.
BOOL NumericValue(LPCWSTR pszText, INT nSpinId, INT nDisplayUnit, BOOL* pbNumeric, INT* pnValue) {
    BOOL bPoint = FALSE;
    *pbNumeric = nSpinId != 0 || IsNumberText(pszText, &bPoint);
    if (!*pbNumeric)
        return FALSE;
    // With a spin control, a text such as "abc" is numeric yet fails to parse. UiEditCheckText
    // treats that combination as out of range, while UiEditClampValue leaves the text alone.
    return UiEditParseInUnit(pszText, nDisplayUnit, pnValue);
}

} // namespace

// ---- Loading ---------------------------------------------------------------------------------------------

void UiEditRulesLoad(PXPDFILE pFile, const CMNDCDATA* pCmnDc) {
    // The old rules go first, so loading again leaks nothing and a null file simply empties the
    // table. Pointers obtained earlier from the lookups are invalid from here on.
    UiEditRulesFree();
    if (pFile == NULL)
        return;
    for (EDITRULEROW* p = s_aRows; p->nControlId != 0; p++) {
        DWORD dwSection = XpdFindSection(pFile, p->szKey);
        XPDSECTIONHEADER header = {};
        // A section that is absent or has no readable header skips only its own row. The header is
        // read as a check; its contents are not used here.
        if (dwSection == 0 || !XpdReadSectionHeader(pFile, dwSection, &header))
            continue;
        // The zeroed memory matters: FreeRule must find null list pointers if ReadRule fails
        // early.
        PEDITRULE pRule = static_cast<PEDITRULE>(GlobalAlloc(GPTR, sizeof(EDITRULE)));
        if (pRule == NULL)
            continue;
        if (!ReadRule(pFile, dwSection + kRecordOffset, pRule)) {
            FreeRule(pRule);
            continue;
        }
        p->pRule = pRule;
    }
    ULONGLONG ullMin = 0, ullMax = 0;
    // The limits from the device data replace those of the file for the two paper size fields.
    // This has to follow the loop, because it writes into rules loaded there and skips a row that
    // has none.
    if (pCmnDc != NULL && GetUserPaperFullLimits(pCmnDc, &ullMin, &ullMax)) {
        EDITRULEROW* pWidth = FindRow(kUserPaperWidthId);
        EDITRULEROW* pLength = FindRow(kUserPaperLengthId);
        if (pWidth != NULL && pWidth->pRule != NULL) {
            pWidth->pRule->nMinValue = static_cast<INT>(USERPAPER_WIDTH(ullMin));
            pWidth->pRule->nMaxValue = static_cast<INT>(USERPAPER_WIDTH(ullMax));
        }
        if (pLength != NULL && pLength->pRule != NULL) {
            pLength->pRule->nMinValue = static_cast<INT>(USERPAPER_LENGTH(ullMin));
            pLength->pRule->nMaxValue = static_cast<INT>(USERPAPER_LENGTH(ullMax));
        }
    }
}

void UiEditRulesFree(void) {
    for (EDITRULEROW* p = s_aRows; p->nControlId != 0; p++) {
        FreeRule(p->pRule);
        // The pointer is cleared so that a second call, or a lookup after it, does not meet freed
        // memory.
        p->pRule = NULL;
    }
}

// Gives the live table, not a copy. A caller walks it until control id 0 and must expect null
// rules in between.
const EDITRULEROW* UiEditRuleTable(void) {
    return s_aRows;
}

// Null means either an unknown control or a row whose rule was not loaded. The rule stays owned by
// the table and is not to be freed by the caller; UiEditShowRange changes a bound through this
// pointer.
PEDITRULE UiEditRuleFind(INT nControlId) {
    EDITRULEROW* p = FindRow(nControlId);
    return p != NULL ? p->pRule : NULL;
}

// Serves values that arrive with a section key instead of a control. The closing row ends the loop
// before its key is compared.
PEDITRULE UiEditRuleFindKey(LPCSTR pszKey) {
    if (pszKey == NULL)
        return NULL;
    for (EDITRULEROW* p = s_aRows; p->nControlId != 0; p++) {
        if (XpdKeyEquals(p->szKey, pszKey))
            return p->pRule;
    }
    return NULL;
}

// ---- Counting --------------------------------------------------------------------------------------------

INT UiCountAnsiBytes(LPCWSTR pszText) {
    return CountUnitsOf(EDITRULE_LEN_ANSI, pszText);
}

INT UiCountUtf8Bytes(LPCWSTR pszText) {
    return CountUnitsOf(EDITRULE_LEN_UTF8, pszText);
}

// ---- Units -----------------------------------------------------------------------------------------------

void UiEditConvertUnit(INT nFrom, INT nTo, INT nDirection, INT* pValue) {
    // Equal units and plain numbers leave the value as it is. Direction 1 is for minimums and
    // rounds up, 2 is for maximums and rounds down, and any other rounds to the nearest.
    if (pValue == NULL || nFrom == nTo || !IsLengthUnit(nFrom) || !IsLengthUnit(nTo))
        return;
    // Multiplier and divisor by [from][to].
    static const int64_t s_aMul[4][4] = {
        {1, 10, 1000, 10000}, {1, 1, 100, 1000}, {254, 254, 1, 10}, {254, 254, 1, 1}};
    // Both tables are read at the same place to form one fraction. From hundredths of an inch to
    // millimetres it is 254 / 1000: 850 becomes 215.9, hence 216 as a minimum and 215 as a
    // maximum.
    static const int64_t s_aDiv[4][4] = {
        {1, 1, 254, 254}, {10, 1, 254, 254}, {1000, 100, 1, 1}, {10000, 1000, 10, 1}};
    // Rounding works on the magnitude, so for a negative value up and down trade places. -25
    // tenths of a millimetre are -9.84 hundredths of an inch: as a minimum the magnitude is
    // truncated to give -9, as a maximum it is rounded up to give -10.
    BOOL bNegative = *pValue < 0;
    int64_t x = bNegative ? -static_cast<int64_t>(*pValue) : *pValue;
    INT nRound = 0;
    if (nDirection == 1)
        nRound = bNegative ? -1 : 1;
    else if (nDirection == 2)
        nRound = bNegative ? 1 : -1;
    // Tenths of a millimetre become millimetres to the nearest in every direction.
    if (nFrom == EDITUNIT_MM10 && nTo == EDITUNIT_MM)
        nRound = 0;
    int64_t r = ScaleMagnitude(x, s_aMul[nFrom - 1][nTo - 1], s_aDiv[nFrom - 1][nTo - 1], nRound);
    *pValue = Saturate(bNegative ? -r : r);
}

// The result is an integer count of the display unit, ready to compare with converted bounds. Text
// that is not a number fails and leaves *pValue untouched.
BOOL UiEditParseInUnit(LPCWSTR pszText, INT nDisplayUnit, INT* pValue) {
    BOOL bPoint = FALSE;
    if (pszText == NULL || pValue == NULL || !IsNumberText(pszText, &bPoint))
        return FALSE;
    switch (nDisplayUnit) {
    // The division drops the fraction: a text parsed as 127 tenths gives 12, not 13.
    case EDITUNIT_MM:
        *pValue = UiParseTenths(pszText) / 10;
        return TRUE;
    case EDITUNIT_MM10:
        *pValue = UiParseTenths(pszText);
        return TRUE;
    case EDITUNIT_IN100:
        *pValue = UiParseHundredths(pszText);
        return TRUE;
    case EDITUNIT_IN1000:
        *pValue = UiParseThousandths(pszText);
        return TRUE;
    default:
        // A plain number is whole.
        if (bPoint)
            return FALSE;
        *pValue = ParseDecimal(pszText);
        return TRUE;
    }
}

BOOL UiEditFormatBound(INT nValue, INT nRuleUnit, INT nDisplayUnit, INT nDirection, LPWSTR pszOut,
                       INT cchOut) {
    if (pszOut == NULL || cchOut <= 0)
        return FALSE;
    // A plain display can show only a plain rule. A bound in a length unit is refused, as there is
    // no conversion for it.
    if (!IsLengthUnit(nDisplayUnit)) {
        if (IsLengthUnit(nRuleUnit))
            return FALSE;
        UiFormatTwoNumbers(pszOut, cchOut, u"%d", nValue, 0);
        return TRUE;
    }
    // Whole millimetres on both sides skip the detour through tenths, where a large value could
    // saturate.
    if (nDisplayUnit == EDITUNIT_MM && nRuleUnit == EDITUNIT_MM) {
        UiFormatTwoNumbers(pszOut, cchOut, u"%d", nValue, 0);
        return TRUE;
    }
    INT nTenths = ToTenths(nValue, nRuleUnit);
    switch (nDisplayUnit) {
    case EDITUNIT_MM: {
        // Whole millimetres inside the bound: a minimum rounds up, a maximum down, others to the nearest.
        int64_t t = nTenths;
        // A minimum of 1004 tenths gives (1004 + 9) / 10 = 101 and a maximum of 1006 gives 100.
        // For negative values the magnitudes round the other way: a minimum of -1004 gives -100.
        int64_t m = 0;
        if (nDirection == 1)
            m = t >= 0 ? (t + 9) / 10 : -((-t) / 10);
        else if (nDirection == 2)
            m = t >= 0 ? t / 10 : -((-t + 9) / 10);
        else
            m = t >= 0 ? (t + 5) / 10 : -((-t + 5) / 10);
        UiFormatTwoNumbers(pszOut, cchOut, u"%d", Saturate(m), 0);
        return TRUE;
    }
    case EDITUNIT_MM10:
        UiFormatTenths(nTenths, pszOut, cchOut);
        return TRUE;
    case EDITUNIT_IN100:
    case EDITUNIT_IN1000: {
        // A bound rounds toward the inside of the range, so that the clamped text passes the range check.
        INT nInch = nTenths;
        // For 1000 tenths in hundredths of an inch this gives 394 as a minimum and 393 as a
        // maximum. Without a direction the value is only converted, with truncation in the case of
        // thousandths.
        if (nDirection == 1 || nDirection == 2) {
            UiEditConvertUnit(EDITUNIT_MM10, nDisplayUnit, nDirection, &nInch);
        } else if (nDisplayUnit == EDITUNIT_IN100) {
            nInch = UiMm10ToIn100(nTenths);
        } else {
            int64_t m = nTenths < 0 ? -static_cast<int64_t>(nTenths) : nTenths;
            int64_t r = m * 1000 / 254;
            nInch = Saturate(nTenths < 0 ? -r : r);
        }
        if (nDisplayUnit == EDITUNIT_IN100)
            UiFormatHundredths(nInch, pszOut, cchOut);
        else
            UiFormatThousandths(nInch, pszOut, cchOut);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// ---- Checks ----------------------------------------------------------------------------------------------

INT UiEditCheckText(HWND hDlg, INT nId, INT nSpinId, INT nRuleUnit, INT nDisplayUnit, INT nDefaultLength,
                    const EDITRULE* pRule) {
    // A rule of the warning kind refuses bad characters and out-of-range numbers and leaves the
    // control's text as typed; the filter kind writes the cleaned text back. Text that is merely
    // too long is shortened under either kind. Only a warning makes the result 0.
    if (pRule == NULL || pRule->dwCheckKind == EDITRULE_CHECK_NONE)
        return 1;
    BOOL bWarn = pRule->dwCheckKind == EDITRULE_CHECK_WARN;
    DWORD dwMode = 0;
    INT nLimit = 0, nMinimum = 0;
    LengthMode(pRule, nDefaultLength, &dwMode, &nLimit, &nMinimum);
    WCHAR szText[EDITRULE_TEXT_CHARS] = {};
    ReadControlText(hDlg, nId, szText);
    if (szText[0] == 0) {
        // Empty text is an error only under the warning kind and with a minimum length above zero.
        // Otherwise it is accepted without further tests.
        if (bWarn && nMinimum > 0)
            return RangeErrorBox(hDlg, nId, TRUE, nRuleUnit, nDisplayUnit, pRule);
        return 1;
    }
    INT nStart = 0, nEnd = 0;
    // The selection has to be read before filtering, because FilterText shifts the two positions
    // along with the removed characters.
    GetSelection(hDlg, nId, &nStart, &nEnd);
    if (FilterText(pRule, szText, &nStart, &nEnd) > 0) {
        if (bWarn)
            return RangeErrorBox(hDlg, nId, TRUE, nRuleUnit, nDisplayUnit, pRule);
        if (pRule->dwCheckKind == EDITRULE_CHECK_FILTER)
            SetTextAndSelection(hDlg, nId, szText, nStart, nEnd);
    } else if (bWarn) {
        BOOL bNumeric = FALSE;
        INT nValue = 0;
        BOOL bParsed = NumericValue(szText, nSpinId, nDisplayUnit, &bNumeric, &nValue);
        // A text that is not a number is not range-checked here, so ordinary text fields pass on
        // to the length test.
        if (bNumeric && (!bParsed || !InRange(pRule, nValue, nRuleUnit, nDisplayUnit)))
            return RangeErrorBox(hDlg, nId, TRUE, nRuleUnit, nDisplayUnit, pRule);
    }
    // The count runs on the filtered copy, so what is written back meets both the character lists
    // and the limit.
    if (dwMode != EDITRULE_LEN_NONE && nLimit >= 0 && CountIn(dwMode, szText) > nLimit) {
        // The selection is fetched again because the filter step may have replaced the text and
        // moved it.
        GetSelection(hDlg, nId, &nStart, &nEnd);
        szText[FitUnits(dwMode, szText, nLimit)] = 0;
        SetTextAndSelection(hDlg, nId, szText, nStart, nEnd);
    }
    return 1;
}

// Replaces an out-of-range number with the bound it violates. Only a character the rule removes
// leads to a warning and 0; empty text and text that does not parse are left as they are with
// result 1.
INT UiEditClampValue(HWND hDlg, INT nId, INT nSpinId, INT nRuleUnit, INT nDisplayUnit,
                     const EDITRULE* pRule) {
    if (pRule == NULL)
        return 1;
    WCHAR szText[EDITRULE_TEXT_CHARS] = {};
    ReadControlText(hDlg, nId, szText);
    if (szText[0] == 0)
        return 1;
    // A character the field does not take is refused, not confirmed.
    if (HasRemovable(pRule, szText))
        return RangeErrorBox(hDlg, nId, TRUE, nRuleUnit, nDisplayUnit, pRule);
    BOOL bNumeric = FALSE;
    INT nValue = 0;
    if (!NumericValue(szText, nSpinId, nDisplayUnit, &bNumeric, &nValue))
        return 1;
    INT nBound = 0, nDirection = 0;
    if (pRule->nMinValue != EDITRULE_NO_BOUND) {
        INT nMin = pRule->nMinValue;
        UiEditConvertUnit(nRuleUnit, nDisplayUnit, 1, &nMin);
        if (nValue < nMin) {
            // The comparison uses the converted bound, but the bound is remembered in the rule's
            // own unit. UiEditFormatBound converts it again, and handing it a rounded value would
            // round twice.
            nBound = pRule->nMinValue;
            nDirection = 1;
        }
    }
    // The maximum is tested only if the minimum was not violated, so at most one correction is
    // made.
    if (nDirection == 0 && pRule->nMaxValue != EDITRULE_NO_BOUND) {
        INT nMax = pRule->nMaxValue;
        UiEditConvertUnit(nRuleUnit, nDisplayUnit, 2, &nMax);
        if (nValue > nMax) {
            nBound = pRule->nMaxValue;
            nDirection = 2;
        }
    }
    if (nDirection == 0)
        return 1;
    WCHAR szBound[48] = {};
    // If the bound cannot be expressed in the display unit, the typed text stays.
    if (!UiEditFormatBound(nBound, nRuleUnit, nDisplayUnit, nDirection, szBound, 48))
        return 1;
    INT nStart = 0, nEnd = 0;
    GetSelection(hDlg, nId, &nStart, &nEnd);
    SetTextAndSelection(hDlg, nId, szBound, nStart, nEnd);
    return 1;
}

// Applies to text fields only. A control with a spin control, or a rule with both numeric bounds,
// is governed by its value range, and its length is not tested.
INT UiEditCheckLength(HWND hDlg, INT nId, INT nSpinId, INT nDefaultLength, const EDITRULE* pRule) {
    if (pRule == NULL || nSpinId != 0 ||
        (pRule->nMinValue != EDITRULE_NO_BOUND && pRule->nMaxValue != EDITRULE_NO_BOUND))
        return 1;
    DWORD dwMode = 0;
    INT nLimit = 0, nMinimum = 0;
    LengthMode(pRule, nDefaultLength, &dwMode, &nLimit, &nMinimum);
    if (dwMode == EDITRULE_LEN_NONE)
        return 1;
    // A maximum of 0 makes the limit 0 as well, so only empty text can pass. A minimum above it
    // would refuse even that.
    if (pRule->dwMaxLength == 0)
        nMinimum = 0;
    WCHAR szText[EDITRULE_TEXT_CHARS] = {};
    ReadControlText(hDlg, nId, szText);
    INT nCount = CountIn(dwMode, szText);
    // Unlike UiEditCheckText, this does not shorten overlong text but reports it. Empty text
    // counts as 0 and is refused when a minimum applies.
    if (nCount < nMinimum || nCount > nLimit)
        return LengthErrorBox(hDlg, nId, nMinimum, nLimit, pRule);
    return 1;
}

// ---- Pages and dialogs -----------------------------------------------------------------------------------

void UiEditSetLimit(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId, INT nDefaultLength) {
    UNREFERENCED_PARAMETER(pSheet);
    const EDITRULE* pRule = UiEditRuleFind(nId);
    if (pRule != NULL) {
        // A rule takes precedence over the default length, even when it sets no limit.
        // EM_LIMITTEXT counts characters and restrains only what the user enters, so byte limits
        // and text set by the program still depend on the later checks.
        if (pRule->dwLengthKind != EDITRULE_LEN_NONE)
            SendDlgItemMessageW(hDlg, nId, EM_LIMITTEXT, pRule->dwMaxLength, 0);
        return;
    }
    if (nDefaultLength > 0)
        SendDlgItemMessageW(hDlg, nId, EM_LIMITTEXT, static_cast<WPARAM>(nDefaultLength), 0);
}

INT UiEditFilterChars(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId, INT nSpinId, INT nRuleUnit,
                      INT nDisplayUnit, INT nDefaultLength) {
    UNREFERENCED_PARAMETER(pSheet);
    const EDITRULE* pRule = UiEditRuleFind(nId);
    // Only rules of the filter kind act here, so this call does not open a warning box. The result
    // is 1 in every case.
    if (pRule != NULL && pRule->dwCheckKind == EDITRULE_CHECK_FILTER)
        UiEditCheckText(hDlg, nId, nSpinId, nRuleUnit, nDisplayUnit, nDefaultLength, pRule);
    return 1;
}

INT UiEditValidate(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId, INT nSpinId, INT nRuleUnit, INT nDisplayUnit,
                   INT nDefaultLength) {
    UNREFERENCED_PARAMETER(pSheet);
    const EDITRULE* pRule = UiEditRuleFind(nId);
    if (pRule == NULL)
        return 1;
    // The length check comes first, and its refusal ends the validation, so the user does not get
    // a second warning for the same text.
    if (pRule->dwLengthCheckKind == EDITRULE_CHECK_LENGTH &&
        !UiEditCheckLength(hDlg, nId, nSpinId, nDefaultLength, pRule))
        return 0;
    if (pRule->dwCheckKind == EDITRULE_CHECK_WARN)
        return UiEditCheckText(hDlg, nId, nSpinId, nRuleUnit, nDisplayUnit, nDefaultLength, pRule);
    if (pRule->dwCheckKind == EDITRULE_CHECK_NONE)
        return 1;
    // The remaining kinds, the filter kind included, have their number clamped.
    return UiEditClampValue(hDlg, nId, nSpinId, nRuleUnit, nDisplayUnit, pRule);
}

void UiEditShowRange(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId, INT nSpinId, INT nLabelId, INT nRuleUnit,
                     INT nDisplayUnit) {
    PEDITRULE pRule = UiEditRuleFind(nId);
    if (pRule == NULL)
        return;
    // The largest paper length is fetched for the current device options. It is written into the
    // shared rule, so later range checks and clamping use the new maximum as well. If the limits
    // cannot be obtained, the previous maximum stays.
    if (nId == kUserPaperLengthId) {
        ULONGLONG ullMin = 0, ullMax = 0;
        PDEVOPTION pDevOption = pSheet != NULL ? UiGetDevOption(pSheet) : NULL;
        if (GetUserPaperLimits(pDevOption, GetCmnDcData(), &ullMin, &ullMax))
            pRule->nMaxValue = static_cast<INT>(USERPAPER_LENGTH(ullMax));
    }
    INT nMin = pRule->nMinValue, nMax = pRule->nMaxValue;
    // The same directions as in InRange are used, so the label and the spin range show the limits
    // the check will apply.
    UiEditConvertUnit(nRuleUnit, nDisplayUnit, 1, &nMin);
    UiEditConvertUnit(nRuleUnit, nDisplayUnit, 2, &nMax);
    WCHAR szMin[32] = {}, szMax[32] = {};
    LPCWSTR pszUnit = u"";
    if (IsLengthUnit(nDisplayUnit)) {
        // Unit 0 selects the plain format, which prints millimetres as a whole number.
        FormatInUnit(nMin, nDisplayUnit == EDITUNIT_MM ? 0 : nDisplayUnit, szMin, 32);
        FormatInUnit(nMax, nDisplayUnit == EDITUNIT_MM ? 0 : nDisplayUnit, szMax, 32);
        // This comparison relies on both millimetre units being numbered before the inch units.
        pszUnit = nDisplayUnit <= EDITUNIT_MM10 ? u"mm " : u"inch ";
    } else {
        FormatInUnit(nMin, 0, szMin, 32);
        FormatInUnit(nMax, 0, szMax, 32);
    }
    // The field takes as many characters as the longer of the two bound texts: for 1 and 999 that
    // is 3. This replaces a limit set earlier by UiEditSetLimit.
    INT nMinLength = lstrlenW(szMin), nMaxLength = lstrlenW(szMax);
    SendDlgItemMessageW(hDlg, nId, EM_LIMITTEXT,
                        static_cast<WPARAM>(nMinLength > nMaxLength ? nMinLength : nMaxLength), 0);
    // The spin control receives the bounds as integer counts of the display unit, so one step of 1
    // in hundredths of an inch is 0.01 inch.
    if (nSpinId != 0)
        SendDlgItemMessageW(hDlg, nSpinId, UDM_SETRANGE32, static_cast<WPARAM>(nMin),
                            static_cast<LPARAM>(nMax));
    if (nLabelId != 0) {
        WCHAR szLabel[128] = {};
        // With bounds of 100 and 297 in whole millimetres, the label reads "mm [100...297]".
        UIFMTARG aArgs[3] = {{UIFMT_TEXT, 0, pszUnit}, {UIFMT_TEXT, 0, szMin}, {UIFMT_TEXT, 0, szMax}};
        UiFormatText(szLabel, 128, u"%s[%s...%s]", aArgs, 3);
        SetDlgItemTextW(hDlg, nLabelId, szLabel);
    }
}

// ---- Imported values -------------------------------------------------------------------------------------

INT UiEditCheckImportText(LPCSTR pszKey, LPCWSTR pszText, UINT cchMax) {
    // Works without a dialog: the value is accepted or refused as it stands, never repaired, and
    // no message appears. Characters and length are tested, but not the numeric bounds. A null
    // text is treated as empty.
    const EDITRULE* pRule = UiEditRuleFindKey(pszKey);
    if (pRule == NULL || pRule->dwCheckKind == EDITRULE_CHECK_NONE)
        return 1;
    WCHAR szText[EDITRULE_TEXT_CHARS] = {};
    if (pszText != NULL)
        lstrcpynW(szText, pszText, EDITRULE_TEXT_CHARS);
    // A value longer than any field takes is refused whole.
    if (pszText != NULL && lstrlenW(pszText) >= EDITRULE_TEXT_CHARS)
        return 0;
    if (HasRemovable(pRule, szText))
        return 0;
    DWORD dwKind = pRule->dwLengthKind;
    if (dwKind != EDITRULE_LEN_WIDE && dwKind != EDITRULE_LEN_ANSI && dwKind != EDITRULE_LEN_UTF8)
        return 1;
    // The smaller of the rule's maximum and the caller's limit applies, and 0 from the caller
    // means no limit of its own. A maximum of 64 with a caller's limit of 32 gives 32, counted in
    // the rule's length mode.
    UINT uLimit = pRule->dwMaxLength;
    if (cchMax > 0 && cchMax < uLimit)
        uLimit = cchMax;
    UINT uCount = static_cast<UINT>(CountIn(dwKind, szText));
    if (uCount > uLimit || (pRule->dwMinLength > 0 && uCount < pRule->dwMinLength))
        return 0;
    return 1;
}
