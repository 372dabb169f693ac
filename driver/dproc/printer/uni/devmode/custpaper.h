// The custom-paper check of print-server forms, which the paper list of the settings model shares with the
// printer property pages' own paper lists.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <drvrecords.h>

#include "devmode.h"

// TRUE when the server form may be offered as a paper: a size inside the device's user-paper ranges (or
// exactly that of a device paper), not longer than wide on models that forbid it, and a name unlike every
// device paper and every paper of pCustom (when given). *pbOutputPaper (when given) becomes 1 when the form
// lies in the normal or the long-length user-paper range, else 0.
BOOL CustPaper_CheckEntry(const CUSTOMPAPERDATA* pCustom, const FORM_INFO_1W* pForm, INT* pbOutputPaper,
                          const DEVOPTION* pDevOption);
