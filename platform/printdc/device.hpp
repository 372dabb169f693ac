// The driver side of a printer DC: the driver's modules and hook table, its PDEV and surface, the
// spooler job, and the engine objects handed to the hooks.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <winddi.h>
#include <winddiui.h>
#include <winplat/engine.hpp>
#include <winplat/printdc.hpp>

namespace winplat::printdc {

// One loaded graphics entry module: DrvEnableDriver ran once, DrvDisableDriver runs when the last DC
// that uses it is gone and the modules kept for the next DC (kept_drivers.cpp) let it go.
struct DriverModule {
    std::u16string path;
    HMODULE module = nullptr;
    std::string stamp; // the stamp of the driver's folder taken before the module was loaded (empty: none)
    std::array<PFN, 128> fn{}; // by DDI index
    int users = 0;
};

// ---- Driver modules kept loaded between DCs (kept_drivers.cpp) ------------------------------------------
// The host folder of a Windows folder (empty when it cannot be mapped).
std::string HostFolderOf(const std::u16string& windowsFolder);
// The identities of every file in a host folder, as one text (empty when the folder cannot be read).
std::string FolderStamp(const std::string& hostFolder);
// Gives up the modules kept for a folder whose files no longer have the identities `stamp` tells.
void DropChangedDriver(const std::string& hostFolder, const std::string& stamp);
// Keeps a driver's user-interface module (by its path) and its graphics module loaded for the next DC;
// `stamp` is the folder's stamp taken before they were loaded. The graphics module is kept only when it was
// loaded after that stamp was taken (its own stamp is the same), so one loaded before a change of the folder
// and still used by another DC is not kept past that DC.
void KeepDriver(const std::string& hostFolder, const std::string& stamp, const std::u16string& uiPath,
                const std::shared_ptr<DriverModule>& graphics);

struct Device {
    HANDLE printer = nullptr; // the spooler handle the driver writes the job through
    std::u16string name, port;
    bool infoOnly = false;

    HMODULE ui = nullptr;
    PFN_DrvDocumentEvent docEvent = nullptr;
    std::shared_ptr<DriverModule> driver;

    std::vector<BYTE> devmode; // the DEVMODE the PDEV was enabled with (empty: none)
    HDEV hdev = nullptr;
    DHPDEV dhpdev = nullptr;
    HSURF hsurf = nullptr;
    SURFOBJ* pso = nullptr;
    GDIINFO gdiInfo{};
    DEVINFO devInfo{};
    HSURF patterns[HS_DDI_MAX] = {};
    FLONG hooks = 0;
    bool banding = false;

    bool inDoc = false;
    bool inPage = false;
    DWORD jobId = 0;
    HDC hdc = nullptr;

    // Banding: the page's drawing calls, played once per band with the band's origin.
    std::vector<std::function<BOOL(gdi::Dc&)>> journal;
    bool replaying = false;
    POINT bandOrigin{0, 0};

    // The device's own fonts as the driver describes them (DEVINFO.cFonts): face number, metrics and the
    // driver's glyph set and kerning pairs (driver memory, valid while the PDEV lives).
    struct DeviceFont {
        ULONG face = 0;
        std::vector<BYTE> ifi; // the IFIMETRICS, cjThis bytes
        const FD_GLYPHSET* glyphs = nullptr;
        const FD_KERNINGPAIR* kerning = nullptr;
    };
    std::vector<DeviceFont> deviceFonts;

    // Realised fonts of this device, by the device LOGFONT.
    std::map<std::array<BYTE, sizeof(LOGFONTW)>, FONTOBJ*> fonts;

    template <class F> F Fn(ULONG index) const {
        return driver && index < driver->fn.size() ? reinterpret_cast<F>(driver->fn[index]) : nullptr;
    }
    // A drawing hook the driver both offers and asked for on its surface.
    template <class F> F Hooked(ULONG index, FLONG hook) const {
        return (hooks & hook) ? Fn<F>(index) : nullptr;
    }
};

// Sends a document event to the driver's user-interface module (nothing when it has none).
int DocumentEvent(Device& device, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut = 0,
                  PVOID pvOut = nullptr);

// The device palette's colour for an RGB colour (the RGB value itself when the device has none).
ULONG DeviceColor(const Device& device, COLORREF rgb);

} // namespace winplat::printdc
