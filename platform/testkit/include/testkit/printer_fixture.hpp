// GoogleTest fixture: a fresh machine with an installed printer on a file port and a stand-in driver.
#pragma once

#include <testkit/fixture.hpp>
#include <testkit/printer.hpp>

namespace testkit {

class PrinterTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        setup_.driverDir = MakeStandInDriver(Machine().Root() + "/stand-in-driver", setup_);
        std::string message;
        ASSERT_EQ(InstallPrinter(setup_, &message), 0u) << message;
    }
    const PrinterSetup& Installed() const { return setup_; }
    const std::u16string& PrinterName() const { return setup_.printerName; }
    // Opens the printer with the access asked (0: no defaults); NULL on failure.
    HANDLE Open(ACCESS_MASK access = 0) {
        std::u16string name = QueueNameOf(setup_);
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        HANDLE h = nullptr;
        return OpenPrinterW(name.data(), &h, access ? &defaults : nullptr) ? h : nullptr;
    }

private:
    PrinterSetup setup_;
};

} // namespace testkit
