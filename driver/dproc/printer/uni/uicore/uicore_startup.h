// Parts of the UI core that the UI procedure library's start-up runs too: the encryption settings of the
// stored passwords (uidata.h) and the authentication message texts of section "MessageStr".
#pragma once

#include <windows.h>

#include <uidata.h>
#include <xpdfile.h>

BOOL Udc_LoadMessageStr(PXPDFILE pFile);
void Udc_FreeMessageStr(void);
