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
        if (h_)
            ClosePrinter(h_);
        if (core_)
            FreeLibrary(core_);
        SetEnvironmentVariableW(u"WDRX7T_STANDIN_PRINTERINIT", nullptr);
        SetEnvironmentVariableW(u"WDRX7T_STANDIN_AUTOACQ", nullptr);
        PrintJobTest::TearDown();
    }
    // The UI core of the test driver folder, its printer event and the printer opened by an administrator.
    void OpenCore() {
        SetIdentity("admin", "1");
        std::u16string path = testkit::WinPath(std::string(WDRX7T_UIPRINT_DIR) + "/WDRX7T_C.DLL");
        core_ = LoadLibraryW(path.c_str());
        ASSERT_NE(core_, nullptr);
        event_ = reinterpret_cast<PFN_DrvPrinterEvent>(
            reinterpret_cast<void*>(GetProcAddress(core_, "DrvPrinterEvent")));
        ASSERT_NE(event_, nullptr);
        name_ = setup_.printerName;
        utf8_.assign(name_.begin(), name_.end());
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name_.data(), &h_, &all));
    }
    // The initialisation, and the lines it logged that begin with one of the prefixes.
    std::vector<std::string> Initialise(std::initializer_list<const char*> prefixes) {
        log_->Clear();
        EXPECT_TRUE(event_(name_.data(), PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_FLAG_NO_UI, 0));
        std::vector<std::string> steps;
        for (const std::string& line : log_->Lines())
            for (const char* prefix : prefixes)
                if (line.rfind(prefix, 0) == 0) {
                    steps.push_back(line);
                    break;
                }
        return steps;
    }
    HMODULE core_ = nullptr;
    PFN_DrvPrinterEvent event_ = nullptr;
    std::u16string name_;
    std::string utf8_;
    HANDLE h_ = nullptr;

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
    ASSERT_NO_FATAL_FAILURE(OpenCore());
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_PRINTERINIT", u"0");
    EXPECT_EQ(Initialise({"Prc_", "Set", "VXLKCom_", "Bidi_"}),
              (std::vector<std::string>{"Prc_RegDefWMarkW(" + utf8_ + ")", "SetEasySetPreset(" + utf8_ + ")",
                                        "SetUIAesKeyInfo(printer)"}));
    auto [count, first] = StoredOptions(h_);
    EXPECT_EQ(count, 0u); // the factory record, nothing reported
    EXPECT_EQ(first, 0);
}

// With automatic acquisition on, the printer is asked for its options after the library's steps, and what it
// reports is stored only when the exchange succeeded.
TEST_F(PrinterInitTest, ReportedOptionsAreStoredOnlyAfterASuccessfulExchange) {
    ASSERT_NO_FATAL_FAILURE(OpenCore());
    SetEnvironmentVariableW(u"WDRX7T_STANDIN_AUTOACQ", u"1");
    for (const char16_t* answer : {u"1", u"0"}) {
        std::string result(1, static_cast<char>(answer[0]));
        SCOPED_TRACE(result);
        SetEnvironmentVariableW(u"WDRX7T_STANDIN_PRINTERINIT", answer);
        EXPECT_EQ(Initialise({"VXLKCom_", "Bidi_"}),
                  (std::vector<std::string>{"VXLKCom_Create(authtype=)",
                                            "Bidi_PrnterEvent_Initialize(" + utf8_ +
                                                ", printer, record, settings) = " + result,
                                            "VXLKCom_Delete()"}));
        auto [count, first] = StoredOptions(h_);
        EXPECT_EQ(count, result == "0" ? 1u : 0u);
        EXPECT_EQ(first, result == "0" ? 1 : 0);
    }
}

} // namespace
