// UI framework: the input rules of the edit controls. The device description holds one rule per field
// (length, allowed and forbidden characters, numeric range, warning messages); the pages limit their fields
// with it, filter while the user types, check or clamp when the user confirms, show the allowed range of
// numeric fields and check the values of an imported settings file.
#pragma once

#include <windows.h>

#include <prsht.h>

#include <cmndcdata.h>
#include <xpdfile.h>

// Length kinds.
#define EDITRULE_LEN_WIDE 101u
#define EDITRULE_LEN_ANSI 102u
#define EDITRULE_LEN_UTF8 103u
#define EDITRULE_LEN_NONE 104u
// List kinds.
#define EDITRULE_LIST_ALLOW 107u
#define EDITRULE_LIST_FORBID 108u
// Check kinds.
#define EDITRULE_CHECK_FILTER 112u
#define EDITRULE_CHECK_WARN 113u
#define EDITRULE_CHECK_LENGTH 114u
#define EDITRULE_CHECK_NONE 115u
// A numeric bound of this value is not tested.
#define EDITRULE_NO_BOUND static_cast<INT>(0x80000000u)

// Units of lengths: 1 mm, 2 0.1 mm, 3 0.01 inch, 4 0.001 inch; anything else is a plain number.
#define EDITUNIT_MM 1
#define EDITUNIT_MM10 2
#define EDITUNIT_IN100 3
#define EDITUNIT_IN1000 4

// Rows of the rule table (the closing row not counted).
#define EDITRULE_ROWS 38u
// Longest text the checks read from a control, with the NUL.
#define EDITRULE_TEXT_CHARS 1024

typedef struct _EDITRULELIST {
    DWORD dwKind;  // EDITRULE_LIST_ALLOW, EDITRULE_LIST_FORBID, anything else: not applied
    DWORD dwCount; // bytes (letters, digits, double-byte pairs) or wide characters (symbols)
    LPVOID pData;  // a buffer of its own; null when the count is 0
} EDITRULELIST;

typedef struct _EDITRULE {
    DWORD adwHead[6];
    DWORD dwLengthKind;
    DWORD dwMinLength;
    DWORD dwMaxLength;
    INT nMinValue;
    INT nMaxValue;
    DWORD dwValueExtra;
    EDITRULELIST Letters;
    EDITRULELIST Digits;
    EDITRULELIST Symbols;     // wide characters
    EDITRULELIST DoubleBytes; // two ANSI bytes per character
    DWORD dwCheckKind;
    DWORD dwCheckTitle; // MessageStr entries
    DWORD dwCheckText;
    DWORD dwCheckRange;     // the range line of metric and plain display units
    DWORD dwCheckRangeInch; // the range line of inch display units
    DWORD dwLengthCheckKind;
    DWORD dwLengthTitle;
    DWORD dwLengthText;
    DWORD dwLengthRange;
    DWORD dwLengthExtra;
} EDITRULE, *PEDITRULE;

typedef struct _EDITRULEROW {
    char szKey[64];
    INT nControlId;
    PEDITRULE pRule;
} EDITRULEROW;

// ---- Loading (process start and detach; UiEditRulesLoad and UiEditRulesFree are declared with the start-up
// steps in uiframework_startup.h)
// The table of rows, ended by a row with control id 0.
const EDITRULEROW* UiEditRuleTable(void);
// The rule of the first row of this control id, or null.
PEDITRULE UiEditRuleFind(INT nControlId);
// The rule of the row whose key equals pszKey (case-insensitive, whole key), or null.
PEDITRULE UiEditRuleFindKey(LPCSTR pszKey);

// ---- Pages and dialogs (pSheet may be null where no user-paper length is shown)
void UiEditSetLimit(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId, INT nDefaultLength);
INT UiEditFilterChars(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId, INT nSpinId, INT nRuleUnit,
                      INT nDisplayUnit, INT nDefaultLength);
INT UiEditValidate(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId, INT nSpinId, INT nRuleUnit, INT nDisplayUnit,
                   INT nDefaultLength);
void UiEditShowRange(HWND hDlg, LPCPROPSHEETPAGEW pSheet, INT nId, INT nSpinId, INT nLabelId, INT nRuleUnit,
                     INT nDisplayUnit);
// A value of an imported settings file: 1 accepted, 0 refused.
INT UiEditCheckImportText(LPCSTR pszKey, LPCWSTR pszText, UINT cchMax);

// ---- Inner steps, open for the tests
INT UiEditCheckText(HWND hDlg, INT nId, INT nSpinId, INT nRuleUnit, INT nDisplayUnit, INT nDefaultLength,
                    const EDITRULE* pRule);
INT UiEditClampValue(HWND hDlg, INT nId, INT nSpinId, INT nRuleUnit, INT nDisplayUnit, const EDITRULE* pRule);
INT UiEditCheckLength(HWND hDlg, INT nId, INT nSpinId, INT nDefaultLength, const EDITRULE* pRule);
// Converts *pValue from one unit to another. Direction 1 rounds toward the inside of a range for a minimum,
// 2 for a maximum; anything else rounds to the nearest.
void UiEditConvertUnit(INT nFrom, INT nTo, INT nDirection, INT* pValue);
// The value of a text in the display unit; FALSE when the text is not a number of that unit (a sign and a
// decimal point are part of a number; a plain number has no decimals).
BOOL UiEditParseInUnit(LPCWSTR pszText, INT nDisplayUnit, INT* pValue);
// The text of a clamped value (in the rule unit) in the display unit; FALSE when no text is written. In whole
// millimetres a minimum (direction 1) rounds up and a maximum (2) down, so that the text lies inside the
// range.
BOOL UiEditFormatBound(INT nValue, INT nRuleUnit, INT nDisplayUnit, INT nDirection, LPWSTR pszOut,
                       INT cchOut);
// Character counts of a wide text, stopping at EDITRULE_TEXT_CHARS characters.
INT UiCountAnsiBytes(LPCWSTR pszText);
INT UiCountUtf8Bytes(LPCWSTR pszText);
