// The emulated machine a libFuzzer driver sets up once for its whole run, with the Q8450N installed.
#pragma once

#include <string>

#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

namespace testkit {

// For a libFuzzer driver: one emulated machine for the whole run with the Q8450N installed from the built
// driver folder (linked to it); the printer's queue name, empty when it could not be installed.
inline const std::u16string& FuzzPrinter() {
    static const std::u16string queue = [] {
        static auto* machine = new ScopedMachine();
        (void)machine;
        PrinterSetup setup;
        setup.driverDir = DriverDir();
        setup.link = true;
        return InstallPrinter(setup) == 0 ? QueueNameOf(setup) : std::u16string();
    }();
    return queue;
}

} // namespace testkit
