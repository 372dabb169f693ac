// Load_CmnDevCap and Delete_CmnDevCap.
#include "devcap_internal.hpp"

using namespace devcap;

// Builds one capability record from an open file. The readers run in a fixed order because several
// depend on state left by earlier ones: the shared tray table, the InTray items and the feature
// defaults. They return nothing, so a missing or damaged section does not fail the load; the
// record just keeps an empty or default part. NULL comes back for a null file or when the record
// itself cannot be allocated. The caller owns the result and releases it with Delete_CmnDevCap.
PCMNDCDATA Load_CmnDevCap(PXPDFILE pFile) {
    if (pFile == NULL)
        return NULL;
    // The zero fill matters: a reader that finds no section may return without touching its
    // members, and Delete_CmnDevCap then has to see NULL table pointers and a zero group count
    // rather than heap garbage.
    PCMNDCDATA pData = (PCMNDCDATA)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(CMNDCDATA));
    if (pData == NULL)
        return NULL;
    // Every load starts from the built-in tray ids, whatever an earlier load's "ALL_InTray" set.
    CmnDevCap_ResetTrayTable();

    // 1. Feature settings (they set the defaults of the start-number ranges read in step 11).
    CmnDevCap_ReadFeatures(pFile, pData);
    CmnDevCap_ReadMyTabSetting(pFile, pData);
    // 2, 3.
    ReadCopiesAndUserRanges(pFile, pData);
    ReadNMEDensity(pFile, pData);
    // 4.
    ReadDevInfo(pFile, pData);
    ReadMachineInfo(pFile, pData);
    ReadPaperSizeFigure(pFile, pData);
    // 5. "MediaTypeList_Tray" copies the InTray items; "ALL_InTray" sets the tray ids that step 9 uses.
    ReadPaperSize(pFile, pData);
    ReadOutPaperSize(pFile, pData);
    ReadMediaType(pFile, pData);
    // Must run before ReadMediaTypeListTray, which returns without a table while pInTray is NULL.
    ReadInTray(pFile, pData);
    ReadAllInTray(pFile, pData);
    ReadMediaTypeListTray(pFile, pData);
    // 6.
    ReadOptionLists(pFile, pData, 6);
    ReadResolution(pFile, pData);
    ReadCountry(pFile, pData);
    // 7, 8.
    ReadOptionLists(pFile, pData, 7);
    ReadOptionLists(pFile, pData, 8);
    // 9.
    ReadSpecialTray(pFile, pData, "FCoverTray", CMNDC_TRAY_FCOVER);
    ReadSpecialTray(pFile, pData, "BCoverTray", CMNDC_TRAY_BCOVER);
    ReadSpecialTray(pFile, pData, "SeparatePageTray", CMNDC_TRAY_SEPARATEPAGE);
    ReadSpecialTray(pFile, pData, "OHPIntTray", CMNDC_TRAY_OHPINT);
    ReadSpecialTray(pFile, pData, "PIFrontCover", CMNDC_TRAY_PIFRONTCOVER);
    ReadSpecialTray(pFile, pData, "PIBackCover", CMNDC_TRAY_PIBACKCOVER);
    ReadSpecialTray(pFile, pData, "PerPageListPaperSrc", CMNDC_TRAY_PERPAGELIST);
    // 10.
    ReadTabPaperPaperSize(pFile, pData);
    ReadCollate(pFile, pData);
    ReadOptionLists(pFile, pData, 10);
    ReadDerivedIdList(pFile, pData, "Smoothing_op");
    ReadDerivedIdList(pFile, pData, "Thinning_op");
    // 11. The two start-number ranges replace the feature defaults only when their sections exist.
    ReadLaterRanges(pFile, pData);
    // 12. The SelectColor reader sets fgSelectColor2Color after the feature settings.
    ReadDerivedIdList(pFile, pData, "BindingEdge_MFP");
    ReadZoom(pFile, pData);
    ReadOptionLists(pFile, pData, 12);
    ReadCPEStartNumber(pFile, pData);
    return pData;
}

// Releases the tables first and the record last, since the table pointers live inside the record.
// NULL is accepted and ignored.
void Delete_CmnDevCap(PCMNDCDATA pData) {
    if (pData == NULL)
        return;
    // Offsets of the flat tables, those whose items own no further blocks. A new table pointer in
    // CMNDCDATA has to be added here, otherwise its block outlives the record. pMachineInfo is
    // left out because its groups own item blocks of their own.
    static const size_t kTables[] = {
        offsetof(CMNDCDATA, pPaperSize),
        offsetof(CMNDCDATA, pOutPaperSize),
        offsetof(CMNDCDATA, pMediaType),
        offsetof(CMNDCDATA, pInTray),
        offsetof(CMNDCDATA, pOutputTray),
        offsetof(CMNDCDATA, pMediaWeight),
        offsetof(CMNDCDATA, pMediaColor),
        offsetof(CMNDCDATA, pResolution),
        offsetof(CMNDCDATA, pCombination),
        offsetof(CMNDCDATA, pFolding),
        offsetof(CMNDCDATA, pHolePunch),
        offsetof(CMNDCDATA, pOutputOrder),
        offsetof(CMNDCDATA, pPerPageListPrintType),
        offsetof(CMNDCDATA, pMediaPrePunched),
        offsetof(CMNDCDATA, pStaple),
        offsetof(CMNDCDATA, pPerPageListStaple),
        offsetof(CMNDCDATA, pOutputMethod),
        offsetof(CMNDCDATA, pJobRetention),
        offsetof(CMNDCDATA, pOvlFormLocation),
        offsetof(CMNDCDATA, pProfLocation),
        offsetof(CMNDCDATA, pFCoverTray),
        offsetof(CMNDCDATA, pBCoverTray),
        offsetof(CMNDCDATA, pSeparatePageTray),
        offsetof(CMNDCDATA, pOHPIntTray),
        offsetof(CMNDCDATA, pPIFrontCover),
        offsetof(CMNDCDATA, pPIBackCover),
        offsetof(CMNDCDATA, pPerPageListPaperSrc),
        offsetof(CMNDCDATA, pTabPaperPaperSize),
        offsetof(CMNDCDATA, pCollate),
        offsetof(CMNDCDATA, pOHPInterleave),
        offsetof(CMNDCDATA, pPaperArrangement),
        offsetof(CMNDCDATA, pMediaTypeListTray),
        offsetof(CMNDCDATA, pNMEDensity),
        offsetof(CMNDCDATA, pSmoothingOp),
        offsetof(CMNDCDATA, pThinningOp),
        offsetof(CMNDCDATA, pBindingEdgeMFP),
        offsetof(CMNDCDATA, pDoubleSides),
        offsetof(CMNDCDATA, pSelectColor),
    };
    // TakeTable clears the member before the block goes, so the record does not keep a pointer to
    // freed memory.
    for (size_t cbAt : kTables)
        FreeBlock(TakeTable(pData, cbAt));
    PCMNDCMACHINEINFO pGroups = pData->pMachineInfo;
    if (pGroups != NULL) {
        // The count that ReadMachineInfo stores includes the zeroed end group, so 3 groups in the
        // file give 4 passes here. The item blocks must go before the group array that holds their
        // pointers.
        DWORD n = pData->nMachineInfoCount;
        for (DWORD g = 0; g < n; g++) {
            FreeBlock(pGroups[g].pItems);
        }
        FreeBlock(pGroups);
        pData->pMachineInfo = NULL;
        pData->nMachineInfoCount = 0;
    }
    FreeBlock(pData);
}
