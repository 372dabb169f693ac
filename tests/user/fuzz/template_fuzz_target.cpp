// Fuzz target of the dialog template parser: any bytes are parsed within their size, never past it.
#include <winplat/user.hpp>

#include <cstdint>
#include <cstring>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parser wants a DWORD-aligned start; the copy is exactly `size` bytes long, so a read past it is
    // caught by AddressSanitizer.
    auto* exact = static_cast<BYTE*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(exact, data, size);
    winplat::user::DialogTemplate t;
    winplat::user::ParseDialogTemplate(exact, size, t);
    std::free(exact);
    return 0;
}
