// Settings files: the list sections between a document and the printer's stores (the user's overlay forms,
// watermark lists and order, per-page lists and colour-profile lists).
#pragma once

#include <windows.h>

#include "setdoc.h"

// Every list the printer's stores hold for the calling user into the document: the registered overlay forms,
// the public and the user's watermark lists, the user's watermark order, the ten per-page lists (each named
// from the description when the store has no name) and the three colour-profile lists. A list that cannot be
// read is written empty. FALSE with the document's last error when a key cannot be written.
BOOL SetFile_WritePrinterLists(PSETDOC pDoc, HANDLE hPrinter);

// The list sections of a document, read and checked, before anything is stored.
typedef struct _SETFILELISTS* PSETFILELISTS;

// Every list section of the document into memory; the public watermark list only with bPublic (the caller
// may administer the printer). Null with the last error when a section is refused (ERROR_INVALID_DATA for a
// count out of range, else the failing key's error) or memory fails.
PSETFILELISTS SetFile_ReadLists(PSETDOC pDoc, BOOL bPublic);
// Each list the document had replaces the printer's stored one for the calling user; a list section the
// document lacked leaves its store as it is. An overlay form whose file does not read as a form is left out
// of the list. FALSE when a store could not be written (the others still are).
BOOL SetFile_StoreLists(const _SETFILELISTS* pLists, HANDLE hPrinter);
void SetFile_FreeLists(PSETFILELISTS pLists);
