// Settings import and export: the import error message texts.
#include <windows.h>

#include "sprinst_messages.h"

// TODO(presets and settings files): load the settings-import error messages.
void Sprinst_LoadErrorMessages(PXPDFILE pFile) {
    UNREFERENCED_PARAMETER(pFile);
}

// TODO(presets and settings files): free them.
void Sprinst_FreeErrorMessages(void) {}
