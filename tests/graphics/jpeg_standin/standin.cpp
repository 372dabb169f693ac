// A stand-in of the JPEG encoder library for the graphics tests: it logs its loads, unloads and calls to
// the host file named by GRAPHICS_JPEG_LOG, fails the call named by GRAPHICS_JPEG_FAIL ("measure" or
// "encode"), and otherwise hands the call to the real encoder named by GRAPHICS_JPEG_REAL (a Windows path).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "jpegenc.h"

namespace {

HMODULE g_real = nullptr;

void Log(const std::string& line) {
    const char* path = std::getenv("GRAPHICS_JPEG_LOG");
    if (path == nullptr) {
        return;
    }
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

PFN_JPEG_ENCODESTART Real() {
    if (g_real == nullptr) {
        const char* path = std::getenv("GRAPHICS_JPEG_REAL");
        if (path == nullptr) {
            return nullptr;
        }
        std::u16string wide(path, path + std::strlen(path));
        g_real = LoadLibraryW(wide.c_str());
    }
    return g_real != nullptr
               ? reinterpret_cast<PFN_JPEG_ENCODESTART>(GetProcAddress(g_real, "Jpeg_EncodeStart"))
               : nullptr;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
    UNREFERENCED_PARAMETER(hinstDLL);
    UNREFERENCED_PARAMETER(lpvReserved);
    if (fdwReason == DLL_PROCESS_ATTACH) {
        Log("load");
    } else if (fdwReason == DLL_PROCESS_DETACH) {
        if (g_real != nullptr) {
            FreeLibrary(g_real);
            g_real = nullptr;
        }
        Log("free");
    }
    return TRUE;
}

extern "C" WORD WINAPI Jpeg_EncodeStart(PJPEGENCPARAM p, DWORD dwMode) {
    const char* name = (dwMode & 0xFF) == JPEG_MODE_MEASURE ? "measure" : "encode";
    // The source's first three bytes (the bottom row's first pixel) and the last row's first three.
    const BYTE* first = p->pbSrc;
    size_t stride = static_cast<size_t>(p->lStride < 0 ? -static_cast<long long>(p->lStride) : p->lStride);
    const BYTE* top = p->pbSrc + stride * (p->dwHeight - 1);
    char line[320];
    std::snprintf(line, sizeof line,
                  "%s w=%u h=%u bpp=%u q=%u s=%u order=%u cb=%u stride=%d dst=%s bottom=%02x%02x%02x "
                  "top=%02x%02x%02x",
                  name, p->dwWidth, p->dwHeight, p->wBitCount, p->bQuality, p->bSampling, p->bChannelOrder,
                  p->cbSrc, p->lStride, p->pbDst != nullptr ? "yes" : "no", first[0], first[1], first[2],
                  top[0], top[1], top[2]);
    Log(line);
    const char* fail = std::getenv("GRAPHICS_JPEG_FAIL");
    if (fail != nullptr && std::strcmp(fail, name) == 0) {
        return JPEG_STATUS_FAIL | JPEG_CAUSE_RANGE;
    }
    PFN_JPEG_ENCODESTART real = Real();
    return real != nullptr ? real(p, dwMode) : static_cast<WORD>(JPEG_STATUS_FAIL | JPEG_CAUSE_SETTINGS);
}
