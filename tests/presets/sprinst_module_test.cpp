// The settings exports and the shipped presets through the built modules on an installed Q8450N.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <winspool.h>

#include <drvdefaults.h>
#include <drvrecords.h>
#include <wmstore.h>
#include <udcprinter.h>
#include <authreg.h>
#include <uicrypt.h>

#include <testkit/fixture.hpp>
#include <testkit/printer.hpp>

#include "presets/easyset.h"
#include "presets/sprinst.h"
#include "quality/profilelists.h"
#include "devmode/devmode.h"
#include "../ustart/ovl_forms_fixture.hpp"
#include "overlay/ovlformlist.h"
#include "presets_support.hpp"

using namespace presets_test;

namespace {

using PFN_Sprinst = DWORD(WINAPI*)(LPCSTR, LPCSTR);
using PFN_ErrorMsg = LPCSTR(WINAPI*)(DWORD);
using PFN_SetPreset = BOOL(WINAPI*)(LPCWSTR);

// Every test gets a machine of its own with the printer installed, so stores changed by one test
// are not seen by the next. The exports under test are called through module_, while SetFile_, Wm_
// and similar helpers are called directly to prepare and inspect the data.
class SprinstModuleTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The administrator right is on before the installation and stays on by default. Tests
        // that need an ordinary user switch it off around a single call.
        Machine().Set("admin", "1");
        setup_.driverDir = testkit::DriverDir();
        setup_.link = true;
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        module_ = LoadLibraryW(testkit::WinPath(testkit::DriverDir() + "/WDRX7T_U.DLL").c_str());
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        FreeLibrary(module_);
        MachineTest::TearDown();
    }
    // Going through void* allows the cast to whatever function type F is. A name the module does
    // not export gives null, so callers check the result before using it.
    template <typename F> F Proc(const char* name) {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    // A missing export is reported as a failure and gives 99 instead of a call through null, so
    // the test goes on to its own comparison.
    DWORD Call(const char* name, const std::string& path, const std::string& printer = "ORVANTE Q8450N") {
        auto fn = Proc<PFN_Sprinst>(name);
        EXPECT_NE(fn, nullptr) << name;
        return fn ? fn(printer.c_str(), path.c_str()) : 99;
    }
    std::string WinA(const std::string& host) { return testkit::U8(testkit::WinPath(host)); }
    // The caller closes the handle, and null means the queue did not open. The name is copied
    // because OpenPrinterW takes a pointer to non-const text.
    HANDLE OpenQueue(ACCESS_MASK access = PRINTER_ALL_ACCESS) {
        PRINTER_DEFAULTSW pd{nullptr, nullptr, access};
        HANDLE h = nullptr;
        std::u16string name = setup_.printerName;
        return ::OpenPrinterW(name.data(), &h, &pd) ? h : nullptr;
    }
    // The first query only asks for the size and the second fetches the data. A value that is
    // absent or cannot be read comes back as an empty vector, so callers compare sizes or whole
    // vectors instead of checking an error code.
    std::vector<BYTE> Data(const char16_t* value) {
        HANDLE h = OpenQueue();
        DWORD type = 0, cb = 0;
        GetPrinterDataW(h, const_cast<LPWSTR>(value), &type, nullptr, 0, &cb);
        std::vector<BYTE> v(cb);
        if (GetPrinterDataW(h, const_cast<LPWSTR>(value), &type, v.data(), cb, &cb) != ERROR_SUCCESS)
            v.clear();
        ClosePrinter(h);
        return v;
    }
    // The user's default private settings (printer level 9).
    bool UserOemDev(OEMDEV* pOut) {
        HANDLE h = OpenQueue();
        DWORD cb = 0;
        GetPrinterW(h, 9, nullptr, 0, &cb);
        std::vector<BYTE> buf(cb);
        bool ok = cb && GetPrinterW(h, 9, buf.data(), cb, &cb);
        ClosePrinter(h);
        if (!ok)
            return false;
        auto* pdm = reinterpret_cast<PRINTER_INFO_9W*>(buf.data())->pDevMode;
        if (!pdm || pdm->dmDriverExtra < OEMDEV_SIZE)
            return false;
        std::memcpy(pOut, reinterpret_cast<BYTE*>(pdm) + offsetof(DRVDEVMODE, OemDev), OEMDEV_SIZE);
        return true;
    }
    testkit::PrinterSetup setup_;
    HMODULE module_ = nullptr;
};

} // namespace

TEST_F(SprinstModuleTest, ExportWritesAFileTheReferenceReads) {
    const std::string host = Machine().Root() + "/export.qsf";
    ASSERT_EQ(Call("SPRINST_SettingExport", WinA(host)), SPRINST_OK);
    // The file starts with the UTF-8 byte order mark, here as its three bytes.
    EXPECT_EQ(testkit::ReadHostFile(host).substr(0, 3), "\xEF\xBB\xBF");
    // The reference prints a value as it stands in the file, so texts come with their quotes and
    // numbers without. A key that is absent prints nothing, which is what the check of
    // bPassthruOff relies on.
    EXPECT_EQ(Python("get " + host + " EasySetName name"), "\"DD-SETTING\"");
    EXPECT_EQ(Python("get " + host + " DriverInfo model"), "\"ORVANTE Q8450N PCL XL\"");
    EXPECT_EQ(Python("get " + host + " OEMDEV nCopies"), "1");
    // The full file carries nOutputMethod and not the preset-only key.
    EXPECT_NE(Python("get " + host + " OEMDEV nOutputMethod"), "");
    EXPECT_EQ(Python("get " + host + " OEMDEV bPassthruOff"), "");
}

TEST_F(SprinstModuleTest, ImportChangesTheUsersSettings) {
    const std::string host = Machine().Root() + "/import.qsf";
    ASSERT_EQ(Call("SPRINST_SettingExport", WinA(host)), SPRINST_OK);
    // An exported file is edited and saved over itself, so everything except the two changed keys
    // stays as the printer gave it.
    PSETDOC pDoc = SetFile_Load(testkit::WinPath(host).c_str());
    ASSERT_NE(pDoc, nullptr);
    ASSERT_TRUE(SetFile_SetInt(pDoc, u"OEMDEV", u"nCopies", 3));
    ASSERT_TRUE(SetFile_SetInt(pDoc, u"OEMDEV", u"nDuplex", 2));
    ASSERT_TRUE(SetFile_Save(pDoc, testkit::WinPath(host).c_str()));
    ASSERT_EQ(Call("SPRINST_SettingImport", WinA(host)), SPRINST_OK);
    OEMDEV rec;
    ASSERT_TRUE(UserOemDev(&rec));
    EXPECT_EQ(static_cast<int>(rec.nCopies), 3);
    EXPECT_EQ(static_cast<int>(rec.nDuplex), 2);

    // Another model: its code, nothing imported, and a text for the code.
    ASSERT_TRUE(SetFile_SetString(pDoc, u"DriverInfo", u"model", u"ORVANTE Q9999"));
    ASSERT_TRUE(SetFile_SetInt(pDoc, u"OEMDEV", u"nCopies", 5));
    ASSERT_TRUE(SetFile_Save(pDoc, testkit::WinPath(host).c_str()));
    SetFile_Destroy(pDoc);
    EXPECT_EQ(Call("SPRINST_SettingImport", WinA(host)), SPRINST_ERR_MODEL);
    ASSERT_TRUE(UserOemDev(&rec));
    EXPECT_EQ(static_cast<int>(rec.nCopies), 3);
    auto msg = Proc<PFN_ErrorMsg>("SPRINST_GetErrorMsg");
    ASSERT_NE(msg, nullptr);
    EXPECT_STREQ(msg(SPRINST_ERR_MODEL), "The settings file was made for another printer model.");
    // A number that is no known code still gives a text, not null.
    EXPECT_STREQ(msg(1000), "Unknown error.");
}

TEST_F(SprinstModuleTest, BadFilesAndArgumentsGiveTheirCodes) {
    const std::string root = Machine().Root();
    // Apart from its bare line feeds this is a plausible settings file, yet it is refused as not
    // being one. The empty file gets the read error instead, the same code as a missing file.
    WriteHost(root + "/lf.qsf", "\xEF\xBB\xBF[DriverInfo]\nversionnum=1\n[OEMDEV]\nnCopies=4\n");
    WriteHost(root + "/empty.qsf", "");
    // The printer argument has two codes: an empty name is an argument error, while a name that
    // matches no printer is a printer error. The last row reuses the line-feed file, which has no
    // PersonalInfo section either.
    struct Row {
        const char* what;
        const char* fn;
        std::string path;
        std::string printer;
        DWORD code;
    } rows[] = {
        {"LF-only lines", "SPRINST_SettingImport", WinA(root + "/lf.qsf"), "ORVANTE Q8450N",
         SPRINST_ERR_NOTSETTINGS},
        {"empty file", "SPRINST_SettingImport", WinA(root + "/empty.qsf"), "ORVANTE Q8450N",
         SPRINST_ERR_READ},
        {"missing file", "SPRINST_SettingImport", "C:\\none.qsf", "ORVANTE Q8450N", SPRINST_ERR_READ},
        {"no printer", "SPRINST_SettingExport", WinA(root + "/x.qsf"), "NO SUCH PRINTER",
         SPRINST_ERR_PRINTER},
        {"empty printer", "SPRINST_SettingExport", WinA(root + "/x.qsf"), "", SPRINST_ERR_ARGUMENT},
        {"folder missing", "SPRINST_SettingExport", "C:\\no\\such\\folder\\x.qsf", "ORVANTE Q8450N",
         SPRINST_ERR_WRITE},
        {"personal: no section", "SPRINST_PersonalInfoImport", WinA(root + "/lf.qsf"), "ORVANTE Q8450N",
         SPRINST_ERR_NOTSETTINGS},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Call(r.fn, r.path, r.printer), r.code) << r.what;
}

TEST_F(SprinstModuleTest, DefaultSettingNeedsTheAdministerRight) {
    const std::string host = Machine().Root() + "/default.qsf";
    ASSERT_EQ(Call("SPRINST_SettingExport", WinA(host)), SPRINST_OK);
    // The stored default is kept from before the refused call, to show that the refusal comes
    // before any write to it.
    const std::vector<BYTE> before = Data(u"DefaultOEMDEV");
    Machine().Set("admin", "0");
    EXPECT_EQ(Call("SPRINST_DefaultSetting", WinA(host)), SPRINST_ERR_RIGHT);
    // The right is given back before Data runs, because Data opens the queue with
    // PRINTER_ALL_ACCESS.
    Machine().Set("admin", "1");
    EXPECT_EQ(Data(u"DefaultOEMDEV"), before);
    EXPECT_EQ(Call("SPRINST_DefaultSetting", WinA(host)), SPRINST_OK);
    // Only the size is checked here: the stored value is one whole OEMDEV record.
    EXPECT_EQ(Data(u"DefaultOEMDEV").size(), OEMDEV_SIZE);
}

// The device settings travel in the DEVOPTION section: exported from the printer's record, taken into the
// printer's record by the administrator's default import only, never with the device password's cipher.
TEST_F(SprinstModuleTest, TheDeviceSettingsTravelInTheirOwnSection) {
    // The printer's record with a device password's cipher and a host address.
    DEVOPTION dev;
    ASSERT_TRUE(GetBuiltinDefaultDevOption() != nullptr);
    // Starting from the built-in record gives the options and trays real content, which the export
    // is then compared with. Only the password bytes and the host address are replaced.
    std::memcpy(&dev, GetBuiltinDefaultDevOption(), sizeof(dev));
    // A repeated byte is easy to find again: written as hexadecimal digits it would show up in the
    // file as "A5A5".
    std::memset(dev.byDevicePassword, 0xA5, sizeof(dev.byDevicePassword));
    dev.nDevicePasswordLen = 6;
    const char16_t host0[] = u"printer.example";
    std::memcpy(dev.szHostAddress, host0, sizeof(host0));
    {
        HANDLE h = OpenQueue();
        ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"DefaultDevOption"), REG_BINARY,
                                  reinterpret_cast<LPBYTE>(&dev), sizeof(dev)),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ClosePrinter(h);
    }
    const std::string host = Machine().Root() + "/device.qsf";
    ASSERT_EQ(Call("SPRINST_SettingExport", WinA(host)), SPRINST_OK);
    EXPECT_EQ(Python("get " + host + " DEVOPTION szHostAddress"), "\"printer.example\"");
    EXPECT_EQ(Python("get " + host + " DEVOPTION nOptionCount"), std::to_string(dev.nOptionCount));
    EXPECT_EQ(Python("get " + host + " DEVOPTION TraySetting[0].szTrayKey"),
              "\"" + std::string(dev.TraySetting[0].szTrayKey) + "\"");
    // Neither the cipher nor its length has a key in the section. The search for the digits below
    // also catches the bytes if they were written under some other name.
    EXPECT_EQ(Python("get " + host + " DEVOPTION byDevicePassword"), "");
    EXPECT_EQ(Python("get " + host + " DEVOPTION nDevicePasswordLen"), "");
    EXPECT_EQ(testkit::ReadHostFile(host).find("A5A5"), std::string::npos);

    // An edited file: another host, an option value, a count far past the table.
    PSETDOC pDoc = SetFile_Load(testkit::WinPath(host).c_str());
    ASSERT_NE(pDoc, nullptr);
    ASSERT_TRUE(SetFile_SetString(pDoc, u"DEVOPTION", u"szHostAddress", u"10.0.0.7"));
    ASSERT_TRUE(SetFile_SetInt(pDoc, u"DEVOPTION", u"nOptionIndex[1]", 1));
    // The count is set far above DEVOPTION_MAX_OPTIONS. The import does not refuse it but stores
    // the maximum, so code that walks the options by this count stays inside the table.
    ASSERT_TRUE(SetFile_SetInt(pDoc, u"DEVOPTION", u"nOptionCount", 1000));
    ASSERT_TRUE(SetFile_Save(pDoc, testkit::WinPath(host).c_str()));
    SetFile_Destroy(pDoc);

    // A user's import changes the user's settings only.
    const std::vector<BYTE> before = Data(u"DefaultDevOption");
    Machine().Set("admin", "0");
    // The import by an ordinary user succeeds although the file holds device settings for the
    // printer. They are passed over without an error, and the printer's record stays the same byte
    // for byte.
    ASSERT_EQ(Call("SPRINST_SettingImport", WinA(host)), SPRINST_OK);
    Machine().Set("admin", "1");
    EXPECT_EQ(Data(u"DefaultDevOption"), before);

    // The administrator's default import takes them, keeps the cipher and bounds the count.
    ASSERT_EQ(Call("SPRINST_DefaultSetting", WinA(host)), SPRINST_OK);
    const std::vector<BYTE> after = Data(u"DefaultDevOption");
    ASSERT_EQ(after.size(), sizeof(DEVOPTION));
    DEVOPTION got;
    std::memcpy(&got, after.data(), sizeof(got));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(got.szHostAddress)), u"10.0.0.7");
    EXPECT_EQ(got.nOptionIndex[1], 1);
    EXPECT_EQ(got.nOptionCount, DEVOPTION_MAX_OPTIONS);
    // The file has no password, so the cipher and its length must come from the record already
    // stored. An import that built the record from the file alone would wipe them.
    EXPECT_EQ(std::memcmp(got.byDevicePassword, dev.byDevicePassword, sizeof(dev.byDevicePassword)), 0);
    EXPECT_EQ(got.nDevicePasswordLen, 6);
    EXPECT_EQ(std::string(got.TraySetting[0].szTrayKey), std::string(dev.TraySetting[0].szTrayKey));
}

// The user's lists travel in their sections: exported from the stores as the reference reads them, imported
// back into emptied stores equal to what they were; a list section that does not read refuses the file.
TEST_F(SprinstModuleTest, TheListsTravelInTheirSections) {
    HANDLE h = OpenQueue();
    ASSERT_NE(h, nullptr);
    // The records start as zeros, so the copies below can leave out the terminators. The zeros
    // also make the whole-record comparisons at the end meaningful.
    WMINFO wm[2] = {};
    const char16_t* const titles[] = {u"Draft \"A\"", u"社外秘"};
    for (int i = 0; i < 2; i++) {
        std::memcpy(wm[i].szWmkTitle, titles[i], std::char_traits<char16_t>::length(titles[i]) * 2);
        // Fifteen characters at two bytes each make 30. The line feed in the middle tests that a
        // text of two lines survives the file.
        std::memcpy(wm[i].szWmkStr, u"Not for\nrelease", 30);
        std::memcpy(wm[i].szFontName, u"Arial", 10);
        wm[i].wSize = static_cast<WORD>(36 + 12 * i);
        wm[i].nStyle = 1;
        wm[i].crColor = 0x00C0C0C0;
    }
    ASSERT_TRUE(Wm_WriteUserList(h, wm, 2));
    WMORDER order[2] = {};
    // The order list names the watermarks in reverse, so an export that simply followed the user's
    // list would be noticed.
    for (int i = 0; i < 2; i++)
        std::memcpy(order[i].szName, wm[1 - i].szWmkTitle, sizeof(order[i].szName));
    ASSERT_TRUE(Wm_WriteOrderList(h, order, 2));
    PROFILEITEM prof = {};
    std::memcpy(prof.szProfileName, u"Proof", 10);
    std::memcpy(prof.szDownloadName, u"proof.icc", 18);
    prof.dwSrcType = 2;
    // Mind the different success values: Quality_SaveProfiles gives 0, SaveInterSheetList gives 1,
    // and the Wm_ writers give TRUE.
    ASSERT_EQ(Quality_SaveProfiles(h, PROFILE_SIMULATION, &prof, 1), 0);
    const std::u16string printer = setup_.printerName;
    const char16_t driver[] = u"ORVANTE Q8450N PCL XL";
    ISPERPAGE page = {};
    std::memcpy(page.szPageNumber, u"2,5", 6);
    page.nPaperSource = 3;
    INTERSHEETLIST list = {};
    std::memcpy(list.InterSheetListName, u"Chapters", 16);
    list.ISPageListNum = 1;
    // The list only points to its pages, so page has to stay alive until the save has returned.
    list.pPages = &page;
    // The number 3 is the list's slot, and it comes back in the section name PerPageList3. The
    // same slot has to be used for emptying and for loading.
    ASSERT_EQ(SaveInterSheetList(WM_STORE_COMPANY, printer.c_str(), driver, 3, &list), 1);

    const std::string host = Machine().Root() + "/lists.qsf";
    ASSERT_EQ(Call("SPRINST_SettingExport", WinA(host)), SPRINST_OK);
    // The reference prints the count on the first line, then one record after another with its
    // fields joined by '|'. The line feed inside the text is printed as it is, so each watermark
    // takes two lines. The sizes are 36 and 36 + 12 = 48.
    EXPECT_EQ(Python("records " + host + " WatermarkUser nCount WmkInfo szWmkTitle szWmkStr wSize"),
              "2\nDraft \"A\"|Not for\nrelease|36\n社外秘|Not for\nrelease|48\n");
    // The order: the stored entries first, then the public list's watermarks no entry names.
    const std::string orderRows = Python("records " + host + " WatermarkOrder nCount WmOrder bPublic szName");
    const std::string firstRows = "0|社外秘\n0|Draft \"A\"\n";
    // The count line is skipped and only the start of the rest is compared, because the entries
    // for the public watermarks follow the two stored ones.
    EXPECT_EQ(orderRows.substr(orderRows.find('\n') + 1, firstRows.size()), firstRows);
    EXPECT_EQ(Python("records " + host + " WatermarkPublic nCount WmkInfo szKey").substr(0, 2), "6\n");
    EXPECT_EQ(Python("records " + host + " PerPageList3 ISPageListNum ISPerPage szPageNumber nPaperSource"),
              "1\n2,5|3\n");
    EXPECT_EQ(Python("get " + host + " PerPageList3 InterSheetListName"), "\"Chapters\"");
    EXPECT_EQ(
        Python("records " + host + " ColorProfile1 nCount Profile szProfileName szDownloadName dwSrcType"),
        "1\nProof|proof.icc|2\n");
    // An empty list is still written, with a count of 0.
    EXPECT_EQ(Python("get " + host + " ColorProfile0 nCount"), "0");
    EXPECT_EQ(Python("get " + host + " OverlayForms nCount"), "0");

    // Emptied stores take the file's lists back.
    ASSERT_TRUE(Wm_WriteUserList(h, wm, 0));
    ASSERT_TRUE(Wm_WriteOrderList(h, order, 0));
    ASSERT_EQ(Quality_SaveProfiles(h, PROFILE_SIMULATION, &prof, 0), 0);
    INTERSHEETLIST emptyList = {};
    ASSERT_EQ(SaveInterSheetList(WM_STORE_COMPANY, printer.c_str(), driver, 3, &emptyList), 1);
    ASSERT_EQ(Call("SPRINST_SettingImport", WinA(host)), SPRINST_OK);
    WMINFO* pUser = nullptr;
    ASSERT_EQ(Wm_ReadUserList(h, &pUser), 2u);
    // Both records are compared whole, so fields the reference was not asked about, such as the
    // font, style and colour, are covered too.
    EXPECT_EQ(std::memcmp(pUser, wm, sizeof(wm)), 0);
    LocalFree(pUser);
    PPROFILEITEM pProf = nullptr;
    DWORD nProf = 0;
    Quality_LoadProfiles(h, PROFILE_SIMULATION, &pProf, &nProf);
    ASSERT_EQ(nProf, 1u);
    EXPECT_EQ(std::memcmp(pProf, &prof, sizeof(prof)), 0);
    LocalFree(pProf);
    PINTERSHEETLIST pBack = LoadInterSheetList(WM_STORE_COMPANY, printer.c_str(), driver, 3, FALSE);
    ASSERT_NE(pBack, nullptr);
    char16_t name[17];
    std::memcpy(name, &pBack->InterSheetListName, sizeof(name));
    EXPECT_EQ(std::u16string(name), u"Chapters");
    const DWORD nPages = pBack->ISPageListNum;
    // The pages belong to the loaded list and are released with it by FreeInterSheetList, so they
    // are compared first. The watermark and profile arrays are single blocks and go to LocalFree.
    PISPERPAGE pPages = pBack->pPages;
    ASSERT_EQ(nPages, 1u);
    EXPECT_EQ(std::memcmp(pPages, &page, sizeof(page)), 0);
    FreeInterSheetList(pBack);

    // A list count past its room refuses the whole file: neither the settings nor the lists change.
    PSETDOC pDoc = SetFile_Load(testkit::WinPath(host).c_str());
    ASSERT_NE(pDoc, nullptr);
    // The new copies and the emptied profile list are valid on their own, and only the watermark
    // count of 999 is not. An import that stored one section before it had read the next would
    // leave 4 copies or no profile behind.
    ASSERT_TRUE(SetFile_SetInt(pDoc, u"OEMDEV", u"nCopies", 4));
    ASSERT_TRUE(SetFile_SetInt(pDoc, u"ColorProfile1", u"nCount", 0));
    ASSERT_TRUE(SetFile_SetInt(pDoc, u"WatermarkUser", u"nCount", 999));
    ASSERT_TRUE(SetFile_Save(pDoc, testkit::WinPath(host).c_str()));
    SetFile_Destroy(pDoc);
    OEMDEV before;
    ASSERT_TRUE(UserOemDev(&before));
    EXPECT_EQ(Call("SPRINST_SettingImport", WinA(host)), SPRINST_ERR_VALUE);
    OEMDEV after;
    ASSERT_TRUE(UserOemDev(&after));
    EXPECT_EQ(after.nCopies, before.nCopies);
    Quality_LoadProfiles(h, PROFILE_SIMULATION, &pProf, &nProf);
    // The profile saved earlier is still there, although the refused file gave its list a count of
    // 0.
    EXPECT_EQ(nProf, 1u);
    LocalFree(pProf);
    ClosePrinter(h);
}

// The registered overlay forms travel by path; an import keeps only the forms whose files read as forms.
TEST_F(SprinstModuleTest, TheOverlayFormsTravelByPath) {
    HANDLE h = OpenQueue();
    ASSERT_NE(h, nullptr);
    const std::u16string letter = testkit::WinPath(Machine().Root() + "/Letter head.QFO");
    const std::u16string missing = testkit::WinPath(Machine().Root() + "/gone.QFO");
    // One form is registered, under a path with a blank in it, so the blank has to come through
    // the file unharmed.
    ustart::RegisterForms(ustart::FormListKey(h), {{letter, "LETTER"}});
    const std::string host = Machine().Root() + "/forms.qsf";
    ASSERT_EQ(Call("SPRINST_SettingExport", WinA(host)), SPRINST_OK);
    EXPECT_EQ(Python("records " + host + " OverlayForms nCount Form szPath"),
              "1\n" + testkit::U8(letter) + "\n");

    // The file names a second form whose file is gone; the store is emptied before the import.
    PSETDOC pDoc = SetFile_Load(testkit::WinPath(host).c_str());
    ASSERT_NE(pDoc, nullptr);
    ASSERT_TRUE(SetFile_SetInt(pDoc, u"OverlayForms", u"nCount", 2));
    // The count is raised to 2 along with the new key, as the count tells how many Form entries
    // the section has.
    ASSERT_TRUE(SetFile_SetString(pDoc, u"OverlayForms", u"Form[1].szPath", missing.c_str()));
    ASSERT_TRUE(SetFile_Save(pDoc, testkit::WinPath(host).c_str()));
    SetFile_Destroy(pDoc);
    ustart::RegisterForms(ustart::FormListKey(h), {});
    // A form whose file is missing does not fail the import: the call still gives SPRINST_OK, and
    // the form is left out of the list.
    ASSERT_EQ(Call("SPRINST_SettingImport", WinA(host)), SPRINST_OK);
    const std::u16string printer = setup_.printerName;
    POVLFORMFILELIST pList = Ovl_LoadFormFileList(u"ORVANTE", printer.c_str(), u"ORVANTE Q8450N PCL XL");
    ASSERT_NE(pList, nullptr);
    std::vector<std::u16string> paths;
    // The paths are copied into strings before the list is released, since the list's own texts
    // must not be used after that.
    for (POVLFORMFILE p = Ovl_GetFormFileListHead(pList); p; p = p->pNext)
        paths.push_back(p->pszPath);
    Ovl_FreeFormFileList(pList);
    EXPECT_EQ(paths, std::vector<std::u16string>{letter});
    ClosePrinter(h);
}

// The printer's custom paper record travels in its own section: exported as stored (read back by the
// reference into the stored bytes), imported into the printer by a user who may administer it only.
TEST_F(SprinstModuleTest, TheCustomPapersTravelInTheirSection) {
    HANDLE h = OpenQueue();
    ASSERT_NE(h, nullptr);
    CUSTOMPAPERDATA rec = {};
    rec.nCount = 2;
    const char16_t* const names[] = {u"Postcard \"A\"", u"長尺 1200"};
    for (int i = 0; i < 2; i++) {
        std::memcpy(rec.Papers[i].szName, names[i], std::char_traits<char16_t>::length(names[i]) * 2);
        // The two papers come out as 100000 by 148000 and 210000 by 1200000, with ids 512 and 513
        // and units 0 and 1. The bottom value of -1 checks that a sign survives the text form.
        rec.Papers[i].nWidth = 100000 + 110000 * i;
        rec.Papers[i].nLength = 148000 + 1052000 * i;
        rec.Papers[i].nImageLeft = 4200;
        rec.Papers[i].nImageBottom = -1;
        rec.Papers[i].nPaperId = static_cast<SHORT>(512 + i);
        rec.Papers[i].wUnit = static_cast<WORD>(i);
    }
    ASSERT_TRUE(CustPaper_WritePrinterData(h, &rec));
    // The bytes are read back from the printer, not taken from rec, so the export is measured
    // against what the store really holds.
    const std::vector<BYTE> stored = Data(u"CustomPaperData");
    ASSERT_EQ(stored.size(), sizeof(CUSTOMPAPERDATA));
    // Two lower-case digits for each byte, the form in which the reference prints the record it
    // rebuilds from the file.
    auto hex = [](const std::vector<BYTE>& v) {
        std::string out;
        char b[3];
        for (BYTE c : v) {
            std::snprintf(b, sizeof(b), "%02x", c);
            out += b;
        }
        return out;
    };
    const std::string host = Machine().Root() + "/papers.qsf";
    ASSERT_EQ(Call("SPRINST_SettingExport", WinA(host)), SPRINST_OK);
    EXPECT_EQ(Python("custompaper " + host), hex(stored));
    EXPECT_EQ(Python("records " + host + " CustomPaper nCount Papers szName nPaperId"),
              "2\nPostcard \"A\"|512\n長尺 1200|513\n");

    // A user who may not administer the printer imports the rest of the file and leaves the papers.
    const CUSTOMPAPERDATA empty = {};
    // With the papers gone, the two imports that follow can be told apart: the first must leave
    // the empty record, the second must bring the stored bytes back exactly.
    ASSERT_TRUE(CustPaper_WritePrinterData(h, &empty));
    const std::vector<BYTE> emptied = Data(u"CustomPaperData");
    Machine().Set("admin", "0");
    // Lacking the right is no error for this call. It gives SPRINST_OK and skips the papers,
    // whereas SPRINST_DefaultSetting refuses the whole call with SPRINST_ERR_RIGHT.
    EXPECT_EQ(Call("SPRINST_SettingImport", WinA(host)), SPRINST_OK);
    Machine().Set("admin", "1");
    EXPECT_EQ(Data(u"CustomPaperData"), emptied);
    ASSERT_EQ(Call("SPRINST_SettingImport", WinA(host)), SPRINST_OK);
    EXPECT_EQ(Data(u"CustomPaperData"), stored);

    // A damaged record refuses the whole file: neither the settings nor the papers change.
    struct Bad {
        const char* what;
        const char16_t* key;
        const char16_t* value;
    } const bad[] = {
        {"count above ten", u"nCount", u"11"},
        {"count below 0", u"nCount", u"-1"},
        {"a third paper without keys", u"nCount", u"3"},
        {"name of 36 characters", u"Papers[1].szName", u"\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\""},
        {"paper id outside the custom papers", u"Papers[0].nPaperId", u"600"},
        {"no width", u"Papers[1].nWidth", u"0"},
    };
    // The last import put the papers back, so they are emptied again. A bad file that got through
    // would then be visible as a record that is no longer empty.
    ASSERT_TRUE(CustPaper_WritePrinterData(h, &empty));
    OEMDEV before;
    ASSERT_TRUE(UserOemDev(&before));
    for (const Bad& b : bad) {
        PSETDOC pDoc = SetFile_Load(testkit::WinPath(host).c_str());
        ASSERT_NE(pDoc, nullptr);
        // The copies are raised by 4 in every bad file, so a partial import would show in the
        // user's settings as well as in the papers.
        ASSERT_TRUE(SetFile_SetInt(pDoc, u"OEMDEV", u"nCopies", before.nCopies + 4));
        ASSERT_TRUE(SetFile_SetRaw(pDoc, u"CustomPaper", b.key, b.value));
        // The damaged copy goes to a file of its own and the good export stays the starting point
        // for the next row.
        const std::string badHost = Machine().Root() + "/bad_papers.qsf";
        ASSERT_TRUE(SetFile_Save(pDoc, testkit::WinPath(badHost).c_str()));
        SetFile_Destroy(pDoc);
        EXPECT_EQ(Call("SPRINST_SettingImport", WinA(badHost)), SPRINST_ERR_VALUE) << b.what;
        EXPECT_EQ(Data(u"CustomPaperData"), emptied) << b.what;
        OEMDEV after;
        ASSERT_TRUE(UserOemDev(&after));
        EXPECT_EQ(after.nCopies, before.nCopies) << b.what;
    }
    ClosePrinter(h);
}

// The UI core serves the user's default settings from its machine-wide cache; an import empties it, so the
// next sheet starts from the imported settings.
TEST_F(SprinstModuleTest, TheNextSheetShowsTheImportedSettings) {
    HANDLE h = OpenQueue();
    ASSERT_NE(h, nullptr);
    std::u16string printer = setup_.printerName;
    // Asks for the default settings the way a sheet does: first the size, then the data. It gives
    // false when the answer is too short for the whole private record, so neither output is filled
    // from a partial buffer.
    auto sheetDefault = [&](DEVMODEW* pPublic, OEMDEV* pOemDev) {
        const LONG cb = DocumentPropertiesW(nullptr, h, printer.data(), nullptr, nullptr, 0);
        std::vector<BYTE> dm(static_cast<size_t>(cb > 0 ? cb : 0));
        if (cb <= 0 ||
            DocumentPropertiesW(nullptr, h, printer.data(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                                DM_OUT_BUFFER) != IDOK ||
            dm.size() < offsetof(DRVDEVMODE, OemDev) + OEMDEV_SIZE)
            return false;
        std::memcpy(pPublic, dm.data(), sizeof(DEVMODEW));
        std::memcpy(pOemDev, dm.data() + offsetof(DRVDEVMODE, OemDev), OEMDEV_SIZE);
        return true;
    };
    const std::string host = Machine().Root() + "/copies.qsf";
    ASSERT_EQ(Call("SPRINST_SettingExport", WinA(host)), SPRINST_OK);
    // An ASSERT inside a lambda leaves only the lambda. After a failed step the test itself goes
    // on, and the failure is still recorded.
    auto importCopies = [&](int copies) {
        PSETDOC pDoc = SetFile_Load(testkit::WinPath(host).c_str());
        ASSERT_NE(pDoc, nullptr);
        ASSERT_TRUE(SetFile_SetInt(pDoc, u"OEMDEV", u"nCopies", copies));
        ASSERT_TRUE(SetFile_Save(pDoc, testkit::WinPath(host).c_str()));
        SetFile_Destroy(pDoc);
        ASSERT_EQ(Call("SPRINST_SettingImport", WinA(host)), SPRINST_OK);
    };
    // A first import gives the user a default of his own, which a sheet then reads into the cache.
    importCopies(2);
    DEVMODEW pub;
    OEMDEV rec;
    ASSERT_TRUE(sheetDefault(&pub, &rec));
    ASSERT_EQ(rec.nCopies, 2);
    // This check shows that opening the sheet filled the cache. Without it, the check after the
    // second import could pass on a cache that had never been filled.
    ASSERT_TRUE(Udc_IsPrinterInfoCached());
    importCopies(3);
    // This has to be asked before the next sheet is opened, since that sheet may fill the cache
    // again.
    EXPECT_FALSE(Udc_IsPrinterInfoCached());
    OEMDEV stored;
    ASSERT_TRUE(UserOemDev(&stored));
    // The import changed nCopies inside the record, so a checksum carried over from before the
    // change would no longer match.
    EXPECT_TRUE(CheckOemDevChecksum(&stored)) << "the stored default is whole";
    ASSERT_TRUE(sheetDefault(&pub, &rec));
    EXPECT_EQ(rec.nCopies, 3);
    // The public dmCopies must follow the private nCopies, as an application reads only the public
    // part.
    EXPECT_EQ(pub.dmCopies, 3);
    ClosePrinter(h);
}

TEST_F(SprinstModuleTest, PersonalInfoNamesAreChecked) {
    const std::string host = Machine().Root() + "/personal.txt";
    WriteHost(host,
              "\xEF\xBB\xBF[PersonalInfo]\r\nRecipientUserName=\"Tanaka\"\r\nDepartmentName=\"Sales\"\r\n");
    ASSERT_EQ(Call("SPRINST_PersonalInfoImport", WinA(host)), SPRINST_OK);
    OEMDEV rec;
    ASSERT_TRUE(UserOemDev(&rec));
    EXPECT_STREQ(rec.szOVUserName, "Tanaka");
    EXPECT_STREQ(rec.szOVSectionName, "Sales");
    // A department name longer than its field is refused and nothing changes.
    WriteHost(
        host,
        "\xEF\xBB\xBF[PersonalInfo]\r\nRecipientUserName=\"Suzuki\"\r\nDepartmentName=\"0123456789\"\r\n");
    EXPECT_EQ(Call("SPRINST_PersonalInfoImport", WinA(host)), SPRINST_ERR_VALUE);
    ASSERT_TRUE(UserOemDev(&rec));
    EXPECT_STREQ(rec.szOVUserName, "Tanaka");
}

// The passwords of a personal-information file reach the user's settings only enciphered, and decipher to
// what the file gave; a password the cipher cannot keep refuses the file and changes nothing.
TEST_F(SprinstModuleTest, PersonalInfoPasswordsAreStoredEnciphered) {
    const std::string host = Machine().Root() + "/personal.txt";
    WriteHost(host,
              "\xEF\xBB\xBF[PersonalInfo]\r\nRecipientUserName=\"Tanaka\"\r\nRecipientPassword=\"s3cret\"\r\n"
              "DepartmentPassword=\"5678\"\r\n");
    ASSERT_EQ(Call("SPRINST_PersonalInfoImport", WinA(host)), SPRINST_OK);
    OEMDEV rec;
    ASSERT_TRUE(UserOemDev(&rec));
    // The module's own stored-password cipher (checked against published vectors elsewhere) gives the same
    // bytes for the same text.
    auto enciphered = [&](const char* text, INT cbField) {
        std::vector<BYTE> field(static_cast<size_t>(cbField), 0);
        std::memcpy(field.data(), text, std::strlen(text));
        HANDLE h = OpenQueue();
        INT cb = Proc<INT(WINAPI*)(HANDLE, BYTE*, INT)>("UiCrypt_EncryptPassword")(h, field.data(), cbField);
        ClosePrinter(h);
        field.resize(static_cast<size_t>(cb > 0 ? cb : 0));
        return field;
    };
    EXPECT_NE(std::memcmp(rec.byAuthPassword, "s3cret", 6), 0) << "never in the clear";
    EXPECT_EQ(std::vector<BYTE>(rec.byAuthPassword, rec.byAuthPassword + rec.nAuthPasswordLen),
              enciphered("s3cret", sizeof(rec.byAuthPassword)));
    // Two empty vectors would be equal too, so the comparison above needs this check to prove that
    // a password was stored at all.
    EXPECT_GT(rec.nAuthPasswordLen, 0);
    EXPECT_EQ(
        std::vector<BYTE>(rec.byDepartmentPassword, rec.byDepartmentPassword + rec.nDepartmentPasswordLen),
        enciphered("5678", sizeof(rec.byDepartmentPassword)));
    // The user's authentication store holds the same cipher: the UI core's reader of the store gives it
    // back, and it deciphers to the file's text.
    {
        HANDLE h = OpenQueue();
        OEMDEV fromStore;
        // The record starts from the built-in defaults and not from rec, so the passwords compared
        // below can only have come from the store.
        std::memcpy(&fromStore, GetBuiltinDefaultOEMDev(), sizeof(fromStore));
        EXPECT_TRUE(Udc_LoadAuthSetting(h, u"ORVANTE", &fromStore, 0, GetBuiltinDefaultDevOption(), nullptr));
        EXPECT_EQ(std::vector<BYTE>(fromStore.byAuthPassword,
                                    fromStore.byAuthPassword + fromStore.nAuthPasswordLen),
                  std::vector<BYTE>(rec.byAuthPassword, rec.byAuthPassword + rec.nAuthPasswordLen));
        // Deciphers a copy, because the call works in place, with one byte more than the field to
        // leave room for a terminator. A failure gives an empty string, which does not match the
        // expected text.
        auto plain = [&](const BYTE* pCipher, INT cbCipher, size_t cbField) {
            std::vector<CHAR> text(cbField + 1, 0);
            std::memcpy(text.data(), pCipher, cbField);
            // The Q8450N's description names AES under key id 1, model id 0 of the key file.
            const INT n =
                UiCrypt_DecryptAes(text.data(), cbCipher, static_cast<INT>(text.size()), nullptr, 1, 0);
            return std::string(text.data(), static_cast<size_t>(n > 0 ? n : 0));
        };
        EXPECT_EQ(
            plain(fromStore.byAuthPassword, fromStore.nAuthPasswordLen, sizeof(fromStore.byAuthPassword)),
            "s3cret");
        EXPECT_EQ(plain(fromStore.byDepartmentPassword, fromStore.nDepartmentPasswordLen,
                        sizeof(fromStore.byDepartmentPassword)),
                  "5678");
        ClosePrinter(h);
    }
    // A DES password ending in '+' cannot be told from the padding: refused, the stored one kept.
    WriteHost(host, "\xEF\xBB\xBF[PersonalInfo]\r\nRecipientPassword=\"abc+\"\r\n");
    OEMDEV again;
    const DWORD code = Call("SPRINST_PersonalInfoImport", WinA(host));
    ASSERT_TRUE(UserOemDev(&again));
    // A cipher that can keep the text accepts the file, and there is nothing more to compare. A
    // refusal must be the store error and must leave every byte of the old cipher in place.
    if (code != SPRINST_OK) {
        EXPECT_EQ(code, static_cast<DWORD>(SPRINST_ERR_STORE));
        EXPECT_EQ(std::memcmp(again.byAuthPassword, rec.byAuthPassword, sizeof(rec.byAuthPassword)), 0);
    }
}

TEST_F(SprinstModuleTest, AddingThePrinterInstallsTheShippedPresetsOnce) {
    // No call is made first: the installation in SetUp has already run the preset step. The value
    // is a DWORD of four bytes with the lowest one first, so done[0] holds the 1.
    std::vector<BYTE> done = Data(u"SetEasySetPreset");
    ASSERT_EQ(done.size(), 4u);
    EXPECT_EQ(done[0], 1);
    std::vector<BYTE> count = Data(u"EasySetDataCnt");
    ASSERT_EQ(count.size(), 4u);
    EXPECT_EQ(count[0], 3);
    const char16_t* const names[] = {u"2-up duplex", u"Booklet", u"Draft mono"};
    for (int i = 0; i < 3; i++) {
        WCHAR value[32];
        // The stored values are numbered from 1 with four digits, EasySetData0001 to
        // EasySetData0003, in the order of the names above.
        wsprintfW(value, u"EasySetData%04d", i + 1);
        std::vector<BYTE> v = Data(value);
        // The item is built from the stored bytes and has to be released with EasySet_FreeItem. A
        // value that cannot be read as a preset gives null and ends the test here.
        PEASYSETITEM p = EasySet_FromStoredValue(v.data(), static_cast<DWORD>(v.size()));
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(p->Header.wFixed, 1);
        WCHAR name[32];
        std::memcpy(name, p->Header.name, sizeof(name));
        EXPECT_EQ(std::u16string(name), names[i]);
        EasySet_FreeItem(p);
    }
    std::vector<BYTE> first = Data(u"EasySetFirstOEMDev");
    EXPECT_EQ(first.size(), OEMDEV_SIZE);
    std::vector<BYTE> def = Data(u"DefaultEasySet");
    // The default preset must hold more than its header, that is, settings follow it.
    EXPECT_GT(def.size(), sizeof(EASYSETHEADER));

    // A second initialisation changes nothing.
    auto set = Proc<PFN_SetPreset>("SetEasySetPreset");
    ASSERT_NE(set, nullptr);
    HANDLE h = OpenQueue();
    SetPrinterDataW(h, const_cast<LPWSTR>(u"EasySetDataCnt"), REG_DWORD, reinterpret_cast<BYTE*>(&count[0]),
                    4);
    ClosePrinter(h);
    std::u16string printer = setup_.printerName;
    // The repeated call still returns TRUE: finding the presets already installed counts as
    // success. The default preset and the count are then compared with the values from before.
    EXPECT_TRUE(set(printer.c_str()));
    EXPECT_EQ(Data(u"DefaultEasySet"), def);
    EXPECT_EQ(Data(u"EasySetDataCnt"), count);
}

// This test does not use the fixture, because it has to install from a driver folder of its own.
// ScopedMachine supplies the machine that the fixture would otherwise set up.
TEST(ShippedPresets, AMissingPresetFileLeavesThePrinterUninstalled) {
    testkit::ScopedMachine machine;
    machine.Set("admin", "1");
    // The driver folder without one of the listed preset files.
    const std::string folder = machine.Root() + "/driver-without-booklet";
    std::filesystem::create_directories(folder);
    for (const auto& e : std::filesystem::directory_iterator(testkit::DriverDir())) {
        // Everything but the booklet preset is copied, so the installation finds the other listed
        // presets and fails on this one alone.
        if (e.is_regular_file() && e.path().filename() != "Q8450N_BOOKLET.QSF")
            std::filesystem::copy_file(e.path(), folder + "/" + e.path().filename().string());
    }
    testkit::PrinterSetup setup;
    setup.driverDir = folder;
    std::string message;
    // The printer itself is still added without an error. Only its presets are missing.
    ASSERT_EQ(testkit::InstallPrinter(setup, &message), 0u) << message;
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = setup.printerName;
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, &pd));
    DWORD type = 0, cb = 0, value = 0;
    // Neither the mark nor the count may exist, although the other preset files were there: the
    // presets are stored together or not at all. With no mark left behind, a later call tries
    // again, as the direct call below shows.
    EXPECT_NE(GetPrinterDataW(h, const_cast<LPWSTR>(u"SetEasySetPreset"), &type,
                              reinterpret_cast<BYTE*>(&value), 4, &cb),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(GetPrinterDataW(h, const_cast<LPWSTR>(u"EasySetDataCnt"), &type,
                              reinterpret_cast<BYTE*>(&value), 4, &cb),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(h);
    // The installed module itself reports the failure.
    HMODULE module = LoadLibraryW(testkit::WinPath(folder + "/WDRX7T_U.DLL").c_str());
    ASSERT_NE(module, nullptr);
    auto set = reinterpret_cast<BOOL(WINAPI*)(LPCWSTR)>(
        reinterpret_cast<void*>(GetProcAddress(module, "SetEasySetPreset")));
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(set(name.c_str()));
    FreeLibrary(module);
}
