// GoogleTest fixture: a fresh machine, its user an administrator, with the printer installed from the built
// driver (its own UI core, page procedures and device library), the kit's UI driver and the common controls
// ready, and the printer opened with the access the test asks for.
#pragma once

#include <winspool.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <testkit/ui.hpp>

namespace testkit {

class InstalledDriverTest : public MachineTest {
protected:
    // `access` 0 opens the printer without defaults.
    explicit InstalledDriverTest(ACCESS_MASK access = 0) : access_(access) {}
    void SetUp() override {
        MachineTest::SetUp();
        Machine().Set("admin", "1");
        setup_.driverDir = DriverDir();
        setup_.link = true;
        std::string message;
        ASSERT_EQ(InstallPrinter(setup_, &message), 0u) << message;
        ui_ = std::make_unique<Ui>([](const std::string& s) { ADD_FAILURE() << s; });
        InitCommonControls();
        name_ = QueueNameOf(setup_); // the connection's name when the printer is a server's
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access_};
        ASSERT_TRUE(OpenPrinterW(name_.data(), &printer_, access_ ? &defaults : nullptr));
    }
    void TearDown() override {
        if (printer_)
            ClosePrinter(printer_);
        ui_.reset();
        MachineTest::TearDown();
    }

    PrinterSetup setup_;
    std::unique_ptr<Ui> ui_;
    std::u16string name_;
    HANDLE printer_ = nullptr;

private:
    ACCESS_MASK access_;
};

} // namespace testkit
