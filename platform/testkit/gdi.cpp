// Test kit for drawing: PNG pictures and the GDI call recorder.
#include <testkit/gdi.hpp>

#include <winplat/fonts.hpp>
#include <winplat/gdi.hpp>
#include <winplat/hooks.hpp>

#include <atomic>
#include <sstream>

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace testkit {
namespace {

// Connects short-lived test objects to the layer's process-wide hooks. A constructor empties the
// shared state and then installs a callback. The layer's calls feed that callback, accessors read
// back what it gathered, and the destructor takes the hook out. Because the state lives at file
// scope, two objects of one class alive together would share it. The picture functions keep no
// state and pass pixels through PNG files.
std::mutex& CallsLock() {
    static auto* m = new std::mutex();
    return *m;
}
std::vector<std::string>& TheCalls() {
    // Allocated once and never deleted, so a drawing call made during static destruction still
    // finds it.
    static auto* v = new std::vector<std::string>();
    return *v;
}
std::vector<std::vector<POINT>>& ThePolylines() {
    static auto* v = new std::vector<std::vector<POINT>>();
    return *v;
}
// A polyline's arguments: the count, then every point ("3,x0,y0,x1,y1,x2,y2").
std::vector<POINT> ParsePoints(const std::string& text) {
    std::vector<POINT> points;
    std::istringstream in(text);
    long count = 0;
    char comma = 0;
    if (!(in >> count))
        return points;
    for (long i = 0; i < count; ++i) {
        POINT p{};
        // Stops at the first incomplete point and keeps the ones before it: "3,1,2,5" gives only
        // (1,2).
        if (!(in >> comma >> p.x >> comma >> p.y))
            break;
        points.push_back(p);
    }
    return points;
}
std::atomic<int> g_charWidthsCalls{0};

} // namespace

bool SavePng(HGDIOBJ bitmapOrDc, const std::string& hostPath) {
    return winplat::gdi::WritePng(bitmapOrDc, hostPath);
}

COLORREF Picture::At(int x, int y) const {
    // Three bytes per pixel, rows top-down: in a picture 10 wide, (2,1) starts at byte (1*10+2)*3
    // = 36. x and y must lie inside the picture, as nothing is checked here.
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
}

bool LoadPng(const std::string& hostPath, Picture& out) {
    return winplat::gdi::ReadPng(hostPath, out.width, out.height, out.rgb);
}

Picture Snapshot(HGDIOBJ bitmapOrDc) {
    Picture p;
    char name[] = "/tmp/testkit-snapshot-XXXXXX";
    int fd = mkstemp(name);
    // Without a temporary file the result is the empty 0x0 picture.
    if (fd < 0)
        return p;
    // mkstemp is used only to reserve a unique name; the PNG is written and read by path.
    close(fd);
    if (SavePng(bitmapOrDc, name))
        LoadPng(name, p);
    std::remove(name);
    return p;
}

GdiRecording::GdiRecording() {
    Clear();
    winplat::gdi::SetGdiRecorder([](const std::string& call, const std::string& args) {
        std::lock_guard lock(CallsLock());
        // A Polyline is kept twice, parsed here and as text below, under one lock.
        if (call == "Polyline")
            ThePolylines().push_back(ParsePoints(args));
        TheCalls().push_back(call + "(" + args + ")");
    });
}

GdiRecording::~GdiRecording() {
    winplat::gdi::SetGdiRecorder(nullptr);
}

std::vector<std::string> GdiRecording::Calls() const {
    std::lock_guard lock(CallsLock());
    return TheCalls();
}

std::vector<std::vector<POINT>> GdiRecording::Polylines() const {
    std::lock_guard lock(CallsLock());
    return ThePolylines();
}

void GdiRecording::Clear() {
    std::lock_guard lock(CallsLock());
    TheCalls().clear();
    ThePolylines().clear();
}

size_t GdiObjectCount() {
    return winplat::LiveGdiObjectCount();
}

CharWidthsFailure::CharWidthsFailure(WCHAR ch) {
    g_charWidthsCalls = 0;
    // ch is captured by value because the hook outlives this constructor's parameter. Both range
    // ends count: 'M' fails 'A'..'Z' and also 'M'..'M'.
    winplat::fonts::SetCharABCWidthsHook([ch](HDC, UINT first, UINT last) {
        ++g_charWidthsCalls;
        return first <= ch && ch <= last;
    });
}

CharWidthsFailure::CharWidthsFailure(TallerThan limit) {
    g_charWidthsCalls = 0;
    winplat::fonts::SetCharABCWidthsHook([limit](HDC hdc, UINT, UINT) {
        ++g_charWidthsCalls;
        LOGFONTW lf{};
        HGDIOBJ font = GetCurrentObject(hdc, OBJ_FONT);
        // If the font can't be read in full, the call is counted but not failed.
        if (!font || GetObjectW(font, sizeof(lf), &lf) != static_cast<int>(sizeof(lf)))
            return false;
        // lfHeight may be negative (character height) or positive (cell height), so the magnitude
        // is compared: with a limit of 30, -40 and 40 fail, 30 passes.
        return (lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight) > limit.height;
    });
}

CharWidthsFailure::~CharWidthsFailure() {
    winplat::fonts::SetCharABCWidthsHook(nullptr);
}

int CharWidthsFailure::Calls() const {
    return g_charWidthsCalls;
}

namespace {
std::mutex& FontsLock() {
    static auto* m = new std::mutex();
    return *m;
}
std::vector<LOGFONTW>& TheFonts() {
    static auto* v = new std::vector<LOGFONTW>();
    return *v;
}
} // namespace

FontCreations::FontCreations() {
    {
        // The inner block releases the lock before the hook is installed.
        std::lock_guard lock(FontsLock());
        TheFonts().clear();
    }
    winplat::fonts::SetCreateFontHook([](const LOGFONTW& lf) {
        std::lock_guard lock(FontsLock());
        TheFonts().push_back(lf);
    });
}

FontCreations::~FontCreations() {
    winplat::fonts::SetCreateFontHook(nullptr);
}

std::vector<LOGFONTW> FontCreations::Fonts() const {
    std::lock_guard lock(FontsLock());
    return TheFonts();
}

} // namespace testkit
