// The field map of OEMDEV: every named field by the name under which the settings files store it.
#include <drvdefaults.h>

#include <string.h>

namespace {

// The null pointer is never followed: sizeof does not evaluate its operand, it only needs the
// member's type.
#define OEMDEV_MEMBER_SIZE(member) sizeof(((OEMDEV*)nullptr)->member)
// The member is turned into text exactly as written, so sizPaper.cx is stored as "sizPaper.cx".
// Renaming a member of OEMDEV therefore also renames its key in the settings files. The type word
// is pasted onto the prefix, so U8 becomes OEMDEVFIELD_U8. Count 1 with stride 0 marks a single
// field, for which the index is always 0 and adds nothing to the offset.
#define OEMDEV_FIELD(member, type)                                                                           \
    { #member, offsetof(OEMDEV, member), OEMDEV_MEMBER_SIZE(member), OEMDEVFIELD_##type, 1, 0 }
#define OEMDEV_NAMED(name, member, type)                                                                     \
    { name, offsetof(OEMDEV, member), OEMDEV_MEMBER_SIZE(member), OEMDEVFIELD_##type, 1, 0 }
// The name is passed separately because the member expression carries "[0]", while the row needs
// "[]" as the place for an index. Offset and size describe element 0 only. The stride is the
// distance to the same field in the next element: sizeof(PTINFO) for a member within the tray
// entries, and the element's own size for a plain array such as a font column.
#define OEMDEV_ARRAY(name, member0, type, count, stride)                                                     \
    { name, offsetof(OEMDEV, member0), OEMDEV_MEMBER_SIZE(member0), OEMDEVFIELD_##type, count, stride }

// Each row ties a name to an offset, a byte size, a storage type, an element count and a stride.
// Lookup ignores case and takes the first match, so two names that differ only in case would hide
// the later row. A member without a row can't be found by name, which is so for the reserved bytes
// that the compiled defaults fill. The check below compares widths but not signs: giving I8 where
// U8 is meant still builds and would only show as wrong values above 127.
constexpr OEMDEVFIELD kFields[] = {
    OEMDEV_FIELD(dwSize, U32),
    OEMDEV_FIELD(dwSignature, BYTES),
    OEMDEV_FIELD(dwVersion, U32),
    OEMDEV_FIELD(dwPrivSize, U32),
    OEMDEV_FIELD(szModelName, ANSI),
    OEMDEV_FIELD(szPdlName, ANSI),
    OEMDEV_FIELD(bPassthruOff, I32),
    OEMDEV_FIELD(hPrinter, HANDLE),
    OEMDEV_FIELD(nOrientation, U8),
    OEMDEV_FIELD(nPaperSize, I16),
    OEMDEV_FIELD(sizPaper.cx, I16),
    OEMDEV_FIELD(sizPaper.cy, I16),
    OEMDEV_FIELD(rcMargin.left, I16),
    OEMDEV_FIELD(rcMargin.top, I16),
    OEMDEV_FIELD(rcMargin.right, I16),
    OEMDEV_FIELD(rcMargin.bottom, I16),
    OEMDEV_FIELD(byUnitInUserDefPaper, U8),
    OEMDEV_FIELD(sizInUserDefPaperMM.cx, I16),
    OEMDEV_FIELD(sizInUserDefPaperMM.cy, I16),
    OEMDEV_FIELD(sizInUserDefPaperIN.cx, I32),
    OEMDEV_FIELD(sizInUserDefPaperIN.cy, I32),
    OEMDEV_FIELD(nOutPaperSize, I16),
    OEMDEV_FIELD(sizOutPaper.cx, I16),
    OEMDEV_FIELD(sizOutPaper.cy, I16),
    OEMDEV_FIELD(byUnitOutUserDefPaper, U8),
    OEMDEV_FIELD(sizOutUserDefPaperMM.cx, I16),
    OEMDEV_FIELD(sizOutUserDefPaperMM.cy, I16),
    OEMDEV_FIELD(sizOutUserDefPaperIN.cx, I32),
    OEMDEV_FIELD(sizOutUserDefPaperIN.cy, I32),
    OEMDEV_FIELD(bScaleAuto, U8),
    OEMDEV_FIELD(nScale, I16),
    OEMDEV_FIELD(nDefaultSource, I16),
    OEMDEV_FIELD(nMediaType, I16),
    OEMDEV_FIELD(PTInfoAuto.szKey, ANSI),
    OEMDEV_FIELD(PTInfoAuto.nValue, I32),
    OEMDEV_FIELD(PTInfoAuto.nPaperType2, I16),
    OEMDEV_FIELD(PTInfoAuto.nPaperWeight, I16),
    OEMDEV_FIELD(PTInfoAuto.nPaperColor, I16),
    OEMDEV_FIELD(PTInfoAuto.nPaperPrePunched, U8),
    OEMDEV_ARRAY("PTInfoEach[].szKey", PTInfoEach[0].szKey, ANSI, OEMDEV_TRAY_COUNT, sizeof(PTINFO)),
    OEMDEV_ARRAY("PTInfoEach[].nValue", PTInfoEach[0].nValue, I32, OEMDEV_TRAY_COUNT, sizeof(PTINFO)),
    OEMDEV_ARRAY("PTInfoEach[].nPaperType2", PTInfoEach[0].nPaperType2, I16, OEMDEV_TRAY_COUNT,
                 sizeof(PTINFO)),
    OEMDEV_ARRAY("PTInfoEach[].nPaperWeight", PTInfoEach[0].nPaperWeight, I16, OEMDEV_TRAY_COUNT,
                 sizeof(PTINFO)),
    OEMDEV_ARRAY("PTInfoEach[].nPaperColor", PTInfoEach[0].nPaperColor, I16, OEMDEV_TRAY_COUNT,
                 sizeof(PTINFO)),
    OEMDEV_ARRAY("PTInfoEach[].nPaperPrePunched", PTInfoEach[0].nPaperPrePunched, U8, OEMDEV_TRAY_COUNT,
                 sizeof(PTINFO)),
    OEMDEV_FIELD(nCopies, U16),
    OEMDEV_FIELD(bCollate, U8),
    OEMDEV_FIELD(bJobOffset, U8),
    OEMDEV_FIELD(nPrintPosition, U8),
    OEMDEV_FIELD(nOutputMethod, U8),
    OEMDEV_FIELD(nJobNameMode, U8),
    OEMDEV_FIELD(szJobName, WIDE),
    OEMDEV_FIELD(bHidePassword, U8),
    OEMDEV_FIELD(byJobPassword, BYTES),
    OEMDEV_FIELD(nJobPasswordLen, I16),
    OEMDEV_FIELD(bPaperOption1, U8),
    OEMDEV_FIELD(bPaperOption2, U8),
    OEMDEV_FIELD(bUserAuth, U8),
    OEMDEV_FIELD(nBoxHoldType, U8),
    OEMDEV_FIELD(szOVUserName, ANSI),
    OEMDEV_FIELD(szOVUserKey, ANSI),
    OEMDEV_FIELD(bAccountTrack, U8),
    OEMDEV_FIELD(szOVSectionName, ANSI),
    OEMDEV_FIELD(szOVSectionKey, ANSI),
    OEMDEV_FIELD(nServerSetting, I16),
    OEMDEV_FIELD(szTreeDomainName, WIDE),
    OEMDEV_FIELD(szExpenseCode, WIDE),
    OEMDEV_FIELD(byServerPassword, BYTES),
    OEMDEV_FIELD(nServerPasswordLen, I16),
    OEMDEV_FIELD(nFullBleed, I16),
    OEMDEV_FIELD(bNup, U8),
    OEMDEV_FIELD(nNup, U8),
    OEMDEV_FIELD(nPageLayout, U8),
    OEMDEV_FIELD(bNupBorder_ui, U8),
    OEMDEV_FIELD(bPageBorder, U8),
    OEMDEV_FIELD(nPosterMarginLine, U8),
    OEMDEV_FIELD(bRotate180, U8),
    OEMDEV_FIELD(bStopBlankPaper, U8),
    OEMDEV_FIELD(bChapterMode, U8),
    OEMDEV_FIELD(szChapterPage, WIDE),
    OEMDEV_FIELD(nDuplex, U8),
    OEMDEV_FIELD(bMusenToji, U8),
    OEMDEV_FIELD(nBookletOrder, U8),
    OEMDEV_FIELD(bBookletBorder, U8),
    OEMDEV_FIELD(bPrintOrder, U8),
    OEMDEV_FIELD(byNupPages, U8),
    OEMDEV_FIELD(byNupOrder, U8),
    OEMDEV_FIELD(bNupBorder, U8),
    OEMDEV_FIELD(byPosterPages, U8),
    OEMDEV_FIELD(bPosterBorder, U8),
    OEMDEV_FIELD(byBookletOrder, U8),
    OEMDEV_FIELD(wBookletSheets, U16),
    OEMDEV_FIELD(wBookletMargin, U16),
    OEMDEV_FIELD(bBinding, U8),
    OEMDEV_FIELD(nBinding, U8),
    OEMDEV_FIELD(bBindingSame, U8),
    OEMDEV_FIELD(byBindingUnit, U8),
    OEMDEV_FIELD(nBindingUp, I16),
    OEMDEV_FIELD(nBindingDown, I16),
    OEMDEV_FIELD(nBindingUp_Inch, I16),
    OEMDEV_FIELD(nBindingDown_Inch, I16),
    OEMDEV_FIELD(nBindingMode, U8),
    OEMDEV_FIELD(bImgShift, U8),
    OEMDEV_FIELD(byImageShiftUnit, U8),
    OEMDEV_FIELD(nFrontImgShiftX, I16),
    OEMDEV_FIELD(nFrontImgShiftY, I16),
    OEMDEV_FIELD(nBackImgShiftX, I16),
    OEMDEV_FIELD(nBackImgShiftY, I16),
    OEMDEV_FIELD(nFrontImgShiftX_Inch, I16),
    OEMDEV_FIELD(nFrontImgShiftY_Inch, I16),
    OEMDEV_FIELD(nBackImgShiftX_Inch, I16),
    OEMDEV_FIELD(nBackImgShiftY_Inch, I16),
    OEMDEV_FIELD(nFrontImgShiftGap, I16),
    OEMDEV_FIELD(nFrontImgShiftOutOfs, I16),
    OEMDEV_FIELD(nBackImgShiftGap, I16),
    OEMDEV_FIELD(nBackImgShiftOutOfs, I16),
    OEMDEV_FIELD(bStaple, U8),
    OEMDEV_FIELD(nStapleMode, U8),
    OEMDEV_FIELD(bPunch, U8),
    OEMDEV_FIELD(nPunchNum, U8),
    OEMDEV_FIELD(nOutBin, I16),
    OEMDEV_FIELD(nOutputMode, U8),
    OEMDEV_FIELD(bCenterStapleFold, U8),
    OEMDEV_FIELD(bCenterErase, U8),
    OEMDEV_FIELD(bFolding, U8),
    OEMDEV_FIELD(nFoldingMode, U8),
    OEMDEV_FIELD(bTrim, U8),
    OEMDEV_FIELD(bLayout, U8),
    OEMDEV_FIELD(nLayoutMode, U8),
    OEMDEV_FIELD(bPageLoop, U8),
    OEMDEV_FIELD(nPageLoopNum, I16),
    OEMDEV_FIELD(bPileMode, U8),
    OEMDEV_FIELD(bTandem, U8),
    OEMDEV_FIELD(bPerfectBinding, U8),
    OEMDEV_FIELD(bTABImageShift, U8),
    OEMDEV_FIELD(bPaperArrangement, U8),
    OEMDEV_FIELD(nCoverMode, U8),
    OEMDEV_FIELD(nCoverTray, U8),
    OEMDEV_FIELD(bCoverDuplex, U8),
    OEMDEV_FIELD(bCoverTrim, U8),
    OEMDEV_FIELD(nSpinWidth_mm, I16),
    OEMDEV_FIELD(nTABWidth_mm, I16),
    OEMDEV_FIELD(bFrontCover, U8),
    OEMDEV_FIELD(nFrontCoverMode, U8),
    OEMDEV_FIELD(nFrontCoverTray, I16),
    OEMDEV_FIELD(bBackCover, U8),
    OEMDEV_FIELD(nBackCoverMode, U8),
    OEMDEV_FIELD(nBackCoverTray, I16),
    OEMDEV_FIELD(bOHP, U8),
    OEMDEV_FIELD(nOHPMode, U8),
    OEMDEV_FIELD(nOHPTray, I16),
    OEMDEV_FIELD(CoverPrinter.bSeparator, U8),
    OEMDEV_FIELD(CoverPrinter.nSeparatorMode, U8),
    OEMDEV_FIELD(CoverPrinter.nSeparatorTray, I16),
    OEMDEV_FIELD(CoverPrinter.nSeparatorPageSource, U8),
    OEMDEV_FIELD(bWmk, U8),
    OEMDEV_FIELD(wWmkListPos, U16),
    OEMDEV_FIELD(WmkInfo.szKey, ANSI),
    OEMDEV_FIELD(WmkInfo.szWmkTitle, WIDE),
    OEMDEV_FIELD(WmkInfo.szWmkStr, WIDE),
    OEMDEV_FIELD(WmkInfo.szFontName, WIDE),
    OEMDEV_FIELD(WmkInfo.nStyle, I16),
    OEMDEV_FIELD(WmkInfo.wSize, U16),
    OEMDEV_FIELD(WmkInfo.crColor, I32),
    OEMDEV_FIELD(WmkInfo.nAngle, I16),
    OEMDEV_FIELD(WmkInfo.ptWmkPos.x, I32),
    OEMDEV_FIELD(WmkInfo.ptWmkPos.y, I32),
    OEMDEV_FIELD(WmkInfo.ptStrPOS.x, I32),
    OEMDEV_FIELD(WmkInfo.ptStrPOS.y, I32),
    OEMDEV_FIELD(WmkInfo.wFrame, U16),
    OEMDEV_FIELD(WmkInfo.bBkGrnd, U8),
    OEMDEV_FIELD(WmkInfo.bFstPg, U8),
    OEMDEV_FIELD(WmkInfo.bMultiStamp, U8),
    OEMDEV_FIELD(bHeadFooter, U8),
    OEMDEV_FIELD(bNumbering, U8),
    OEMDEV_FIELD(nNumberingType, U8),
    OEMDEV_FIELD(nNumberingDensity, U8),
    OEMDEV_FIELD(nNumberingColor, U8),
    OEMDEV_FIELD(nNumberingMode, U8),
    OEMDEV_FIELD(nNumberingStartNum, I16),
    OEMDEV_FIELD(bDateStamp, U8),
    OEMDEV_FIELD(nDateStampType, U8),
    OEMDEV_FIELD(nDateStampMode, U8),
    OEMDEV_FIELD(bPageStamp, U8),
    OEMDEV_FIELD(nPageStampMode, U8),
    OEMDEV_FIELD(nPageStampStartPage, I16),
    OEMDEV_FIELD(nPageStampStartNum, I16),
    OEMDEV_FIELD(nHFE_DevSetting, I16),
    OEMDEV_FIELD(bHFE_PrintHeader, U8),
    OEMDEV_FIELD(bHFE_PrintFooter, U8),
    OEMDEV_FIELD(dwHFE_StartNumber, I32),
    OEMDEV_FIELD(bHFE_Digit, U8),
    OEMDEV_FIELD(nHFE_PagetoPrint, U8),
    OEMDEV_FIELD(nHFE_TextColor, I16),
    OEMDEV_FIELD(nHFE_HeaderPos, U8),
    OEMDEV_FIELD(nHFE_FooterPos, U8),
    OEMDEV_FIELD(bCopyProtect, U8),
    OEMDEV_FIELD(nCSE_CopyProtectOp, U8),
    OEMDEV_FIELD(byCopyProtectPassword, BYTES),
    OEMDEV_FIELD(nCopyProtectPasswordLen, I16),
    OEMDEV_FIELD(bStamp, U8),
    OEMDEV_FIELD(nStampType, U8),
    OEMDEV_FIELD(nFixedStamp, U8),
    OEMDEV_FIELD(nRecordStamp, U8),
    OEMDEV_FIELD(bTimeDate, U8),
    OEMDEV_FIELD(nDateFormat, U8),
    OEMDEV_FIELD(nTimeFormat, U8),
    OEMDEV_FIELD(nPattern, U8),
    OEMDEV_FIELD(nPatternSize, U8),
    OEMDEV_FIELD(nAngle, I16),
    OEMDEV_FIELD(bSerialNo, U8),
    OEMDEV_FIELD(bDistributionNumber, U8),
    OEMDEV_FIELD(bJobNumber, U8),
    OEMDEV_FIELD(bCompositeMethod, U8),
    OEMDEV_FIELD(nCPE_CP_Placement, U8),
    OEMDEV_FIELD(nCPE_SS_Placement, U8),
    OEMDEV_FIELD(nBackPattern, U8),
    OEMDEV_FIELD(nCPE_CP_Color, I16),
    OEMDEV_FIELD(nCPE_CP_Density, I16),
    OEMDEV_FIELD(nCPE_CP_Contrast, I16),
    OEMDEV_FIELD(nCPE_SS_Color, I16),
    OEMDEV_FIELD(nCPE_SS_Density, I16),
    OEMDEV_FIELD(DateTimePageNo.bDateTime, U8),
    OEMDEV_FIELD(DateTimePageNo.nDT_PagetoPrint, I16),
    OEMDEV_FIELD(DateTimePageNo.nDT_Color, I16),
    OEMDEV_FIELD(DateTimePageNo.nDT_Position, I16),
    OEMDEV_FIELD(DateTimePageNo.bPageNo, U8),
    OEMDEV_FIELD(DateTimePageNo.nPN_StartPage, I32),
    OEMDEV_FIELD(DateTimePageNo.nPN_StartNum, I32),
    OEMDEV_FIELD(DateTimePageNo.nPN_ChapterNum, I32),
    OEMDEV_FIELD(DateTimePageNo.bPN_PageNumFormat, U8),
    OEMDEV_FIELD(DateTimePageNo.bPN_PrintCoverCK, U8),
    OEMDEV_FIELD(DateTimePageNo.nPN_PrintCover, I16),
    OEMDEV_FIELD(DateTimePageNo.nPN_PrintNumColor, I16),
    OEMDEV_FIELD(DateTimePageNo.nPN_PrintNumPos, I16),
    OEMDEV_FIELD(DateTimePageNo.bNumberingPRN, U8),
    OEMDEV_FIELD(DateTimePageNo.nNM_StartNumPRN, I16),
    OEMDEV_FIELD(DateTimePageNo.nNM_DensityPRN, I16),
    OEMDEV_FIELD(DateTimePageNo.nNM_TextSizePRN, I16),
    OEMDEV_FIELD(CP_DateTime.wDateFormat, U16),
    OEMDEV_FIELD(CP_DateTime.bTimeFormat, I32),
    OEMDEV_FIELD(CP_DateTime.wTimeFormat, U16),
    OEMDEV_FIELD(DPE_DateTime.wDateFormat, U16),
    OEMDEV_FIELD(DPE_DateTime.bTimeFormat, I32),
    OEMDEV_FIELD(DPE_DateTime.wTimeFormat, U16),
    OEMDEV_FIELD(dwStartNumber, I32),
    OEMDEV_FIELD(bDigit, I32),
    OEMDEV_FIELD(szCPText, WIDE),
    OEMDEV_FIELD(szCPFontName, WIDE),
    OEMDEV_FIELD(bOverlay, U8),
    OEMDEV_FIELD(nFormListPos, I16),
    OEMDEV_FIELD(bCreateForm, U8),
    OEMDEV_FIELD(szOvlFname_PS, WIDE),
    OEMDEV_FIELD(dwOvlSrcType, I32),
    OEMDEV_FIELD(nOverlay, U8),
    OEMDEV_FIELD(nFormLaying, U8),
    OEMDEV_FIELD(nOverlay_Switch_op, U8),
    OEMDEV_FIELD(DevOvlInfo.bDevOvlSurfacePrint, U8),
    OEMDEV_FIELD(DevOvlInfo.DevOvlSurface.nDevOvlNo, U8),
    OEMDEV_FIELD(DevOvlInfo.DevOvlSurface.nDevOvlColor, U8),
    OEMDEV_FIELD(DevOvlInfo.DevOvlSurface.nDevOvlDensity, U8),
    OEMDEV_FIELD(DevOvlInfo.DevOvlSurface.nDevOvlPlacement, U8),
    OEMDEV_FIELD(DevOvlInfo.bDevOvlBackPrint, U8),
    OEMDEV_FIELD(DevOvlInfo.DevOvlBack.nDevOvlNo, U8),
    OEMDEV_FIELD(DevOvlInfo.DevOvlBack.nDevOvlColor, U8),
    OEMDEV_FIELD(DevOvlInfo.DevOvlBack.nDevOvlDensity, U8),
    OEMDEV_FIELD(DevOvlInfo.DevOvlBack.nDevOvlPlacement, U8),
    OEMDEV_FIELD(DevOvlInfo.bDevOvlSameSurface, U8),
    OEMDEV_FIELD(DevOvlInfo.nDevOvlPages, U8),
    OEMDEV_FIELD(nFormListPos2p, I16),
    OEMDEV_FIELD(bEnable2p, U8),
    OEMDEV_FIELD(nColorMode, U8),
    OEMDEV_FIELD(nColorMatch, U8),
    OEMDEV_FIELD(ColorAdjustMFP.nMatchSettings, U8),
    OEMDEV_FIELD(ColorAdjustMFP.nMatchType, U8),
    OEMDEV_FIELD(ColorAdjustMFP.MatchAll.nType, U8),
    OEMDEV_FIELD(ColorAdjustMFP.MatchAll.nBrightness, I8),
    OEMDEV_FIELD(ColorAdjustMFP.MatchAll.nContrast, I8),
    OEMDEV_FIELD(ColorAdjustMFP.MatchAll.nSaturation, I8),
    OEMDEV_FIELD(ColorAdjustMFP.BalanceAll.nCyan, I8),
    OEMDEV_FIELD(ColorAdjustMFP.BalanceAll.nMagenta, I8),
    OEMDEV_FIELD(ColorAdjustMFP.BalanceAll.nYellow, I8),
    OEMDEV_FIELD(ColorAdjustMFP.BalanceAll.nBlack, I8),
    OEMDEV_FIELD(ColorAdjustMFP.OthersAll.nPureBlack, I8),
    OEMDEV_FIELD(ColorAdjustMFP.OthersAll.nScreen, I8),
    OEMDEV_FIELD(ColorAdjustMFP.OthersAll.nSmoothing, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachText.Match.nType, U8),
    OEMDEV_FIELD(ColorAdjustMFP.EachText.Match.nBrightness, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachText.Match.nContrast, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachText.Match.nSaturation, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachText.Balance.nCyan, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachText.Balance.nMagenta, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachText.Balance.nYellow, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachText.Balance.nBlack, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachText.Others.nPureBlack, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachText.Others.nScreen, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachText.Others.nSmoothing, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachPhoto.Match.nType, U8),
    OEMDEV_FIELD(ColorAdjustMFP.EachPhoto.Match.nBrightness, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachPhoto.Match.nContrast, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachPhoto.Match.nSaturation, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachPhoto.Balance.nCyan, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachPhoto.Balance.nMagenta, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachPhoto.Balance.nYellow, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachPhoto.Balance.nBlack, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachPhoto.Others.nPureBlack, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachPhoto.Others.nScreen, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachPhoto.Others.nSmoothing, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachEtc.nMatchBalance, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachEtc.nScreenSmooth, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachEtcType2.Match.nType, U8),
    OEMDEV_FIELD(ColorAdjustMFP.EachEtcType2.Match.nBrightness, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachEtcType2.Match.nContrast, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachEtcType2.Match.nSaturation, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachEtcType2.Balance.nCyan, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachEtcType2.Balance.nMagenta, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachEtcType2.Balance.nYellow, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachEtcType2.Balance.nBlack, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachEtcType2.Others.nPureBlack, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachEtcType2.Others.nScreen, I8),
    OEMDEV_FIELD(ColorAdjustMFP.EachEtcType2.Others.nSmoothing, I8),
    OEMDEV_FIELD(nMonoDensity, I8),
    OEMDEV_FIELD(nMonoBrightness, I8),
    OEMDEV_FIELD(nMonoContrast, I8),
    OEMDEV_FIELD(nSelectTwoColors, U8),
    OEMDEV_FIELD(ColorICM.nMethod, U8),
    OEMDEV_FIELD(ColorICM.nIntent, U8),
    OEMDEV_FIELD(byResolution, U8),
    OEMDEV_FIELD(nResoH, I16),
    OEMDEV_FIELD(nResoV, I16),
    OEMDEV_FIELD(nResoHV, I16),
    OEMDEV_FIELD(nBitsPixel, I16),
    OEMDEV_FIELD(nColorPattern, U8),
    OEMDEV_FIELD(nCompressMode, U8),
    OEMDEV_FIELD(bGlossyMode, U8),
    OEMDEV_FIELD(bTonerSave, U8),
    OEMDEV_FIELD(bPoint4Char, U8),
    OEMDEV_FIELD(bDiminBarcode, U8),
    OEMDEV_FIELD(bColorSeparation, U8),
    OEMDEV_FIELD(bSmoothing, U8),
    OEMDEV_FIELD(nSmoothing, U8),
    OEMDEV_FIELD(bDraftPrint, U8),
    OEMDEV_FIELD(bThinning, U8),
    OEMDEV_FIELD(nThinning, U8),
    OEMDEV_FIELD(bPrintBlack, U8),
    OEMDEV_FIELD(nPrintBlack, U8),
    OEMDEV_FIELD(bEdgeType, U8),
    OEMDEV_FIELD(nEdgeType, U8),
    OEMDEV_FIELD(bAutoTrapping, U8),
    OEMDEV_FIELD(bBlackOverPrint, U8),
    OEMDEV_FIELD(nBlackOverPrint, U8),
    OEMDEV_FIELD(ColorImage.nColorChg, U8),
    OEMDEV_FIELD(ColorImage.nScreen, U8),
    OEMDEV_FIELD(ColorImage.nMkBlack, U8),
    OEMDEV_FIELD(ColorImage.nDestProfile, U8),
    OEMDEV_FIELD(ColorChar.nColorChg, U8),
    OEMDEV_FIELD(ColorChar.nScreen, U8),
    OEMDEV_FIELD(ColorChar.nMkBlack, U8),
    OEMDEV_FIELD(ColorChar.nDestProfile, U8),
    OEMDEV_FIELD(ColorGraphics.nColorChg, U8),
    OEMDEV_FIELD(ColorGraphics.nScreen, U8),
    OEMDEV_FIELD(ColorGraphics.nMkBlack, U8),
    OEMDEV_FIELD(ColorGraphics.nDestProfile, U8),
    OEMDEV_FIELD(nColorGraphics, U8),
    OEMDEV_FIELD(nSimProfileMode, I16),
    OEMDEV_FIELD(SimProfile.szProfileName, WIDE),
    OEMDEV_FIELD(SimProfile.szDownloadName, WIDE),
    OEMDEV_FIELD(SimProfile.dwSrcType, I32),
    OEMDEV_FIELD(nDestProfileMode, I16),
    OEMDEV_FIELD(DestProfile.szProfileName, WIDE),
    OEMDEV_FIELD(DestProfile.szDownloadName, WIDE),
    OEMDEV_FIELD(DestProfile.dwSrcType, I32),
    OEMDEV_FIELD(dwProfSrcType, I32),
    OEMDEV_FIELD(nCommonRGBColor, I16),
    OEMDEV_FIELD(nImageRGBColor, I16),
    OEMDEV_FIELD(nCharRGBColor, I16),
    OEMDEV_FIELD(nGraphicsRGBColor, I16),
    OEMDEV_FIELD(CharRGBSc.szProfileName, WIDE),
    OEMDEV_FIELD(CharRGBSc.szDownloadName, WIDE),
    OEMDEV_FIELD(CharRGBSc.dwSrcType, I32),
    OEMDEV_FIELD(ImageRGBSc.szProfileName, WIDE),
    OEMDEV_FIELD(ImageRGBSc.szDownloadName, WIDE),
    OEMDEV_FIELD(ImageRGBSc.dwSrcType, I32),
    OEMDEV_FIELD(GraphRGBSc.szProfileName, WIDE),
    OEMDEV_FIELD(GraphRGBSc.szDownloadName, WIDE),
    OEMDEV_FIELD(GraphRGBSc.dwSrcType, I32),
    OEMDEV_FIELD(nCharDestColor, I16),
    OEMDEV_FIELD(nImageDestColor, I16),
    OEMDEV_FIELD(nGraphDestColor, I16),
    OEMDEV_FIELD(CharDestSc.szProfileName, WIDE),
    OEMDEV_FIELD(CharDestSc.szDownloadName, WIDE),
    OEMDEV_FIELD(CharDestSc.dwSrcType, I32),
    OEMDEV_FIELD(ImageDestSc.szProfileName, WIDE),
    OEMDEV_FIELD(ImageDestSc.szDownloadName, WIDE),
    OEMDEV_FIELD(ImageDestSc.dwSrcType, I32),
    OEMDEV_FIELD(GraphDestSc.szProfileName, WIDE),
    OEMDEV_FIELD(GraphDestSc.szDownloadName, WIDE),
    OEMDEV_FIELD(GraphDestSc.dwSrcType, I32),
    OEMDEV_FIELD(bImageEdgeEnhance, U8),
    OEMDEV_FIELD(bCharEdgeEnhance, U8),
    OEMDEV_FIELD(bGraphEdgeEnhance, U8),
    OEMDEV_FIELD(bMatchPaperColor, U8),
    OEMDEV_FIELD(nSimCMYKGray, I16),
    OEMDEV_FIELD(nJpegCompressRatio, U8),
    OEMDEV_FIELD(nJpegSamplingRate, U8),
    OEMDEV_FIELD(nTTFont, U8),
    OEMDEV_FIELD(nFontDownLoad, U8),
    OEMDEV_ARRAY("SubTTFontName[]", SubTTFontName[0], ANSI, OEMDEV_SUBFONT_ROWS,
                 sizeof(((OEMDEV*)nullptr)->SubTTFontName[0])),
    OEMDEV_ARRAY("bySubPrnFontIndex[]", bySubPrnFontIndex[0], U8, OEMDEV_SUBFONT_ROWS,
                 sizeof(((OEMDEV*)nullptr)->bySubPrnFontIndex[0])),
    OEMDEV_ARRAY("SubPrnFontName[]", SubPrnFontName[0], ANSI, OEMDEV_SUBFONT_ROWS,
                 sizeof(((OEMDEV*)nullptr)->SubPrnFontName[0])),
    OEMDEV_FIELD(SubFontEntryNum, U16),
    OEMDEV_ARRAY("SubTTFontNameNumber[]", SubTTFontNameNumber[0], I32, OEMDEV_SUBFONT_ROWS,
                 sizeof(((OEMDEV*)nullptr)->SubTTFontNameNumber[0])),
    OEMDEV_FIELD(bPPTRmvWhiteBkg, I32),
    OEMDEV_FIELD(bRectOutMode, U8),
    OEMDEV_FIELD(b2ColorGradation, U8),
    OEMDEV_FIELD(bChkBlankRatio, U8),
    OEMDEV_FIELD(nChkBlankRatio, U8),
    OEMDEV_FIELD(nUserAuthentication, U8),
    OEMDEV_FIELD(nAccountTrack, U8),
    OEMDEV_FIELD(nEmailNotify, U8),
    OEMDEV_FIELD(szEmailAddress, WIDE),
    OEMDEV_FIELD(nUserAuthMode, U8),
    OEMDEV_FIELD(szAuthUserName, WIDE),
    OEMDEV_FIELD(byAuthPassword, BYTES),
    OEMDEV_FIELD(nAuthPasswordLen, I16),
    OEMDEV_FIELD(szDepartmentName, WIDE),
    OEMDEV_FIELD(byDepartmentPassword, BYTES),
    OEMDEV_FIELD(nDepartmentPasswordLen, I16),
    OEMDEV_FIELD(szAccessNumber, ANSI),
    OEMDEV_FIELD(nAuthOption, U8),
    OEMDEV_FIELD(nLowDensity, U8),
    OEMDEV_FIELD(sizServerPaper.cx, I16),
    OEMDEV_FIELD(sizServerPaper.cy, I16),
    OEMDEV_FIELD(byRenderOption, U8),
    OEMDEV_FIELD(byFontCacheMax, U8),
    OEMDEV_FIELD(nPresetKind, U8),
    OEMDEV_FIELD(szPresetName, WIDE),
    OEMDEV_FIELD(szProcessName, WIDE),
    OEMDEV_FIELD(dwProcessVersion, U32),
    OEMDEV_FIELD(byPrinterConnection, U8),
    OEMDEV_FIELD(dwOsMajorVersion, U32),
    OEMDEV_FIELD(dwOsMinorVersion, U32),
    OEMDEV_FIELD(dwOsPlatformId, U32),
    OEMDEV_FIELD(dwCheckSum, U32),
};

#undef OEMDEV_FIELD
#undef OEMDEV_NAMED
#undef OEMDEV_ARRAY
#undef OEMDEV_MEMBER_SIZE

// Derived from the table, so adding or removing a row needs no second edit.
constexpr DWORD kFieldCount = sizeof(kFields) / sizeof(kFields[0]);

// Every number has the width of its type, and every field lies inside the record.
constexpr BOOL WidthsMatchTypes() {
    // The whole loop runs in the compiler, through the static_assert below, so a table error stops
    // the build and costs nothing at run time. It stops at the first bad row without telling which
    // one it was. After a failure, look first at the rows edited last and at members whose type
    // has changed in OEMDEV.
    for (const OEMDEVFIELD& f : kFields) {
        // Every branch of the switch sets this again. The initial value is there because, before
        // C++20, a constexpr function may not declare a local variable without initialising it.
        DWORD cbWant = 0;
        switch (f.wType) {
        // Signed and unsigned types share a case, since only the width can be compared with
        // sizeof. Whether the member is really signed is left to whoever writes the row.
        case OEMDEVFIELD_U8:
        case OEMDEVFIELD_I8:
            cbWant = 1;
            break;
        case OEMDEVFIELD_U16:
        case OEMDEVFIELD_I16:
            cbWant = 2;
            break;
        case OEMDEVFIELD_U32:
        case OEMDEVFIELD_I32:
            cbWant = 4;
            break;
        // A handle row must span eight bytes, so a record in which hPrinter took only four would
        // fail the build.
        case OEMDEVFIELD_HANDLE:
            cbWant = 8;
            break;
        // Text and byte fields have no fixed width, so the row's size is compared with itself and
        // passes. Only the stride and end checks still apply to them. A new numeric type also
        // lands here until it gets its own case, and its width would then go unchecked.
        default:
            cbWant = f.cbSize;
            break;
        }
        DWORD nCount = f.nCount;
        // The end of the last element: an offset of 100 with three elements of 2 bytes at stride 8
        // ends at 100 + 2 * 8 + 2 = 118. For a single field this is just offset plus size. A count
        // of 0 makes the subtraction wrap, which is defined for unsigned numbers, and such a row
        // is refused by the count test that follows.
        DWORD cbEnd = f.wOffset + (nCount - 1) * f.cbStride + f.cbSize;
        // A stride shorter than the element would make neighbours overlap. Single fields are
        // exempt because their stride is 0. Ending exactly at OEMDEV_SIZE is allowed, since cbEnd
        // is the first byte after the field.
        if (f.cbSize != cbWant || nCount == 0 || (nCount > 1 && f.cbStride < f.cbSize) ||
            cbEnd > OEMDEV_SIZE) {
            return FALSE;
        }
    }
    return TRUE;
}
// FindOemDevField relies on this: it does no bounds check of its own when it works out an offset.
static_assert(WidthsMatchTypes(), "an OEMDEV field map row disagrees with the record");

// Compares a name with a row's name; "[]" in the row takes a decimal index below the row's count.
BOOL MatchName(const OEMDEVFIELD& f, LPCSTR pszName, DWORD* pdwIndex) {
    // p walks the row's name and q the caller's. They move in step except at an index, where the
    // row has two characters and the caller may have several. The index is reset up front, so a
    // row without "[]" reports 0. It can already be set when a later character fails to match, so
    // it means something only if the result is TRUE.
    LPCSTR p = f.pszName;
    LPCSTR q = pszName;
    *pdwIndex = 0;
    while (*p != 0) {
        // Reading p[1] is fine here, because p[0] is a bracket and so at least the terminator
        // follows it.
        if (p[0] == '[' && p[1] == ']') {
            if (*q != '[') {
                return FALSE;
            }
            ++q;
            // At least one digit is required, so the row's own spelling "[]" is not accepted from
            // a caller, nor is a sign or a blank. A leading zero is refused too: "[0]" passes,
            // "[00]" and "[07]" do not. Each element thus has a single spelling of its index.
            if (*q < '0' || *q > '9' || (q[0] == '0' && q[1] >= '0' && q[1] <= '9')) {
                return FALSE;
            }
            DWORD dwIndex = 0;
            while (*q >= '0' && *q <= '9') {
                // Builds the number digit by digit: "12" gives 1, then 1 * 10 + 2 = 12.
                dwIndex = dwIndex * 10 + static_cast<DWORD>(*q - '0');
                // Tested after every digit and not once at the end, so a very long number is
                // refused as soon as it reaches the count and has no chance to wrap round to a
                // small valid index. With a count of 5, "12" passes at 1 and is refused at 12.
                if (dwIndex >= f.nCount) {
                    return FALSE;
                }
                ++q;
            }
            // Catches both a name that ends inside the brackets and a stray character after the
            // digits, such as "[3x]".
            if (*q != ']') {
                return FALSE;
            }
            *pdwIndex = dwIndex;
            // The row moves past both brackets, but the caller's name only past the closing one,
            // as its opening bracket and digits are already consumed. The continue skips the
            // letter comparison and lets the loop test the row's next character, which is the
            // terminator for rows such as "SubTTFontName[]".
            p += 2;
            q += 1;
            continue;
        }
        CHAR a = *p, b = *q;
        // Folds only the letters A to Z, by arithmetic: 'S' is 83, and 83 - 65 + 97 = 115 is 's'.
        // The result does not depend on the thread or system locale, so a settings file is read
        // the same way everywhere. Dots, underscores and digits must match exactly.
        if (a >= 'A' && a <= 'Z')
            a = static_cast<CHAR>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<CHAR>(b - 'A' + 'a');
        // Stops a caller's name that is shorter than the row's: "sizPaper" against "sizPaper.cx"
        // fails at the dot. It also keeps q from ever moving past its terminator.
        if (b == 0 || a != b) {
            return FALSE;
        }
        ++p;
        ++q;
    }
    // The row's name is used up, so the caller's must be too. Without this test "bNupBorder_ui"
    // would be accepted by the row "bNupBorder", as the row's name is a prefix of it.
    return *q == 0;
}

} // namespace

// Returns the static table itself, which lives as long as the module and must not be freed. The
// count is optional. A caller that walks the table must expand array rows itself: element i lies
// at wOffset + i * cbStride for i below nCount, and the "[]" in the name stands for that index.
const OEMDEVFIELD* GetOemDevFieldTable(DWORD* pdwCount) {
    if (pdwCount != NULL) {
        *pdwCount = kFieldCount;
    }
    return kFields;
}

// Turns a settings name into the place, size and type of the bytes within an OEMDEV. It reads and
// writes no record itself, so the caller applies the offset to its own copy and converts by type.
// On FALSE, pInfo is left untouched and should not be used.
BOOL FindOemDevField(LPCSTR pszName, OEMDEVFIELDINFO* pInfo) {
    if (pszName == NULL || pInfo == NULL) {
        return FALSE;
    }
    // A linear search with a full name comparison per row. The order of the rows affects only the
    // time taken, as long as no two names are equal when case is ignored.
    for (const OEMDEVFIELD& f : kFields) {
        // Declared inside the loop, so an index left over from a partly matching row is not
        // carried into the next one.
        DWORD dwIndex = 0;
        if (MatchName(f, pszName, &dwIndex)) {
            // For a row at offset 100 with stride 40, index 2 gives 100 + 2 * 40 = 180. MatchName
            // keeps the index below the row's count and the compile-time check covers the last
            // element, so the result lies inside the record.
            pInfo->dwOffset = f.wOffset + dwIndex * f.cbStride;
            // The size of one element in bytes, not of the whole array. For wide text it must be
            // divided by sizeof(WCHAR) to get the capacity in characters, which includes the
            // terminator.
            pInfo->cbSize = f.cbSize;
            pInfo->dwType = f.wType;
            return TRUE;
        }
    }
    // Reached for an unknown name as well as for a known array with a missing, malformed or too
    // large index; the caller can't tell these apart.
    return FALSE;
}
