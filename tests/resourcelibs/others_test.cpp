// Icons, cursors, the animation, the strings, the menu and the version records of the two libraries.
#include "libfixture.hpp"

#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace {

class ImageLibrary : public ResourceLibraryTest {
protected:
    ImageLibrary() : ResourceLibraryTest("WDRX7T_R.DLL") {}
};
class DialogLibrary : public ResourceLibraryTest {
protected:
    DialogLibrary() : ResourceLibraryTest("WDRX7T_S.DLL") {}
};

// Reads a little-endian word: bytes 34 12 give 0x1234. Both bytes pass through uint8_t because
// char may be signed, and a low byte of 0x90 would otherwise sign-extend and overwrite the high
// half. The caller must make sure that at + 1 is inside the string, as operator[] does not check.
uint16_t U16(const std::string& d, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8);
}
// The high half is widened before the shift: a uint16_t promotes to int, and a value of 0x8000 or
// more moved up 16 bits would run into the sign bit.
uint32_t U32(const std::string& d, size_t at) {
    return U16(d, at) | static_cast<uint32_t>(U16(d, at + 2)) << 16;
}

// The image sizes an icon group lists (GRPICONDIR: reserved, type, count, then 14-byte entries).
std::vector<std::pair<int, int>> GroupSizes(const std::string& d) {
    std::vector<std::pair<int, int>> sizes;
    // Data too short for the six-byte header has no count to read. The empty list then fails the
    // caller's check.
    if (d.size() < 6)
        return sizes;
    for (int i = 0; i < U16(d, 4); ++i) {
        // Entry 0 starts at byte 6, entry 2 at 6 + 28 = 34; its first two bytes are width and
        // height.
        size_t e = 6 + 14 * static_cast<size_t>(i);
        int w = static_cast<uint8_t>(d[e]), h = static_cast<uint8_t>(d[e + 1]);
        // One byte cannot hold 256, so the format stores that size as 0.
        sizes.emplace_back(w ? w : 256, h ? h : 256);
    }
    return sizes;
}

// Width and height of an icon's colour image, or of a cursor's monochrome mask (half of its height).
std::pair<int, int> IconSize(HICON icon, ICONINFO* info = nullptr) {
    // GetIconInfo hands out bitmaps that the caller owns, so both are deleted here once they are
    // measured. A failed query gives {0, 0}, which matches no expected size, and leaves info
    // untouched.
    ICONINFO ii{};
    if (!GetIconInfo(icon, &ii))
        return {0, 0};
    BITMAP bm{};
    GetObjectW(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm);
    // Without a colour image the mask holds the AND and XOR halves one above the other: a 32 x 32
    // cursor has a mask of 32 x 64.
    std::pair<int, int> size{bm.bmWidth, ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
    if (ii.hbmColor)
        DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    // The bitmaps are already gone at this point, so a caller may compare the handles in info with
    // null but must not use them. The hot spot and fIcon are plain values and stay good.
    if (info)
        *info = ii;
    return size;
}

// Each size that a group lists is requested from the loader and measured on the icon that comes
// back, so the directory entry and the image behind it have to agree.
TEST_F(ImageLibrary, IconGroupsHoldTheirImagesAndLoadAtTheirSizes) {
    const std::set<int> expected = {135, 136, 137, 138, 140, 142,  143,  144,  145,  146,  147,  148,
                                    149, 150, 151, 152, 153, 154,  155,  453,  454,  456,  458,  460,
                                    473, 474, 477, 478, 479, 1054, 1055, 1056, 1057, 1058, 1091, 1092};
    EXPECT_EQ(ResourceNames(module_, RT_GROUP_ICON), expected);
    size_t images = 0;
    for (int id : expected) {
        auto sizes = GroupSizes(Data(RT_GROUP_ICON, id, 1041));
        ASSERT_FALSE(sizes.empty()) << id;
        // The 36 groups together list 48 images, so some groups hold more than one size.
        images += sizes.size();
        for (auto [w, h] : sizes) {
            HICON icon = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(id), IMAGE_ICON, w, h, 0));
            ASSERT_NE(icon, nullptr) << id;
            EXPECT_EQ(IconSize(icon), std::make_pair(w, h)) << id;
            DestroyIcon(icon);
        }
    }
    EXPECT_EQ(images, 48u);
    // The images are also counted from the icon resources themselves. An image that no group
    // lists, or an entry without an image of its own, would set the two counts apart.
    EXPECT_EQ(ResourceNames(module_, RT_ICON).size(), 48u);
    // The icons loaded by fixed id: the media-type list view and the device overlay file dialog (16 x 16).
    for (int id : {473, 474, 1091, 1092}) {
        HICON icon = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
        ASSERT_NE(icon, nullptr) << id;
        EXPECT_EQ(IconSize(icon), std::make_pair(16, 16)) << id;
        DestroyIcon(icon);
        // LoadIconW returns a shared icon that must not be destroyed, unlike the one from
        // LoadImageW above, which belongs to the test.
        EXPECT_NE(LoadIconW(module_, MAKEINTRESOURCEW(id)), nullptr) << id;
    }
}

TEST_F(ImageLibrary, CursorsAreMonochrome32By32WithTheirHotSpot) {
    EXPECT_EQ(ResourceNames(module_, RT_GROUP_CURSOR), (std::set<int>{10032, 10033}));
    for (int id : {10032, 10033}) {
        // Zero sizes without LR_DEFAULTSIZE ask for the size stored in the resource, so the 32 x
        // 32 checked below is the cursor's own and not a system metric.
        HCURSOR c = static_cast<HCURSOR>(LoadImageW(module_, MAKEINTRESOURCEW(id), IMAGE_CURSOR, 0, 0, 0));
        ASSERT_NE(c, nullptr) << id;
        ICONINFO ii{};
        EXPECT_EQ(IconSize(c, &ii), std::make_pair(32, 32)) << id;
        // fIcon is false for a cursor; for an icon the hot spot would be its centre, (16, 16) at
        // this size, and not a stored point.
        EXPECT_FALSE(ii.fIcon);
        EXPECT_EQ(ii.xHotspot, 12u);
        EXPECT_EQ(ii.yHotspot, 6u);
        EXPECT_EQ(ii.hbmColor, nullptr) << "a monochrome cursor has no colour image";
        DestroyCursor(c);
    }
}

TEST_F(ImageLibrary, TheAnimationIsARiffAviOf12Frames) {
    std::string d = Data(u"AVI", 11141, 1041);
    // The first twelve bytes are the RIFF tag, the size and the form type; the checks below read
    // them without further tests.
    ASSERT_GT(d.size(), 12u);
    ASSERT_EQ(d.substr(0, 4), "RIFF");
    // The size field does not count the tag and itself, hence the 8 bytes less than the whole.
    EXPECT_EQ(U32(d, 4), d.size() - 8);
    ASSERT_EQ(d.substr(8, 4), "AVI ");
    // Walk the chunks: the main header, one video stream header and its format, the frames.
    struct Found {
        uint32_t period = 0, frames = 0, streams = 0, width = 0, height = 0;
        int videoStreams = 0, audioStreams = 0, frameChunks = 0;
        // The compression starts at a value that cannot pass, because the expected one is 0: a
        // file without a video format chunk would otherwise look right.
        uint32_t handler = 0, compression = 0xFFFFFFFF, bits = 0;
        bool index = false;
    } f;
    // A format chunk does not say what kind of stream it describes; that comes from the stream
    // header before it. The variable lives outside the walk so that it survives the nested calls.
    std::string lastType;
    // The walk calls itself for nested lists, which a plain auto lambda cannot do by its own name,
    // hence std::function. A failed ASSERT inside leaves just the current level; the levels above
    // carry on.
    std::function<void(size_t, size_t)> walk = [&](size_t at, size_t end) {
        // A chunk header takes eight bytes, four of id and four of size; a shorter rest ends the
        // level.
        while (at + 8 <= end) {
            std::string id = d.substr(at, 4);
            uint32_t size = U32(d, at + 4);
            size_t body = at + 8;
            // A chunk must end within its parent, which keeps the reads of nested chunks inside
            // the parent's range.
            ASSERT_LE(body + size, end) << id;
            if (id == "LIST") {
                // A list's body opens with a four-byte list type, and its child chunks follow
                // that.
                walk(body + 4, body + size);
            } else if (id == "avih") {
                // The main header gives the frame period in microseconds: 100000 is ten frames a
                // second, the same speed as the stream's rate over scale, 1000000 / 100000.
                f.period = U32(d, body);
                f.frames = U32(d, body + 16);
                f.streams = U32(d, body + 24);
                f.width = U32(d, body + 32);
                f.height = U32(d, body + 36);
            } else if (id == "strh") {
                lastType = d.substr(body, 4);
                (lastType == "vids" ? f.videoStreams : f.audioStreams)++;
                EXPECT_EQ(U32(d, body + 20), 100000u);  // scale
                EXPECT_EQ(U32(d, body + 24), 1000000u); // rate: ten frames a second
                EXPECT_EQ(U32(d, body + 32), 12u);      // length
            } else if (id == "strf" && lastType == "vids") {
                // The format is a BITMAPINFOHEADER: after its own size at 0 come width at 4,
                // height at 8, bit count at 14 and compression at 16.
                EXPECT_EQ(U32(d, body + 4), 32u);
                EXPECT_EQ(U32(d, body + 8), 32u);
                f.bits = U16(d, body + 14);
                f.compression = U32(d, body + 16);
            } else if (id == "00db" || id == "00dc") {
                ++f.frameChunks;
                // Rows of an uncompressed bitmap are padded to four bytes. At 8 bits a pixel a row
                // of 32 needs no padding, so a frame is exactly 1024 bytes.
                EXPECT_EQ(size, 32u * 32u) << "an uncompressed 8-bit frame";
            } else if (id == "idx1") {
                f.index = true;
            }
            // Chunks start at even offsets, and the pad byte is not part of the size: a body of 5
            // bytes is stepped over as 6.
            at = body + size + (size & 1);
        }
    };
    walk(12, d.size());
    EXPECT_EQ(f.period, 100000u);
    EXPECT_EQ(f.frames, 12u);
    EXPECT_EQ(f.streams, 1u);
    EXPECT_EQ(f.width, 32u);
    EXPECT_EQ(f.height, 32u);
    EXPECT_EQ(f.videoStreams, 1);
    // Any stream type other than "vids" was counted here, so zero rules out every other kind of
    // stream and not sound alone.
    EXPECT_EQ(f.audioStreams, 0);
    EXPECT_EQ(f.compression, 0u); // BI_RGB
    EXPECT_EQ(f.bits, 8u);
    EXPECT_EQ(f.frameChunks, 12);
    EXPECT_TRUE(f.index);
}

TEST_F(ImageLibrary, KeywordStringsAreExactAndTheMissingOneIsMissing) {
    WCHAR buf[32];
    EXPECT_EQ(LoadStringW(module_, 9015, buf, 32), 4);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buf)), u"None");
    // LoadStringW returns 0 for an absent string. The gap matters to the cassette names: 1 to 4
    // have ids 9950 to 9953, but 5 is at 9955 and not at 9954.
    EXPECT_EQ(LoadStringW(module_, 9954, buf, 32), 0);
    const std::map<int, std::u16string> keywords = {{9002, u"InstalledMemory"},
                                                    {9004, u"OptionalDuplexer"},
                                                    {9005, u"ManualFeeder"},
                                                    {9006, u"HardDisk"},
                                                    {9062, u"MemoryCard1"},
                                                    {9950, u"PaperCassette1"},
                                                    {9951, u"PaperCassette2"},
                                                    {9952, u"PaperCassette3"},
                                                    {9953, u"PaperCassette4"},
                                                    {9955, u"PaperCassette5"},
                                                    {9015, u"None"},
                                                    {9016, u"DuplexNoTumble"},
                                                    {9017, u"DuplexTumble"}};
    for (auto& [id, text] : keywords) {
        // The length is asserted first, because after a failed load the buffer need not hold this
        // id's text.
        ASSERT_EQ(LoadStringW(module_, id, buf, 32), static_cast<int>(text.size())) << id;
        EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buf)), text) << id;
    }
}

TEST_F(ImageLibrary, StringsAre513In86BlocksWithinTheTabledRanges) {
    // Both ends of a range belong to it. A range says where a string may stand, not that each id
    // in it exists: 9954 lies in the range from 9950 but is absent.
    const std::pair<int, int> ranges[] = {
        {1, 17},      {2001, 2051}, {4008, 4047}, {6027, 6039}, {6063, 6065}, {6073, 6074},
        {6054, 6061}, {6075, 6088}, {6101, 6111}, {6201, 6215}, {7227, 7247}, {7301, 7308},
        {7900, 7901}, {7501, 7523}, {8001, 8975}, {9001, 9062}, {9950, 9955},
        {459, 459}}; // 459: the plug-in host's option item of the font download mode
    auto blocks = ResourceNames(module_, RT_STRING);
    EXPECT_EQ(blocks.size(), 86u);
    int strings = 0;
    for (int block : blocks) {
        // A block: sixteen counted UTF-16 strings, ids (block - 1) * 16 to (block - 1) * 16 + 15.
        std::string d = Data(RT_STRING, block, 1041);
        size_t at = 0;
        for (int i = 0; i < 16; ++i) {
            // Guards the read of the count word. The text itself is never read from the raw block,
            // just stepped over.
            ASSERT_LE(at + 2, d.size()) << block;
            uint16_t n = U16(d, at);
            // Two bytes of count and two for each UTF-16 unit: a string of 4 units takes 10 bytes.
            at += 2 + 2 * static_cast<size_t>(n);
            // An unused id still has its count word of 0 in the block, so it must be stepped over
            // but is not counted as a string.
            if (!n)
                continue;
            ++strings;
            // For example, slot 7 of block 564 is 563 * 16 + 7 = 9015.
            int id = (block - 1) * 16 + i;
            bool inRange = false;
            for (auto [lo, hi] : ranges)
                inRange = inRange || (id >= lo && id <= hi);
            EXPECT_TRUE(inRange) << "string " << id;
            WCHAR buf[256];
            // Compares the raw count with what the loader returns. The buffer holds 255 units and
            // the terminator, so a longer string would fail here.
            EXPECT_EQ(LoadStringW(module_, id, buf, 256), n) << id;
        }
    }
    EXPECT_EQ(strings, 513);
}

// Reads one entry of a file's version record: the numeric file version when what is null,
// otherwise the named string in the first language the record lists. Each failure returns a text
// in brackets, so a failed comparison shows which step went wrong.
std::u16string Version(const std::string& file, const char16_t* what) {
    std::u16string path = testkit::WinPath(testkit::DriverDir() + "/" + file);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(reinterpret_cast<LPCWSTR>(path.c_str()), &handle);
    if (!size)
        return u"(none)";
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(reinterpret_cast<LPCWSTR>(path.c_str()), 0, size, block.data()))
        return u"(unreadable)";
    if (!what) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT len = 0;
        if (!VerQueryValueW(block.data(), u"\\", reinterpret_cast<void**>(&fixed), &len) || !fixed)
            return u"(no fixed part)";
        // The version is four 16-bit parts, high word first: 0x00010000 and 0x00000001 read as
        // 1.0.0.1.
        std::string v = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                        std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                        std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                        std::to_string(LOWORD(fixed->dwFileVersionLS));
        // Digits and dots are ASCII, so copying char by char is a correct conversion to UTF-16.
        return std::u16string(v.begin(), v.end());
    }
    // VerQueryValueW returns pointers into block, so they last no longer than the vector does.
    struct {
        WORD language, codePage;
    }* translation = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &len) ||
        len < 4)
        return u"(no translation)";
    char key[96];
    // The string table is named by language and code page as four hex digits each: 1041 and 1200
    // would give 041104b0.
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\", translation->language,
                  translation->codePage);
    std::u16string k = testkit::W(key) + what;
    WCHAR* text = nullptr;
    if (!VerQueryValueW(block.data(), reinterpret_cast<LPCWSTR>(k.c_str()), reinterpret_cast<void**>(&text),
                        &len))
        return u"(missing)";
    return std::u16string(reinterpret_cast<char16_t*>(text));
}

// Version goes by file path and not by the loaded module, so one test can cover both libraries.
TEST_F(ImageLibrary, VersionRecordsNameBothLibraries) {
    EXPECT_EQ(Version("WDRX7T_R.DLL", u"FileDescription"), u"Dialog & Image Resource");
    EXPECT_EQ(Version("WDRX7T_R.DLL", nullptr), u"1.0.0.1");
    EXPECT_EQ(Version("WDRX7T_S.DLL", u"FileDescription"), u"Dialog Resource");
    EXPECT_EQ(Version("WDRX7T_S.DLL", nullptr), u"1.0.0.1");
}

// Works by position because separators and submenus have no id to go by. The buffer starts zeroed,
// so a missing item reads as empty text; ampersands are kept.
std::u16string ItemText(HMENU m, UINT pos) {
    WCHAR buf[64] = {};
    GetMenuStringW(m, pos, buf, 64, MF_BYPOSITION);
    return std::u16string(reinterpret_cast<char16_t*>(buf));
}

TEST_F(DialogLibrary, TheMyTabMenuHasItsTwoLevels) {
    HMENU menu = LoadMenuW(module_, MAKEINTRESOURCEW(900));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    EXPECT_EQ(ItemText(menu, 0), u"MyTAB");
    HMENU top = GetSubMenu(menu, 0);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(GetMenuItemCount(top), 3);
    EXPECT_EQ(GetMenuItemID(top, 0), 901u);
    EXPECT_EQ(ItemText(top, 0), u"Help");
    EXPECT_TRUE(GetMenuState(top, 1, MF_BYPOSITION) & MF_SEPARATOR);
    HMENU moves = GetSubMenu(top, 2);
    ASSERT_NE(moves, nullptr);
    EXPECT_EQ(ItemText(top, 2), u"MyTAB");
    const std::pair<UINT, std::u16string> items[] = {
        {902, u"to &left"}, {903, u"to &right"}, {904, u"&up"}, {905, u"&down"}, {906, u"dele&te"}};
    ASSERT_EQ(GetMenuItemCount(moves), 5);
    for (UINT i = 0; i < 5; ++i) {
        EXPECT_EQ(GetMenuItemID(moves, i), items[i].first);
        EXPECT_EQ(ItemText(moves, i), items[i].second);
    }
    // Destroying the loaded menu destroys its submenus too, so top and moves must not be used or
    // destroyed afterwards.
    DestroyMenu(menu);
    // LoadMenuW above searches by the default language order; this lookup shows that the menu is
    // stored under 1033, US English.
    EXPECT_NE(FindResourceExW(module_, RT_MENU, MAKEINTRESOURCEW(900), 1033), nullptr);
}

TEST_F(DialogLibrary, TheMyTabIconsHaveTheirSizes) {
    const std::map<int, std::pair<int, int>> icons = {{920, {16, 16}}, {921, {16, 16}}, {922, {16, 16}},
                                                      {923, {16, 16}}, {925, {14, 11}}, {926, {14, 11}},
                                                      {927, {16, 16}}};
    std::set<int> ids;
    for (auto& [id, size] : icons) {
        ids.insert(id);
        auto sizes = GroupSizes(Data(RT_GROUP_ICON, id, 1033));
        // Comparing whole lists also demands that the group holds a single image. The 14 x 11
        // icons would reveal a swapped width and height.
        ASSERT_EQ(sizes, (std::vector<std::pair<int, int>>{size})) << id;
        HICON icon = static_cast<HICON>(
            LoadImageW(module_, MAKEINTRESOURCEW(id), IMAGE_ICON, size.first, size.second, 0));
        ASSERT_NE(icon, nullptr) << id;
        EXPECT_EQ(IconSize(icon), size) << id;
        DestroyIcon(icon);
    }
    EXPECT_EQ(ResourceNames(module_, RT_GROUP_ICON), ids); // 924 is absent
}

TEST_F(DialogLibrary, BothModulesExportOnlyTheirEntry) {
    for (const char* file : {"WDRX7T_S.DLL", "WDRX7T_R.DLL"}) {
        std::string error;
        // The libraries are ELF files in spite of their names, so the export list is read from the
        // file. Comparing the complete list makes one additional export a failure.
        auto exports = testkit::ElfExports(testkit::DriverDir() + "/" + file, &error);
        ASSERT_TRUE(error.empty()) << error;
        EXPECT_EQ(exports, std::vector<std::string>{"DllInitialize"}) << file;
    }
}

} // namespace
