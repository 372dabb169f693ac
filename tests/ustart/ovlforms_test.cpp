// Overlay forms of a sheet: form file headers read against a reader written here from the file format, the
// registered form store (numbering, the shared part, surplus values, NT 4.0's INI file), the print-time check
// of the settings, and the driver form list (its stored texts, the printer's answer merged and purged).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <winreg.h>

#include <drvrecords.h>
#include <formfile.h>
#include <printerkey.h>

#include <testkit/fuzz_replay.hpp>
#include <testkit/printer_fixture.hpp>
#include <winplat/user.hpp>

#include "../uiframework/mytab_store_fixture.hpp"
#include "overlay/ovldevlist.h"
#include "overlay/ovldrvforms.h"
#include "overlay/ovlformlist.h"
#include "overlay/ovlsheet.h"
#include "constraints/cstneighbours.h"
#include "framework/uisheet.h"
#include "ovlforms_fuzz.hpp"
#include "framework/uiident.h"
#include "startup/uniglobals.h"

namespace {

// A form file header as the format describes it: magic, version, size, the ANSI name at 16, paper at 80/84,
// colour 88, orientation 90, resolution 92, and with version 2 the UTF-16 name at 96.
std::string Header(uint16_t version, uint16_t size, const char* name = "Invoice", const char* magic = "QFO1",
                   const char16_t* wide = nullptr) {
    // The buffer is 224 bytes whatever `size` claims, so a header can state one length while the
    // string holds another. A caller that wants a plain version 1 file cuts it with substr(0, 96).
    std::string h(224, '\0');
    memcpy(h.data(), magic, 4);
    memcpy(h.data() + 4, &version, 2);
    memcpy(h.data() + 6, &size, 2);
    // No terminator is copied; the zero fill supplies it. A name of 64 bytes fills 16 to 79
    // exactly, and the paper size written at 80 follows it directly, which gives an unterminated
    // name field.
    memcpy(h.data() + 16, name, strlen(name));
    int32_t cx = 2100, cy = 2970;
    memcpy(h.data() + 80, &cx, 4);
    memcpy(h.data() + 84, &cy, 4);
    h[88] = 2;
    h[90] = 1;
    uint16_t dpi = 600;
    memcpy(h.data() + 92, &dpi, 2);
    // At most 64 UTF-16 units fit here, since 96 + 64 * 2 = 224 is the end of the string. Without
    // `wide` the field stays zero, which reads as no wide name.
    if (wide)
        memcpy(h.data() + 96, wide, std::char_traits<char16_t>::length(wide) * 2);
    return h;
}

// The reader written from the format: valid when the magic is "QFO1" and the version is 1 with size 96 or 2
// with size 224 and the file holds that many bytes; the copy is those bytes, zero behind.
bool IndependentRead(const std::string& file, std::string* copy) {
    *copy = std::string(224, '\0');
    // Eight bytes are the least that hold magic, version and size. The copy is already all zero at
    // this point, so each failing return leaves the zeros that a rejected header is expected to
    // read as.
    if (file.size() < 8 || file.compare(0, 4, "QFO1") != 0)
        return false;
    // Both numbers are little-endian. The casts to uint8_t matter where char is signed: the size
    // 224 is stored as E0 00, and E0 taken as a negative char would spoil the result.
    const unsigned version = uint8_t(file[4]) | uint8_t(file[5]) << 8;
    const unsigned size = uint8_t(file[6]) | uint8_t(file[7]) << 8;
    // Version and size have to match as a pair: version 2 claiming 96 bytes gives 0 here, just as
    // an unknown version does, and 0 means invalid below.
    const size_t n = version == 1 && size == 96 ? 96 : version == 2 && size == 224 ? 224 : 0;
    if (n == 0 || file.size() < n)
        return false;
    memcpy(copy->data(), file.data(), n);
    return true;
}

// Writes a whole file, replacing an old one, so a shorter case leaves no tail of a longer one
// behind. It returns void because the ASSERT macros leave the function with a plain return; a
// failure therefore ends this helper and not the test that called it.
void PutFile(const char16_t* path, const std::string& bytes) {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    if (!bytes.empty()) {
        ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    }
    CloseHandle(h);
}

// Fixture that keeps the stored values and the code under test on the same printer. The registry
// helpers all open `key_`, built from the names that Load() also passes on, so what a test stores
// with PutText or PutNumber is what the list loads.
class OvlFormsTest : public mytabtest::MyTabSheetTest {
protected:
    // The base set-up comes first because the lines below already use the emulated machine and the
    // printer handle.
    void SetUp() override {
        MyTabSheetTest::SetUp();
        CreateDirectoryW(u"C:\\Forms", nullptr);
        CreateDirectoryW(u"C:\\Shared", nullptr);
        // The network shares of the emulated machine.
        std::filesystem::create_directories(Machine().Root() + "/unc/srv/forms");
        // Paths such as \\srv\ovl\s1.qfo in the tests need these directories to exist, because
        // PutFile creates files but no folders.
        std::filesystem::create_directories(Machine().Root() + "/unc/srv/ovl");
        ASSERT_TRUE(Cmn_GetPrinterName(admin_, printer_, PRINTERKEY_NAME_CHARS));
        ASSERT_TRUE(Cmn_GetDriverName(admin_, driver_, PRINTERKEY_NAME_CHARS));
        key_ = std::u16string(u"Software\\ORVANTE\\") + driver_ + u"\\" + printer_;
        winplat::user::SetMessageBoxAnswer({});
    }
    void TearDown() override {
        // A test may have installed a callback that captures its local variables by reference. It
        // is dropped here, before anything later could call it with those variables gone.
        winplat::user::SetMessageBoxAnswer({});
        MyTabSheetTest::TearDown();
    }
    // The caller owns the returned key and closes it. A failed open is recorded as a test failure,
    // but the helper still returns.
    HKEY Key() {
        HKEY k = nullptr;
        EXPECT_EQ(Udc_OpenUserRegKey(TRUE, key_.c_str(), &k), ERROR_SUCCESS);
        return k;
    }
    void PutText(const std::u16string& name, const std::u16string& text) {
        HKEY k = Key();
        // The registry counts bytes, not characters, and the + 1 stores the terminator too: "abc"
        // is written as 8 bytes.
        RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * 2));
        RegCloseKey(k);
    }
    void PutNumber(const char16_t* name, DWORD v) {
        HKEY k = Key();
        RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
        RegCloseKey(k);
    }
    // A value as stored: its text, "#<n>" for a number, "" when missing.
    std::u16string Value(const std::u16string& name) {
        HKEY k = Key();
        BYTE b[2048] = {};
        // Two bytes are held back from the query, so the zeroed buffer still ends in a terminator
        // when the stored text has none.
        DWORD type = 0, cb = sizeof(b) - 2;
        LONG rc = RegQueryValueExW(k, name.c_str(), nullptr, &type, b, &cb);
        RegCloseKey(k);
        // Any failure reads as "", including a value too long for the buffer. A stored empty text
        // gives the same result, so a test can't tell it from a missing value.
        if (rc != ERROR_SUCCESS)
            return u"";
        if (type == REG_DWORD) {
            DWORD v = 0;
            memcpy(&v, b, 4);
            // The leading # keeps the number 5 ("#5") apart from the text "5", so a comparison
            // also checks the stored type. The digits are ASCII and can be widened one by one.
            std::string s = "#" + std::to_string(v);
            return std::u16string(s.begin(), s.end());
        }
        return reinterpret_cast<const char16_t*>(b);
    }
    // The caller frees the list with Ovl_FreeFormFileList.
    POVLFORMFILELIST Load() { return Ovl_LoadFormFileList(u"ORVANTE", printer_, driver_); }
    // Collects the paths in list order, so comparisons check the order as well as the content. A
    // null head gives an empty vector.
    std::vector<std::u16string> Paths(POVLFORMFILE p) {
        std::vector<std::u16string> v;
        for (; p; p = p->pNext)
            v.push_back(p->pszPath);
        return v;
    }

    WCHAR printer_[PRINTERKEY_NAME_CHARS] = {}, driver_[PRINTERKEY_NAME_CHARS] = {};
    std::u16string key_;
};

// Compares the reader with IndependentRead over good and damaged files, so the expected result
// isn't copied from the code under test. The case with the header only shows that exactly 224
// bytes are enough and no body is needed.
TEST_F(OvlFormsTest, HeadersReadAsTheFormatSays) {
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"version 1", Header(1, 96).substr(0, 96) + "body"},
        {"version 2", Header(2, 224, "", "QFO1", u"Rechnung") + "body"},
        {"version 2 cut at 200 bytes", Header(2, 224).substr(0, 200)},
        {"version 2 header only", Header(2, 224)},
        {"version 3", Header(3, 224)},
        {"bad magic", Header(2, 224, "Invoice", "QFO2")},
        {"version 2 claiming 96 bytes", Header(2, 96)},
        {"version 1 claiming 224 bytes", Header(1, 224)},
        {"seven bytes", Header(2, 224).substr(0, 7)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutFile(u"C:\\Forms\\h.qfo", c.file);
        std::string expected;
        const bool valid = IndependentRead(c.file, &expected);
        QFOHEADER h;
        // The fill shows bytes the reader leaves untouched. On failure the whole structure has to
        // come back as zeros, and a leftover 0xAA would break the comparison below.
        memset(&h, 0xAA, sizeof(h));
        EXPECT_EQ(Ovl_ReadFormFileHeader(u"C:\\Forms\\h.qfo", &h) != FALSE, valid);
        const std::string got(reinterpret_cast<const char*>(&h), 224);
        EXPECT_EQ(got, valid ? expected : std::string(224, '\0'));
    }
    // With no file or no path there is nothing to read, and the call has to answer FALSE.
    QFOHEADER h;
    EXPECT_FALSE(Ovl_ReadFormFileHeader(u"C:\\Forms\\missing.qfo", &h));
    EXPECT_FALSE(Ovl_ReadFormFileHeader(nullptr, &h));
}

TEST_F(OvlFormsTest, AFormNameIsTheAnsiNameOrTheWideOneBoundedByItsField) {
    struct Case {
        std::string header;
        std::u16string name;
    } cases[] = {
        {Header(2, 224, "Invoice"), u"Invoice"},
        {Header(2, 224, "", "QFO1", u"Rechnung"), u"Rechnung"},
        {Header(1, 96, ""), u""},
        // 64 bytes without a terminator: the field bounds it.
        {Header(2, 224, std::string(64, 'N').c_str()), std::u16string(64, u'N')},
    };
    for (const Case& c : cases) {
        QFOHEADER h;
        memcpy(&h, c.header.data(), 224);
        // The room of 80 is larger than the 64 characters a name field holds, so a name of 64 is
        // ended by the field and not by the output buffer.
        WCHAR name[80] = {};
        Ovl_GetFormNameOfHeader(&h, name, 80);
        EXPECT_EQ(std::u16string(name), c.name);
    }
    QFOHEADER h;
    // The ANSI name is left empty so that the wide one is taken. The loop then fills all 64 units
    // from 96 to 223, up to the last byte of the header; a reader searching for a terminator
    // beyond the field would run out of the structure.
    std::string unterminated = Header(2, 224, "");
    for (int i = 0; i < 64; i++)
        memcpy(unterminated.data() + 96 + 2 * i, u"W", 2);
    memcpy(&h, unterminated.data(), 224);
    WCHAR name[80] = {};
    Ovl_GetFormNameOfHeader(&h, name, 80);
    EXPECT_EQ(std::u16string(name), std::u16string(64, u'W'));
}

TEST_F(OvlFormsTest, SavingWritesTheSharedFormsFirstAndDropsTheSurplus) {
    for (const char16_t* p : {u"C:\\Shared\\s1.qfo", u"C:\\Shared\\s2.qfo", u"C:\\Forms\\a.qfo",
                              u"C:\\Forms\\b.qfo", u"\\\\srv\\forms\\u.qfo"})
        PutFile(p, Header(2, 224));
    // Stored: one old shared value, then four own ones of which one file is gone; seven values counted.
    PutNumber(u"SharedFormCount", 1);
    PutNumber(u"FormCount", 7);
    PutText(u"Form1", u"C:\\Shared\\old.qfo");
    PutText(u"Form2", u"C:\\Forms\\a.qfo");
    PutText(u"Form3", u"C:\\Forms\\gone.qfo");
    PutText(u"Form4", u"C:\\Forms\\b.qfo");
    PutText(u"Form5", u"\\\\srv\\forms\\u.qfo");
    PutText(u"Form6", u"C:\\Forms\\b.qfo2");
    PutText(u"Form7", std::u16string(300, u'x'));
    POVLFORMFILELIST list = Load();
    ASSERT_NE(list, nullptr);
    // Form1 is skipped because SharedFormCount is 1, so own forms start at Form2. Of those six,
    // Form3, Form6 and Form7 name no existing file and drop out, leaving a, b and u in stored
    // order.
    EXPECT_EQ(
        Paths(Ovl_GetFormFileListHead(list)),
        (std::vector<std::u16string>{u"C:\\Forms\\a.qfo", u"C:\\Forms\\b.qfo", u"\\\\srv\\forms\\u.qfo"}));
    // The scan returns how many forms it added. The shared part comes from the folder and not from
    // the old value in Form1, so old.qfo is not carried over.
    EXPECT_EQ(Ovl_ScanSharedFolder(list, u"C:\\Shared"), 2);
    EXPECT_EQ(Paths(Ovl_GetSharedFormListHead(list)),
              (std::vector<std::u16string>{u"C:\\Shared\\s1.qfo", u"C:\\Shared\\s2.qfo"}));
    // FormCount covers both parts: 2 shared and 3 own forms give 5. The own forms are numbered
    // after the shared ones, so a.qfo moves from Form2 to Form3.
    EXPECT_TRUE(Ovl_SaveFormFileList(list));
    EXPECT_EQ(Value(u"SharedFormCount"), u"#2");
    EXPECT_EQ(Value(u"FormCount"), u"#5");
    const std::vector<std::u16string> stored = {u"C:\\Shared\\s1.qfo", u"C:\\Shared\\s2.qfo",
                                                u"C:\\Forms\\a.qfo", u"C:\\Forms\\b.qfo",
                                                u"\\\\srv\\forms\\u.qfo"};
    for (size_t i = 0; i < stored.size(); i++) {
        std::string n = "Form" + std::to_string(i + 1);
        EXPECT_EQ(Value(std::u16string(n.begin(), n.end())), stored[i]) << n;
    }
    // Seven values were stored and five written, so the last two have to be deleted and not just
    // left outside the count.
    EXPECT_EQ(Value(u"Form6"), u"");
    EXPECT_EQ(Value(u"Form7"), u"");
    // Removing an own form and saving again renumbers the rest.
    ASSERT_TRUE(Ovl_RemoveFormFile(list, Ovl_GetFormFileListHead(list)));
    // Refusing the shared form must also leave it in the list: the next save counts 2 shared and 2
    // own forms, 4 in all. With a.qfo removed, b.qfo moves up from Form4 to Form3 and Form5
    // becomes surplus.
    EXPECT_FALSE(Ovl_RemoveFormFile(list, Ovl_GetSharedFormListHead(list))) << "a shared form is not own";
    EXPECT_TRUE(Ovl_SaveFormFileList(list));
    EXPECT_EQ(Value(u"FormCount"), u"#4");
    EXPECT_EQ(Value(u"Form3"), u"C:\\Forms\\b.qfo");
    EXPECT_EQ(Value(u"Form5"), u"");
    Ovl_FreeFormFileList(list);
}

TEST_F(OvlFormsTest, TheSharedScanSkipsOwnPathsWithoutCaseAndDirectories) {
    PutFile(u"C:\\Shared\\mine.qfo", Header(2, 224));
    PutFile(u"C:\\Shared\\other.qfo", Header(1, 96));
    PutFile(u"C:\\Shared\\bad.qfo", Header(3, 224));
    CreateDirectoryW(u"C:\\Shared\\dir.qfo", nullptr);
    PutNumber(u"FormCount", 1);
    // SharedFormCount isn't stored, so this value counts as an own form. It names mine.qfo in
    // another case, which the scan has to recognise as the same file.
    PutText(u"Form1", u"c:\\shared\\MINE.QFO");
    POVLFORMFILELIST list = Load();
    ASSERT_NE(list, nullptr);
    // Of the four entries just other.qfo remains: mine.qfo is an own form, bad.qfo has an unknown
    // version and dir.qfo is a directory. The folder ends in a backslash here, and the resulting
    // path must still hold a single one.
    EXPECT_EQ(Ovl_ScanSharedFolder(list, u"C:\\Shared\\"), 1);
    EXPECT_EQ(Paths(Ovl_GetSharedFormListHead(list)),
              (std::vector<std::u16string>{u"C:\\Shared\\other.qfo"}));
    EXPECT_EQ(Ovl_GetSharedFormListHead(list)->bShared, 1);
    EXPECT_EQ(Ovl_ScanSharedFolder(list, u""), 0);
    EXPECT_EQ(Paths(Ovl_GetSharedFormListHead(list)).size(), 1u) << "an empty folder changes nothing";
    // With TRUE the position runs over the shared forms first and then the own ones, the order in
    // which they are stored. One of each gives positions 0 and 1; position 2 lies past the end and
    // yields null.
    EXPECT_EQ(Ovl_GetFormAt(list, 0, TRUE), Ovl_GetSharedFormListHead(list));
    EXPECT_EQ(Ovl_GetFormAt(list, 1, TRUE), Ovl_GetFormFileListHead(list));
    EXPECT_EQ(Ovl_GetFormAt(list, 2, TRUE), nullptr);
    Ovl_FreeFormFileList(list);
}

TEST_F(OvlFormsTest, WildStoredValuesReadAsMissing) {
    PutFile(u"C:\\Forms\\a.qfo", Header(2, 224));
    // The count promises far more values than the three written below. The load still has to come
    // back with the ones that can be read.
    PutNumber(u"FormCount", 0xFFFFFFFF);
    PutNumber(u"SharedFormCount", 0);
    PutText(u"Form1", u"C:\\Forms\\a.qfo");
    HKEY k = Key();
    DWORD v = 1;
    // A number stored under the name of a path has the wrong type, so its bytes must not be taken
    // for text.
    RegSetValueExW(k, u"Form2", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    // Unterminated text: the value's bytes end without a NUL.
    RegSetValueExW(k, u"Form3", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"C:\\Forms\\a.qfo"), 28);
    RegCloseKey(k);
    OVLFORMSTORE store;
    ASSERT_TRUE(Ovl_OpenFormStore(&store, u"ORVANTE", printer_, driver_));
    WCHAR path[OVLFORM_PATH_CHARS];
    EXPECT_FALSE(Ovl_StoreReadFormPath(&store, 2, path, OVLFORM_PATH_CHARS));
    EXPECT_TRUE(Ovl_StoreReadFormPath(&store, 3, path, OVLFORM_PATH_CHARS));
    EXPECT_EQ(std::u16string(path), u"C:\\Forms\\a.qfo");
    // Room for 8 characters can't hold the 14 of the path. A cut path could name a different file,
    // so the read fails and leaves an empty string.
    WCHAR small[8];
    EXPECT_FALSE(Ovl_StoreReadFormPath(&store, 1, small, 8)) << "longer than the room: missing, not cut";
    EXPECT_EQ(small[0], 0);
    Ovl_CloseFormStore(&store);
    POVLFORMFILELIST list = Load();
    ASSERT_NE(list, nullptr);
    // Form1 and Form3 hold the same path and both are kept: loading own forms doesn't merge
    // duplicates.
    EXPECT_EQ(Paths(Ovl_GetFormFileListHead(list)).size(), 2u);
    Ovl_FreeFormFileList(list);
}

TEST_F(OvlFormsTest, OnNt4TheListLivesInOvformIni) {
    // This has to come before Load(), because the loaded list already carries the kind of store it
    // will save to.
    Machine().Set("winver", "4.0.1381");
    ASSERT_TRUE(Ovl_IsNt4());
    PutFile(u"C:\\Forms\\a.qfo", Header(2, 224));
    POVLFORMFILELIST list = Load();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Store.dwKind, OVLSTORE_INI);
    ASSERT_NE(Ovl_AddFormFile(list, u"C:\\Forms\\a.qfo"), nullptr);
    // A form is added when its file can be read as one; a missing file gives null and leaves the
    // list as it was.
    EXPECT_EQ(Ovl_AddFormFile(list, u"C:\\Forms\\none.qfo"), nullptr);
    EXPECT_TRUE(Ovl_SaveFormFileList(list));
    Ovl_FreeFormFileList(list);
    WCHAR windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::u16string ini = std::u16string(windows) + u"\\OVFORM.INI";
    WCHAR text[300] = {};
    // Each printer has its own section, named after it, with the same value names as in the
    // registry. Numbers are stored as text here, so the count reads back as "1".
    GetPrivateProfileStringW(printer_, u"Form1", u"", text, 300, ini.c_str());
    EXPECT_EQ(std::u16string(text), u"C:\\Forms\\a.qfo");
    GetPrivateProfileStringW(printer_, u"FormCount", u"", text, 300, ini.c_str());
    EXPECT_EQ(std::u16string(text), u"1");
    GetPrivateProfileStringW(printer_, u"SharedFormCount", u"", text, 300, ini.c_str());
    // No folder was scanned, yet the shared count is written, so a reader finds an explicit 0.
    EXPECT_EQ(std::u16string(text), u"0");
    EXPECT_EQ(Value(u"FormCount"), u"") << "nothing in the registry";
    // The second load proves the round trip: nothing but the INI file can supply the form now.
    list = Load();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Paths(Ovl_GetFormFileListHead(list)), (std::vector<std::u16string>{u"C:\\Forms\\a.qfo"}));
    Ovl_FreeFormFileList(list);
}

TEST_F(OvlFormsTest, TheCheckBeforePrintingFollowsTheSharingSwitch) {
    // The cases below depend on these two settings of the model; with others the results in the
    // table would not hold.
    ASSERT_EQ(GetCmnDcData()->Feature.nOverlay_DlgType, 2);
    ASSERT_NE(GetCmnDcData()->Feature.fgOverlay_Shared, 0);
    PutFile(u"\\\\srv\\ovl\\s1.qfo", Header(2, 224));
    PutFile(u"\\\\srv\\ovl\\bad.qfo", Header(3, 224));
    PutFile(u"C:\\Forms\\a.qfo", Header(2, 224));
    // Form1 and Form2 are shared, Form3 and Form4 own. The positions in the cases count from 0
    // over all four, so position 2 means Form3.
    PutNumber(u"SharedFormCount", 2);
    PutNumber(u"FormCount", 4);
    PutText(u"Form1", u"\\\\srv\\ovl\\s1.qfo");
    PutText(u"Form2", u"\\\\srv\\ovl\\bad.qfo");
    PutText(u"Form3", u"C:\\Forms\\a.qfo");
    PutText(u"Form4", u"C:\\Forms\\gone.qfo");
    struct Case {
        const char* what;
        BYTE overlay, sw;
        SHORT pos, pos2;
        BYTE enable2p;
        SHORT sharing;
        const char16_t* folder;
        int result;
    } cases[] = {
        {"no host form", 0, 0, 1, -1, 0, 0, u"", 1},
        {"sharing off, a shared position", 0, 2, 1, -1, 0, 0, u"", 0},
        {"sharing off, an own position", 0, 2, 2, -1, 0, 0, u"", 1},
        {"sharing off, a missing file passes unchecked", 0, 2, 3, -1, 0, 0, u"", 1},
        {"sharing off, an unregistered position", 0, 2, 4, -1, 0, 0, u"", 0},
        {"two forms, the second shared", 0, 2, 2, 0, 1, 0, u"", 0},
        {"two forms, the same position checked once", 0, 2, 2, 2, 1, 0, u"", 1},
        {"sharing on, a valid form in the folder", 0, 2, 0, -1, 0, 1, u"\\\\srv\\ovl", 1},
        {"sharing on, a damaged form in the folder", 0, 2, 1, -1, 0, 1, u"\\\\srv\\ovl\\", 0},
        {"sharing on, a local form passes unchecked", 0, 2, 3, -1, 0, 1, u"\\\\srv\\ovl", 1},
        {"sharing on, a drive-letter folder never matches", 0, 2, 1, -1, 0, 1, u"C:\\srv\\ovl", 1},
    };
    // With sharing off, positions 0 and 1 are below the shared count of 2 and are refused, 2 and 3
    // pass, and 4 is past the stored count. With sharing on, the file is read when it lies in the
    // shared folder: position 1 is bad.qfo with version 3 and fails. A folder with a drive letter
    // doesn't match its network path, so the same damaged form passes there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OEMDEV dev;
        memset(&dev, 0, sizeof(dev));
        dev.bOverlay = c.overlay;
        dev.nOverlay_Switch_op = c.sw;
        dev.nFormListPos = c.pos;
        dev.nFormListPos2p = c.pos2;
        dev.bEnable2p = c.enable2p;
        DEVOPTION opt;
        memset(&opt, 0, sizeof(opt));
        opt.nOverlayShared = c.sharing;
        // The zeroed array supplies the terminator and the padding, as the copy below always takes
        // all 260 characters while `c.folder` is usually much shorter.
        WCHAR folder[260] = {};
        memcpy(folder, c.folder, std::char_traits<char16_t>::length(c.folder) * 2);
        memcpy(opt.szSharedFolder, folder, sizeof(folder));
        int boxes = 0;
        // The callback answers in place of a user and counts the boxes. It refers to this round's
        // `boxes`, so it must be replaced or cleared before another box can appear after the round
        // ends.
        winplat::user::SetMessageBoxAnswer(
            [&](const winplat::user::MessageBoxRecord& r) -> std::optional<int> {
                ++boxes;
                EXPECT_EQ(r.flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
                return IDOK;
            });
        EXPECT_EQ(CheckFormFile(admin_, &dev, &opt), c.result);
        // A refusal tells the user exactly once, and a pass stays silent.
        EXPECT_EQ(boxes, c.result ? 0 : 1);
    }
}

TEST_F(OvlFormsTest, DriverFormTextsSplitIntoOneEntryEach) {
    struct Case {
        const char16_t* text;
        LONG prev;
        const char* file;
        const char* name;
        LONG location;
    } cases[] = {
        {u"f,o,2", 0, "f", "o", 2},   {u"abc", 7, "abc", "", 0},
        {u"f,o,Rom", 5, "f", "o", 5}, {u"f,o,3,extra,,", 0, "f", "o", 3},
        {u",,", 0, "", "", 0},        {u"f,o,123456789012", 0, "f", "o", 12345678},
    };
    // A location that isn't a number takes the previous entry's: "Rom" after 5 gives 5. A missing
    // or empty one gives 0 even when the previous was 7. Twelve digits are cut to the first eight,
    // 12345678, and text after the third field is ignored.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + "/" + c.name);
        CHAR file[OVLDRV_FILENAME_BYTES], name[OVLDRV_OVLNAME_BYTES];
        // None of the cases expects -99, so a location the parser forgot to write would show.
        LONG location = -99;
        Ovl_ParseDrvFormText(c.text, c.prev, file, name, &location);
        EXPECT_STREQ(file, c.file);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(location, c.location);
    }
    // Fields longer than their room are cut to it.
    std::u16string longText(100, u'F');
    // Cutting a field must not shift the ones behind it: the parser still moves on to the next
    // comma, so the location after two overlong fields reads as 1.
    longText += u"," + std::u16string(100, u'N') + u",1";
    CHAR file[OVLDRV_FILENAME_BYTES], name[OVLDRV_OVLNAME_BYTES];
    LONG location = 0;
    Ovl_ParseDrvFormText(longText.c_str(), 0, file, name, &location);
    EXPECT_EQ(strlen(file), 40u);
    EXPECT_EQ(strlen(name), 63u);
    EXPECT_EQ(location, 1);
}

TEST_F(OvlFormsTest, TheDriverListKeepsOneEntryPerFormAndSavesOnlyRegisteredOnes) {
    PutNumber(u"FormCount", 5);
    PutText(u"Form1", u"Logo.prn,Company logo,2");
    PutText(u"Form2", u"LOGO.PRN,Again,2");
    PutText(u"Form3", u"logo.prn,Other place,3");
    PutText(u"Form4", u"next,Takes the previous,Rom");
    PutText(u"Form5", u"plain");
    POVLDRVFORMLIST list = Ovl_LoadDrvFormList(u"ORVANTE", printer_, driver_);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> got;
    for (POVLDRVFORM p = Ovl_GetDrvFormListHead(list); p; p = p->pNext)
        got.push_back(std::string(p->szFileName) + "|" + p->szOvlName + "|" + std::to_string(p->nLocation) +
                      (p->bRegistered ? "|r" : ""));
    // File name without case plus location identify a form. Form2 repeats Form1 at location 2 and
    // is dropped, while Form3 has the same name at 3 and stays. Form4 has no numeric location and
    // takes 3 from the entry before it.
    EXPECT_EQ(got, (std::vector<std::string>{"Logo.prn|Company logo|2|r", "logo.prn|Other place|3|r",
                                             "next|Takes the previous|3|r", "plain||0|r"}));
    EXPECT_EQ(Ovl_GetDrvFormListAltHead(list), nullptr);
    EXPECT_EQ(Ovl_AddDrvForm(list, "LOGO.prn", 2), nullptr) << "the same form";
    // The printer's answer: one form already registered, one new, one unterminated in every field.
    OVLDEVENTRY entries[3];
    memset(entries, 0, sizeof(entries));
    strcpy(entries[0].szOvlName, "From the printer");
    strcpy(entries[0].szFileName, "logo.PRN");
    strcpy(entries[1].szOvlName, "Letter");
    strcpy(entries[1].szFileName, "letter.prn");
    // These fills leave no terminator in any field, so the merge has to stop at the field's size.
    // The file name then comes out cut to 40 characters.
    memset(entries[2].szOvlName, 'O', 128);
    memset(entries[2].szFileName, 'F', 128);
    memset(entries[2].szLocation, 'L', 32);
    LONG defaultLocation = 0;
    UiFindOvlLocationId("", &defaultLocation);
    // The registered form at the answer's (unknown) location: the default one's.
    OVLDEVANSWER answer = {3, 0, entries};
    Ovl_MergeDeviceAnswer(list, &answer);
    got.clear();
    for (POVLDRVFORM p = Ovl_GetDrvFormListHead(list); p; p = p->pNext)
        got.push_back(std::string(p->szFileName) + (p->bDevice ? "|d" : "") + (p->bRegistered ? "|r" : ""));
    const std::string f40(40, 'F');
    std::vector<std::string> merged = {"Logo.prn|r", "logo.prn|r", "next|r", "plain|r"};
    // The expected result follows the location id the lookup gave. If it equals 2 or 3, the
    // printer's logo.PRN is the registered form at that place, which gains the device mark; with
    // another id it is a new entry. New entries go to the end in the order of the answer.
    if (defaultLocation == 2)
        merged[0] = "Logo.prn|d|r";
    else if (defaultLocation == 3)
        merged[1] = "logo.prn|d|r";
    else
        merged.push_back("logo.PRN|d");
    merged.push_back("letter.prn|d");
    merged.push_back(f40 + "|d");
    EXPECT_EQ(got, merged);
    // A wild count reads no further than the entries given.
    OVLDEVANSWER none = {0xFFFFFFFF, 0, nullptr};
    Ovl_MergeDeviceAnswer(list, &none);
    // The purge drops entries known from the printer alone. A registered form stays even when it
    // carries the device mark, so the four stored ones are left in their old order.
    Ovl_PurgeDeviceOnlyForms(list);
    got.clear();
    for (POVLDRVFORM p = Ovl_GetDrvFormListHead(list); p; p = p->pNext)
        got.push_back(p->szFileName);
    EXPECT_EQ(got, (std::vector<std::string>{"Logo.prn", "logo.prn", "next", "plain"}));
    // Only registered entries reach the store; the surplus value goes.
    Ovl_GetDrvFormListHead(list)->pNext->bRegistered = 0;
    EXPECT_TRUE(Ovl_SaveDrvFormList(list));
    EXPECT_EQ(Value(u"FormCount"), u"#3");
    EXPECT_EQ(Value(u"Form1"), u"Logo.prn,Company logo,2");
    EXPECT_EQ(Value(u"Form2"), u"next,Takes the previous,3");
    EXPECT_EQ(Value(u"Form3"), u"plain,,0");
    EXPECT_EQ(Value(u"Form4"), u"");
    Ovl_FreeDrvFormList(list);
}

// A record of the printer's overlay answer.
void PutRecord(std::vector<uint8_t>& answer, size_t i, uint32_t number, uint8_t registered, const char* name,
               const char* paper, int16_t year = 0, const char* month = "", const char* day = "") {
    // Records follow a 4-byte head that starts with the 16-bit count. The texts are copied without
    // terminators, so the answer has to be zeroed before a record is put into it.
    uint8_t* r = answer.data() + 4 + i * DEVOVL_RECORD_BYTES;
    memcpy(r, &number, 4);
    r[4] = registered;
    memcpy(r + 5, name, strlen(name));
    memcpy(r + 37, paper, strlen(paper));
    memcpy(r + 69, "Sef", 3);
    memcpy(r + 101, "FullColor", 9);
    // The fields are packed at byte offsets, so numbers are copied with memcpy and not written
    // through a typed pointer that might be misaligned.
    memcpy(r + 134, &year, 2);
    memcpy(r + 136, month, strlen(month));
    memcpy(r + 144, day, strlen(day));
    memcpy(r + 152, "Dpi600x600", 10);
}

TEST_F(OvlFormsTest, ThePrintersOverlayAnswerFillsItsNumbersOnly) {
    // An overlay number n sits at index n - 1, so number 5 is table[4] and number 10 is table[9].
    auto table = std::make_unique<DEVOVLDISPENTRY[]>(DEVOVL_NUMBERS);
    Ovl_ResetDevOvlTable(table.get());
    EXPECT_EQ(std::u16string(table[4].szPaper), u"Unknown");
    EXPECT_EQ(std::u16string(table[4].szDate), u"Unknown");
    // The default names are kept for comparison, because numbers the printer doesn't report as
    // registered must keep them.
    const std::u16string defaultName0 = table[0].szName, defaultName6 = table[6].szName;
    std::vector<uint8_t> answer(DEVOVL_ANSWER_BYTES, 0);
    // The name is nine bytes of UTF-8 for three characters, and the paper key is in lower case
    // although the table shows A4. The next records test the limits: 0 and 101 lie just outside
    // the numbers 1 to 100, and number 7 is not registered.
    PutRecord(answer, 0, 5, 1, "\xE8\xAB\x8B\xE6\xB1\x82\xE6\x9B\xB8", "a4", 2024, "05", "17");
    PutRecord(answer, 1, 0, 1, "zero", "A3");
    PutRecord(answer, 2, 101, 1, "beyond", "A3");
    PutRecord(answer, 3, 7, 0, "unregistered", "A3");
    PutRecord(answer, 4, 8, 1, "no year", "Weird", 0, "05", "17");
    PutRecord(answer, 5, 9, 1, "no month", "Custom", 2024, "", "17");
    // A name of 32 bytes without a terminator, and a paper key of 32 bytes.
    PutRecord(answer, 6, 10, 1, "", "");
    memset(answer.data() + 4 + 6 * DEVOVL_RECORD_BYTES + 5, 'N', 32);
    memset(answer.data() + 4 + 6 * DEVOVL_RECORD_BYTES + 37, 'P', 32);
    struct Count {
        int16_t count;
        size_t present;
    } counts[] = {{7, 4}, {-1, 0}, {150, 4}, {3, 1}};
    // A count of 7 reaches numbers 5, 8, 9 and 10, so 4 are present; a count of 3 reaches 5, 0 and
    // 101, so 1 is. A negative count reads no record. With 150 the read ends with the buffer, and
    // the zeroed records in between have number 0 and are ignored.
    for (const Count& k : counts) {
        SCOPED_TRACE(k.count);
        memcpy(answer.data(), &k.count, 2);
        // Building fills a table that was reset, so each round starts afresh; entries from a
        // larger count would otherwise stay present.
        Ovl_ResetDevOvlTable(table.get());
        Ovl_BuildDevOvlTable(answer.data(), static_cast<DWORD>(answer.size()), table.get());
        size_t present = 0;
        for (UINT i = 0; i < DEVOVL_NUMBERS; i++)
            present += table[i].bPresent ? 1 : 0;
        EXPECT_EQ(present, k.present);
        EXPECT_EQ(std::u16string(table[6].szPaper), u"OFF") << "an unregistered number is off";
        EXPECT_EQ(std::u16string(table[6].szName), defaultName6);
    }
    // The loop left its last count, 3, in the answer. The full 7 is needed again for the entries
    // checked below.
    memcpy(answer.data(), &counts[0].count, 2);
    Ovl_ResetDevOvlTable(table.get());
    Ovl_BuildDevOvlTable(answer.data(), static_cast<DWORD>(answer.size()), table.get());
    const DEVOVLDISPENTRY& e = table[4];
    // A registered name gets a leading asterisk, and its UTF-8 bytes become three UTF-16 units.
    EXPECT_EQ(std::u16string(e.szName), u"*\u8ACB\u6C42\u66F8");
    EXPECT_EQ(std::u16string(e.szPaper), u"A4");
    EXPECT_EQ(std::u16string(e.szOrientation), u"Landscape");
    EXPECT_EQ(std::u16string(e.szColor), u"Full Color");
    EXPECT_EQ(std::u16string(e.szResolution), u"600 dpi");
    EXPECT_EQ(std::u16string(e.szDate), u"2024/05/17");
    EXPECT_EQ(std::u16string(table[7].szDate), u"Unknown") << "year 0";
    EXPECT_EQ(std::u16string(table[7].szPaper), u"Unknown") << "a key no row has";
    EXPECT_EQ(std::u16string(table[8].szDate), u"Unknown") << "no month";
    EXPECT_EQ(std::u16string(table[8].szPaper), u"User Paper");
    EXPECT_EQ(std::u16string(table[9].szName), u"*" + std::u16string(32, u'N'));
    EXPECT_EQ(std::u16string(table[9].szPaper), u"Unknown");
    EXPECT_EQ(std::u16string(table[0].szPaper), u"OFF") << "not reported after an answer";
    EXPECT_EQ(std::u16string(table[0].szName), defaultName0) << "the number's default name";
    // An answer shorter than its count reads only the records it holds.
    std::vector<uint8_t> shortAnswer(answer.begin(), answer.begin() + 4 + DEVOVL_RECORD_BYTES + 10);
    Ovl_ResetDevOvlTable(table.get());
    Ovl_BuildDevOvlTable(shortAnswer.data(), static_cast<DWORD>(shortAnswer.size()), table.get());
    EXPECT_EQ(table[4].bPresent, 1);
    EXPECT_EQ(table[7].bPresent, 0);
}

TEST_F(OvlFormsTest, TheSheetsListFeedsTheEnginesQuestionAndAnEmptyListSwitchesTheOverlayOff) {
    POEMDEV dev = UiGetPrivDevmode(Ctx());
    ASSERT_NE(dev, nullptr);
    // Overlay printing is switched on before the load, so that the load itself has something to
    // turn off when it finds no form.
    dev->nOverlay_Switch_op = 2;
    dev->bOverlay = 1;
    Ovl_LoadSheetFormList(Ctx());
    EXPECT_FALSE(Cst_GetNeighbours()->pfnHasOverlayForms(Ctx(), 2));
    EXPECT_EQ(dev->nOverlay_Switch_op, 0) << "no form: the switch leaves host printing";
    EXPECT_EQ(dev->bOverlay, 0);
    Ovl_FreeSheetFormList(Ctx());
    PutFile(u"C:\\Forms\\a.qfo", Header(2, 224));
    PutNumber(u"FormCount", 1);
    PutText(u"Form1", u"C:\\Forms\\a.qfo");
    // The first load reset the switch to 0. It is set again to show that a list with a form leaves
    // it alone.
    dev->nOverlay_Switch_op = 2;
    Ovl_LoadSheetFormList(Ctx());
    EXPECT_TRUE(Cst_GetNeighbours()->pfnHasOverlayForms(Ctx(), 2));
    EXPECT_FALSE(Cst_GetNeighbours()->pfnHasOverlayForms(Ctx(), 0)) << "no driver form list on this model";
    EXPECT_EQ(dev->nOverlay_Switch_op, 2);
    Ovl_FreeSheetFormList(Ctx());
    // Once the list is freed the question has to be answered with no, and not from the released
    // entries.
    EXPECT_FALSE(Cst_GetNeighbours()->pfnHasOverlayForms(Ctx(), 2));
}

TEST_F(OvlFormsTest, TheKeptFuzzInputsReplay) {
    // The inputs run without a feature callback, which the target allows. A broken rule aborts the
    // process instead of failing an expectation. The lower bound makes the test fail when the
    // corpus isn't found or has lost inputs.
    EXPECT_GE(testkit::ReplayCorpus(USTART_OVLFORMS_CORPUS,
                                    [](const uint8_t* d, size_t n) { return OvlFormsFuzzOne(d, n); }),
              18u);
}

} // namespace
