// Fuzz target of the dialog template parser: any bytes are parsed within their size, never past it.
#include <winplat/user.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Coverage features of a parse, reported by the libFuzzer driver (fuzz_main.cpp); absent in the test
// program, which replays mutations without feedback.
extern "C" void TemplateFuzzFeature(uint32_t feature) __attribute__((weak));

namespace {

void Feature(uint32_t feature) {
    if (TemplateFuzzFeature != nullptr)
        TemplateFuzzFeature(feature);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parser wants a DWORD-aligned start; the copy is exactly `size` bytes long, so a read past it is
    // caught by AddressSanitizer.
    auto* exact = static_cast<BYTE*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(exact, data, size);
    winplat::user::DialogTemplate t;
    bool ok = winplat::user::ParseDialogTemplate(exact, size, t);
    std::free(exact);
    // What the parse reached: the form, how many items were read, the kinds of class and title of each.
    Feature(ok ? 1u : 0u);
    Feature(0x100u + (t.extended ? 1u : 0u) * 0x80u + static_cast<uint32_t>(t.items.size() & 0x7F));
    Feature(0x200u + static_cast<uint32_t>(t.face.size() & 0xFF));
    for (size_t i = 0; i < t.items.size() && i < 64; ++i) {
        const auto& item = t.items[i];
        Feature(0x400u + static_cast<uint32_t>(i) * 8u + (item.cls.isOrdinal ? 1u : 0u) +
                (item.title.isOrdinal ? 2u : 0u) + (item.creationData.empty() ? 0u : 4u));
    }
    return 0;
}
