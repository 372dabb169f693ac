/*
 * Runs an emulated q8450n printer on the loopback address for a test, working from a folder under
 * the machine's root. The constructor prepares the folder and state and starts the device;
 * afterwards tests change its state through a file and read back its requests and jobs.
 */
#include <testkit/emulated_printer.hpp>
#include <winplat/machine.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace testkit {

std::string EmulatedPrinterFolder(const std::string& name) {
    return (std::filesystem::path(winplat::RootDir()) / "devices" / name).string();
}

EmulatedPrinter::EmulatedPrinter(const q8450n::State& state, const std::string& name) {
    q8450n::Options options;
    options.folder = EmulatedPrinterFolder(name);
    options.host = "127.0.0.1";
    options.port = 0;
    std::filesystem::create_directories(options.folder);
    device_ = std::make_unique<q8450n::Device>(options);
    // Written before Start so that the state file is already there when the device begins to run.
    SetState(state);
    running_ = device_->Start();
}

EmulatedPrinter::~EmulatedPrinter() {
    Stop();
}

void EmulatedPrinter::Stop() {
    // The device object is kept after stopping, so Folder and the other accessors still have
    // something to ask.
    if (device_)
        device_->Stop();
}

DWORD EmulatedPrinter::Port() const {
    return static_cast<DWORD>(device_->Port());
}

const std::string& EmulatedPrinter::Folder() const {
    return device_->Folder();
}

void EmulatedPrinter::SetState(const q8450n::State& state) {
    std::ofstream out(std::filesystem::path(device_->Folder()) / "state", std::ios::binary | std::ios::trunc);
    out << q8450n::FormatState(state);
}

std::vector<std::string> EmulatedPrinter::Requests() const {
    return device_->Requests();
}

std::vector<std::string> EmulatedPrinter::Jobs(size_t atLeast) const {
    // The result of the wait isn't checked, so fewer than `atLeast` jobs can come back; 0 skips
    // waiting.
    if (atLeast)
        device_->WaitForJobs(atLeast, 15000);
    std::vector<std::string> out;
    for (const auto& path : device_->Jobs()) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        out.push_back(ss.str());
    }
    return out;
}

} // namespace testkit
