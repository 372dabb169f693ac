// The paper of the user's locale, range defaults and the printer's stored default document settings.
#include "settings_support.hpp"

#include <gtest/gtest.h>
#include <testkit/printer_fixture.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>
#include <winspool.h>

namespace {

using settingstest::CompileAndOpen;

// Releases a record from Load_CmnDevCap through its counterpart Delete_CmnDevCap instead of plain
// delete. unique_ptr skips the deleter for null, so a failed load needs no extra care.
struct CapCloser {
    void operator()(CMNDCDATA* p) const { Delete_CmnDevCap(p); }
};
using Cap = std::unique_ptr<CMNDCDATA, CapCloser>;

class LocalePaper : public testkit::MachineTest {};

// Typed from data/q8450n/WDRX7T_D.xpds: A4 (id=9) lists the countries 81, 44, 49, ...; Letter (id=1) lists
// 1, 2, 52, 57, 63; the PaperSize default is A4.
TEST_F(LocalePaper, CountryPicksThePaperOfTheQ8450NDescription) {
    auto file = settingstest::OpenQ8450N();
    ASSERT_TRUE(file);
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    struct Case {
        const char* country;
        INT paperId;
        const char* key;
    };
    // Country 63 stands in Letter's list, so both the id and the key name Letter. 999 and 0 stand
    // in no list: the id search reports -1 with no fallback, while the key lookup goes on to the
    // PaperSize default and still answers A4.
    const Case cases[] = {{"81", 9, "A4"},  {"1", 1, "Letter"}, {"63", 1, "Letter"},
                          {"353", 9, "A4"}, {"999", -1, "A4"},  {"0", -1, "A4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        Machine().Set("country", c.country);
        EXPECT_EQ(GetUserCountryCode(), std::atoi(c.country));
        EXPECT_EQ(FindPaperIdByCountry(GetUserCountryCode(), cap.get()), c.paperId);
        EXPECT_STREQ(GetLocaleDefaultPaperKey(cap.get(), file.get()), c.key);
    }
    EXPECT_EQ(GetFirstPaperSizeId(file.get()), 9);
    EXPECT_EQ(FindPaperIdByCountry(81, nullptr), -1);
}

TEST_F(LocalePaper, WithoutPaperSizeTheKeyIsEmpty) {
    // This description compiles and loads but has no PaperSize section, so the lookups below fail
    // for want of a paper and not for want of a file. The id is then -1 and the key an empty
    // string, not null.
    auto file = CompileAndOpen("section Copies\n  values min=1 max=99 default=3\n", "nopaper");
    ASSERT_TRUE(file);
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    Machine().Set("country", "81");
    EXPECT_EQ(GetFirstPaperSizeId(file.get()), -1);
    EXPECT_STREQ(GetLocaleDefaultPaperKey(cap.get(), file.get()), "");
    EXPECT_STREQ(GetLocaleDefaultPaperKey(nullptr, nullptr), "");
    LONG n = 0;
    ASSERT_TRUE(GetRangeDefault(file.get(), "Copies", &n));
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(GetRangeDefault(file.get(), "Zoom", &n));
}

TEST_F(LocalePaper, InchLocaleFollowsTheMeasureSystem) {
    Machine().Set("measure", "1");
    EXPECT_EQ(IsInchLocale(), 1);
    Machine().Set("measure", "0");
    EXPECT_EQ(IsInchLocale(), 0);
}

// Copies default=1 in data/q8450n/WDRX7T_D.xpds; ExcelJobCtrl defaults to ExcelJobCtrl_ON value=1.
TEST_F(LocalePaper, Q8450NRangeAndExcelDefaults) {
    auto file = settingstest::OpenQ8450N();
    ASSERT_TRUE(file);
    LONG n = 0;
    ASSERT_TRUE(GetRangeDefault(file.get(), "Copies", &n));
    EXPECT_EQ(n, 1);
    ASSERT_TRUE(GetRangeDefault(file.get(), "UserPaper_Width", &n));
    EXPECT_EQ(n, 2100);
    Cap cap(Load_CmnDevCap(file.get()));
    ASSERT_TRUE(cap);
    SetExcelJobCtrlDefault(file.get(), cap.get());
    DWORD excel = cap->nExcelJobCtrl;
    EXPECT_EQ(excel, 1u);

    auto off = CompileAndOpen("section ExcelJobCtrl value\n  entry ExcelJobCtrl_OFF \"Off\" value=0\n"
                              "  default ExcelJobCtrl_OFF\n",
                              "exceloff");
    ASSERT_TRUE(off);
    // The same record goes through three calls, so the 0 has to replace the 1 from before, and the
    // call with a null description has to write 1 again instead of leaving the 0.
    SetExcelJobCtrlDefault(off.get(), cap.get());
    excel = cap->nExcelJobCtrl;
    EXPECT_EQ(excel, 0u);
    SetExcelJobCtrlDefault(nullptr, cap.get()); // no section: 1
    excel = cap->nExcelJobCtrl;
    EXPECT_EQ(excel, 1u);
}

class StoredOemDev : public testkit::PrinterTest {
protected:
    HANDLE AdminOpen() {
        // The admin setting is on just while the handle is opened. Later writes through the handle
        // succeed with the setting back at 0, so the access granted at opening is what counts.
        Machine().Set("admin", "1");
        HANDLE h = Open(PRINTER_ALL_ACCESS);
        Machine().Set("admin", "0");
        return h;
    }
};

TEST_F(StoredOemDev, OnlyAWholeRecordIsTakenAndOtherProcessesSeeIt) {
    // The extra byte lets the loop below store OEMDEV_SIZE + 1 bytes without reading past the
    // buffer. Values advance by 7 modulo 256, so bytes 36, 37 and 38 are 252, 3 and 10, and a
    // shifted copy would not match.
    std::vector<BYTE> bytes(OEMDEV_SIZE + 1);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 7);
    pid_t pid = fork();
    if (pid == 0) {
        HANDLE h = AdminOpen();
        DWORD e = h ? SetPrinterDataW(h, const_cast<LPWSTR>(PRINTERDATA_DEFAULTOEMDEV), REG_BINARY,
                                      bytes.data(), OEMDEV_SIZE)
                    : 1;
        // _exit ends the child without running the exit handlers or flushing the buffers it
        // inherited from the parent. A failed open counts as error 1 and so also exits with 1.
        _exit(e == ERROR_SUCCESS ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    HANDLE h = AdminOpen();
    ASSERT_NE(h, nullptr);
    auto oem = std::make_unique<OEMDEV>();
    ASSERT_TRUE(ReadDefaultOEMDev(h, oem.get()));
    EXPECT_EQ(std::memcmp(oem.get(), bytes.data(), OEMDEV_SIZE), 0);
    EXPECT_TRUE(ReadDefaultOEMDev(h, nullptr));
    for (DWORD size : {OEMDEV_SIZE - 1, OEMDEV_SIZE + 1, 0u}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(
            SetPrinterDataW(h, const_cast<LPWSTR>(PRINTERDATA_DEFAULTOEMDEV), REG_BINARY, bytes.data(), size),
            static_cast<DWORD>(ERROR_SUCCESS));
        // Cleared first, so a zero checksum afterwards shows that a value of the wrong size was
        // rejected before it reached this field of the caller's record.
        std::memset(oem.get(), 0, sizeof(OEMDEV));
        EXPECT_FALSE(ReadDefaultOEMDev(h, oem.get()));
        EXPECT_EQ(oem->dwCheckSum, 0u);
    }
    EXPECT_FALSE(ReadDefaultOEMDev(nullptr, oem.get()));

    // Excel rule: the printer's DWORD wins, else the capability record's default.
    auto cap = std::make_unique<CMNDCDATA>();
    std::memset(cap.get(), 0, sizeof(CMNDCDATA));
    cap->nExcelJobCtrl = 1;
    EXPECT_EQ(GetDefaultExcelJobCtrl(h, cap.get()), 1);
    DWORD value = 5;
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(PRINTERDATA_DEFAULTEXCELJOBCTRL), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&value), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
    cap->nExcelJobCtrl = 0;
    // The stored 5 comes back as 1, so a nonzero DWORD is reduced to a flag; the record holds 0
    // here, which rules it out as the source. Further down a stored 0 beats the record's 1, so
    // being present decides, not being nonzero.
    EXPECT_EQ(GetDefaultExcelJobCtrl(h, cap.get()), 1);
    value = 0;
    cap->nExcelJobCtrl = 1;
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(PRINTERDATA_DEFAULTEXCELJOBCTRL), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&value), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetDefaultExcelJobCtrl(h, cap.get()), 0);
    EXPECT_EQ(GetDefaultExcelJobCtrl(nullptr, cap.get()), 1);
    EXPECT_EQ(GetDefaultExcelJobCtrl(nullptr, nullptr), 0);
    ClosePrinter(h);
}

} // namespace
