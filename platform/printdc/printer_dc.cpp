// Printer DCs: creation with the driver's document events and PDEV, the document and page calls, escapes,
// ResetDC, DeleteDC and the device capabilities the driver reported.
#include "device.hpp"

#include <winplat/spooler.hpp>
#include <winplat/text.hpp>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace winplat::printdc {
namespace {

// ---- The graphics entry module, shared by every DC of its driver ---------------------------------------
std::mutex& DriversMutex() {
    // Allocated once and never deleted, so a DC that is still released while the process runs its
    // static destructors finds a live mutex. The driver table below is held the same way.
    static auto* m = new std::mutex;
    return *m;
}
// Maps a driver's case-folded path to its loaded module. The entries are weak: the DCs own the
// module, and the table only lets a later DC find it while another still uses it. An expired entry
// stays until the next load of the same path overwrites it.
std::map<std::u16string, std::weak_ptr<DriverModule>>& Drivers() {
    static auto* m = new std::map<std::u16string, std::weak_ptr<DriverModule>>;
    return *m;
}

// The deleter of the shared module, run when the last holder lets go. DrvDisableDriver has to come
// before FreeLibrary, because its code lies in the module being unloaded.
void ReleaseDriver(DriverModule* d) {
    if (auto disable = reinterpret_cast<PFN_DrvDisableDriver>(d->fn[INDEX_DrvDisableDriver]))
        disable();
    FreeLibrary(d->module);
    delete d;
}

// A module of the printer's driver that CreateDC needs and could not load: named in the process's debug
// output, its load error kept as the last error (ERROR_MOD_NOT_FOUND when the loader gave none).
DWORD ReportModuleFailure(const std::u16string& path) {
    // Read before anything else, since building the text and writing the debug output may change
    // the last error. Callers clear the last error before they load, so zero here really means
    // that the loader gave no reason.
    DWORD error = GetLastError();
    if (error == ERROR_SUCCESS)
        error = ERROR_MOD_NOT_FOUND;
    std::u16string text = u"CreateDC: the driver's module " + path + u" cannot be loaded (error " +
                          Utf8ToUtf16(std::to_string(error)) + u")\n";
    OutputDebugStringW(text.c_str());
    SetLastError(error);
    return error;
}

// Keeps the trailing separator, so that a file name can be appended directly: "C:\drv\a.dll" gives
// "C:\drv\". A path without a separator gives an empty folder.
std::u16string Folder(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// The graphics module of a printer's driver: the entry module in the driver file's folder, else the
// driver file itself. Null with the last error when it cannot be loaded or refuses to enable. A module
// loaded here carries `stamp` (the driver folder's stamp taken before) when it lies in `stampFolder`.
std::shared_ptr<DriverModule> LoadDriver(HANDLE printer, const std::string& stampFolder,
                                         const std::string& stamp) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed == 0)
        return nullptr;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
        return nullptr;
    auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buffer.data());
    std::u16string driverPath(View(info->pDriverPath));
    std::u16string path = Folder(driverPath) + kGraphicsEntryModule;
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        path = driverPath;

    std::lock_guard<std::mutex> lock(DriversMutex());
    std::u16string key;
    for (char16_t c : path)
        key += FoldCase(c);
    if (auto existing = Drivers()[key].lock())
        return existing;
    SetLastError(ERROR_SUCCESS);
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) {
        ReportModuleFailure(path);
        return nullptr;
    }
    auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module, "DrvEnableDriver"));
    DRVENABLEDATA data{};
    if (!enable || !enable(DDI_DRIVER_VERSION_NT5_01, sizeof data, &data)) {
        DWORD error = enable ? GetLastError() : ERROR_PROC_NOT_FOUND;
        FreeLibrary(module);
        SetLastError(error ? error : ERROR_UNKNOWN_PRINTER_DRIVER);
        return nullptr;
    }
    auto* d = new DriverModule;
    d->path = path;
    d->module = module;
    if (!stampFolder.empty() && HostFolderOf(Folder(path)) == stampFolder)
        d->stamp = stamp;
    for (ULONG i = 0; i < data.c && data.pdrvfn; ++i) {
        const DRVFN& f = data.pdrvfn[i];
        if (f.iFunc < d->fn.size())
            d->fn[f.iFunc] = f.pfn;
    }
    std::shared_ptr<DriverModule> shared(d, ReleaseDriver);
    Drivers()[key] = shared;
    return shared;
}

// ---- PDEV and surface ---------------------------------------------------------------------------------
std::vector<BYTE> CopyDevmode(const DEVMODEW* dm) {
    // The structure has to reach at least through dmFields, otherwise it counts as no DEVMODE and
    // the result is empty.
    if (!dm || dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD))
        return {};
    // The driver's private data follows the public part directly and must travel with it: a dmSize
    // of 220 with a dmDriverExtra of 100 copies 320 bytes.
    size_t size = size_t(dm->dmSize) + dm->dmDriverExtra;
    const BYTE* p = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(p, p + size);
}

// The pointer looks into the vector's storage, so it is good only until the vector is assigned or
// resized. An empty vector becomes null, which tells the receiver that there is no DEVMODE.
DEVMODEW* DevmodeOf(std::vector<BYTE>& dm) {
    return dm.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dm.data());
}

// The printer's own DEVMODE (the user's or the global one), used when CreateDCW gets none.
std::vector<BYTE> PrinterDevmode(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed == 0)
        return {};
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed))
        return {};
    // pDevMode points into the local buffer, so the DEVMODE is copied out before the buffer goes
    // away.
    return CopyDevmode(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode);
}

// Gives an empty name when the printer cannot be queried; CreatePrinterDc carries on with that.
std::u16string PortOf(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed == 0)
        return {};
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed))
        return {};
    return std::u16string(View(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pPortName));
}

// What one DrvEnablePDEV call produced, kept apart from the Device so that ResetDCW can hold the
// old and the new one side by side. It is a plain value: copying it duplicates the handles but not
// their ownership, so DisablePdev must run for just one of the copies.
struct Pdev {
    HDEV hdev = nullptr;
    DHPDEV dhpdev = nullptr;
    GDIINFO gdiInfo{};
    DEVINFO devInfo{};
    HSURF patterns[HS_DDI_MAX] = {};
};

// DrvEnablePDEV and DrvCompletePDEV for a DEVMODE. False with the driver's error.
bool EnablePdev(Device& d, std::vector<BYTE>& devmode, Pdev& out) {
    auto enable = d.Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    if (!enable) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return false;
    }
    // Created first because the driver receives this handle in DrvEnablePDEV and may already call
    // back with it.
    out.hdev = engine::CreateDevice();
    // The driver interface takes writable strings, so it gets copies and cannot alter the names
    // stored in the Device.
    std::u16string port = d.port, name = d.name;
    SetLastError(ERROR_SUCCESS);
    out.dhpdev = enable(DevmodeOf(devmode), port.data(), HS_DDI_MAX, out.patterns, sizeof(GDIINFO),
                        reinterpret_cast<ULONG*>(&out.gdiInfo), sizeof(DEVINFO), &out.devInfo, out.hdev,
                        name.data(), d.printer);
    if (!out.dhpdev) {
        // Saved around DeleteDevice, so that the caller sees the driver's error and not one from
        // the clean-up.
        DWORD error = GetLastError();
        engine::DeleteDevice(out.hdev);
        SetLastError(error ? error : ERROR_GEN_FAILURE);
        return false;
    }
    // The engine's handle must know its PDEV before DrvCompletePDEV tells the driver that the
    // handle is ready for use. That second call is optional for a driver.
    engine::SetDevicePdev(out.hdev, out.dhpdev, out.devInfo.hpalDefault);
    if (auto complete = d.Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV))
        complete(out.dhpdev, out.hdev);
    return true;
}

void DisablePdev(Device& d, Pdev& p) {
    // The device font list holds pointers obtained from the driver for the current PDEV, so it
    // goes with that PDEV. When ResetDCW discards a new PDEV that the driver refused, the handles
    // differ and the list of the old one survives.
    if (p.dhpdev == d.dhpdev)
        d.deviceFonts.clear();
    if (auto disable = d.Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV))
        disable(p.dhpdev);
    engine::DeleteDevice(p.hdev);
    p = Pdev{};
}

// Overwrites the handles without releasing them. The caller must have disabled the previous PDEV
// first, or have none.
void TakePdev(Device& d, const Pdev& p) {
    d.hdev = p.hdev;
    d.dhpdev = p.dhpdev;
    d.gdiInfo = p.gdiInfo;
    d.devInfo = p.devInfo;
    std::copy(std::begin(p.patterns), std::end(p.patterns), d.patterns);
}

Pdev PdevOf(const Device& d) {
    Pdev p;
    p.hdev = d.hdev;
    p.dhpdev = d.dhpdev;
    p.gdiInfo = d.gdiInfo;
    p.devInfo = d.devInfo;
    std::copy(std::begin(d.patterns), std::end(d.patterns), p.patterns);
    return p;
}

// DrvEnableSurface and the SURFOBJ of the surface. False with the driver's error.
bool EnableSurface(Device& d) {
    // Needs the PDEV already stored in the Device. On failure the surface fields are null again,
    // so a later DisableSurface does nothing.
    auto enable = d.Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
    if (!enable) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    d.hsurf = enable(d.dhpdev);
    if (!d.hsurf) {
        DWORD error = GetLastError();
        SetLastError(error ? error : ERROR_GEN_FAILURE);
        return false;
    }
    engine::SurfaceInfo info;
    d.pso = EngLockSurface(d.hsurf);
    // Either failure undoes what has been done so far: unlock if locked, let the driver delete its
    // surface, then clear the handles.
    if (!d.pso || !engine::GetSurfaceInfo(d.hsurf, info)) {
        if (d.pso)
            EngUnlockSurface(d.pso);
        d.pso = nullptr;
        if (auto disable = d.Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface))
            disable(d.dhpdev);
        d.hsurf = nullptr;
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Hook flags count only for a surface associated with its device; otherwise no drawing call is
    // treated as hooked. The banding flag later decides whether EndPageWork replays the page or
    // sends it in one piece.
    d.hooks = info.associated ? info.hooks : 0;
    d.banding = info.banding;
    return true;
}

// The device fonts the driver offers: DEVINFO.cFonts faces (all ones: the driver tells the number when
// asked for face 0), each with its metrics, glyph set and kerning pairs.
void QueryDeviceFonts(Device& d) {
    d.deviceFonts.clear();
    auto query = d.Fn<PFN_DrvQueryFont>(INDEX_DrvQueryFont);
    auto tree = d.Fn<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree);
    ULONG count = d.devInfo.cFonts;
    if (!query || count == 0)
        return;
    ULONG_PTR id = 0;
    // For face 0 the returned pointer is really a number, hence the cast from pointer to integer.
    if (count == 0xFFFFFFFF)
        count = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(query(d.dhpdev, 0, 0, &id)));
    count = std::min<ULONG>(count, 4096); // more faces than any device has: the rest is ignored
    // Faces are numbered from 1. One without usable metrics is skipped but the others keep their
    // numbers, so with face 2 missing out of three the list holds faces 1 and 3. Use font.face to
    // address the driver, not the position in the list.
    for (ULONG face = 1; face <= count; ++face) {
        IFIMETRICS* ifi = query(d.dhpdev, 0, face, &id);
        if (!ifi || ifi->cjThis < sizeof(IFIMETRICS))
            continue;
        Device::DeviceFont font;
        font.face = face;
        const BYTE* p = reinterpret_cast<const BYTE*>(ifi);
        // The metrics are copied whole, including the data behind the fixed structure that cjThis
        // counts. The glyph set and kerning pairs below stay in the driver's memory and are only
        // pointed to.
        font.ifi.assign(p, p + ifi->cjThis);
        if (tree) {
            font.glyphs = static_cast<const FD_GLYPHSET*>(tree(d.dhpdev, 0, face, QFT_GLYPHSET, &id));
            font.kerning = static_cast<const FD_KERNINGPAIR*>(tree(d.dhpdev, 0, face, QFT_KERNPAIRS, &id));
        }
        d.deviceFonts.push_back(std::move(font));
    }
}

// Can be called at any stage: without a surface, as on an information DC or after an earlier call,
// it returns at once. The lock is given up before the driver deletes the surface.
void DisableSurface(Device& d) {
    if (!d.hsurf)
        return;
    if (d.pso)
        EngUnlockSurface(d.pso);
    d.pso = nullptr;
    if (auto disable = d.Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface))
        disable(d.dhpdev);
    d.hsurf = nullptr;
    d.hooks = 0;
    d.banding = false;
}

// Must run while the PDEV is still enabled. The driver hears of each font, and of the font linked
// to it, before the engine deletes the object, because the driver may still read it to find its
// own data.
void DestroyFonts(Device& d) {
    auto destroy = d.Fn<PFN_DrvDestroyFont>(INDEX_DrvDestroyFont);
    for (auto& [key, font] : d.fonts) {
        if (destroy) {
            destroy(font);
            if (FONTOBJ* linked = engine::LinkedFontObj(font))
                destroy(linked);
        }
        engine::DeleteFontObj(font);
    }
    d.fonts.clear();
}

// Applies what the driver reported to the application's side of the DC.
void UpdateDc(gdi::Dc& dc, const Device& d) {
    // A driver that reports no resolution gets 96 dpi, so that the DC never works with zero.
    dc.dpiX = d.gdiInfo.ulLogPixelsX ? static_cast<int>(d.gdiInfo.ulLogPixelsX) : 96;
    dc.dpiY = d.gdiInfo.ulLogPixelsY ? static_cast<int>(d.gdiInfo.ulLogPixelsY) : 96;
    dc.pageSize = SIZE{static_cast<LONG>(d.gdiInfo.ulHorzRes), static_cast<LONG>(d.gdiInfo.ulVertRes)};
}

// Everything a device holds, in the reverse order of creation. Keeps the caller's last error.
void TearDown(Device& d) {
    // Also serves a Device that is only partly built, since each step tests whether its part
    // exists. The order matters: fonts and surface need the PDEV, the PDEV needs the graphics
    // module, and the driver may use the printer handle until it is disabled.
    DWORD error = GetLastError();
    d.journal.clear();
    DestroyFonts(d);
    DisableSurface(d);
    if (d.dhpdev) {
        // The copy carries the same dhpdev as the Device, so DisablePdev clears the device fonts
        // as well.
        Pdev p = PdevOf(d);
        DisablePdev(d, p);
        d.dhpdev = nullptr;
        d.hdev = nullptr;
    }
    d.driver.reset();
    if (d.printer)
        ClosePrinter(d.printer);
    d.printer = nullptr;
    // Gives up this DC's own reference. The module stays loaded if KeepDriver holds another.
    if (d.ui)
        FreeLibrary(d.ui);
    d.ui = nullptr;
    d.docEvent = nullptr;
    SetLastError(error);
}

// Finds the printer device behind a DC handle. A DC that is not a printer's sets
// ERROR_INVALID_HANDLE. The shared pointer keeps the Device object alive for the caller, even if
// the DC is deleted meanwhile.
std::shared_ptr<Device> DeviceOf(HDC hdc, std::shared_ptr<gdi::Dc>* dcOut = nullptr) {
    auto dc = gdi::DcOf(hdc);
    if (!dc)
        return nullptr;
    if (!dc->printer) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (dcOut)
        *dcOut = dc;
    return dc->printer;
}

// Declared ahead because DeletePrinterDc has to finish an open document; both are defined further
// down in the same unnamed namespace.
int EndPageWork(Device& d, HDC hdc);
int EndDocWork(Device& d, HDC hdc);

} // namespace

// The single way to the user-interface module. Without a handler the answer is UNSUPPORTED, which
// differs from FAILURE, so callers that test for a refusal carry on.
int DocumentEvent(Device& d, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
    if (!d.docEvent)
        return DOCUMENTEVENT_UNSUPPORTED;
    return d.docEvent(d.printer, hdc, event, cbIn, pvIn, cbOut, pvOut);
}

ULONG DeviceColor(const Device& d, COLORREF rgb) {
    // The high byte of a COLORREF holds its kind and not a colour: 0x02FF0000 becomes 0x00FF0000.
    // Without a device palette that value is the device colour itself.
    rgb &= 0x00FFFFFF;
    if (auto palette = d.devInfo.hpalDefault ? engine::LookupPalette(d.devInfo.hpalDefault) : nullptr)
        return engine::PaletteFromRgb(*palette, rgb);
    return rgb;
}

bool IsPrinter(LPCWSTR device) {
    // Ruled out first, because OpenPrinterW takes a null name to mean the print server, which
    // would pass for a printer.
    if (!device || !*device)
        return false;
    HANDLE h = nullptr;
    std::u16string name(View(device));
    if (!OpenPrinterW(name.data(), &h, nullptr))
        return false;
    ClosePrinter(h);
    return true;
}

HDC CreatePrinterDc(LPCWSTR device, const DEVMODEW* devmode, bool infoOnly) {
    auto d = std::make_shared<Device>();
    d->name = std::u16string(View(device));
    d->infoOnly = infoOnly;
    std::vector<BYTE> given = CopyDevmode(devmode);
    std::optional<std::u16string> ui;
    {
        // The printer's records, read before any driver code runs, come from one look at the machine hive.
        spool::MachineHiveLook look;
        if (!OpenPrinterW(d->name.data(), &d->printer, nullptr)) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return nullptr;
        }
        d->port = PortOf(d->printer);
        d->devmode = devmode ? given : PrinterDevmode(d->printer);
        // The driver's user-interface module takes part in every DC (its document events); a driver that
        // names one that cannot be loaded makes no DC, rather than a DC without the module's settings.
        ui = spool::DriverUiModule(d->printer);
    }
    // The driver's folder as it is now: modules kept from an earlier DC are given up when a file changed.
    std::string keptFolder, keptStamp;
    if (ui) {
        keptFolder = HostFolderOf(Folder(*ui));
        keptStamp = FolderStamp(keptFolder);
        DropChangedDriver(keptFolder, keptStamp);
    }
    if (ui) {
        SetLastError(ERROR_SUCCESS);
        d->ui = LoadLibraryW(ui->c_str());
        if (!d->ui) {
            DWORD error = ReportModuleFailure(*ui);
            TearDown(*d);
            SetLastError(error);
            return nullptr;
        }
        d->docEvent = reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(d->ui, "DrvDocumentEvent"));
    }

    // The user-interface module may put a DEVMODE of its own in place of the application's.
    // The module sees the application's DEVMODE (none when it gave none); the PDEV gets the printer's then.
    DOCEVENT_CREATEDCPRE pre{nullptr, d->name.data(), DevmodeOf(given), infoOnly ? TRUE : FALSE};
    PDEVMODEW replaced = nullptr;
    // A module that refuses the DC says why through the last error; one that gives no reason cancelled it.
    SetLastError(ERROR_SUCCESS);
    if (DocumentEvent(*d, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof replaced, &replaced) ==
        DOCUMENTEVENT_FAILURE) {
        DWORD error = GetLastError();
        TearDown(*d);
        SetLastError(error ? error : ERROR_CANCELLED);
        return nullptr;
    }
    if (replaced)
        d->devmode = CopyDevmode(replaced);

    auto fail = [&](DWORD error) -> HDC {
        // The module learns that the DC was not made (a null DC), so that it can free its DEVMODE.
        DocumentEvent(*d, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof replaced, &replaced);
        TearDown(*d);
        SetLastError(error ? error : ERROR_GEN_FAILURE);
        return nullptr;
    };

    d->driver = LoadDriver(d->printer, keptFolder, keptStamp);
    if (!d->driver)
        return fail(GetLastError());
    Pdev p;
    if (!EnablePdev(*d, d->devmode, p))
        return fail(GetLastError());
    TakePdev(*d, p);
    QueryDeviceFonts(*d);
    if (!infoOnly && !EnableSurface(*d))
        return fail(GetLastError());

    auto dc = std::make_shared<gdi::Dc>();
    dc->kind = infoOnly ? gdi::DcKind::Info : gdi::DcKind::Printer;
    dc->printer = d;
    UpdateDc(*dc, *d);
    HDC hdc = gdi::InsertPrinterDc(dc);
    if (!hdc)
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    d->hdc = hdc;
    if (ui)
        KeepDriver(keptFolder, keptStamp, *ui, d->driver);
    DocumentEvent(*d, hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof replaced, &replaced);
    return hdc;
}

void DeletePrinterDc(gdi::Dc& dc, HDC hdc) {
    auto d = dc.printer;
    if (!d)
        return;
    // A document still open is finished, so that what was drawn reaches the printer.
    if (d->inDoc)
        EndDocWork(*d, hdc);
    // Has to come before TearDown, which clears the event handler and closes the printer.
    // Resetting dc.printer afterwards makes a second call return at the top.
    DocumentEvent(*d, hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr);
    TearDown(*d);
    dc.printer.reset();
}

// The caller must pass a printer DC, since dc.printer is used without a test. Apart from the
// banding flag, what the driver reported comes from its PDEV, so an information DC answers too.
int DeviceCaps(const gdi::Dc& dc, int index) {
    const Device& d = *dc.printer;
    const GDIINFO& g = d.gdiInfo;
    auto mm = [](ULONG size) {
        LONG v = static_cast<LONG>(size);
        // For example, -210000 gives 210 millimetres, while a positive 210 is returned unchanged.
        return v < 0 ? -v / 1000 : v; // a negative size is in micrometres
    };
    switch (index) {
    case DRIVERVERSION:
        return static_cast<int>(g.ulVersion);
    case TECHNOLOGY:
        return static_cast<int>(g.ulTechnology);
    case HORZSIZE:
        return mm(g.ulHorzSize);
    case VERTSIZE:
        return mm(g.ulVertSize);
    case HORZRES:
        return static_cast<int>(g.ulHorzRes);
    case VERTRES:
        return static_cast<int>(g.ulVertRes);
    case BITSPIXEL:
        return static_cast<int>(g.cBitsPixel);
    case PLANES:
        return static_cast<int>(g.cPlanes);
    case NUMCOLORS:
        // Devices with more than 8 bits per pixel, or a count that does not fit a positive int,
        // answer -1. A 1-bit device with 2 colours answers 2.
        return g.ulNumColors > 0x7FFFFFFF || g.cBitsPixel > 8 ? -1 : static_cast<int>(g.ulNumColors);
    case NUMBRUSHES:
    case NUMPENS:
        return -1;
    case NUMFONTS:
        return static_cast<int>(d.devInfo.cFonts);
    case LOGPIXELSX:
        return static_cast<int>(g.ulLogPixelsX);
    case LOGPIXELSY:
        return static_cast<int>(g.ulLogPixelsY);
    case ASPECTX:
        return static_cast<int>(g.ulAspectX);
    case ASPECTY:
        return static_cast<int>(g.ulAspectY);
    case ASPECTXY:
        return static_cast<int>(g.ulAspectXY);
    case PHYSICALWIDTH:
        return g.szlPhysSize.cx;
    case PHYSICALHEIGHT:
        return g.szlPhysSize.cy;
    case PHYSICALOFFSETX:
        return g.ptlPhysOffset.x;
    case PHYSICALOFFSETY:
        return g.ptlPhysOffset.y;
    case TEXTCAPS:
        return static_cast<int>(g.flTextCaps);
    case RASTERCAPS:
        // A fixed set apart from RC_BANDING, which is known only once EnableSurface has looked at
        // the surface.
        return RC_BITBLT | (d.banding ? RC_BANDING : 0) | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP |
               RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT | RC_STRETCHDIB;
    case CURVECAPS:
        return gdi::kCurveCaps;
    case LINECAPS:
        return gdi::kLineCaps;
    case POLYGONALCAPS:
        return gdi::kPolygonalCaps;
    case CLIPCAPS:
        return CP_RECTANGLE;
    case SIZEPALETTE:
    case NUMRESERVED:
    case COLORRES:
        return 0;
    case SHADEBLENDCAPS:
        return static_cast<int>(g.flShadeBlend);
    default:
        return 0;
    }
}

namespace {

// A banding surface gets the page band by band: the page's drawing calls are played for each band the
// driver asks for, and DrvNextBand sends the band; the page ends when it answers an x of -1.
BOOL PlayBands(Device& d, HDC hdc) {
    auto dc = gdi::DcOf(hdc);
    auto start = d.Fn<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
    auto next = d.Fn<PFN_DrvNextBand>(INDEX_DrvNextBand);
    std::vector<std::function<BOOL(gdi::Dc&)>> journal;
    // Taken out of the Device at the start, so the journal is empty for the next page whichever
    // way this function returns, and a call that records something new cannot disturb the loop
    // over the old calls.
    journal.swap(d.journal);
    if (!dc || !start || !next) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    POINTL origin{0, 0};
    if (!start(d.pso, &origin))
        return FALSE;
    // A driver that never ends its page is stopped after as many bands as the page has lines.
    for (LONG bands = 0; origin.x != -1; ++bands) {
        // With a page 3 lines high, bands 0 to 3 are played and the fifth pass stops with a
        // failure.
        if (bands > std::max<LONG>(dc->pageSize.cy, 1))
            return FALSE;
        // Set only while the recorded calls run. Both fields are put back before DrvNextBand is
        // called, so a failure there leaves the Device in its normal state.
        d.replaying = true;
        d.bandOrigin = POINT{origin.x, origin.y};
        for (auto& call : journal)
            call(*dc);
        d.replaying = false;
        d.bandOrigin = POINT{0, 0};
        if (!next(d.pso, &origin))
            return FALSE;
    }
    return TRUE;
}

int EndPageWork(Device& d, HDC hdc) {
    // The event comes first: what the user-interface module draws in it belongs to this page.
    DocumentEvent(d, hdc, DOCUMENTEVENT_ENDPAGE, 0, nullptr);
    // Cleared before the page is sent, so a page that fails is closed as well and is not ended a
    // second time by EndDocWork.
    d.inPage = false;
    BOOL ok = TRUE;
    if (d.banding)
        ok = PlayBands(d, hdc);
    else if (auto send = d.Fn<PFN_DrvSendPage>(INDEX_DrvSendPage))
        ok = send(d.pso);
    // Kept because EndPagePrinter, which runs whether or not the page went out, may change the
    // last error. A driver with neither banding nor DrvSendPage counts as successful.
    DWORD error = GetLastError();
    EndPagePrinter(d.printer);
    if (!ok) {
        SetLastError(error ? error : ERROR_GEN_FAILURE);
        return SP_ERROR;
    }
    return 1;
}

// Goes through all the closing steps even after a failure, so that the job does not stay open. The
// first failure decides the error: if the page fails and EndDocPrinter then fails too, the page's
// error is the one reported.
int EndDocWork(Device& d, HDC hdc) {
    int result = 1;
    DWORD error = ERROR_SUCCESS;
    if (d.inPage && EndPageWork(d, hdc) <= 0) {
        result = SP_ERROR;
        error = GetLastError();
    }
    DocumentEvent(d, hdc, DOCUMENTEVENT_ENDDOCPRE, 0, nullptr);
    if (auto end = d.Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc); end && !end(d.pso, 0) && result > 0) {
        result = SP_ERROR;
        error = GetLastError();
    }
    if (!EndDocPrinter(d.printer) && result > 0) {
        result = SP_ERROR;
        error = GetLastError();
    }
    d.inDoc = false;
    d.jobId = 0;
    DocumentEvent(d, hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr);
    // Set last, because the ENDDOCPOST event may change it.
    if (result <= 0)
        SetLastError(error ? error : ERROR_GEN_FAILURE);
    return result;
}

// A null device needs no error here, because DeviceOf has already dealt with that case.
// Information DCs are refused since they have no surface to print from.
bool CheckDevice(const std::shared_ptr<Device>& d) {
    if (d && !d->infoOnly)
        return true;
    if (d)
        SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

} // namespace

} // namespace winplat::printdc

using namespace winplat::printdc;

extern "C" {

int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi) {
    auto d = DeviceOf(hdc);
    if (!CheckDevice(d))
        return SP_ERROR;
    if (d->inDoc || !lpdi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    const DOCINFOW* info = lpdi;
    // The event takes the address of the DOCINFOW pointer, so the size passed is that of a pointer
    // and not of the structure.
    if (DocumentEvent(*d, hdc, DOCUMENTEVENT_STARTDOCPRE, sizeof info, &info) == DOCUMENTEVENT_FAILURE) {
        SetLastError(ERROR_CANCELLED);
        return SP_ERROR;
    }
    std::u16string docName(winplat::View(lpdi->lpszDocName));
    std::u16string output(winplat::View(lpdi->lpszOutput));
    std::u16string datatype = lpdi->lpszDatatype ? std::u16string(lpdi->lpszDatatype) : u"RAW";
    // The structure only borrows the three strings, which live until the function returns. An
    // empty output name is passed as null, which sends the job to the printer's own port.
    DOC_INFO_1W job{docName.data(), output.empty() ? nullptr : output.data(), datatype.data()};
    DWORD id = StartDocPrinterW(d->printer, 1, reinterpret_cast<LPBYTE>(&job));
    if (id == 0)
        return SP_ERROR;
    d->jobId = id;
    // Set before DrvStartDoc and taken back if the driver refuses, in which case the spooler's job
    // is aborted too.
    d->inDoc = true;
    if (auto start = d->Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc); start && !start(d->pso, docName.data(), id)) {
        DWORD error = GetLastError();
        AbortPrinter(d->printer);
        d->inDoc = false;
        d->jobId = 0;
        SetLastError(error ? error : ERROR_GEN_FAILURE);
        return SP_ERROR;
    }
    DWORD jobId = id;
    DocumentEvent(*d, hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId);
    return static_cast<int>(id);
}

int WINAPI StartPage(HDC hdc) {
    auto d = DeviceOf(hdc);
    if (!CheckDevice(d))
        return SP_ERROR;
    if (!d->inDoc || d->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    DocumentEvent(*d, hdc, DOCUMENTEVENT_STARTPAGE, 0, nullptr);
    // Comes before DrvStartPage, so that whatever the driver writes there belongs to the spooler's
    // page. If the driver refuses, EndPagePrinter closes that page again and inPage stays false.
    StartPagePrinter(d->printer);
    if (auto start = d->Fn<PFN_DrvStartPage>(INDEX_DrvStartPage); start && !start(d->pso)) {
        DWORD error = GetLastError();
        EndPagePrinter(d->printer);
        SetLastError(error ? error : ERROR_GEN_FAILURE);
        return SP_ERROR;
    }
    d->inPage = true;
    return 1;
}

int WINAPI EndPage(HDC hdc) {
    auto d = DeviceOf(hdc);
    if (!CheckDevice(d))
        return SP_ERROR;
    if (!d->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    return EndPageWork(*d, hdc);
}

int WINAPI EndDoc(HDC hdc) {
    auto d = DeviceOf(hdc);
    if (!CheckDevice(d))
        return SP_ERROR;
    if (!d->inDoc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    return EndDocWork(*d, hdc);
}

int WINAPI AbortDoc(HDC hdc) {
    auto d = DeviceOf(hdc);
    if (!CheckDevice(d))
        return SP_ERROR;
    if (!d->inDoc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    // The module and the driver are told while the job still exists; AbortPrinter then discards
    // it. An open page is closed without DrvSendPage or a band replay, and its recorded calls are
    // dropped.
    DocumentEvent(*d, hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr);
    if (auto end = d->Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc))
        end(d->pso, ED_ABORTDOC);
    if (d->inPage)
        EndPagePrinter(d->printer);
    AbortPrinter(d->printer);
    d->journal.clear();
    d->inPage = false;
    d->inDoc = false;
    d->jobId = 0;
    return 1;
}

int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
    auto dc = winplat::gdi::DcOf(hdc);
    if (!dc)
        return -1;
    auto d = dc->printer;
    if (!d || cjInput < 0 || cjOutput < 0) {
        if (d)
            SetLastError(ERROR_INVALID_PARAMETER);
        return d ? -1 : 0; // other DCs support no escape
    }
    DOCEVENT_ESCAPE escape{iEscape, cjInput, const_cast<LPSTR>(lpInData)};
    // The module's answer is not used. It gets the same output buffer as the driver, which runs
    // second, so where both write the driver's data remains.
    DocumentEvent(*d, hdc, DOCUMENTEVENT_ESCAPE, sizeof escape, &escape, static_cast<ULONG>(cjOutput),
                  lpOutData);
    auto drv = d->Fn<PFN_DrvEscape>(INDEX_DrvEscape);
    // Without a surface, as on an information DC, there is nothing to hand to DrvEscape and the
    // escape counts as unsupported.
    if (!drv || !d->pso)
        return 0;
    ULONG r = drv(d->pso, static_cast<ULONG>(iEscape), static_cast<ULONG>(cjInput),
                  const_cast<LPSTR>(lpInData), static_cast<ULONG>(cjOutput), lpOutData);
    return static_cast<int>(r);
}

int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut) {
    switch (iEscape) {
    // Programs using these old escapes do not call StartPage themselves, so the next page is
    // opened here, as the first one is by STARTDOC below. ENDDOC then sends the page that is still
    // open.
    case NEWFRAME: {
        int r = EndPage(hdc);
        return r > 0 ? StartPage(hdc) : r;
    }
    case STARTDOC: {
        std::u16string name;
        // Bytes are widened one by one up to a NUL or cjIn. The step through unsigned char avoids
        // sign extension: byte 0xE9 becomes U+00E9 and not U+FFE9.
        for (int i = 0; pvIn && i < cjIn && pvIn[i]; ++i)
            name += static_cast<char16_t>(static_cast<unsigned char>(pvIn[i]));
        DOCINFOW di{sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
        int r = StartDocW(hdc, &di);
        // On success the caller gets the result of StartPage, which is 1, and not the job number.
        return r > 0 ? StartPage(hdc) : r;
    }
    case ENDDOC:
        return EndDoc(hdc);
    case ABORTDOC:
        return AbortDoc(hdc);
    default:
        // Escape has no parameter for the size of the output buffer, so zero is passed on.
        return ExtEscape(hdc, iEscape, cjIn, pvIn, 0, static_cast<LPSTR>(pvOut));
    }
}

HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* lpdm) {
    std::shared_ptr<winplat::gdi::Dc> dc;
    auto d = DeviceOf(hdc, &dc);
    if (!d)
        return nullptr;
    if (d->inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Without a DEVMODE the DC is rebuilt from its current one. The pointer taken next looks into
    // this vector and must not be used once a replacement has been assigned to it.
    std::vector<BYTE> devmode = lpdm ? CopyDevmode(lpdm) : d->devmode;
    PDEVMODEW given = DevmodeOf(devmode), replaced = nullptr;
    DocumentEvent(*d, hdc, DOCUMENTEVENT_RESETDCPRE, sizeof given, &given, sizeof replaced, &replaced);
    if (replaced)
        devmode = CopyDevmode(replaced);

    Pdev fresh;
    Pdev old = PdevOf(*d);
    // The new PDEV is made while the old one still works, so a failure here or in DrvResetPDEV
    // leaves the DC as it was. DrvResetPDEV also needs both alive, to carry state from one to the
    // other.
    bool ok = EnablePdev(*d, devmode, fresh);
    if (ok) {
        auto reset = d->Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
        if (reset && !reset(old.dhpdev, fresh.dhpdev)) {
            DWORD error = GetLastError();
            DisablePdev(*d, fresh);
            SetLastError(error ? error : ERROR_GEN_FAILURE);
            ok = false;
        }
    }
    if (ok) {
        // Fonts and surface belong to the old PDEV and are released through the Device's current
        // handles, so they must go before TakePdev replaces those. The device fonts are then
        // queried again, since DisablePdev cleared them.
        DestroyFonts(*d);
        DisableSurface(*d);
        DisablePdev(*d, old);
        TakePdev(*d, fresh);
        QueryDeviceFonts(*d);
        d->devmode = devmode;
        if (!d->infoOnly && !EnableSurface(*d))
            ok = false; // the DC keeps its new PDEV but cannot draw; the error is the driver's
        UpdateDc(*dc, *d);
    }
    // Sent on success and on failure alike, so that the module gets its replacement DEVMODE
    // pointer back either way.
    DocumentEvent(*d, hdc, DOCUMENTEVENT_RESETDCPOST, sizeof replaced, &replaced);
    return ok ? hdc : nullptr;
}

} // extern "C"
