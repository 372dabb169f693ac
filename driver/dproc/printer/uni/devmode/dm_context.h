// The start-up data the settings model reads: the capability record, the installable-option table, the
// vendor name, the module and the device-dependent library's slots, as the library's start-up provides them
// (null where start-up has none).
#pragma once

#include <windows.h>

#include <cmndcdata.h>
#include <drvrecords.h>

#include "../startup/uniglobals.h"

const CMNDCDATA* DmCmnDc(void);
const DEVOPTITEM* DmDevOptItems(void);
LPCWSTR DmVendorName(void);
HINSTANCE DmModule(void);
FARPROC DmDDProc(DDPROCSLOT nSlot);

// The locale-dependent fields of the built-in default OEMDEV refreshed from the description beside the
// library (the UI framework's UiRefreshLocaleDefaults).
void DmRefreshLocaleDefaults(void);
