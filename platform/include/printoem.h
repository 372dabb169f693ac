// Printer UI plug-ins: what a plug-in's pages receive from the printer-UI host that shows them (the item
// list of the host's sheet, the host's services interface) in their x64 layouts.
#pragma once

#include <compstui.h>
#include <windows.h>
#include <winddiui.h>

#include <stddef.h>

WINPLAT_BEGIN_C

#define OEMCUIP_DOCPROP 1
#define OEMCUIP_PRNPROP 2

struct _OEMCUIPPARAM;
typedef LONG(APIENTRY* OEMCUIPCALLBACK)(PCPSUICBPARAM pCallbackParam, struct _OEMCUIPPARAM* pOEMUIParam);

// The host's item list and callback for a plug-in's items (OEMCommonUIProp).
typedef struct _OEMCUIPPARAM {
    DWORD cbSize;                    // 0
    PVOID poemuiobj;                 // 8
    HANDLE hPrinter;                 // 16
    PWSTR pPrinterName;              // 24
    HANDLE hModule;                  // 32
    HANDLE hOEMHeap;                 // 40
    PDEVMODEW pPublicDM;             // 48
    PVOID pOEMDM;                    // 56
    DWORD dwFlags;                   // 64
    POPTITEM pDrvOptItems;           // 72
    DWORD cDrvOptItems;              // 80
    POPTITEM pOEMOptItems;           // 88
    DWORD cOEMOptItems;              // 96
    PVOID pOEMUserData;              // 104
    OEMCUIPCALLBACK OEMCUIPCallback; // 112
} OEMCUIPPARAM, *POEMCUIPPARAM;

// What a plug-in's own pages receive (OEMDocumentPropertySheets, OEMDevicePropertySheets).
typedef struct _OEMUIPSPARAM {
    DWORD cbSize;        // 0
    PVOID poemuiobj;     // 8
    HANDLE hPrinter;     // 16
    PWSTR pPrinterName;  // 24
    HANDLE hModule;      // 32
    HANDLE hOEMHeap;     // 40
    PDEVMODEW pPublicDM; // 48
    PVOID pOEMDM;        // 56
    PVOID pOEMUserData;  // 64
    DWORD dwFlags;       // 72
    PVOID pOemEntry;     // 80
} OEMUIPSPARAM, *POEMUIPSPARAM;

// The host's services to a plug-in (IPrintOemDriverUI), as the table of its entries: the three of
// IUnknown, then the driver's.
struct IPrintOemDriverUI;
typedef struct IPrintOemDriverUIVtbl {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(struct IPrintOemDriverUI* This, const void* riid, void** ppv);
    ULONG(STDMETHODCALLTYPE* AddRef)(struct IPrintOemDriverUI* This);
    ULONG(STDMETHODCALLTYPE* Release)(struct IPrintOemDriverUI* This);
    HRESULT(STDMETHODCALLTYPE* DrvGetDriverSetting)
    (struct IPrintOemDriverUI* This, PVOID pci, PCSTR Feature, PVOID pOutput, DWORD cbSize, PDWORD pcbNeeded,
     PDWORD pdwOptionsReturned);
    HRESULT(STDMETHODCALLTYPE* DrvUpgradeRegistrySetting)
    (struct IPrintOemDriverUI* This, HANDLE hPrinter, PCSTR pFeature, PCSTR pOption);
    HRESULT(STDMETHODCALLTYPE* DrvUpdateUISetting)
    (struct IPrintOemDriverUI* This, PVOID pci, PVOID pOptItem, DWORD dwPreviousSelection, DWORD dwMode);
} IPrintOemDriverUIVtbl;

struct IPrintOemDriverUI {
    const IPrintOemDriverUIVtbl* lpVtbl;
};

WINPLAT_END_C

static_assert(sizeof(OEMCUIPPARAM) == 120 && offsetof(OEMCUIPPARAM, pPublicDM) == 48 &&
              offsetof(OEMCUIPPARAM, pDrvOptItems) == 72 && offsetof(OEMCUIPPARAM, cDrvOptItems) == 80 &&
              offsetof(OEMCUIPPARAM, pOEMUserData) == 104 && offsetof(OEMCUIPPARAM, OEMCUIPCallback) == 112);
static_assert(sizeof(OEMUIPSPARAM) == 88 && offsetof(OEMUIPSPARAM, pOEMDM) == 56 &&
              offsetof(OEMUIPSPARAM, dwFlags) == 72 && offsetof(OEMUIPSPARAM, pOemEntry) == 80);
static_assert(offsetof(IPrintOemDriverUIVtbl, DrvUpdateUISetting) == 5 * sizeof(void*));
