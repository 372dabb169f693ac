// The Consumables dialog of the Configure page (template 152).
#pragma once

#include <windows.h>
#include <prsht.h>

// Opens it modally over the page for the sheet's printer; the dialog's result.
INT_PTR DlgBox_Consumables(HWND hPage, LPCPROPSHEETPAGEW pSheet);
// Shows the rows the printer reports; FALSE when there was nothing to ask or the request failed.
BOOL Consum_Refresh(HWND hDlg, LPCSTR pszHost, LPCWSTR pszPrinter);
// TRUE for an http or https address with a valid host name.
BOOL Consum_IsShopAddress(LPCWSTR pszUrl);
void Consum_ShopAddress(LPWSTR pszUrl, INT cchUrl);
