// Test kit for drawing: PNG pictures and the GDI call recorder.
#include <testkit/gdi.hpp>

#include <winplat/gdi.hpp>

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace testkit {
namespace {

std::mutex& CallsLock() {
    static auto* m = new std::mutex();
    return *m;
}
std::vector<std::string>& TheCalls() {
    static auto* v = new std::vector<std::string>();
    return *v;
}

} // namespace

bool SavePng(HGDIOBJ bitmapOrDc, const std::string& hostPath) {
    return winplat::gdi::WritePng(bitmapOrDc, hostPath);
}

COLORREF Picture::At(int x, int y) const {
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
    if (fd < 0)
        return p;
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

void GdiRecording::Clear() {
    std::lock_guard lock(CallsLock());
    TheCalls().clear();
}

} // namespace testkit
