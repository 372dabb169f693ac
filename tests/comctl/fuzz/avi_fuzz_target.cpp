// Fuzz target of the animation control's clip reader: any bytes are read within their size, never past it.
#include <winplat/comctl.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

// Coverage features of a read, reported by the libFuzzer driver (fuzz_main.cpp); absent in the test
// program, which replays mutations without feedback.
extern "C" void AviFuzzFeature(uint32_t feature) __attribute__((weak));

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* exact = static_cast<BYTE*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(exact, data, size);
    winplat::comctl::AviClip clip;
    std::string why;
    bool ok = winplat::comctl::ReadAvi(exact, size, clip, &why);
    std::free(exact);
    if (AviFuzzFeature != nullptr) {
        // What the read reached: its verdict, the reason of a refusal, the number and size of frames.
        AviFuzzFeature(ok ? 1u : 0u);
        AviFuzzFeature(0x100u + static_cast<uint32_t>(std::hash<std::string>{}(why)&0xFF));
        AviFuzzFeature(0x200u + static_cast<uint32_t>(clip.frames.size() & 0xFF));
        AviFuzzFeature(0x300u + static_cast<uint32_t>((clip.width ^ clip.height) & 0xFF));
    }
    return 0;
}
