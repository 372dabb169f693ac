// The recorder of GDI calls and the PNG pictures of bitmaps and DCs.
#include <winplat/gdi.hpp>

#include <png.h>
#include <cstring>
#include <cerrno>

#include <cstdio>
#include <mutex>

namespace winplat::gdi {
namespace {

// Hands each GDI call to an installable callback, and converts pictures between surfaces and PNG
// files. Drawing code asks Recording() first, so that the argument text is built only while a
// recorder is set, and then passes it to Record(). The callback and its flag change together under
// one lock. Writing uses libpng's row interface, where errors jump back to a setjmp point, while
// reading uses its simplified whole-image interface.
std::mutex& RecorderLock() {
    static auto* m = new std::mutex();
    return *m;
}

// Allocated once and never freed, so calls made while static objects are being destroyed still
// find a live object.
GdiRecorder& TheRecorder() {
    static auto* r = new GdiRecorder();
    return *r;
}

bool g_recording = false;

} // namespace

// Passing an empty recorder turns recording off.
void SetGdiRecorder(GdiRecorder recorder) {
    std::lock_guard lock(RecorderLock());
    g_recording = static_cast<bool>(recorder);
    TheRecorder() = std::move(recorder);
}

bool Recording() {
    return g_recording;
}

void Record(const char* call, const std::string& args) {
    // The callback runs on a copy after the lock is released. It may therefore call SetGdiRecorder
    // or cause further recorded calls without blocking on the non-recursive mutex.
    GdiRecorder copy;
    {
        std::lock_guard lock(RecorderLock());
        copy = TheRecorder();
    }
    if (copy)
        copy(call, args);
}

bool WriteBitmapPng(const Bitmap& bitmap, const std::string& hostPath) {
    FILE* file = std::fopen(hostPath.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    // Created before setjmp so that it is still in scope when a libpng error jumps back, and its
    // destructor runs on that return.
    std::vector<png_byte> row(static_cast<size_t>(bitmap.width) * 3);
    // Without error handlers of its own, the write struct makes libpng jump here on failure. Every
    // libpng call below relies on this point, which frees the structs and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width), static_cast<png_uint_32>(bitmap.height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // No time stamp or text chunks, so the same picture always gives the same file.
    png_write_info(png, info);
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            COLORREF c = bitmap.ToRgb(bitmap.Get(x, y));
            row[3 * static_cast<size_t>(x)] = GetRValue(c);
            row[3 * static_cast<size_t>(x) + 1] = GetGValue(c);
            row[3 * static_cast<size_t>(x) + 2] = GetBValue(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at this close, so its result decides whether the
    // picture was written.
    return std::fclose(file) == 0;
}

// Accepts either kind of handle; a DC without a surface gives false.
bool WritePng(HGDIOBJ bitmapOrDc, const std::string& hostPath) {
    if (auto b = LookupAs<Bitmap>(bitmapOrDc))
        return WriteBitmapPng(*b, hostPath);
    if (auto dc = LookupAs<Dc>(bitmapOrDc); dc && dc->surface)
        return WriteBitmapPng(*dc->surface, hostPath);
    return false;
}

} // namespace winplat::gdi

namespace winplat::gdi {

// Decodes a file to packed 8-bit RGB, three bytes a pixel, top row first. Width and height are set
// only on success, and why receives a reason on failure if it is not null.
bool ReadPng(const std::string& hostPath, int& width, int& height, std::vector<BYTE>& rgb, std::string* why) {
    auto fail = [&](png_image& image, std::string reason) {
        if (why)
            *why = std::move(reason);
        png_image_free(&image);
        return false;
    };
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Opening the file here first gives a system reason such as a wrong path, apart from the case
    // of a file that is not a PNG.
    if (FILE* probe = std::fopen(hostPath.c_str(), "rb"))
        std::fclose(probe);
    else
        return fail(image, std::string("cannot open the file: ") + std::strerror(errno));
    if (!png_image_begin_read_from_file(&image, hostPath.c_str()))
        return fail(image, std::string("not a readable PNG file: ") + image.message);
    image.format = PNG_FORMAT_RGB;
    // A picture too large to hold whole is refused rather than allocated.
    if (static_cast<unsigned long long>(image.width) * image.height > 200ull * 1000 * 1000)
        return fail(image, "the picture is too large to print (" + std::to_string(image.width) + " x " +
                               std::to_string(image.height) + " pixels)");
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        // Drops partly decoded rows so the caller never sees them.
        rgb.clear();
        return fail(image, std::string("the picture is damaged or truncated: ") + image.message);
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

} // namespace winplat::gdi
