// Printer and driver names, the per-user printer key path, the Excel job control and the connection test.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>
#include <winspool.h>

#include <printerkey.h>
#include <testkit/printer_fixture.hpp>

namespace {

// Checks the names read from a printer handle and the per-user registry path built from them, then
// the Excel job control value kept under such a path. Local printers come from the fixture's
// default setup, while a connection to a print server is added where its leading backslashes
// matter. The value tests prefill their variables with a number that is neither stored nor a
// default, so an untouched output shows up.
class PrinterNamesTest : public testkit::PrinterTest {
protected:
    // A connection to the printer "Floor 3" of the print server PRINTSRV.
    HANDLE OpenConnection() {
        testkit::PrinterSetup remote = Installed();
        remote.server = u"PRINTSRV";
        remote.printerName = u"Floor 3";
        std::string message;
        EXPECT_EQ(testkit::InstallPrinter(remote, &message), 0u) << message;
        std::u16string name = testkit::QueueNameOf(remote);
        HANDLE h = nullptr;
        // Gives null when the open fails, which the caller has to check. An opened handle is the
        // caller's to close.
        return OpenPrinterW(name.data(), &h, nullptr) ? h : nullptr;
    }
};

TEST_F(PrinterNamesTest, NamesAreCutToTheRoom) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    WCHAR name[260];
    ASSERT_TRUE(Cmn_GetPrinterName(h, name, 260));
    EXPECT_EQ(std::u16string(name), PrinterName());
    // The room counts characters including the NUL, so 8 leaves 7, exactly "ORVANTE". A name that
    // is too long still counts as success.
    ASSERT_TRUE(Cmn_GetPrinterName(h, name, 8));
    EXPECT_EQ(std::u16string(name), u"ORVANTE");
    ASSERT_TRUE(Cmn_GetDriverName(h, name, 260));
    EXPECT_EQ(std::u16string(name), u"ORVANTE Q8450N PCL XL");
    // The buffer still holds the driver name from the call before, so the empty string checked
    // next can only come from this failing call.
    EXPECT_FALSE(Cmn_GetDriverName(nullptr, name, 260));
    EXPECT_EQ(name[0], 0) << "the destination is zeroed first";
    ClosePrinter(h);
}

TEST_F(PrinterNamesTest, AConnectionKeepsItsBackslashesInTheKeyPathButNotInTheExcelKey) {
    HANDLE h = OpenConnection();
    ASSERT_NE(h, nullptr);
    WCHAR path[PRINTERKEY_PATH_CHARS];
    ASSERT_TRUE(Udc_MakeUserPrinterKeyPath(h, u"ORVANTE", path));
    // Three backslashes meet here: one separates the driver name, and two belong to the
    // connection's own name \\PRINTSRV\Floor 3.
    EXPECT_EQ(std::u16string(path), u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\\\\\PRINTSRV\\Floor 3");
    ASSERT_TRUE(Udc_SetExcelJobCtrl(h, 0, u"ORVANTE"));
    HKEY key = nullptr;
    // Opening the key by its literal path proves where the value was written, with a single
    // backslash before PRINTSRV.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\PRINTSRV\\Floor 3",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(IsConnectionPrinter(h), 1);
    ClosePrinter(h);
    HANDLE local = Open();
    EXPECT_EQ(IsConnectionPrinter(local), 0);
    EXPECT_FALSE(Udc_MakeUserPrinterKeyPath(local, nullptr, path));
    ClosePrinter(local);
}

TEST_F(PrinterNamesTest, TheExcelJobControlFallsBackToTheDescriptionDefault) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    CMNDCDATA cap;
    ZeroMemory(&cap, sizeof(cap));
    cap.nExcelJobCtrl = 0;
    DWORD value = 77;
    // FALSE means that no stored value was found, yet the output is still filled with the default
    // from the record, 0 here.
    EXPECT_FALSE(Udc_ReadExcelJobCtrl(h, &value, u"ORVANTE", &cap));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(Udc_GetExcelJobCtrl(h, u"ORVANTE", nullptr), 1u) << "without a record the default is 1";
    ASSERT_TRUE(Udc_SetExcelJobCtrl(h, 5, u"ORVANTE"));
    EXPECT_TRUE(Udc_ReadExcelJobCtrl(h, &value, u"ORVANTE", &cap));
    EXPECT_EQ(value, 5u);
    // The vendor name is part of the key path, so the stored 5 isn't found under OTHER and the
    // record's 0 comes back.
    EXPECT_EQ(Udc_GetExcelJobCtrl(h, u"OTHER", &cap), 0u) << "another vendor's key";
    ClosePrinter(h);
}

// A stored value of another type or size than a 32-bit number is no value: the description default stands.
TEST_F(PrinterNamesTest, AnExcelJobControlOfTheWrongTypeOrSizeIsNoValue) {
    HANDLE h = Open();
    ASSERT_NE(h, nullptr);
    CMNDCDATA cap;
    ZeroMemory(&cap, sizeof(cap));
    cap.nExcelJobCtrl = 0;
    // Storing a proper value first creates the key, which the test then opens to overwrite that
    // value with each malformed one.
    ASSERT_TRUE(Udc_SetExcelJobCtrl(h, 1, u"ORVANTE"));
    WCHAR path[PRINTERKEY_PATH_CHARS] = {};
    ASSERT_TRUE(Udc_MakeUserPrinterKeyPath(h, u"ORVANTE", path));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    const BYTE one[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    const WCHAR text[] = u"1";
    struct Case {
        const char* name;
        DWORD type;
        const BYTE* data;
        DWORD cb;
    } cases[] = {
        {"text", REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)},
        {"binary of four bytes", REG_BINARY, one, 4},
        {"two bytes", REG_DWORD, one, 2},
        {"eight bytes", REG_QWORD, one, 8},
        {"empty", REG_DWORD, one, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RegSetValueExW(key, u"ExcelJobCtrl", 0, c.type, c.data, c.cb), ERROR_SUCCESS);
        DWORD value = 77;
        EXPECT_FALSE(Udc_ReadExcelJobCtrl(h, &value, u"ORVANTE", &cap));
        EXPECT_EQ(value, 0u);
    }
    RegCloseKey(key);
    ClosePrinter(h);
}

} // namespace
