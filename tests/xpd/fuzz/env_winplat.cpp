// The fuzz target's environment over the platform layer: files in a machine of the test kit, and the
// whole-file copy refused through the layer's allocation hook.
#include "xpd_fuzz.hpp"

#include <testkit/machine.hpp>
#include <winplat/hooks.hpp>

#include <cstring>
#include <fstream>
#include <memory>

namespace xpdfuzz {
namespace {

testkit::ScopedMachine& Machine() {
    static testkit::ScopedMachine machine;
    return machine;
}

} // namespace

bool PutFile(const char* name, const uint8_t* data, size_t size, std::u16string& path) {
    std::string host = Machine().Root() + "/" + name;
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out)
        return false;
    path = testkit::WinPath(host);
    return true;
}

void ForceSeekMode(bool on) {
    if (!on) {
        winplat::SetAllocationFailureHook({});
        return;
    }
    // The open allocates its handle first and the whole-file copy second.
    auto calls = std::make_shared<int>(0);
    winplat::SetAllocationFailureHook(
        [calls](const char* api, size_t) { return std::strcmp(api, "GlobalAlloc") == 0 && ++*calls == 2; });
}

} // namespace xpdfuzz
