// The single-page copy-protect editor of models whose copy protection is drawn by the driver (the shipped
// description with its dialog type changed), opened from the Watermark/Overlay page's Edit button: the
// custom text of stamp row 100 (an empty one refused with message 32, a fixed text keeping it), the font
// list, Default, Cancel; pictured with the pattern pictures and the colour-mode mark.
#include "owner_draw.hpp"
#include "page_sheet_fixture.hpp"

#include <drvdefaults.h>
#include <drvrecords.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <testkit/emulated_printer.hpp>
#include <winplat/user.hpp>

namespace {

// Opens dialog 3270 through button 1166 of page 190 and checks its controls, the settings record
// and the drawn pattern rows. SetUp prepares the description, the device library and a default
// record but leaves the page closed, so a test can change the record before it calls Open.
// RunEditor then scripts the dialog and clicks the button. The picture tests send the dialog draw
// requests and compare the result with bitmaps loaded from the same library file. Derived fixtures
// swap that library through DeviceLibrary.
std::u16string TextOf(HWND d, int id) {
    char16_t t[128] = {};
    GetDlgItemTextW(d, id, t, 128);
    return t;
}

std::u16string Field(const WCHAR* p, size_t n) {
    return std::u16string(p, std::char_traits<char16_t>::length(p) < n ? std::char_traits<char16_t>::length(p)
                                                                       : n);
}

int Selected(HWND d, int id) {
    return static_cast<int>(SendDlgItemMessageW(d, id, CB_GETCURSEL, 0, 0));
}

// Without a selection the index is -1 and the text stays empty. CB_GETLBTEXT takes no buffer size,
// so an entry must fit into 127 characters and its end.
std::u16string SelectedText(HWND d, int id) {
    const int n = Selected(d, id);
    char16_t t[128] = {};
    if (n >= 0)
        SendDlgItemMessageW(d, id, CB_GETLBTEXT, n, reinterpret_cast<LPARAM>(t));
    return t;
}

// Clears the whole field first, so nothing of a longer earlier text stays behind the new one. The
// text must be shorter than n to keep its terminating zero.
void SetField(WCHAR* p, size_t n, const std::u16string& s) {
    memset(p, 0, n * sizeof(WCHAR));
    std::copy(s.begin(), s.end(), p);
}

class CpDrvDialogTest : public ustart::PageSheetTest {
protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        ASSERT_TRUE(ustart::CompileShippedWith(folder_, "pair CopyProtect_DlgType \"DriverTYPE3\"",
                                               "pair CopyProtect_DlgType \"DriverTYPE1\""));
        // The device library beside the module: its dialog hooks run and its pattern pictures are drawn.
        ASSERT_TRUE(testkit::CopyHostFile(DeviceLibrary(), folder_ + "/WDRX7T_D.DLL"));
        LoadProbe();
        MakeCoreRecord();
        ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), CoreDev(), admin_), nullptr);
        CoreDev()->bCopyProtect = 1;
    }
    // SetUp runs after construction, so its call reaches the override of a derived fixture.
    virtual std::string DeviceLibrary() const { return testkit::DriverDir() + "/WDRX7T_D.DLL"; }
    void Open() { OpenPage(190, "Prc_DocWOProc"); }
    // Copies the record, so later changes in the dialog leave the snapshot as it was.
    std::vector<BYTE> Bytes() {
        const BYTE* p = reinterpret_cast<const BYTE*>(CoreDev());
        return std::vector<BYTE>(p, p + OEMDEV_SIZE);
    }
    // A disabled button ends only this helper, because ASSERT returns from the function it stands
    // in. The test then goes on with the initial values of its locals.
    void RunEditor(std::vector<testkit::UiAction> actions, int end) {
        ASSERT_TRUE(Enabled(1166));
        ui_->Script(3270, std::move(actions), end);
        ui_->ClickItem(page_, 1166);
        ui_->Pump();
        // Proves that the dialog really opened; otherwise the actions would not have run and their
        // results would mean nothing.
        const std::vector<int> opened = ui_->OpenedTemplates();
        EXPECT_NE(std::find(opened.begin(), opened.end(), 3270), opened.end());
    }
    // Type 0 with fixed stamp 100 is the custom row. 100 is the row's id, not its position: the
    // combo shows it as item 8.
    void CustomStamp(const std::u16string& text) {
        CoreDev()->bStamp = 1;
        CoreDev()->nStampType = 0;
        CoreDev()->nFixedStamp = 100;
        SetField(CoreDev()->szCPText, 32, text);
    }
    ustart::SourceText src_;
};

TEST_F(CpDrvDialogTest, AnEmptyCustomTextRefusesOkWithMessage32AndAFixedTextKeepsTheCustomOne) {
    CustomStamp(u"");
    Open();
    winplat::user::ClearMessageBoxes();
    // Each flag starts as the opposite of what is expected, so a script that never ran cannot
    // pass.
    bool enabledOnCustom = false, stayed = false, enabledOnFixed = true;
    std::u16string keptText;
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  enabledOnCustom = IsWindowEnabled(GetDlgItem(d, 1678)) != FALSE;
                  ui.ClickItem(d, IDOK);
                  ui.Pump();
                  stayed = IsWindow(d) && IsWindowVisible(d);
                  ui.TypeInto(d, 1678, u"Zentrale");
                  ui.Select(d, 2129, 1); // a fixed text
                  // The edit is disabled on a fixed text but keeps its content, which is read next
                  // and stored by the closing OK.
                  enabledOnFixed = IsWindowEnabled(GetDlgItem(d, 1678)) != FALSE;
                  keptText = TextOf(d, 1678);
              }},
              IDOK);
    // One box in all: the first OK is refused, the closing one goes through.
    const auto boxes = winplat::user::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, src_.Text("MessageStr", "MSG_001"));
    EXPECT_EQ(boxes[0].text, src_.Text("MessageStr", "MSG_032"));
    EXPECT_TRUE(boxes[0].flags & MB_ICONWARNING);
    EXPECT_TRUE(enabledOnCustom);
    EXPECT_TRUE(stayed) << "the refused OK keeps the dialog open";
    EXPECT_FALSE(enabledOnFixed);
    EXPECT_EQ(keptText, u"Zentrale");
    EXPECT_EQ(Field(CoreDev()->szCPText, 32), u"Zentrale") << "OK stores the custom text with a fixed stamp";
    EXPECT_EQ(CoreDev()->nStampType, 0);
    // Item 1 is the second row and the ids of the fixed texts start at 1, so the record receives
    // 2.
    EXPECT_EQ(CoreDev()->nFixedStamp, 2);
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(CpDrvDialogTest, TheCustomRowShowsTheStoredTextAndOkStoresTheTextAndTheChosenFont) {
    CustomStamp(u"Nur intern");
    SetField(CoreDev()->szCPFontName, 32, u"Arial");
    Open();
    std::u16string shown, font, picked;
    int fonts = 0, stampRow = -1;
    LRESULT limit = 0;
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  shown = TextOf(d, 1678);
                  stampRow = Selected(d, 2129);
                  font = SelectedText(d, 1350);
                  fonts = static_cast<int>(SendDlgItemMessageW(d, 1350, CB_GETCOUNT, 0, 0));
                  limit = SendDlgItemMessageW(d, 1678, EM_GETLIMITTEXT, 0, 0);
                  // Picks a row other than the stored font wherever that stands: row 1 if Arial is
                  // row 0, else row 0. This needs two fonts, hence the ASSERT_GE below.
                  const int other = Selected(d, 1350) == 0 ? 1 : 0;
                  ui.Select(d, 1350, other);
                  picked = SelectedText(d, 1350);
                  ui.TypeInto(d, 1678, u"Entwurf");
              }},
              IDOK);
    EXPECT_EQ(shown, u"Nur intern");
    EXPECT_EQ(stampRow, 8) << "the custom row follows the eight fixed texts";
    EXPECT_EQ(font, u"Arial");
    ASSERT_GE(fonts, 2) << "the sheet's font-name list";
    EXPECT_EQ(limit, 127) << "the edit rule of the watermark text (control 1678)";
    EXPECT_EQ(Field(CoreDev()->szCPText, 32), u"Entwurf");
    EXPECT_EQ(Field(CoreDev()->szCPFontName, 32), picked);
    EXPECT_NE(picked, u"Arial");
}

TEST_F(CpDrvDialogTest, AFontTheListLacksSelectsNothingAndOkKeepsIt) {
    SetField(CoreDev()->szCPFontName, 32, u"No Such Face");
    Open();
    // CB_GETCURSEL answers -1 for no selection, so the start value -2 tells an action that never
    // ran from an empty selection.
    int font = -2;
    RunEditor({[&](testkit::Ui&, HWND d) { font = Selected(d, 1350); }}, IDOK);
    EXPECT_EQ(font, -1);
    EXPECT_EQ(Field(CoreDev()->szCPFontName, 32), u"No Such Face");
}

TEST_F(CpDrvDialogTest, DefaultTakesTheDefaultTextAndFontAndCancelRestoresEveryByte) {
    // A second default record, filled by the same call as the core record, gives the values that
    // the Default button must show.
    OEMDEV defaults{};
    ASSERT_NE(GetDefaultOEMDev(probe_, GetCmnDcData(), &defaults, admin_), nullptr);
    CustomStamp(u"Vertraulich");
    SetField(CoreDev()->szCPFontName, 32, u"No Such Face");
    CoreDev()->nBackPattern = 7;
    Open();
    std::vector<BYTE> opened;
    std::u16string text, font;
    int pattern = -1;
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  // Taken inside the open dialog and before Default, so the comparison covers just
                  // what Default changes and Cancel must undo.
                  opened = Bytes();
                  ui.ClickItem(d, 1032);
                  text = TextOf(d, 1678);
                  font = SelectedText(d, 1350);
                  pattern = Selected(d, 2155);
              }},
              IDCANCEL);
    EXPECT_EQ(text, Field(defaults.szCPText, 32));
    EXPECT_EQ(font, Field(defaults.szCPFontName, 32));
    EXPECT_EQ(font, u"Arial");
    // Pattern ids start at 1 and combo rows at 0, hence the minus one.
    EXPECT_EQ(pattern, defaults.nBackPattern - 1) << "the composite page's Default ran as well";
    // Guards the memcmp below: an empty snapshot would compare zero bytes and pass.
    ASSERT_EQ(opened.size(), 7664u);
    EXPECT_EQ(memcmp(Bytes().data(), opened.data(), opened.size()), 0);
    EXPECT_EQ(Field(CoreDev()->szCPText, 32), u"Vertraulich");
}

TEST_F(CpDrvDialogTest, Picture) {
    CustomStamp(u"Zentrale");
    CoreDev()->nBackPattern = 5;
    CoreDev()->nCPE_CP_Color = 6;
    CoreDev()->nColorMode = 1;
    Open();
    RunEditor({[&](testkit::Ui& ui, HWND d) {
                  // Saved before the comparison, so the picture is there to look at when the
                  // golden one differs.
                  EXPECT_TRUE(ui.SaveWindowPng(d, std::string(USTART_PICTURE_DIR) + "/copyprotect_3270.png"));
                  std::string why;
                  EXPECT_TRUE(testkit::Ui::MatchesGolden(
                      ui.WindowPicture(d), std::string(USTART_GOLDEN_DIR) + "/copyprotect_3270.png", &why))
                      << why;
              }},
              IDCANCEL);
}

// How the dialog draws the pattern row of that id (owner drawing into a DC of the test's).
ustart::DrawnItem DrawPatternRow(HWND d, LONG id) {
    const int n = static_cast<int>(SendDlgItemMessageW(d, 2155, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; i++) {
        // The item data is the address of the list row, from which the id is copied bytewise,
        // without relying on the row's alignment.
        const LRESULT data = SendDlgItemMessageW(d, 2155, CB_GETITEMDATA, i, 0);
        LONG rowId = 0;
        memcpy(&rowId, reinterpret_cast<const BYTE*>(data) + offsetof(OPTLISTITEM, nId), sizeof(rowId));
        if (rowId == id)
            return ustart::DrawOwnerItem([&](DRAWITEMSTRUCT* dis) {
                // Fills in what the combo would put into its own draw request, then sends it
                // straight to the dialog.
                dis->CtlID = 2155;
                dis->itemID = static_cast<UINT>(i);
                dis->hwndItem = GetDlgItem(d, 2155);
                dis->itemData = static_cast<ULONG_PTR>(data);
                SendMessageW(d, WM_DRAWITEM, 2155, reinterpret_cast<LPARAM>(dis));
            });
    }
    // Records the failure and returns an empty item, so the calling test goes on to its next
    // check.
    ADD_FAILURE() << "no pattern row " << id;
    return {};
}

// Bitmap `id` of the library: its largest square of at most 84 pixels stretched into 28 by 28, grey on white.
testkit::Picture Expected(HMODULE library, UINT id) {
    HBITMAP picture = LoadBitmapW(library, MAKEINTRESOURCEW(id));
    EXPECT_NE(picture, nullptr) << id;
    BITMAP bm{};
    GetObjectW(picture, sizeof(bm), &bm);
    // A 100 by 90 bitmap gives a side of 84, a 64 by 80 one gives 64; the square starts at the top
    // left corner.
    const int side = std::min<int>(std::min<int>(bm.bmWidth, bm.bmHeight), 84);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen), from = CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 28, 28);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap), oldFrom = SelectObject(from, picture);
    // When a monochrome bitmap is copied to a colour DC, its 0 bits take the text colour and its 1
    // bits the background colour of the target, so both are set before the blit.
    SetTextColor(dc, RGB(128, 128, 128));
    SetBkColor(dc, RGB(255, 255, 255));
    StretchBlt(dc, 0, 0, 28, 28, from, 0, 0, side, side, SRCCOPY);
    testkit::Picture p = testkit::Snapshot(dc);
    // GDI does not delete a bitmap that is still selected into a DC, so the old ones go back
    // first.
    SelectObject(from, oldFrom);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteObject(picture);
    DeleteDC(from);
    DeleteDC(dc);
    return p;
}

// The 28 by 28 pixels where the row's picture lies.
bool SamePicture(const testkit::Picture& drawn, const testkit::Picture& expected) {
    // The drawn item holds the picture at an offset, the expected one starts at 0, 0.
    const POINT at = ustart::StripPictureAt(28);
    return ustart::SameSquare(drawn, at.x, at.y, expected, 0, 0, 28);
}

// A device library whose list pictures differ from the backgrounds: each row draws its list picture (1020 +
// id for 2 to 8, 1021 for any other).
class CpDrvListPicturesTest : public CpDrvDialogTest {
protected:
    std::string DeviceLibrary() const override {
        return testkit::TestLibDir() + "/ustart_cpwithlist/WDRX7T_D.DLL";
    }
};

TEST_F(CpDrvListPicturesTest, PatternRowsDrawTheDeviceLibrarysListPictures) {
    Open();
    // Loads the copy that SetUp placed in the folder, so expected and drawn pictures come from the
    // same file.
    HMODULE library = LoadLibraryW(testkit::WinPath(folder_ + "/WDRX7T_D.DLL").c_str());
    ASSERT_NE(library, nullptr);
    RunEditor({[&](testkit::Ui&, HWND d) {
                  for (LONG id : {2, 5, 7, 8}) {
                      SCOPED_TRACE(id);
                      const ustart::DrawnItem p = DrawPatternRow(d, id);
                      EXPECT_EQ(p.blits, std::vector<std::string>{ustart::StripBlit(28, "0xcc0020")});
                      EXPECT_TRUE(SamePicture(p.picture, Expected(library, static_cast<UINT>(1020 + id))));
                      // Shows that the two pictures differ: for id 5 bitmap 1025 must match and
                      // 1015 must not, so drawing the background would be noticed.
                      EXPECT_FALSE(SamePicture(p.picture, Expected(library, static_cast<UINT>(1010 + id))));
                  }
                  EXPECT_TRUE(SamePicture(DrawPatternRow(d, 1).picture, Expected(library, 1021)));
              }},
              IDCANCEL);
    FreeLibrary(library);
}

// A device library without the list pictures 1022 to 1028: those rows draw their backgrounds 1012 to 1018;
// the first row keeps list picture 1021.
class CpDrvNoListPicturesTest : public CpDrvDialogTest {
protected:
    std::string DeviceLibrary() const override {
        return testkit::TestLibDir() + "/ustart_cpnolist/WDRX7T_D.DLL";
    }
};

TEST_F(CpDrvNoListPicturesTest, RowsWithoutTheirListPictureDrawTheirBackground) {
    Open();
    HMODULE library = LoadLibraryW(testkit::WinPath(folder_ + "/WDRX7T_D.DLL").c_str());
    ASSERT_NE(library, nullptr);
    // Makes sure the test library really lacks a list picture; otherwise the fallback would not be
    // exercised.
    EXPECT_EQ(FindResourceW(library, MAKEINTRESOURCEW(1025), RT_BITMAP), nullptr);
    RunEditor({[&](testkit::Ui&, HWND d) {
                  for (LONG id : {1, 2, 5, 8}) {
                      SCOPED_TRACE(id);
                      const ustart::DrawnItem p = DrawPatternRow(d, id);
                      EXPECT_EQ(p.blits, std::vector<std::string>{ustart::StripBlit(28, "0xcc0020")});
                      // Id 5 expects 1015, while id 1 expects 1021.
                      EXPECT_TRUE(SamePicture(
                          p.picture, Expected(library, id == 1 ? 1021u : static_cast<UINT>(1010 + id))));
                  }
              }},
              IDCANCEL);
    FreeLibrary(library);
}

} // namespace
