// Settings import and export: the import error message texts, loaded at start-up.
#include "sprinst_messages.h"

#include <string.h>

#include "../startup/startup_internal.h"
#include "../startup/uniglobals.h"
#include "sprinst.h"

namespace {

// The texts when the description gives none.
const CHAR* const kFixed[SPRINST_ERR_COUNT] = {
    "The operation completed.",
    "A printer name or file path is missing or too long.",
    "The printer cannot be opened.",
    "You need the right to manage this printer.",
    "The settings file cannot be read.",
    "The settings file cannot be written.",
    "The file is not a settings file.",
    "The settings file was made for another printer model.",
    "The settings file was made for another operating system.",
    "The settings file was made by another driver version.",
    "The settings file was made for another language.",
    "A value of the settings file is not allowed.",
    "The file holds none of the settings looked for.",
    "There is not enough memory.",
    "The settings cannot be stored.",
    "The settings could not be imported or exported.",
};
// Given for codes from SPRINST_ERR_COUNT (16) upward, so an out-of-range code never indexes the
// tables.
const CHAR kUnknown[] = "Unknown error.";

// Sprinst_GetErrorText hands out pointers into this array, so a text a caller still holds changes
// when the messages are loaded again or freed.
CHAR g_szTexts[SPRINST_ERR_COUNT][288];
bool g_bLoaded;

} // namespace

// Builds one keyed row per error code and converts the texts found to ANSI. With a null pFile or a
// failed load all entries stay empty, and the fixed texts apply.
void Sprinst_LoadErrorMessages(PXPDFILE pFile) {
    // The extra last row stays zeroed after the keyed ones; the load call is passed no row count.
    DLGDISPSTR rows[SPRINST_ERR_COUNT + 1];
    memset(rows, 0, sizeof(rows));
    for (UINT i = 0; i < SPRINST_ERR_COUNT; i++) {
        rows[i].anCtrlId[0] = -1;
        // The key carries the code in two digits: code 7 gives "ERMSG_07".
        wsprintfA(rows[i].szKey, "ERMSG_%02u", i);
    }
    memset(g_szTexts, 0, sizeof(g_szTexts));
    if (pFile && LoadDispStrTable(pFile, SPRINST_MESSAGE_SECTION, rows)) {
        for (UINT i = 0; i < SPRINST_ERR_COUNT; i++) {
            // A failed conversion, such as a text that needs more than 288 bytes, can leave a
            // partial string; clearing its first byte brings back the fixed text.
            if (rows[i].szText[0] && WideCharToMultiByte(CP_ACP, 0, rows[i].szText, -1, g_szTexts[i],
                                                         sizeof(g_szTexts[i]), nullptr, nullptr) == 0)
                g_szTexts[i][0] = 0;
        }
    }
    g_bLoaded = true;
}

void Sprinst_FreeErrorMessages(void) {
    memset(g_szTexts, 0, sizeof(g_szTexts));
    g_bLoaded = false;
}

LPCSTR Sprinst_GetErrorText(DWORD dwCode) {
    if (dwCode >= SPRINST_ERR_COUNT)
        return kUnknown;
    if (g_bLoaded && g_szTexts[dwCode][0])
        return g_szTexts[dwCode];
    return kFixed[dwCode];
}
