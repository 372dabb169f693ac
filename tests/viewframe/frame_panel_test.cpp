// The settings icon panel: the icon and tooltip of each feature cell from the settings and the model, the
// cells a model shows, and the icons drawn into their cells with their tooltips.
#include "view_fixture.hpp"

#include "dib_reader.hpp"

#include <testkit/gdi.hpp>

#include "stamps/hfdevlist.h"

namespace {

using sheettest::CoreSheet;
using sheettest::PluginDocSheet;
using viewtest::Dib;
using viewtest::LoadDibResource;
using viewtest::MaskedOnWhite;
using viewtest::ViewTest;

// What a cell must hold: the image ids in drawing order, bottom layer first, and the message ids
// of its tooltip lines from top to bottom.
struct Expected {
    std::vector<WORD> images;
    std::vector<INT> hints;
};

class PanelTest : public ViewTest {
protected:
    // feature_ points at the live model record, not at a copy, so a test changes what the panel
    // shows by writing through it.
    void SetUp() override {
        ViewTest::SetUp();
        feature_ = &GetCmnDcData()->Feature;
    }
    // The cell at (row, column), or none.
    std::optional<Expected> Cell(LPCPROPSHEETPAGEW ctx, const OEMDEV* d, int row, int column) {
        // The array has room for the largest panel; only the first n entries are filled and may be
        // read.
        VIEWPANELCELL cells[VIEWPANEL_MAX_CELLS];
        const INT n = View_GetPanelCells(ctx, d, cells);
        for (INT i = 0; i < n; i++)
            if (cells[i].nRow == row && cells[i].nColumn == column) {
                Expected e;
                for (INT k = 0; k < cells[i].nLayers; k++) {
                    e.images.push_back(cells[i].awImage[k]);
                    // An icon's mask normally has the id after its image, and each lookup checks
                    // this along the way. The watermark icon 909 uses mask 906, so the watermark
                    // test reads that cell from the array instead of calling this helper.
                    EXPECT_EQ(cells[i].awMask[k], cells[i].awImage[k] + 1) << cells[i].awImage[k];
                }
                e.hints.assign(cells[i].anHint, cells[i].anHint + cells[i].nHints);
                return e;
            }
        // No entry at this position means the model doesn't show the cell, which callers must tell
        // apart from a cell whose feature is off.
        return std::nullopt;
    }
    CMNDCFEATURE* feature_ = nullptr;
};

// The back cover is drawn first, then the base, then the front cover, while the tips name the
// front first. Front mode 4 with back mode 1 gives 867, 873, 877 and tips 104, 109. With both
// covers off the single icon 871 stands for them, still with two tips. The unknown front mode 9
// adds neither a layer nor a tip, so only the back cover's tip 111 is left.
TEST_F(PanelTest, CoversAreLayeredBackBaseFrontWithTwoTips) {
    struct Case {
        BYTE front, frontMode, back, backMode;
        Expected e;
    } cases[] = {
        {1, 2, 0, 0, {{873, 879}, {106, 108}}},      {0, 0, 0, 0, {{871}, {103, 108}}},
        {1, 4, 1, 1, {{867, 873, 877}, {104, 109}}}, {1, 3, 1, 5, {{869, 873, 879}, {107, 110}}},
        {1, 5, 1, 3, {{869, 873, 879}, {105, 112}}}, {1, 9, 1, 2, {{869, 873}, {111}}},
    };
    for (const Case& c : cases) {
        OEMDEV* d = core_.Oem();
        // All four fields are written in each round, so nothing carries over from the case before.
        d->bFrontCover = c.front, d->nFrontCoverMode = c.frontMode, d->bBackCover = c.back,
        d->nBackCoverMode = c.backMode;
        auto cell = Cell(core_.Ctx(), d, 1, 0);
        ASSERT_TRUE(cell.has_value());
        EXPECT_EQ(cell->images, c.e.images) << int(c.frontMode) << "/" << int(c.backMode);
        EXPECT_EQ(cell->hints, c.e.hints) << int(c.frontMode) << "/" << int(c.backMode);
    }
}

TEST_F(PanelTest, OutputMethodColourAndStampIcons) {
    feature_->fgJobRetention = 1;
    feature_->fgDateTimePage = 1;
    // Different settings may share a picture: methods 3 and 17 both give 803 under 811 with tip 4.
    // Methods 0, 3, 9 and 17 draw on base 803, whereas method 11 replaces it with 1086.
    struct Case {
        const char* name;
        // The setter gets the settings and the model's features, since some icons depend on both.
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*set)(OEMDEV*, CMNDCFEATURE*);
        int row, column;
        Expected e;
    } cases[] = {
        {"method 3", [](OEMDEV* d, CMNDCFEATURE*) { d->nOutputMethod = 3; }, 0, 0, {{803, 811}, {4}}},
        {"method 17", [](OEMDEV* d, CMNDCFEATURE*) { d->nOutputMethod = 17; }, 0, 0, {{803, 811}, {4}}},
        {"method 9", [](OEMDEV* d, CMNDCFEATURE*) { d->nOutputMethod = 9; }, 0, 0, {{803, 815}, {6}}},
        {"method 11", [](OEMDEV* d, CMNDCFEATURE*) { d->nOutputMethod = 11; }, 0, 0, {{1086}, {9}}},
        {"method 0", [](OEMDEV* d, CMNDCFEATURE*) { d->nOutputMethod = 0; }, 0, 0, {{803}, {1}}},
        {"form creation",
         [](OEMDEV* d, CMNDCFEATURE* f) {
             // Form creation takes the cell over: although output method 2 is set as well, only
             // icon 801 with tip 8 is expected.
             f->nOverlay_DlgType = 1, d->bCreateForm = 1, d->nOutputMethod = 2;
         },
         0,
         0,
         {{801}, {8}}},
        {"grey matching 7",
         [](OEMDEV* d, CMNDCFEATURE*) { d->nColorMode = 1, d->nColorMatch = 7; },
         2,
         0,
         {{930}, {187}}},
        {"colour matching 3",
         [](OEMDEV* d, CMNDCFEATURE*) { d->nColorMode = 4, d->nColorMatch = 3; },
         2,
         0,
         {{924}, {163}}},
        {"colour matching 12",
         [](OEMDEV* d, CMNDCFEATURE*) { d->nColorMode = 0, d->nColorMatch = 12; },
         2,
         0,
         {{910}, {160}}},
        {"date type 4, date and page",
         [](OEMDEV* d, CMNDCFEATURE* f) {
             // Under dialog type 4 the picture shows only on or off, and the tip tells the cases
             // apart: date with page number gives 11128 with tip 216, numbering alone the same
             // picture with tip 215. Under type 1 date and page number have pictures of their own.
             f->nDateTimePage_DlgType = 4, d->DateTimePageNo.bDateTime = 1, d->DateTimePageNo.bPageNo = 1;
         },
         2,
         3,
         {{11128}, {216}}},
        {"date type 4, numbering only",
         [](OEMDEV* d, CMNDCFEATURE* f) {
             f->nDateTimePage_DlgType = 4, d->DateTimePageNo.bNumberingPRN = 1;
         },
         2,
         3,
         {{11128}, {215}}},
        {"date type 4, nothing",
         [](OEMDEV*, CMNDCFEATURE* f) { f->nDateTimePage_DlgType = 4; },
         2,
         3,
         {{11126}, {212}}},
        {"date only",
         [](OEMDEV* d, CMNDCFEATURE* f) { f->nDateTimePage_DlgType = 1, d->DateTimePageNo.bDateTime = 1; },
         2,
         3,
         {{11130}, {231}}},
        {"page only",
         [](OEMDEV* d, CMNDCFEATURE* f) { f->nDateTimePage_DlgType = 1, d->DateTimePageNo.bPageNo = 1; },
         2,
         3,
         {{11124}, {230}}},
    };
    // Taken after the two features above are switched on, so that each case starts from a model
    // that shows these cells.
    const CMNDCFEATURE saved = *feature_;
    for (const Case& c : cases) {
        // The setters write only the fields they need. Without the reset, the date flag of one
        // case would still be set in "page only" and change its icon.
        std::memset(core_.Oem(), 0, sizeof(OEMDEV));
        *feature_ = saved;
        c.set(core_.Oem(), feature_);
        auto cell = Cell(core_.Ctx(), core_.Oem(), c.row, c.column);
        ASSERT_TRUE(cell.has_value()) << c.name;
        EXPECT_EQ(cell->images, c.e.images) << c.name;
        EXPECT_EQ(cell->hints, c.e.hints) << c.name;
    }
}

TEST_F(PanelTest, WatermarkOverlayAndCopyProtection) {
    OEMDEV* d = core_.Oem();
    feature_->fgOverlay = 0;
    d->bWmk = 1;
    d->WmkInfo.bBkGrnd = 1;
    VIEWPANELCELL cells[VIEWPANEL_MAX_CELLS];
    INT n = View_GetPanelCells(core_.Ctx(), d, cells);
    // The lambda refers to cells and n themselves, so it searches whatever the last fill left
    // there. Its result points into the array, so it has to be looked up again after each new
    // fill.
    auto find = [&](int r, int c) -> const VIEWPANELCELL* {
        for (INT i = 0; i < n; i++)
            if (cells[i].nRow == r && cells[i].nColumn == c)
                return &cells[i];
        return nullptr;
    };
    const VIEWPANELCELL* w = find(1, 3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->awImage[0], 909);
    EXPECT_EQ(w->awMask[0], 906);
    EXPECT_EQ(w->anHint[0], 151);

    // A booklet on a host's sheet of a model with booklets: the watermark counts as off.
    PluginDocSheet host;
    host.oem->bWmk = 1;
    host.oem->nDuplex = 3;
    feature_->fgBookletPrint = 1;
    n = View_GetPanelCells(host.Ctx(), host.oem.get(), cells);
    w = find(1, 3);
    ASSERT_NE(w, nullptr);
    // The watermark flag is still 1 in the host's settings, yet the cell must show the icon and
    // tip for off.
    EXPECT_EQ(w->awImage[0], 907);
    EXPECT_EQ(w->anHint[0], 150);

    // With overlays of type 2: watermark on and overlay switch 3.
    feature_->fgOverlay = 1;
    feature_->nOverlay_DlgType = 2;
    d->nOverlay_Switch_op = 3;
    // When the model has overlays of this type, watermark and overlay share the cell (1, 3), and
    // one combined icon stands for both instead of two layers.
    auto cell = Cell(core_.Ctx(), d, 1, 3);
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(cell->images, std::vector<WORD>{11120});
    EXPECT_EQ(cell->hints, std::vector<INT>{244});
    d->nOverlay_Switch_op = 4; // form creation
    d->bWmk = 0;
    cell = Cell(core_.Ctx(), d, 1, 3);
    EXPECT_EQ(cell->images, std::vector<WORD>{11116});
    EXPECT_EQ(cell->hints, std::vector<INT>{238});

    // Copy protection only for the value 256.
    feature_->nCopyProtect = 1;
    // The value 1 is nonzero but must not bring up the cell, so a plain truth test of the feature
    // would be wrong here.
    EXPECT_FALSE(Cell(core_.Ctx(), d, 1, 4).has_value());
    feature_->nCopyProtect = 256;
    d->bCopyProtect = 1;
    d->bCompositeMethod = 1;
    cell = Cell(core_.Ctx(), d, 1, 4);
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(cell->images, std::vector<WORD>{11110});
    EXPECT_EQ(cell->hints, std::vector<INT>{250});
}

// Without the device flag bHeadFooter alone decides the icon. With it, the chosen entry of the
// device table does, unless the list is marked empty, which has its own tip 229.
TEST_F(PanelTest, HeaderAndFooterFollowTheDeviceList) {
    feature_->fgHeaderFooterNumber_HeaderFooter = 1;
    OEMDEV* d = core_.Oem();
    PSHEETWORK work = UiGetSheetWork(core_.Ctx());
    d->bHeadFooter = 1;
    EXPECT_EQ(Cell(core_.Ctx(), d, 2, 4)->images, std::vector<WORD>{11138});
    SheetWork_SetInt(work, SHEETWORK_HF_DEVICE, 1);
    SheetWork_SetInt(work, SHEETWORK_HF_LISTEMPTY, 1);
    EXPECT_EQ(Cell(core_.Ctx(), d, 2, 4)->hints, std::vector<INT>{229});
    SheetWork_SetInt(work, SHEETWORK_HF_LISTEMPTY, 0);
    HFDEVENTRY* table = Hf_GetDeviceTable(core_.Ctx());
    ASSERT_NE(table, nullptr);
    // The table outlives this test's settings, so it is cleared before use and again at the end;
    // leftover bytes would count as a header or footer.
    std::memset(table, 0, sizeof(HFDEVENTRY) * HFDEV_ENTRIES);
    // Setting numbers start at 1, so setting 3 reads table[2]. One nonzero header byte is enough
    // for the header icon 11136, and the footer switch then turns it into 11138.
    table[2].abHeader[3] = 1;
    d->nHFE_DevSetting = 3;
    auto cell = Cell(core_.Ctx(), d, 2, 4);
    EXPECT_EQ(cell->images, std::vector<WORD>{11136});
    EXPECT_EQ(cell->hints, std::vector<INT>{236});
    d->bHFE_PrintFooter = 1;
    EXPECT_EQ(Cell(core_.Ctx(), d, 2, 4)->images, std::vector<WORD>{11138});
    // A setting number outside the device's 20 reads no entry.
    d->bHFE_PrintFooter = 0;
    d->nHFE_DevSetting = 21;
    EXPECT_EQ(Cell(core_.Ctx(), d, 2, 4)->images, std::vector<WORD>{11132});
    std::memset(table, 0, sizeof(HFDEVENTRY) * HFDEV_ENTRIES);
}

// Cells keep fixed places: when the whole first row is missing, the others don't move up. With
// only image shift back on, its cell is still in column 1 and does not slide into the free column
// 0.
TEST_F(PanelTest, AModelWithoutRetentionShiftAndChaptersHasAnEmptyFirstRow) {
    feature_->fgJobRetention = 0;
    feature_->fgImageShift = 0;
    feature_->fgChapter = 0;
    VIEWPANELCELL cells[VIEWPANEL_MAX_CELLS];
    const INT n = View_GetPanelCells(core_.Ctx(), core_.Oem(), cells);
    ASSERT_GE(n, 2);
    for (INT i = 0; i < n; i++)
        EXPECT_NE(cells[i].nRow, 0);
    feature_->fgImageShift = 1;
    core_.Oem()->bImgShift = 1;
    EXPECT_EQ(Cell(core_.Ctx(), core_.Oem(), 0, 1)->images, std::vector<WORD>{819});
}

// The icon is 40 x 20. A 20 x 20 cell halves it to 20 x 10 and centres it at y = (20 - 10) / 2 =
// 5. A 30 x 5 cell is limited by its height: 10 x 5 at x = (30 - 10) / 2 = 10. A 100 x 100 cell
// neither enlarges nor centres it, so it stays at the cell's top left corner.
TEST(MaskedIcon, SmallerCellsScaleAndCentreLargerOnesKeepTheSize) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 200, 200);
    HGDIOBJ old = SelectObject(dc, target);
    HBITMAP image = CreateCompatibleBitmap(screen, 40, 20);
    HBITMAP mask = CreateCompatibleBitmap(screen, 40, 20);
    struct Case {
        RECT cell;
        const char* at; // x,y,w,h of both blits
    } cases[] = {
        {{0, 0, 20, 20}, "0,5,20,10"},
        {{0, 0, 30, 5}, "10,0,10,5"},
        {{5, 5, 105, 105}, "5,5,40,20"},
        {{7, 9, 47, 29}, "7,9,40,20"},
    };
    for (const Case& c : cases) {
        testkit::GdiRecording rec;
        View_DrawMaskedIcon(dc, &c.cell, image, mask);
        // The mask has to go first with SRCAND to blacken the icon's shape, then the image with
        // SRCINVERT to put its colours there. In the other order the mask would wipe out the image
        // just drawn.
        EXPECT_EQ(rec.Calls(), (std::vector<std::string>{std::string("StretchBlt(") + c.at + ",0x8800c6)",
                                                         std::string("StretchBlt(") + c.at + ",0x660046)"}))
            << c.at;
    }
    DeleteObject(image);
    DeleteObject(mask);
    // The target must be out of the DC before it is deleted, because GDI doesn't delete a bitmap
    // that is still selected.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST_F(PanelTest, ThePanelDrawsTheIconsAndAddsTheirTips) {
    feature_->nCopyProtect = 1;
    OpenSheet(reinterpret_cast<LPARAM>(core_.record.Bytes()), {100});
    HWND page = testkit::Ui::CurrentPage(sheet_);
    OEMDEV* d = core_.Oem();
    d->bFrontCover = 1;
    d->nFrontCoverMode = 2;
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, 0, 0, 0, 0, 0, page, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 206, 111);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Five columns of 40 and three rows of 35 with a margin of 3 on each side give 206 x 111. Cell
    // (1, 0) therefore starts at (3, 3 + 35 = 38), and cell (1, 4) covers x from 163 to 202 and y
    // from 38 to 72.
    const RECT item{0, 0, 206, 111}; // cells of 40 x 35
    View_PaintSettingsPanel(dc, &item, page, tip);
    testkit::Picture p = testkit::Snapshot(dc);

    // The covers cell (1, 0) at (3, 38): base 873, then the printed front cover 879 over it.
    Dib base = LoadDibResource(images_, 873), baseMask = LoadDibResource(images_, 874);
    Dib front = LoadDibResource(images_, 879), frontMask = LoadDibResource(images_, 880);
    ASSERT_NE(base.h, nullptr);
    ASSERT_NE(front.h, nullptr);
    int bad = 0;
    for (int y = 0; y < base.Height(); y++)
        for (int x = 0; x < base.Width(); x++) {
            const COLORREF one = MaskedOnWhite(baseMask.At(x, y), base.At(x, y));
            // This repeats the drawing in numbers: the base on white first, then the front cover's
            // mask ANDed in and its image XORed on top. The masks are the resources after their
            // images, 874 and 880.
            const COLORREF both = (one & frontMask.At(x, y)) ^ front.At(x, y);
            if (p.At(3 + x, 38 + y) != both)
                bad++;
        }
    EXPECT_EQ(bad, 0);
    // The copy-protection cell (1, 4) stays white on a model whose value is 1.
    for (int y = 38; y < 73; y++)
        for (int x = 163; x < 203; x++)
            ASSERT_EQ(p.At(x, y), RGB(255, 255, 255)) << x << "," << y;

    // The covers tip: messages 106 and 108 joined by CR LF over the cell.
    WCHAR text[1024] = {};
    bool found = false;
    const int tools = static_cast<int>(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));
    RECT panel{};
    GetWindowRect(GetDlgItem(page, 1123), &panel);
    // Tool rectangles are in the page's client coordinates, while the panel was painted here with
    // its origin at (0, 0). Mapping the control's corners from screen to page gives the offset to
    // add to the cell position.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&panel), 2);
    for (int i = 0; i < tools && !found; i++) {
        TTTOOLINFOW ti{};
        // The size must be set before the message is sent, as the control uses it to tell which
        // form of the structure it gets.
        ti.cbSize = sizeof(ti);
        SendMessageW(tip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&ti));
        if (ti.rect.left == panel.left + 3 && ti.rect.top == panel.top + 38) {
            // The enumeration has filled in the tool's window and id, which the text request needs
            // to find the same tool; only the buffer has to be supplied. The 1024 passed with it
            // is the buffer's length in characters.
            ti.lpszText = text;
            SendMessageW(tip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&ti));
            found = true;
            // The tool spans the whole 40 pixel cell width, so the tip also appears beside an icon
            // narrower than its cell.
            EXPECT_EQ(ti.rect.right - ti.rect.left, 40);
        }
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(std::u16string(text), u"Front cover: printed on one side.\r\nBack cover: off.");
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DestroyWindow(tip);
}

} // namespace
