// Visual styles: what the driver's pages ask of "uxtheme.dll".
#pragma once

#include <windows.h>

WINPLAT_BEGIN_C

#define ETDT_DISABLE 0x00000001
#define ETDT_ENABLE 0x00000002
#define ETDT_USETABTEXTURE 0x00000004
#define ETDT_ENABLETAB (ETDT_ENABLE | ETDT_USETABTEXTURE)
#define ETDT_USEAEROWIZARDTABTEXTURE 0x00000008

WINBASEAPI HRESULT WINAPI EnableThemeDialogTexture(HWND hwnd, DWORD dwFlags);

WINPLAT_END_C
