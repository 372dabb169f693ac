// The resource functions against a module built from resources_test.rc (compiled by windres and
// embedded in the module's ELF file).
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <winplat/resources.hpp>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Runs the Win32 resource calls against one loaded module and compares every answer with what its
// script put in. Each test gets the module freshly loaded in module_, looks a resource up there
// and either reads its raw bytes through Data or lets a Load function build a string, bitmap,
// icon, cursor or menu. The language tests first set the machine's two language settings, since
// the search depends on them. A few tests go beyond the module's resources: system cursors and
// icons, image files on disk, and the version block, which is read by path.
class ResourcesTest : public testkit::MachineTest {
protected:
    // The base class sets the machine up first. If the load fails, GoogleTest skips the test body
    // but still runs TearDown, which is why TearDown checks module_.
    void SetUp() override {
        MachineTest::SetUp();
        module_ = LoadLibraryW(Path().c_str());
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (module_)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }
    static std::u16string Path() { return testkit::WinPath(testkit::TestLibDir() + "/WDRX7T_W.DLL"); }
    // Copies the bytes with the size from SizeofResource, because resource data has no terminator
    // and may hold zero bytes. The copy no longer depends on the module's memory. Callers check r
    // for nullptr before they come here.
    std::string Data(HRSRC r) {
        HGLOBAL g = LoadResource(module_, r);
        const char* p = static_cast<const char*>(LockResource(g));
        return std::string(p, SizeofResource(module_, r));
    }
    HMODULE module_ = nullptr;
};

TEST_F(ResourcesTest, AFileReplacedAtItsPathIsReadAgain) {
    const std::string folder = Machine().Root() + "/versions", file = folder + "/WDRX7T_W.DLL";
    std::filesystem::create_directories(folder);
    const std::u16string path = testkit::WinPath(file);
    auto versionSize = [&] {
        DWORD handle = 0;
        return GetFileVersionInfoSizeW(path.c_str(), &handle);
    };
    auto replace = [&](const std::string& from) {
        ASSERT_TRUE(testkit::CopyHostFile(from, file + ".new"));
        std::filesystem::rename(file + ".new", file);
    };
    const std::string plain = folder + "/plain.txt";
    std::ofstream(plain) << "not an image\n";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        replace(testkit::TestLibDir() + "/WDRX7T_W.DLL");
        EXPECT_GT(versionSize(), 0u);
        replace(plain);
        EXPECT_EQ(versionSize(), 0u) << "a file without resources now";
    }
    ASSERT_TRUE(
        testkit::CopyHostFile(testkit::TestLibDir() + "/WDRX7T_W.DLL", file)); // written over in place
    EXPECT_GT(versionSize(), 0u);
}

// A file's table is searched through its index; for every type, name and language the index finds the
// entry a search of every entry finds, and nothing for a type or name the file lacks.
TEST_F(ResourcesTest, TheIndexFindsWhatASearchOfEveryEntryFinds) {
    auto table = winplat::ResourcesOfFile(testkit::TestLibDir() + "/WDRX7T_W.DLL");
    ASSERT_TRUE(table && table->indexed);
    ASSERT_GT(table->entries.size(), 10u);
    winplat::ResourceTable plain;
    plain.entries = table->entries;
    auto at = [](const winplat::ResourceTable& t, const winplat::ResourceEntry* e) {
        return e ? static_cast<long>(e - t.entries.data()) : -1L;
    };
    std::vector<std::pair<winplat::ResourceKey, winplat::ResourceKey>> keys;
    for (const auto& e : table->entries) {
        keys.emplace_back(e.type, e.name);
        winplat::ResourceKey otherName = e.name;
        if (otherName.isOrdinal)
            ++otherName.ordinal;
        else
            otherName.name += u'X';
        keys.emplace_back(e.type, otherName);
    }
    keys.emplace_back(winplat::ResourceKey{true, 260, {}}, winplat::ResourceKey{true, 1, {}});
    keys.emplace_back(winplat::ResourceKey{false, 0, u"NOSUCHTYPE"}, winplat::ResourceKey{true, 1, {}});
    int found = 0;
    for (const auto& [type, name] : keys) {
        for (WORD language :
             {WORD(0), WORD(0x0409), WORD(0x0411), WORD(0x040C), WORD(0x0407), WORD(0x0C0C)}) {
            const long indexed = at(*table, winplat::FindResourceEntry(*table, type, name, language));
            EXPECT_EQ(indexed, at(plain, winplat::FindResourceEntry(plain, type, name, language)))
                << (type.isOrdinal ? "#" + std::to_string(type.ordinal) : "named type") << " language "
                << language;
            found += indexed >= 0;
        }
    }
    EXPECT_GT(found, 0);
}

TEST_F(ResourcesTest, ModuleKeepsExactlyItsExports) {
    std::string error;
    auto exports = testkit::ElfExports(testkit::TestLibDir() + "/WDRX7T_W.DLL", &error);
    ASSERT_TRUE(error.empty()) << error;
    // The whole list is compared, so a further symbol that became visible when the resources were
    // embedded would fail here.
    EXPECT_EQ(exports, std::vector<std::string>{"TestResourceModule"});
}

struct LanguageCase {
    WORD id;
    WORD asked; // 0: FindResourceW
    // Hexadecimal text, written to both language settings of the machine.
    const char* uiLanguage;
    const char* expected; // the data of the resource found, or nullptr
};

class LanguageSearch : public ResourcesTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageSearch, FindsTheLanguageWindowsWould) {
    const LanguageCase& c = GetParam();
    // Both settings get the same value, so a row's result does not depend on which of them the
    // search consults.
    Machine().Set("ui_language", c.uiLanguage);
    Machine().Set("lcid", c.uiLanguage);
    // The two calls take type and name in opposite order: FindResourceExW wants the type first,
    // FindResourceW the name.
    HRSRC r = c.asked ? FindResourceExW(module_, RT_RCDATA, MAKEINTRESOURCEW(c.id), c.asked)
                      : FindResourceW(module_, MAKEINTRESOURCEW(c.id), RT_RCDATA);
    if (!c.expected) {
        EXPECT_EQ(r, nullptr);
        // Name not found, not type not found: the module does have RCDATA resources, only none
        // with this number.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
        return;
    }
    ASSERT_NE(r, nullptr);
    // The rows trace the order of the search. For 6 asked in 0x0407, a Japanese machine gives
    // ja-JP, as the user interface language is tried next; on a German one neither matches and
    // en-US is left. For 5 asked in 0x0409 the neutral entry wins over the machine's Japanese. A
    // bare primary language, 0x0009, is enough to reach en-US.
    EXPECT_EQ(Data(r), c.expected);
}

// RCDATA 5: neutral and 1041; 6: 1041 and 1033; 7: only 3084 (French, Canada).
INSTANTIATE_TEST_SUITE_P(
    Table, LanguageSearch,
    ::testing::Values(LanguageCase{5, 0, "0x0411", "neutral"}, LanguageCase{5, 0x0411, "0x0411", "ja-JP"},
                      LanguageCase{5, 0x0409, "0x0411", "neutral"}, LanguageCase{6, 0, "0x0411", "ja-JP"},
                      LanguageCase{6, 0, "0x0409", "en-US"}, LanguageCase{6, 0x0409, "0x0411", "en-US"},
                      LanguageCase{6, 0x0407, "0x0411", "ja-JP"}, LanguageCase{6, 0x0407, "0x0407", "en-US"},
                      LanguageCase{6, 0x0009, "0x0407", "en-US"}, LanguageCase{7, 0, "0x0411", "fr-CA"},
                      LanguageCase{7, 0x040C, "0x0411", "fr-CA"}, LanguageCase{8, 0, "0x0411", nullptr}));

TEST_F(ResourcesTest, TypesByOrdinalNameAndNumber) {
    // A dialog only in 1033 is found from a module whose other resources are 1041.
    HRSRC dlg = FindResourceW(module_, MAKEINTRESOURCEW(800), RT_DIALOG);
    ASSERT_NE(dlg, nullptr);
    std::string ex = Data(dlg);
    // 26 bytes are the fixed part of DLGTEMPLATEEX: two words, three double words, the item count
    // and four coordinates (4 + 12 + 2 + 8).
    ASSERT_GE(ex.size(), 26u);
    EXPECT_EQ(std::memcmp(ex.data(), "\x01\x00\xFF\xFF", 4), 0); // DLGTEMPLATEEX: dlgVer 1, signature 0xFFFF
    EXPECT_NE(FindResourceW(module_, MAKEINTRESOURCEW(900), RT_MENU), nullptr);

    HRSRC gs = FindResourceW(module_, MAKEINTRESOURCEW(1), TEXT("GLYPHSET"));
    ASSERT_NE(gs, nullptr);
    // The length is given because the data is binary: the words 0x1234 and 0x5678 in little-endian
    // order, then two letters.
    EXPECT_EQ(Data(gs), std::string("\x34\x12\x78\x56GS", 6));
    EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(1), TEXT("glyphset")), gs); // names ignore case
    // A string of # and decimal digits means the ordinal, so "#1" must lead to the same entry as
    // MAKEINTRESOURCEW(1).
    EXPECT_EQ(FindResourceW(module_, TEXT("#1"), TEXT("GLYPHSET")), gs);
    HRSRC t258 = FindResourceW(module_, MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(258));
    ASSERT_NE(t258, nullptr);
    EXPECT_EQ(Data(t258), std::string("\x02\x01\x04\x03", 4));
    EXPECT_EQ(SizeofResource(module_, FindResourceW(module_, MAKEINTRESOURCEW(4), MAKEINTRESOURCEW(259))),
              2u);

    // Here the type itself is absent, which has its own error code; a missing number under an
    // existing type gives ERROR_RESOURCE_NAME_NOT_FOUND.
    EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(260)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_RCDATA), nullptr);
}

TEST_F(ResourcesTest, DialogTemplateBytesAreTheScripts) {
    HRSRC r = FindResourceW(module_, MAKEINTRESOURCEW(100), RT_DIALOG);
    ASSERT_NE(r, nullptr);
    std::string t = Data(r);
    DWORD style;
    // The fields are copied out at the offsets of a plain DLGTEMPLATE: style at 0, extended style
    // at 4, item count at 8, then x, y, cx and cy at 10, 12, 14 and 16. The menu and class words
    // follow at 18 and 20, so the caption starts at 22.
    std::memcpy(&style, t.data(), 4);
    EXPECT_EQ(
        style,
        0x80C820C0u); // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CONTEXTHELP | DS_MODALFRAME | DS_SETFONT
    WORD items, cx, cy;
    std::memcpy(&items, t.data() + 8, 2);
    std::memcpy(&cx, t.data() + 14, 2);
    std::memcpy(&cy, t.data() + 16, 2);
    EXPECT_EQ(items, 3);
    EXPECT_EQ(cx, 186);
    EXPECT_EQ(cy, 95);
    // Menu 0, class 0, caption, then the point size and the face name.
    std::u16string rest(reinterpret_cast<const char16_t*>(t.data() + 22), 40);
    EXPECT_EQ(rest.substr(0, 11), u"Test Dialog");
    // The caption takes units 0 to 10 and its NUL unit 11, so the point size is unit 12 and the
    // face name starts at 13.
    EXPECT_EQ(rest[12], 9);
    EXPECT_EQ(rest.substr(13, 12), u"MS Shell Dlg");
}

TEST_F(ResourcesTest, StringsInEveryLanguageAndBufferSize) {
    WCHAR buf[64];
    // Strings are stored in blocks of 16: string n is entry n % 16 of block n / 16 + 1. So 1 is in
    // block 1, 17 is entry 1 of block 2, and 9016 is entry 8 of block 564.
    EXPECT_EQ(LoadStringW(module_, 1, buf, 64), 7);
    EXPECT_EQ(std::u16string(buf), u"日本語の文字列");
    EXPECT_EQ(LoadStringW(module_, 9016, buf, 64), 14);
    EXPECT_EQ(std::u16string(buf), u"DuplexNoTumble");
    EXPECT_EQ(LoadStringW(module_, 17, buf, 64), 6);
    // String 2 exists only in the English table: the language search takes that block.
    EXPECT_EQ(LoadStringW(module_, 2, buf, 64), 0); // block 1 is found in 1041, where 2 is empty
    EXPECT_EQ(LoadStringW(module_, 3, buf, 64), 0);
    // A string that is not there still ends the buffer at its first character, so the text of the
    // call before does not remain.
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(LoadStringW(module_, 9017, buf, 64), 0);
    // A short buffer is cut, always with the NUL.
    EXPECT_EQ(LoadStringW(module_, 9016, buf, 7), 6);
    // The size counts the NUL too: 7 leaves room for 6 characters, and the return value is the
    // number copied, not the full 14.
    EXPECT_EQ(std::u16string(buf), u"Duplex");
    // A size of 0 gives the read-only string itself.
    const WCHAR* direct = nullptr;
    // With size 0 the buffer argument is taken as the address of a pointer. The string lies in the
    // table without a NUL, so the returned length is needed to read it.
    EXPECT_EQ(LoadStringW(module_, 9016, reinterpret_cast<LPWSTR>(&direct), 0), 14);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(std::u16string(direct, 14), u"DuplexNoTumble");

    Machine().Set("ui_language", "0x0409");
    Machine().Set("lcid", "0x0409");
    // The same number as above now succeeds, because block 1 is taken from the English table once
    // the machine's language is 0x0409.
    EXPECT_EQ(LoadStringW(module_, 2, buf, 64), 12);
    EXPECT_EQ(std::u16string(buf), u"Only English");
    EXPECT_EQ(LoadStringW(nullptr, 1, buf, 64), 0);
}

TEST_F(ResourcesTest, BitmapsKeepTheirPixels) {
    HBITMAP h = static_cast<HBITMAP>(
        LoadImageW(module_, MAKEINTRESOURCEW(1), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(h, nullptr);
    DIBSECTION ds{};
    // Only a DIB section fills the whole DIBSECTION; for another bitmap GetObjectW would return
    // the smaller size of a BITMAP.
    ASSERT_EQ(GetObjectW(h, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 5);
    EXPECT_EQ(ds.dsBm.bmHeight, 3);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 4);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, h);
    // Pixel (x, y) holds index 5y + x of a table whose entry i is (16i, 255 - 16i, 8i).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            int i = 5 * y + x;
            // For example, pixel (2, 1) has index 7 and must be RGB(112, 143, 56). The highest
            // index is 14, so 16 * i stays at or below 224 and the masks change nothing.
            EXPECT_EQ(GetPixel(dc, x, y), RGB((16 * i) & 255, (255 - 16 * i) & 255, (8 * i) & 255))
                << x << "," << y;
        }
    // The bitmap must leave the device context before it is deleted, since GDI does not delete a
    // bitmap that is still selected.
    SelectObject(dc, old);
    DeleteObject(h);

    // LoadBitmapW gives a device bitmap: the monochrome one stays one bit deep.
    HBITMAP mono = LoadBitmapW(module_, MAKEINTRESOURCEW(2));
    ASSERT_NE(mono, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(mono, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 10);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Ten pixels of one bit need two bytes, and rows of a device bitmap are padded to 16 bits, not
    // to the 32 bits of a DIB. Two rows therefore make the 4 bytes read below.
    EXPECT_EQ(bm.bmWidthBytes, 2);
    BYTE bits[4] = {};
    EXPECT_EQ(GetBitmapBits(mono, sizeof bits, bits), 4);
    EXPECT_EQ(bits[0], 0x55); // row 0: 0101010101
    // Only the two top bits of the second byte are pixels (8 and 9); the other six are padding and
    // are masked away.
    EXPECT_EQ(bits[1] & 0xC0, 0x40);
    EXPECT_EQ(bits[2], 0xAA); // row 1: 1010101010
    DeleteObject(mono);
    DeleteDC(dc);
    EXPECT_EQ(LoadBitmapW(module_, MAKEINTRESOURCEW(99)), nullptr);
}

TEST_F(ResourcesTest, IconsChooseTheirImageBySize) {
    HICON big = LoadIconW(module_, MAKEINTRESOURCEW(10));
    ASSERT_NE(big, nullptr);
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(big, &ii));
    BITMAP bm{};
    GetObjectW(ii.hbmColor, sizeof bm, &bm);
    // LoadIconW takes the system's icon size, so the 32-pixel image is the one chosen from the
    // group.
    EXPECT_EQ(bm.bmWidth, 32);
    EXPECT_TRUE(ii.fIcon);
    // GetIconInfo hands out copies of the two bitmaps, which the caller has to delete; the icon
    // itself is not affected.
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);

    HICON small = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(10), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(small, nullptr);
    // Drawn on white with DI_NORMAL (AND mask, then XOR image): where the mask is 1 (the left half) the
    // image inverts the white; where it is 0 the image's colour (table entry 9) replaces it.
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 16, 16, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, target);
    RECT all{0, 0, 16, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Width and height of 0 without DI_DEFAULTSIZE mean the icon's own size, so the 16 by 16
    // target is covered without scaling.
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, small, 0, 0, 0, nullptr, DI_NORMAL));
    // Entry 9 is (16 * 9, 255 - 144, 8 * 9) = (144, 111, 72). Inverting white with it gives (111,
    // 144, 183) at x = 3, in the left half; x = 12 lies in the right half and shows the entry
    // itself.
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255 ^ 144, 255 ^ 111, 255 ^ 72));
    EXPECT_EQ(GetPixel(dc, 12, 3), RGB(144, 111, 72));
    EXPECT_TRUE(DestroyIcon(small));
    // The target is still selected, so the device context goes first; after that the bitmap can be
    // deleted.
    DeleteDC(dc);
    DeleteObject(target);
}

TEST_F(ResourcesTest, CursorsAndSystemImages) {
    HCURSOR c = LoadCursorW(module_, MAKEINTRESOURCEW(11));
    ASSERT_NE(c, nullptr);
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(c, &ii));
    EXPECT_FALSE(ii.fIcon);
    EXPECT_EQ(ii.xHotspot, 5u);
    EXPECT_EQ(ii.yHotspot, 7u);
    // A monochrome cursor has no colour bitmap. Both of its images are stacked in the mask, which
    // makes a 32-pixel cursor 64 rows high.
    EXPECT_EQ(ii.hbmColor, nullptr);
    BITMAP bm{};
    GetObjectW(ii.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmHeight, 64); // AND mask over the XOR image
    DeleteObject(ii.hbmMask);

    for (LPCWSTR id : {IDC_WAIT, IDC_ARROW, IDC_IBEAM, IDC_SIZEALL, IDC_HAND, IDC_NO}) {
        HCURSOR sys = LoadCursorW(nullptr, id);
        EXPECT_NE(sys, nullptr);
        EXPECT_EQ(LoadCursorW(nullptr, id), sys); // shared
    }
    for (LPCWSTR id : {IDI_WARNING, IDI_INFORMATION, IDI_ERROR, IDI_QUESTION, IDI_APPLICATION})
        EXPECT_NE(LoadIconW(nullptr, id), nullptr);
    EXPECT_NE(LoadIconW(nullptr, IDI_WARNING), LoadIconW(nullptr, IDI_INFORMATION));
    EXPECT_TRUE(DestroyIcon(LoadIconW(nullptr, IDI_WARNING)));
    EXPECT_NE(LoadIconW(nullptr, IDI_WARNING), nullptr); // shared icons survive DestroyIcon
    // With a null module the number must be one of the system's cursors, and 1 is none of them;
    // the module's own resources are not searched.
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    SetCursor(wait);
    EXPECT_EQ(GetCursor(), wait);
}

TEST_F(ResourcesTest, ImagesFromFiles) {
    std::u16string dir = testkit::WinPath(RES_IMAGES_DIR);
    // LR_LOADFROMFILE turns the name argument into a path, so no module is passed.
    HBITMAP bmp = static_cast<HBITMAP>(LoadImageW(nullptr, (dir + u"\\check.bmp").c_str(), IMAGE_BITMAP, 0, 0,
                                                  LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(bmp, nullptr);
    BITMAP bm{};
    GetObjectW(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 5);
    EXPECT_EQ(bm.bmBitsPixel, 4);
    DeleteObject(bmp);
    HICON icon = static_cast<HICON>(
        LoadImageW(nullptr, (dir + u"\\test.ico").c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    ASSERT_NE(icon, nullptr);
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(icon, &ii));
    GetObjectW(ii.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    DestroyIcon(icon);
    HCURSOR cur = static_cast<HCURSOR>(
        LoadImageW(nullptr, (dir + u"\\test.cur").c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(cur, nullptr);
    // ii is filled again here; the icon's two bitmaps were deleted above, before their handles
    // were overwritten.
    ASSERT_TRUE(GetIconInfo(cur, &ii));
    EXPECT_EQ(ii.xHotspot, 5u);
    EXPECT_EQ(ii.yHotspot, 7u);
    DeleteObject(ii.hbmMask);
    DestroyCursor(cur);
    EXPECT_EQ(LoadImageW(nullptr, (dir + u"\\missing.ico").c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The file exists but holds a bitmap, not an icon. That must be told apart from a missing
    // file, hence the different error code.
    EXPECT_EQ(LoadImageW(nullptr, (dir + u"\\check.bmp").c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST_F(ResourcesTest, MenuAsTheScriptHoldsIt) {
    HMENU menu = LoadMenuW(module_, MAKEINTRESOURCEW(900));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    HMENU top = GetSubMenu(menu, 0);
    ASSERT_NE(top, nullptr);
    WCHAR text[32];
    EXPECT_EQ(GetMenuStringW(menu, 0, text, 32, MF_BYPOSITION), 5);
    EXPECT_EQ(std::u16string(text), u"MyTAB");
    ASSERT_EQ(GetMenuItemCount(top), 3);
    EXPECT_EQ(GetMenuItemID(top, 0), 901u);
    EXPECT_TRUE(GetMenuState(top, 1, MF_BYPOSITION) & MF_SEPARATOR);
    HMENU inner = GetSubMenu(top, 2);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(GetMenuItemCount(inner), 2);
    // Lookup by command goes down into the submenus: 903 lies two levels below the bar. The
    // ampersand counts as a character, so the length is 9.
    EXPECT_EQ(GetMenuStringW(menu, 903, text, 32, MF_BYCOMMAND), 9);
    EXPECT_EQ(std::u16string(text), u"to &right");
    EXPECT_TRUE(GetMenuState(menu, 903, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(menu, 902, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(ModifyMenuW(menu, 902, MF_BYCOMMAND | MF_STRING, 902, TEXT("Left")));
    // The change was made by command through the bar and is read back by position in the inner
    // menu, which shows that it reached the item itself.
    EXPECT_EQ(GetMenuStringW(inner, 0, text, 32, MF_BYPOSITION), 4);
    EXPECT_TRUE(DeleteMenu(top, 0, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(top), 2);
    EXPECT_TRUE(DestroyMenu(menu));
    // DestroyMenu takes the submenus with it, so a handle got earlier through GetSubMenu is dead
    // as well.
    EXPECT_FALSE(IsMenu(inner));
    // 901 is the identifier of an item, not of a menu resource.
    EXPECT_EQ(LoadMenuW(module_, MAKEINTRESOURCEW(901)), nullptr);
}

TEST_F(ResourcesTest, VersionBlockOfTheModule) {
    std::u16string path = Path();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    // The pointers returned point into block, so block has to outlive fixed and desc.
    ASSERT_TRUE(VerQueryValueW(block.data(), TEXT("\\"), reinterpret_cast<LPVOID*>(&fixed), &len));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00030002u);
    WCHAR* desc = nullptr;
    // The table's name is language and code page in hexadecimal: 0409 is US English, 04b0 is 1200,
    // Unicode.
    ASSERT_TRUE(VerQueryValueW(block.data(), TEXT("\\StringFileInfo\\040904b0\\FileDescription"),
                               reinterpret_cast<LPVOID*>(&desc), &len));
    EXPECT_EQ(std::u16string(desc), u"Resource Test");
}

} // namespace
