// Test kit: the emulated ORVANTE Q8450N on 127.0.0.1 with an ephemeral port, its folder in the machine's
// virtual root (<root>/devices/<name>), its state file written from a State, and what it received.
#pragma once

#include <device.hpp>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace testkit {

class EmulatedPrinter {
public:
    explicit EmulatedPrinter(const q8450n::State& state = q8450n::State{},
                             const std::string& name = "q8450n");
    ~EmulatedPrinter();
    EmulatedPrinter(const EmulatedPrinter&) = delete;
    EmulatedPrinter& operator=(const EmulatedPrinter&) = delete;

    bool Running() const { return running_; }
    DWORD Port() const;
    const std::string& Folder() const;
    // Writes the state file; the next query is answered from it.
    void SetState(const q8450n::State& state);
    // The PJL commands received, "<connection> <command>", in order.
    std::vector<std::string> Requests() const;
    // The bytes of each job kept, in order; waits (at most ~15 s) till at least `atLeast` are there.
    std::vector<std::string> Jobs(size_t atLeast = 0) const;
    void Stop();

private:
    std::unique_ptr<q8450n::Device> device_;
    bool running_ = false;
};

// The folder of the emulated printer `name` in the machine's virtual root.
std::string EmulatedPrinterFolder(const std::string& name = "q8450n");

} // namespace testkit
