// `wdrx7t` with bad input, a damaged driver and outputs outside the machine: each case refused with a clear
// message and nothing printed, or written where Windows would write it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <winplat/hooks.hpp>

#include <windows.h>
#include <winspool.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framing_fixture.hpp"
#include "pjlreader.h"

// The Windows headers define INT32 already; libjpeg's own definition steps aside for it.
#define XMD_H
#include <jpeglib.h>

namespace {

using namespace framingtest;
using ::testing::HasSubstr;
using ::testing::Not;

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One PNG chunk with its CRC (zlib's).
std::string Chunk(const std::string& type, const std::string& data) {
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::string body = type + data;
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
}

// A whole RGB PNG of width × height grey pixels; without pixels, an image data chunk that only starts.
std::string Png(uint32_t width, uint32_t height, bool pixels = true) {
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::string ihdr = be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr);
    if (pixels) {
        std::string raw;
        for (uint32_t y = 0; y < height; ++y)
            raw += std::string(1, '\0') + std::string(width * 3, '\x80');
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        std::string packed(size, '\0');
        compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size()));
        packed.resize(size);
        png += Chunk("IDAT", packed);
    } else {
        png += Chunk("IDAT", std::string("\x78\x9c", 2));
    }
    return png + Chunk("IEND", "");
}

// An RGB PNG of the given pixels (rows top first, red, green, blue).
std::string RgbPng(uint32_t width, uint32_t height, const std::string& rgb) {
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::string ihdr = be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    std::string raw;
    for (uint32_t y = 0; y < height; ++y)
        raw += std::string(1, '\0') + rgb.substr(static_cast<size_t>(y) * width * 3, width * 3);
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(size);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", packed) +
           Chunk("IEND", "");
}

// libjpeg's own decoding of a JPEG to red, green and blue, rows top first.
std::string JpegRgb(const std::string& jpeg) {
    jpeg_decompress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(jpeg.data()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    std::string rgb(static_cast<size_t>(c.output_width) * c.output_height * 3, '\0');
    while (c.output_scanline < c.output_height) {
        auto* row =
            reinterpret_cast<JSAMPROW>(&rgb[static_cast<size_t>(c.output_scanline) * c.output_width * 3]);
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return rgb;
}

// A baseline JPEG of a gradient, as bytes.
std::string Jpeg(int width, int height) {
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 3; ++x)
            row[static_cast<size_t>(x)] = static_cast<JSAMPLE>((x + y * 3) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    free(out);
    return bytes;
}

class HostInputTest : public FramingTest {
protected:
    // Runs `wdrx7t ARGS` (from `cwd` when given); its exit code, with its output in `output_`.
    int Host(const std::string& args, const std::string& cwd = "") {
        std::string log = Machine().Root() + "/host-output.txt";
        std::string command = (cwd.empty() ? "" : "cd " + Quote(cwd) + " && ") +
                              std::string(WDRX7T_HOST_EXE) + " " + args + " > " + Quote(log) + " 2>&1";
        int status = std::system(command.c_str());
        output_ = testkit::ReadHostFile(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Print(const std::string& args, const std::string& cwd = "") {
        return Host("print --root " + Quote(Machine().Root()) + " " + args, cwd);
    }
    std::string Input(const std::string& name) {
        std::filesystem::create_directories(Machine().Root() + "/input");
        return Machine().Root() + "/input/" + name;
    }
    // The installed driver's folder on the host.
    std::string DriverFolder() { return Machine().Host(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"); }
    bool Printed() { return std::filesystem::exists(Machine().Host(u"C:\\Output\\job.prn")); }
    // A one-line text file: the quickest whole job.
    std::string Document() {
        std::string path = Input("document.txt");
        WriteFile(path, "one line\n");
        return Quote(path);
    }
    // The job file shape: the PJL job from its first universal exit to the last one.
    static bool WholeJob(const std::string& job) {
        return job.compare(0, 9, "\x1B%-12345X") == 0 && job.size() > 9 &&
               job.compare(job.size() - 9, 9, "\x1B%-12345X") == 0 &&
               job.find("@PJL EOJ") != std::string::npos;
    }
    std::string output_;
};

// ---- The command line ------------------------------------------------------------------------------------

TEST_F(HostInputTest, EveryCommandHasHelpAndARootMustBeAFolder) {
    EXPECT_EQ(Host("--help"), 0) << output_;
    EXPECT_THAT(output_, HasSubstr("wdrx7t print"));
    for (const char* command : {"show", "install", "printers", "print", "describe", "ui"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Host(std::string(command) + " --help"), 0) << output_;
        EXPECT_THAT(output_, HasSubstr(std::string("wdrx7t ") + command));
    }
    EXPECT_EQ(Host("frobnicate"), 2);
    EXPECT_THAT(output_, HasSubstr("unknown command"));

    std::string file = Input("plain-file");
    WriteFile(file, "x");
    struct Case {
        std::string root, says;
    } cases[] = {{file, "is not a folder"}, {file + "/below", "is not a folder"}, {"", "needs a folder"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        EXPECT_EQ(Host("printers --root " + Quote(c.root)), 2) << output_;
        EXPECT_THAT(output_, HasSubstr(c.says));
        EXPECT_THAT(output_, Not(HasSubstr("filesystem_error")));
    }
}

// Damaged and empty inputs print nothing, each with its reason.
TEST_F(HostInputTest, BadInputFilesAreRefusedWithTheirReason) {
    std::string jpeg = Jpeg(96, 64);
    std::string png = Png(8, 6);
    std::string badCrc = png;
    badCrc[29] = static_cast<char>(badCrc[29] ^ 0x01); // the IHDR chunk's CRC
    struct Case {
        const char* name;
        std::string bytes; // empty: the file is not made
        const char* says;
    } cases[] = {
        {"truncated.jpg", jpeg.substr(0, jpeg.size() / 2), "damaged or truncated"},
        {"missing.png", "", "cannot open"},
        {"crc.png", badCrc, "CRC"},
        {"truncated.png", png.substr(0, png.size() - 20), "damaged or truncated"},
        {"huge.png", Png(20000, 20000, false), "too large"},
        {"empty.txt", std::string(), "is empty"},
        {"bom-only.txt", "\xEF\xBB\xBF", "is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Input(c.name);
        if (!c.bytes.empty() || std::string(c.name).find(".txt") != std::string::npos)
            WriteFile(path, c.bytes);
        EXPECT_EQ(Print("--output 'C:\\Output\\job.prn' " + Quote(path)), 1) << output_;
        EXPECT_THAT(output_, HasSubstr(c.says));
        EXPECT_FALSE(Printed());
    }
    // An empty file beside one with text: the text prints, the empty file is named.
    std::string text = Input("text.txt");
    WriteFile(text, "some text\n");
    EXPECT_EQ(Print("--output 'C:\\Output\\job.prn' " + Quote(Input("empty.txt")) + " " + Quote(text)), 0)
        << output_;
    EXPECT_THAT(output_, HasSubstr("empty.txt is empty"));
    EXPECT_TRUE(Printed());
}

// A picture file prints its own pixels: the image the job carries holds, row by row, the colours of a PNG
// of distinct colours and of a JPEG as libjpeg itself decodes it, at an odd width (rows padded in memory).
TEST_F(HostInputTest, APictureFilePrintsItsOwnPixels) {
    const uint32_t w = 13, h = 7;
    std::string rgb;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            rgb += {static_cast<char>(x * 19), static_cast<char>(40 + y * 29),
                    static_cast<char>(250 - x * 11 - y * 3)};
    std::string jpeg = Jpeg(static_cast<int>(w), static_cast<int>(h));
    struct Case {
        const char* name;
        std::string bytes, want;
    } cases[] = {{"colours.png", RgbPng(w, h, rgb), rgb}, {"gradient.jpg", jpeg, JpegRgb(jpeg)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Input(c.name);
        WriteFile(path, c.bytes);
        ASSERT_EQ(Print("--output 'C:\\Output\\job.prn' " + Quote(path)), 0) << output_;
        xldec::Result r = DecodeJob(testkit::ReadHostFile(Machine().Host(u"C:\\Output\\job.prn")));
        ASSERT_TRUE(r.ok) << r.error;
        std::vector<uint8_t> rows;
        size_t rowBytes = 0;
        int images = 0;
        for (const xldec::Operation& op : r.ops) {
            if (op.name == "BeginImage") {
                ++images;
                EXPECT_EQ(op.At(0x6C).Int(), static_cast<int64_t>(w)); // SourceWidth
                EXPECT_EQ(op.At(0x6B).Int(), static_cast<int64_t>(h)); // SourceHeight
            } else if (op.name == "ReadImage") {
                rows.insert(rows.end(), op.raster.begin(), op.raster.end());
                rowBytes = op.rasterRowBytes;
            }
        }
        ASSERT_EQ(images, 1);
        ASSERT_GE(rowBytes, w * 3);
        ASSERT_EQ(rows.size(), rowBytes * h);
        for (uint32_t y = 0; y < h; ++y)
            EXPECT_EQ(std::string(rows.begin() + static_cast<ptrdiff_t>(y * rowBytes),
                                  rows.begin() + static_cast<ptrdiff_t>(y * rowBytes + w * 3)),
                      c.want.substr(static_cast<size_t>(y) * w * 3, w * 3))
                << "row " << y;
    }
}

// Private settings with values the printer's description does not offer are refused, naming those it does.
TEST_F(HostInputTest, SettingsTheDescriptionDoesNotOfferAreRefused) {
    struct Case {
        const char* option;
        const char* offered;
    } cases[] = {
        {"nNup=200", "nNup"},
        {"nDuplex=77", "nDuplex"},
        {"nOutputMethod=255", "nOutputMethod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(Print(std::string("--output 'C:\\Output\\job.prn' -o ") + c.option + " " + Document()), 2)
            << output_;
        EXPECT_THAT(output_, HasSubstr("offers"));
        EXPECT_THAT(output_, HasSubstr(c.offered));
        EXPECT_FALSE(Printed());
    }
    // An offered value still prints.
    EXPECT_EQ(Print("--output 'C:\\Output\\job.prn' -o nDuplex=2 " + Document()), 0) << output_;
    EXPECT_TRUE(Printed());
}

// ---- A damaged driver ------------------------------------------------------------------------------------

TEST_F(HostInputTest, ATruncatedModuleIsABadImageNotACrash) {
    // A copy, so that the module the process already holds is not the one asked for.
    std::string copy = Machine().Host(u"C:\\Temp\\WDRX7T_X.DLL");
    std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
    ASSERT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_X.DLL", copy));
    std::uintmax_t size = std::filesystem::file_size(copy);
    for (std::uintmax_t keep : {size - 1, size / 2, std::uintmax_t{4096}, std::uintmax_t{40}}) {
        SCOPED_TRACE(keep);
        std::filesystem::resize_file(copy, keep);
        winplat::ClearDebugOutput();
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(u"C:\\Temp\\WDRX7T_X.DLL"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
        std::vector<std::u16string> said = winplat::DebugOutput();
        ASSERT_FALSE(said.empty());
        EXPECT_THAT(testkit::U8(said.back()), HasSubstr("C:\\Temp\\WDRX7T_X.DLL"));
    }
}

// Each damage makes CreateDC fail with the loader's error, and the host's message and debug.log name the
// file at fault; nothing prints.
TEST_F(HostInputTest, CreateDcFailsNamingTheModuleOrDescriptionAtFault) {
    struct Case {
        const char* file;
        std::uintmax_t keep; // bytes kept; 0: the file is removed
        DWORD error;
    } cases[] = {
        {"WDRX7T_X.DLL", 200000, ERROR_BAD_EXE_FORMAT},
        {"WDRX7T_C.DLL", 0, ERROR_MOD_NOT_FOUND},
        {"WDRX7T_U.DLL", 0, ERROR_MOD_NOT_FOUND},
        {"WDRX7T_D.XPD", 3000, ERROR_DLL_INIT_FAILED},
    };
    std::string folder = DriverFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = folder + "/" + c.file;
        std::string kept = Machine().Root() + "/kept-" + c.file;
        ASSERT_TRUE(testkit::CopyHostFile(path, kept));
        if (c.keep)
            std::filesystem::resize_file(path, c.keep);
        else
            std::filesystem::remove(path);
        std::filesystem::remove(Machine().Root() + "/debug.log");
        EXPECT_EQ(Print("--output 'C:\\Output\\job.prn' " + Document()), 1) << output_;
        EXPECT_THAT(output_, HasSubstr("(error " + std::to_string(c.error) + ")"));
        EXPECT_THAT(output_, HasSubstr(std::string("\\") + c.file));
        EXPECT_THAT(testkit::ReadHostFile(Machine().Root() + "/debug.log"),
                    HasSubstr(std::string("\\") + c.file));
        EXPECT_FALSE(Printed());
        ASSERT_TRUE(testkit::CopyHostFile(kept, path));
    }
    // Whole again, the driver prints.
    EXPECT_EQ(Print("--output 'C:\\Output\\job.prn' " + Document()), 0) << output_;
    EXPECT_TRUE(Printed());
}

// A held job on a damaged driver or with damaged user settings fails with the job status's reason and prints
// nothing; a plain job prints. A missing user-interface core fails every job at CreateDC naming it. The
// secure-print PIN comes from the user's settings: none is stored here, so even the sound driver refuses the
// held job (the PIN that deciphers is shown by the header's own tests).
TEST_F(HostInputTest, HeldJobsFailWithTheirReasonOnADamagedMachineAndPlainJobsPrint) {
    std::string folder = DriverFolder();
    std::string hives = Machine().Root() + "/registry/HKU";
    std::string kept = Machine().Root() + "/kept";
    std::filesystem::create_directories(kept);
    // Every damage is undone by copying back what was kept.
    std::vector<std::pair<std::string, std::string>> restore;
    auto keep = [&](const std::string& path) {
        std::string copy = kept + "/" + std::to_string(restore.size());
        ASSERT_TRUE(testkit::CopyHostFile(path, copy));
        restore.emplace_back(path, copy);
    };
    struct Case {
        const char* damage;
        std::function<void()> apply;
        const char* secureSays; // what the held job's failure says
        bool plainPrints;
        int secureExit = 1; // 2: its settings are refused before any job starts
    } cases[] = {
        {"sound", [] {}, "PIN", true},
        {"user hive truncated",
         [&] {
             for (const auto& e : std::filesystem::directory_iterator(hives)) {
                 if (e.path().extension() == ".reg") {
                     keep(e.path().string());
                     std::filesystem::resize_file(e.path(), std::filesystem::file_size(e.path()) / 2);
                 }
             }
         },
         "PIN", true},
        {"WDRX7T_C.DLL missing",
         [&] {
             keep(folder + "/WDRX7T_C.DLL");
             std::filesystem::remove(folder + "/WDRX7T_C.DLL");
         },
         "WDRX7T_C.DLL", false, 2},
        {"WDRX7T_M.XPD missing",
         [&] {
             keep(folder + "/WDRX7T_M.XPD");
             std::filesystem::remove(folder + "/WDRX7T_M.XPD");
         },
         "has no commands", true},
        {"WDRX7T_K.KEY missing",
         [&] {
             keep(folder + "/WDRX7T_K.KEY");
             std::filesystem::remove(folder + "/WDRX7T_K.KEY");
         },
         "not printed", true},
        {"WDRX7T_K.KEY garbled",
         [&] {
             keep(folder + "/WDRX7T_K.KEY");
             std::string text = testkit::ReadHostFile(folder + "/WDRX7T_K.KEY");
             for (size_t i = 0; i < text.size(); i += 7)
                 text[i] = static_cast<char>(text[i] ^ 0x5A);
             WriteFile(folder + "/WDRX7T_K.KEY", text);
         },
         "not printed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        c.apply();
        std::filesystem::remove(Machine().Host(u"C:\\Output\\job.prn"));
        EXPECT_EQ(Print("--output 'C:\\Output\\job.prn' -o nOutputMethod=3 " + Document()), c.secureExit)
            << output_;
        EXPECT_THAT(output_, HasSubstr(c.secureSays));
        if (c.plainPrints) {
            EXPECT_THAT(output_, HasSubstr("The job asks for holding (secure print)"));
        }
        EXPECT_FALSE(Printed()) << output_;
        EXPECT_EQ(Print("--output 'C:\\Output\\job.prn' " + Document()), c.plainPrints ? 0 : 1) << output_;
        EXPECT_EQ(Printed(), c.plainPrints) << output_;
        if (!c.plainPrints) {
            EXPECT_THAT(output_, HasSubstr("(error 126)"));
            EXPECT_THAT(output_, HasSubstr("WDRX7T_C.DLL"));
        }
        if (Printed()) {
            std::string job = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\job.prn"));
            EXPECT_EQ(job.find("HOLD=ON"), std::string::npos);
        }
        for (const auto& [path, copy] : restore) {
            ASSERT_TRUE(testkit::CopyHostFile(copy, path));
        }
        restore.clear();
    }
}

// Damages of the installed command file (a seeded set of 26): every print fails naming the file, or yields a
// job the strict job reader takes whole.
TEST_F(HostInputTest, ADamagedCommandFileFailsNamingItOrPrintsAWholeJob) {
    const std::string file = DriverFolder() + "/WDRX7T_M.XPD";
    const std::string shipped = testkit::ReadHostFile(file);
    std::vector<size_t> templates; // where each command template's text starts
    for (const char* start : {"\"@PJL", "\"\\x1B"}) {
        for (size_t at = shipped.find(start); at != std::string::npos; at = shipped.find(start, at + 1))
            templates.push_back(at);
    }
    ASSERT_GT(templates.size(), 100u);
    const std::string names[] = {"PJL_StartCommand", "PJL_EndCommand", "NonUI1",
                                 "StartJob",         "Trailer",        "EndJob"};
    std::mt19937 random(4);
    int refused = 0;
    for (int n = 0; n < 26; ++n) {
        std::string damaged = shipped;
        size_t at = templates[random() % templates.size()];
        size_t pick = at + random() % (damaged.find('\0', at) - at);
        switch (n % 6) {
        case 0:
            damaged[pick] = static_cast<char>(damaged[pick] ^ (1 << (random() % 8)));
            break;
        case 1:
            damaged[pick] = static_cast<char>(1 + random() % 31);
            break;
        case 2:
            damaged[pick] = '\0';
            break;
        case 3:
            damaged.replace(damaged.find("\\r\\n", at), 4, "    ");
            break;
        case 4:
            damaged.replace(at + 1, 11, "\\x1B%-12345X");
            break;
        default:
            damaged[damaged.find(names[random() % 6] + '\0')] = 'X';
            break;
        }
        SCOPED_TRACE(std::to_string(n) + " at " + std::to_string(pick));
        WriteFile(file, damaged);
        std::filesystem::remove(Machine().Host(u"C:\\Output\\job.prn"));
        int rc = Print("--output 'C:\\Output\\job.prn' " + Document());
        if (rc != 0) {
            ++refused;
            EXPECT_EQ(rc, 1) << output_;
            EXPECT_THAT(output_, HasSubstr("WDRX7T_M.XPD"));
            EXPECT_FALSE(Printed());
        } else {
            std::string job = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\job.prn"));
            pjldec::Job read = pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
            EXPECT_TRUE(read.ok) << read.error << "\n" << read.Listing();
        }
    }
    EXPECT_GT(refused, 13);
    WriteFile(file, shipped);
}

// ---- Where outputs go ------------------------------------------------------------------------------------

// A folder outside the machine, reached through the host drive Z:.
class HostOutputTest : public HostInputTest {
protected:
    void SetUp() override {
        HostInputTest::SetUp();
        outside_ = std::filesystem::temp_directory_path() /
                   ("wdrx7t-outputs-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(outside_);
        std::filesystem::create_directories(outside_);
    }
    void TearDown() override {
        std::filesystem::remove_all(outside_);
        HostInputTest::TearDown();
    }
    std::string ZPath(const std::string& name) {
        return testkit::U8(testkit::WinPath((outside_ / name).string()));
    }
    std::filesystem::path outside_;
};

TEST_F(HostOutputTest, ThePathWithoutADriveLandsInTheMachineAndTheHostDriveIsClosed) {
    // From a working folder outside the machine, a bare name is in the user's folder of the machine.
    EXPECT_EQ(Print("--output job.prn " + Document(), outside_.string()), 0) << output_;
    EXPECT_FALSE(std::filesystem::exists(outside_ / "job.prn"));
    EXPECT_TRUE(WholeJob(testkit::ReadHostFile(Machine().Host(u"C:\\Users\\User\\job.prn"))));
    // A path on Z: is refused, and nothing is written there.
    EXPECT_EQ(Print("--output " + Quote(ZPath("job.prn")) + " " + Document()), 1) << output_;
    EXPECT_THAT(output_, HasSubstr("error 5"));
    EXPECT_FALSE(std::filesystem::exists(outside_ / "job.prn"));
    // The machine may allow it.
    Machine().Set("host_outputs", "1");
    EXPECT_EQ(Print("--output " + Quote(ZPath("job.prn")) + " " + Document()), 0) << output_;
    EXPECT_TRUE(WholeJob(testkit::ReadHostFile((outside_ / "job.prn").string())));
}

TEST_F(HostOutputTest, APipeAndALinkAreWrittenIntoNotReplaced) {
    Machine().Set("host_outputs", "1");
    // A symbolic link to a file: the file gets the job, the link stays a link.
    WriteFile((outside_ / "target.prn").string(), "old contents that are longer than nothing");
    std::filesystem::create_symlink(outside_ / "target.prn", outside_ / "link.prn");
    EXPECT_EQ(Print("--output " + Quote(ZPath("link.prn")) + " " + Document()), 0) << output_;
    EXPECT_TRUE(std::filesystem::is_symlink(outside_ / "link.prn"));
    std::string job = testkit::ReadHostFile((outside_ / "target.prn").string());
    EXPECT_TRUE(WholeJob(job));
    EXPECT_THAT(job, Not(HasSubstr("old contents")));

    // A pipe: its reader gets the job, and the pipe stays a pipe.
    std::string fifo = (outside_ / "pipe.prn").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string read;
    std::thread reader([&] {
        int fd = ::open(fifo.c_str(), O_RDONLY);
        char buf[65536];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
            read.append(buf, static_cast<size_t>(n));
        if (fd >= 0)
            ::close(fd);
    });
    int rc = Print("--output " + Quote(ZPath("pipe.prn")) + " " + Document());
    reader.join();
    EXPECT_EQ(rc, 0) << output_;
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(WholeJob(read));

    // A pipe nobody reads fails at once instead of holding the job forever.
    EXPECT_EQ(Print("--output " + Quote(ZPath("pipe.prn")) + " " + Document()), 1) << output_;
    EXPECT_THAT(output_, HasSubstr("EndDoc failed"));
}

} // namespace
