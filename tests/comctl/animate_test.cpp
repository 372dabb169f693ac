// The animation control on a test module's clips (made by module/make_avi.py): frame n shows after
// n × 100 ms of the layer's clock, start and stop notify; the clip reader refuses bad files without
// reading past them.
#include "parent_fixture.hpp"

#include <testkit/machine.hpp>
#include <winplat/comctl.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

// Checks the animation control frame by frame, and the clip reader against bytes that are damaged,
// cut short or randomly changed. The control test opens clips from the module's resources by id,
// moves the clock by hand and judges the frame by the colour of a pixel in the parent's picture.
// The reader tests load clips from files or build one in memory, patch them and hand them to the
// reader in a heap block of the exact length. The mutation test goes through this fuzzer entry
// point instead. Notifications collect in Notes, which has to be cleared before a step whose
// messages are compared as a whole.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace comctl_test {
namespace {

// The generator's palette: index i is (20 i, 255 - 20 i, 128), each channel modulo 256.
COLORREF Colour(int i) {
    // The control test uses indexes 1 to 12, which give distinct colours from (20, 235, 128) to
    // (240, 15, 128). From 13 on the second remainder is negative, -5 for 13, and RGB's cast to a
    // byte turns it into 251.
    return RGB((i * 20) % 256, (255 - i * 20) % 256, 128);
}

// A file that cannot be opened gives an empty vector and no failure here, so a caller that indexes
// into the clip needs it to be non-empty.
std::vector<BYTE> Clip(const char* name) {
    std::ifstream f(std::string(ANIM_CLIPS_DIR) + "/" + name, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(f), {});
}

// `n` may be shorter than the vector but not longer. Passing the vector's own pointer would hide
// an overread of a prefix, since the bytes after `n` are still valid memory there. For `n` = 0 one
// byte is allocated, because malloc(0) may return null.
bool Read(const std::vector<BYTE>& bytes, size_t n, winplat::comctl::AviClip& clip,
          std::string* why = nullptr) {
    auto* exact = static_cast<BYTE*>(std::malloc(n ? n : 1)); // a read past `n` is caught by the sanitizer
    std::memcpy(exact, bytes.data(), n);
    bool ok = winplat::comctl::ReadAvi(exact, n, clip, why);
    std::free(exact);
    return ok;
}

// Scans byte by byte and returns the first match, wherever it lies, without following the chunk
// structure. A missing code records a failure and returns 0, so the caller goes on with an offset
// at the start of the file.
size_t Find(const std::vector<BYTE>& bytes, const char* fourcc) {
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, fourcc, 4) == 0)
            return i;
    ADD_FAILURE() << "no " << fourcc;
    return 0;
}

// Writes little-endian, the byte order of RIFF sizes: 140 becomes 8C 00 00 00. There is no bounds
// check, so `at` + 3 must lie inside the vector.
void Put32(std::vector<BYTE>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}

class AnimateTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        // ACN_START and ACN_STOP arrive as WM_COMMAND, and the test compares those lines.
        Notes::commands = true;
    }
    // The coordinates count from the control's top left corner. The picture is of the parent, so
    // the control's place in it is added; each call takes a new picture and so sees the frame
    // shown at that moment.
    COLORREF Probe(HWND anim, int x, int y) {
        auto pic = Kit().WindowPicture(parent_);
        RECT r = testkit::Ui::PictureRect(anim);
        return pic.At(r.left + x, r.top + y);
    }
};

TEST_F(AnimateTest, FramesFollowTheClockAndStartAndStopNotify) {
    // The same steps run on both encodings; 11141 and 11142 are resource ids in the test module.
    for (int id : {11141, 11142}) {
        bool rle = id == 11142;
        SCOPED_TRACE(rle ? "RLE8" : "uncompressed");
        HWND anim = Child(ANIMATE_CLASSW, 0, RECT{20, 20, 100, 100}, 21);
        ASSERT_NE(anim, nullptr);
        ASSERT_TRUE(SendMessageW(anim, ACM_OPENW, reinterpret_cast<WPARAM>(module_), id));
        RECT r;
        GetClientRect(anim, &r);
        EXPECT_EQ(r.right, 32); // the control takes the frame's size
        EXPECT_EQ(r.bottom, 32);
        Notes::heard.clear();
        // One pass from frame 0 to the last, which -1 stands for.
        ASSERT_TRUE(SendMessageW(anim, ACM_PLAY, 1, MAKELPARAM(0, -1)));
        EXPECT_EQ(Notes::heard, Lines{"WM_COMMAND 21 1"}); // ACN_START
        EXPECT_TRUE(SendMessageW(anim, ACM_ISPLAYING, 0, 0));
        for (int n = 0; n < 12; ++n) {
            SCOPED_TRACE(n);
            // Frame 0 shows as soon as play starts, so the clock moves only from the second round
            // on. Frame n is painted in Colour(n + 1): frame 11 appears at 1100 ms in Colour(12).
            if (n > 0)
                Kit().Advance(100);
            EXPECT_EQ(Probe(anim, 16, 16), Colour(n + 1));
            EXPECT_EQ(Probe(anim, 16, 2), rle ? Colour(1) : Colour(n + 1)); // RLE rows outside 8–23 stay
        }
        Kit().Advance(100); // played once: it stops on the last frame
        EXPECT_EQ(Notes::heard, (Lines{"WM_COMMAND 21 1", "WM_COMMAND 21 2"}));
        EXPECT_FALSE(SendMessageW(anim, ACM_ISPLAYING, 0, 0));
        EXPECT_EQ(Probe(anim, 16, 16), Colour(12));
        // Played for ever from frame 3, then stopped by the program.
        ASSERT_TRUE(SendMessageW(anim, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(3, 5)));
        Kit().Advance(300); // 3, 4, 5, back to 3
        EXPECT_EQ(Probe(anim, 16, 16), Colour(4));
        EXPECT_TRUE(SendMessageW(anim, ACM_STOP, 0, 0));
        EXPECT_EQ(Notes::heard.back(), "WM_COMMAND 21 2");
        // A clip still playing would go through 4, 5, 3, 4, 5 in these five steps and show
        // Colour(6), so an unchanged Colour(4) proves the stop.
        Kit().Advance(500);
        EXPECT_EQ(Probe(anim, 16, 16), Colour(4));
        EXPECT_FALSE(SendMessageW(anim, ACM_PLAY, 1, MAKELPARAM(5, 40))); // past the last frame
        DestroyWindow(anim);
    }
    HWND anim = Child(ANIMATE_CLASSW, 0, RECT{20, 20, 100, 100}, 22);
    EXPECT_FALSE(SendMessageW(anim, ACM_OPENW, reinterpret_cast<WPARAM>(module_), 999));
    EXPECT_FALSE(SendMessageW(anim, ACM_PLAY, 1, MAKELPARAM(0, -1))); // nothing open
}

TEST(AviReader, BadFilesAreRefused) {
    testkit::ScopedMachine machine;
    const auto good = Clip("anim_rgb.avi");
    ASSERT_GT(good.size(), 1000u);
    // Shared by all the cases. It still holds the 12 good frames when the first damaged file is
    // read, so the empty list expected there shows that a refusal also drops old contents.
    winplat::comctl::AviClip clip;
    ASSERT_TRUE(Read(good, good.size(), clip));
    EXPECT_EQ(clip.frames.size(), 12u);
    EXPECT_EQ(clip.usPerFrame, 100000u);
    struct Case {
        const char* name;
        // Offsets are from a chunk's code: 4 is its size, 8 its data. In `strf` the data is a
        // BITMAPINFOHEADER, with the width at 4, the bit count at 14 and the colours used at 32. A
        // size of 40 + 100 leaves room for 25 palette entries of four bytes.
        std::function<void(std::vector<BYTE>&)> damage;
        const char* why;
    } cases[] = {
        {"not RIFF", [](auto& b) { b[0] = 'X'; }, "not a RIFF AVI file"},
        {"list larger than the file", [](auto& b) { Put32(b, Find(b, "LIST") + 4, 0x7FFFFFFF); },
         "chunk larger than its list"},
        {"palette past its chunk", [](auto& b) { Put32(b, Find(b, "strf") + 4, 40 + 100); },
         "palette outside its chunk"},
        {"more colours than a palette", [](auto& b) { Put32(b, Find(b, "strf") + 8 + 32, 300); },
         "palette larger than 256 colours"},
        {"zero width", [](auto& b) { Put32(b, Find(b, "strf") + 8 + 4, 0); }, "frame size out of range"},
        {"4-bit frames", [](auto& b) { b[Find(b, "strf") + 8 + 14] = 4; },
         "frame format not uncompressed 8/24-bit or 8-bit RLE"},
        {"short frame", [](auto& b) { Put32(b, Find(b, "00db") + 4, 100); },
         "frame data shorter than its size"},
        {"no frames", [](auto& b) { std::memcpy(b.data() + Find(b, "movi"), "junk", 4); }, "no video frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that one damage cannot mask the next.
        auto bytes = good;
        c.damage(bytes);
        std::string why;
        EXPECT_FALSE(Read(bytes, bytes.size(), clip, &why));
        EXPECT_EQ(why, c.why);
        EXPECT_TRUE(clip.frames.empty());
    }
    // Every prefix of both clips is read within its size: refused, or read with the frames it holds.
    for (const char* name : {"anim_rgb.avi", "anim_rle.avi"}) {
        const auto bytes = Clip(name);
        // Lengths up to 2048 are tried one by one, longer ones at every 97th byte. The result is
        // ignored because either answer is allowed; the exact-size block in Read is what catches a
        // fault.
        for (size_t n = 0; n < bytes.size(); n += (n < 2048 ? 1 : 97))
            Read(bytes, n, clip);
    }
}

TEST(AviReader, TooManyFramesAreRefused) {
    // A 1 × 1 clip with more frames than the reader keeps.
    auto chunk = [](const char* id, const std::vector<BYTE>& data) {
        std::vector<BYTE> out(id, id + 4);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<BYTE>(data.size() >> (8 * i)));
        out.insert(out.end(), data.begin(), data.end());
        // Chunks start on even offsets. The padding byte comes after the size was written and is
        // not counted in it.
        if (data.size() % 2)
            out.push_back(0);
        return out;
    };
    auto list = [&](const char* type, std::vector<BYTE> body) {
        // The list type belongs to the data, so the size chunk() writes includes its four bytes.
        body.insert(body.begin(), type, type + 4);
        return chunk("LIST", body);
    };
    // The frame counts in `avih` and `strh` stay zero, so the refusal has to come from counting
    // the frame chunks themselves.
    std::vector<BYTE> avih(56, 0), strh(56, 0), strf(40 + 4, 0);
    std::memcpy(strh.data(), "vids", 4);
    // A header of 40 bytes, 1 × 1 pixel, one plane, 8 bits, and one palette entry in the 4 bytes
    // after it.
    Put32(strf, 0, 40);
    Put32(strf, 4, 1);
    Put32(strf, 8, 1);
    strf[12] = 1;
    strf[14] = 8;
    Put32(strf, 32, 1);
    std::vector<BYTE> frames;
    for (int i = 0; i < 5000; ++i) {
        // One 8-bit pixel padded to the four-byte row a bitmap needs.
        auto f = chunk("00db", {0, 0, 0, 0});
        frames.insert(frames.end(), f.begin(), f.end());
    }
    // Built from the inside out, because chunk() takes each size from finished data: `strl` holds
    // `strh` and `strf`, and `hdrl` holds `avih` and `strl`.
    auto hdrl = list("hdrl", [&] {
        auto a = chunk("avih", avih);
        auto s = list("strl", [&] {
            auto h = chunk("strh", strh);
            auto f = chunk("strf", strf);
            h.insert(h.end(), f.begin(), f.end());
            return h;
        }());
        a.insert(a.end(), s.begin(), s.end());
        return a;
    }());
    auto movi = list("movi", frames);
    std::vector<BYTE> body{'A', 'V', 'I', ' '};
    body.insert(body.end(), hdrl.begin(), hdrl.end());
    body.insert(body.end(), movi.begin(), movi.end());
    auto file = chunk("RIFF", body);
    testkit::ScopedMachine machine;
    winplat::comctl::AviClip clip;
    std::string why;
    EXPECT_FALSE(Read(file, file.size(), clip, &why));
    EXPECT_EQ(why, "too many frames");
}

TEST(AviReader, MutatedClipsAreReadWithinTheirSize) {
    testkit::ScopedMachine machine;
    // The fixed seed gives the same mutations on each run, so a failure can be repeated.
    std::mt19937 rng(28);
    for (const char* name : {"anim_rgb.avi", "anim_rle.avi"}) {
        const auto base = Clip(name);
        for (int round = 0; round < 400; ++round) {
            auto m = base;
            int flips = 1 + static_cast<int>(rng() % 8);
            for (int i = 0; i < flips; ++i)
                m[rng() % m.size()] = static_cast<BYTE>(rng());
            // About one round in four is also cut, to a length from 0 to one less than the full
            // size.
            if (rng() % 4 == 0)
                m.resize(rng() % m.size());
            // No result is checked: the test fails only if reading the bytes crashes or trips a
            // sanitizer.
            LLVMFuzzerTestOneInput(m.data(), m.size());
        }
    }
}

} // namespace
} // namespace comctl_test
