// The printer initialisation through the built UI core with the logging stand-in of the UI procedure library:
// the library's own steps in their order, the first exchange with the printer, and the options it reports
// stored only when the exchange succeeded.
#include "printjob_fixture.hpp"

#include <winddiui.h>

#include <cstddef>

namespace {

using printjob::Bytes;

class PrinterInitTest : public printjob::PrintJobTest {
protected:
    void TearDown() override {
        SetEnvironmentVariableW(u"WDRX7T_STANDIN_PRINTERINIT", nullptr);
        SetEnvironmentVariableW(u"WDRX7T_STANDIN_AUTOACQ", nullptr);
        PrintJobTest::TearDown();
    }
    // The installed options of the stored device record: their count and the first one's value.
    std::pair<DWORD, LONG> StoredOptions(HANDLE h) {
        Bytes one(1024);
        DWORD type = 0, cb = 0;
        EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"Private DevMode01"), &type, one.data(), 1024, &cb),
                  DWORD(ERROR_SUCCESS));
        constexpr size_t kOptions = offsetof(DEVDMODE, DevOption) + offsetof(DEVOPTION, nOptionCount);
        static_assert(kOptions + 8 <= 1024);
        return {printjob::Get<DWORD>(one, kOptions), printjob::Get<LONG>(one, kOptions + 4)};
    }
};

// The Q8450N's description has automatic acquisition off: the library's three steps run in their order and
// the printer is not asked for its options, whatever the exchange would answer.
TEST_F(PrinterInitTest, TheLibrarysStepsComeInOrderAndWithoutAutomaticAcquisitionThePrinterIsNotAsked) {
    SetIdentity("admin", "1");
    std::u16string path = testkit::WinPath(std::string(WDRX7T_UIPRINT_DIR) + "/WDRX7T_C.DLL");
    HMODULE core = LoadLibraryW(path.c_str());
    ASSERT_NE(core, nullptr);
    auto event = reinterpret_cast<PFN_DrvPrinterEvent>(
        reinterpret_cast<void*>(GetProcAddress(core, "DrvPrinterEvent")));
    ASSERT_NE(event, nullptr);
    std::u16string name = setup_.printerName;
    std::string utf8(name.begin(), name.end());
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_PRINTERINIT", u"0");
    log_->Clear();
    ASSERT_TRUE(event(name.data(), PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_FLAG_NO_UI, 0));
    std::vector<std::string> steps;
    for (const std::string& line : log_->Lines())
        if (line.rfind("Prc_", 0) == 0 || line.rfind("Set", 0) == 0 || line.rfind("VXLKCom_", 0) == 0 ||
            line.rfind("Bidi_", 0) == 0)
            steps.push_back(line);
    EXPECT_EQ(steps,
              (std::vector<std::string>{"Prc_RegDefWMarkW(" + utf8 + ")", "SetEasySetPreset(" + utf8 + ")",
                                        "SetUIAesKeyInfo(printer)"}));
    auto [count, first] = StoredOptions(h);
    EXPECT_EQ(count, 0u); // the factory record, nothing reported
    EXPECT_EQ(first, 0);
    ClosePrinter(h);
    FreeLibrary(core);
}

// With automatic acquisition on, the printer is asked for its options after the library's steps, and what it
// reports is stored only when the exchange succeeded.
TEST_F(PrinterInitTest, ReportedOptionsAreStoredOnlyAfterASuccessfulExchange) {
    SetIdentity("admin", "1");
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_AUTOACQ", u"1");
    std::u16string path = testkit::WinPath(std::string(WDRX7T_UIPRINT_DIR) + "/WDRX7T_C.DLL");
    HMODULE core = LoadLibraryW(path.c_str());
    ASSERT_NE(core, nullptr);
    auto event = reinterpret_cast<PFN_DrvPrinterEvent>(
        reinterpret_cast<void*>(GetProcAddress(core, "DrvPrinterEvent")));
    ASSERT_NE(event, nullptr);
    std::u16string name = setup_.printerName;
    std::string utf8(name.begin(), name.end());
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
    for (const char16_t* answer : {u"1", u"0"}) {
        std::string result(1, static_cast<char>(answer[0]));
        SCOPED_TRACE(result);
        SetEnvironmentVariableW(u"WDRX7T_STANDIN_PRINTERINIT", answer);
        log_->Clear();
        ASSERT_TRUE(event(name.data(), PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_FLAG_NO_UI, 0));
        std::vector<std::string> steps;
        for (const std::string& line : log_->Lines())
            if (line.rfind("VXLKCom_", 0) == 0 || line.rfind("Bidi_", 0) == 0)
                steps.push_back(line);
        EXPECT_EQ(steps, (std::vector<std::string>{"VXLKCom_Create(authtype=)",
                                                   "Bidi_PrnterEvent_Initialize(" + utf8 +
                                                       ", printer, record, settings) = " + result,
                                                   "VXLKCom_Delete()"}));
        auto [count, first] = StoredOptions(h);
        EXPECT_EQ(count, result == "0" ? 1u : 0u);
        EXPECT_EQ(first, result == "0" ? 1 : 0);
    }
    ClosePrinter(h);
    FreeLibrary(core);
}

} // namespace
