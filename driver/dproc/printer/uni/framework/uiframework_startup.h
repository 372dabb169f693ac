// UI framework: the set-up and release steps that the library's start-up and shut-down call.
#pragma once

#include <windows.h>

#include <cmndcdata.h>
#include <xpdfile.h>

#define TABPAPER_DEFAULT_VALUES 9u

void UiEditRulesLoad(PXPDFILE pFile, const CMNDCDATA* pCmnDc);
void UiEditRulesFree(void);
void UiLoadTabToolTips(PXPDFILE pFile);
void UiDestroyToolWnds(void);
// The locale's default paper from an open description (null: none), or from the one beside the library.
void UiRefreshLocaleDefaultsFrom(PXPDFILE pFile);
void UiRefreshLocaleDefaults(void);
void UiInitTabPaperDefaults(void);

// The tab-paper defaults: paper id, three values of the description's tab paper row, then 5, 34, 34, 10, 0.
const DWORD* UiGetTabPaperDefaults(void);
// The default face of tab texts.
LPCWSTR UiGetTabPaperFontName(void);
