// One contact sheet of the page view's pictures, to look at: quality previews, the printer picture of the
// driver's device library inside its frame, the icon panel and the size caption.
#include "view_fixture.hpp"

#include <testkit/gdi.hpp>

#include "printer/custpaperlists.h"

namespace {

using viewtest::ViewTest;

TEST_F(ViewTest, ContactSheetOfTheViewPictures) {
    constexpr int kCellW = 230, kCellH = 200;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP sheet = CreateCompatibleBitmap(screen, 4 * kCellW, 2 * kCellH);
    HGDIOBJ old = SelectObject(dc, sheet);
    RECT all{0, 0, 4 * kCellW, 2 * kCellH};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    HDC cell = CreateCompatibleDC(screen);
    HBITMAP cellBitmap = CreateCompatibleBitmap(screen, 212, 179);
    HGDIOBJ oldCell = SelectObject(cell, cellBitmap);
    const RECT item{0, 0, 212, 179};
    auto put = [&](int index) {
        BitBlt(dc, (index % 4) * kCellW + 9, (index / 4) * kCellH + 10, 212, 179, cell, 0, 0, SRCCOPY);
    };
    OEMDEV* d = core_.Oem();

    struct Quality {
        BYTE mode, match, pair;
    } qualities[] = {{0, 0, 0}, {1, 7, 0}, {2, 3, 6}};
    int index = 0;
    for (const Quality& q : qualities) {
        d->nColorMode = q.mode, d->nColorMatch = q.match, d->nSelectTwoColors = q.pair;
        View_DrawQualityPreview(cell, &item, core_.Ctx(), FALSE);
        put(index++);
    }

    // The printer picture of the driver folder's device library, on a document page.
    FreeDDProcLib();
    LoadDDProcLib(images_);
    ASSERT_NE(GetDDProc(DDPROC_DrawPrinterView), nullptr);
    SheetWork_SetInt(UiGetSheetWork(core_.Ctx()), SHEETWORK_VIEW_TOGGLE, 1);
    d->nDefaultSource = 258;
    d->nOutBin = 273;
    FillRect(cell, &item, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    View_PaintPreview(100, nullptr, cell, &item, core_.Ctx(), 0);
    testkit::Picture printer = testkit::Snapshot(cell);
    int inked = 0;
    for (int y = 10; y < 169; y++)
        for (int x = 10; x < 202; x++)
            inked += printer.At(x, y) != RGB(255, 255, 255);
    EXPECT_GT(inked, 1000);
    put(index++);

    // The panel of a model with every feature shown, covers and a watermark on.
    CMNDCFEATURE& f = GetCmnDcData()->Feature;
    f.fgJobRetention = f.fgImageShift = f.fgChapter = f.fgSeparatePagePrint = f.fgOHP_Interleave = 1;
    f.fgOverlay = f.fgUserAuthentication = f.fgAccountTrackSetting = f.fgDateTimePage = 1;
    f.fgHeaderFooterNumber_HeaderFooter = 1;
    f.nCopyProtect = 256;
    d->bFrontCover = 1, d->nFrontCoverMode = 2, d->bBackCover = 1, d->nBackCoverMode = 1, d->bWmk = 1;
    d->nOutputMethod = 3, d->bImgShift = 1, d->nColorMode = 0, d->nColorMatch = 2, d->bHeadFooter = 1;
    OpenSheet(reinterpret_cast<LPARAM>(core_.record.Bytes()), {100});
    View_PaintSettingsPanel(cell, &item, testkit::Ui::CurrentPage(sheet_), nullptr);
    put(index++);

    // The caption of a custom paper printed on A4, over a dark band.
    PAPERLISTITEM list[2] = {};
    list[0].cbSize = sizeof(PAPERLISTITEM);
    std::strcpy(list[0].szKey, "Custom1");
    list[0].nPaperId = 512;
    std::char_traits<char16_t>::copy(list[0].szName, u"Postcard Long Name For Its Width", 33);
    list[0].nWidth = 1000, list[0].nLength = 1480;
    CustPaper_SetSheetLists(core_.Ctx(), list, 1, list, 1);
    d->nPaperSize = 512, d->nOutPaperSize = 9, d->nCopies = 12;
    HBRUSH dark = CreateSolidBrush(RGB(40, 60, 90));
    FillRect(cell, &item, dark);
    LOGFONTW lf{};
    lf.lfHeight = -11;
    std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 6);
    const RECT band{0, 0, 212, 60};
    View_DrawSizeCaption(cell, &band, core_.Ctx(), &lf, FALSE);
    put(index++);
    DeleteObject(dark);

    EXPECT_TRUE(testkit::SavePng(dc, "view-contact-sheet.png"));
    SelectObject(cell, oldCell);
    DeleteObject(cellBitmap);
    DeleteDC(cell);
    SelectObject(dc, old);
    DeleteObject(sheet);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

} // namespace
