// The escapes of a printer DC of the installed Q8450N with the real rendering core: every private code just
// below and at its size condition, read back through the context copy at its fixed offsets; what they do to
// the job; the administrator's fixed settings and the job messages.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>
#include <winplat/spooler.hpp>

#include <unistd.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <drvrecords.h>

#include "description_variant.hpp"
#include "device_record.hpp"
#include "escape_fuzz.hpp"
#include "xldecoder.h"

namespace {

constexpr int kContextSize = 36464;
// The job settings start at byte 8 of the context and their private part 224 bytes further on,
// hence 232. JobDevmode below uses the same two numbers separately.
constexpr size_t kOem = 232;     // the job's private part in the context
constexpr size_t kDevOpt = 8044; // the job's device options

using Bytes = std::vector<BYTE>;

// memcpy allows offsets that are not aligned for T, which the packed records need. Nothing checks
// the range: offset + sizeof(T) must lie within b.
template <typename T> T At(const Bytes& b, size_t offset) {
    T v;
    memcpy(&v, b.data() + offset, sizeof(v));
    return v;
}

// Steps of 7 modulo 256 make neighbouring bytes differ, and the sequence repeats only after 256
// bytes, so data copied from a wrong offset shows up. Seed 1 gives 1, 8, 15, 22.
Bytes Pattern(size_t n, BYTE seed = 1) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = static_cast<BYTE>(seed + i * 7);
    }
    return b;
}

class EscapeDcTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        setup_.driverDir = testkit::DriverDir();
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        queue_ = testkit::QueueNameOf(setup_);
    }
    // The DC is closed while the simulated machine still exists. Tests that delete the DC
    // themselves must set hdc_ to null, or it would be deleted a second time here.
    void TearDown() override {
        if (hdc_ != nullptr) {
            DeleteDC(hdc_);
        }
        winplat::spool::SetWriteHook(nullptr);
        MachineTest::TearDown();
    }
    // Opened on first use, so a test can store printer data before the context is made. Deleting
    // the DC and clearing hdc_ makes the next call open a fresh context from the printer's current
    // settings.
    HDC Dc() {
        if (hdc_ == nullptr) {
            hdc_ = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
            EXPECT_NE(hdc_, nullptr) << GetLastError();
        }
        return hdc_;
    }
    // cjIn is passed on as given and not taken from the vector, so a test can claim one byte less
    // than the buffer holds, or a full size with no buffer at all.
    int Esc(ULONG code, const Bytes* in, size_t cjIn, int cjOut = 0, BYTE* out = nullptr) {
        return ExtEscape(Dc(), static_cast<int>(code), static_cast<int>(cjIn),
                         in != nullptr ? reinterpret_cast<LPCSTR>(in->data()) : nullptr, cjOut,
                         reinterpret_cast<LPSTR>(out));
    }
    int Query(WORD code) {
        return ExtEscape(Dc(), QUERYESCSUPPORT, sizeof(code), reinterpret_cast<LPCSTR>(&code), 0, nullptr);
    }
    // A snapshot taken through escape 0x10001 itself. The expectation is not fatal, so after a
    // failure the caller goes on with whatever the block then holds, zeros if nothing was written.
    Bytes Context() {
        Bytes b(kContextSize);
        EXPECT_EQ(ExtEscape(Dc(), 0x10001, 0, nullptr, kContextSize, reinterpret_cast<LPSTR>(b.data())), 1);
        return b;
    }
    // Administrator rights are switched on for the write and off again afterwards, so that the
    // escapes run without them. ASSERT_TRUE returns from the function, which is why it has no
    // result to hand back. A DC opened before the call is left open; tests reopen it where the new
    // value must count.
    VOID StorePrinterData(LPCWSTR name, const Bytes& value) {
        Machine().Set("admin", "1");
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(queue_.data(), &h, &defaults));
        EXPECT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_BINARY, const_cast<BYTE*>(value.data()),
                                  static_cast<DWORD>(value.size())),
                  0u);
        ClosePrinter(h);
        Machine().Set("admin", "0");
    }

    testkit::PrinterSetup setup_;
    std::u16string queue_;
    HDC hdc_ = nullptr;
};

// One private code with an input or output size condition, and what it leaves in the context.
struct SizeCase {
    // A case sets either cjIn or cjOut, and the loop picks its calls by cjIn > 0. prepare may be
    // null and then the input stays the plain pattern; check is called without a test for null and
    // must be given.
    ULONG code;
    size_t cjIn; // 0: no input needed
    int cjOut;   // 0: no output needed
    std::function<void(Bytes& in, const Bytes& context)> prepare;
    std::function<void(const Bytes& in, const Bytes& before, const Bytes& after, const Bytes& out)> check;
};

void ExpectBytes(const Bytes& after, size_t offset, const Bytes& in, size_t inOffset, size_t n) {
    EXPECT_EQ(memcmp(after.data() + offset, in.data() + inOffset, n), 0) << "at " << offset;
}

// The cases share one DC, so what one leaves behind is the starting state of the next, and their
// order counts: 0x20010 relies on the list stored by 0x2000A. Each case therefore takes its own
// snapshot before its first call.
TEST_F(EscapeDcTest, EveryPrivateCodeBelowAndAtItsSizeCondition) {
    // A real disk file is needed, as 0x40001 refuses other handles. Once accepted, the context
    // owns the handle and closes it with the DC, so the test must not close it on success.
    HANDLE hFile = CreateFileW(u"C:\\Output\\form.qfo", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    auto u32At = [](size_t offset) {
        return [offset](const Bytes& in, const Bytes&, const Bytes& after, const Bytes&) {
            EXPECT_EQ(At<DWORD>(after, offset), At<DWORD>(in, 0)) << offset;
        };
    };
    // For codes after which the context holds a pointer: its address cannot be foretold, so the
    // check asks only that one is there.
    auto nonNullAt = [](size_t offset) {
        return [offset](const Bytes&, const Bytes&, const Bytes& after, const Bytes&) {
            EXPECT_NE(At<uint64_t>(after, offset), 0u) << offset;
        };
    };
    auto unchanged = [](const Bytes&, const Bytes& before, const Bytes& after, const Bytes&) {
        EXPECT_EQ(before, after);
    };
    std::vector<SizeCase> cases = {
        {0x10001, 0, kContextSize, nullptr,
         [](const Bytes&, const Bytes& before, const Bytes&, const Bytes& out) { EXPECT_EQ(out, before); }},
        {0x10004, 0, 1, nullptr,
         [](const Bytes&, const Bytes&, const Bytes&, const Bytes& out) { EXPECT_EQ(out[0], 1); }},
        {0x10005, 0, kContextSize, nullptr,
         [](const Bytes&, const Bytes& before, const Bytes&, const Bytes& out) {
             // The copy's pointer to its settings names the copy's own settings at byte 8.
             EXPECT_EQ(At<uint64_t>(out, 9696), reinterpret_cast<uint64_t>(out.data() + 8));
             // The bytes ahead of the pointer are an exact copy of the context. The pointer at
             // 9696 is what differs, because it has to follow the block to its new address.
             EXPECT_EQ(memcmp(out.data(), before.data(), 9696), 0);
         }},
        {0x20001, 4, 0, nullptr, u32At(27152 + 896)},
        {0x20002, 4, 0, nullptr, u32At(27152 + 900)},
        {0x20004, 4, 0, nullptr, u32At(28420)},
        {0x20009, 4, 0, nullptr,
         [](const Bytes& in, const Bytes&, const Bytes& after, const Bytes&) {
             // Two SHORTs land side by side. The pattern bytes 1, 8, 15, 22 read as 0x0801 and
             // 0x160F, so swapped halves would be noticed.
             EXPECT_EQ(At<SHORT>(after, 28376), At<SHORT>(in, 0));
             EXPECT_EQ(At<SHORT>(after, 28378), At<SHORT>(in, 2));
         }},
        {0x2000A, 82, 0, [](Bytes& in, const Bytes&) { memset(in.data() + 34, 0, 4); }, nonNullAt(28432)},
        {0x2000D, 5, 0, nullptr, unchanged}, // no page records: nothing to mark
        {0x20010, 0, 4, nullptr,             // after the chapter list above
         [](const Bytes&, const Bytes&, const Bytes&, const Bytes& out) {
             // The stored list has a count of 0 at byte 34, yet the answer is 1: the code tells
             // whether a list is held, not how many entries it has.
             EXPECT_EQ(At<DWORD>(out, 0), 1u);
         }},
        {0x20011, 4, 0, nullptr, u32At(28440)},
        {0x20012, 4, 0, nullptr, u32At(28444)},
        {0x20013, 4, 0, nullptr, u32At(28448)},
        {0x20014, 4, 0, nullptr, u32At(28452)},
        {0x20015, 903, 0, nullptr,
         [](const Bytes& in, const Bytes&, const Bytes& after, const Bytes&) {
             // Two samples of the copy map; UserAuthenticationCopyMapWithItsTerminators goes
             // through the fields one by one.
             EXPECT_EQ(after[kOem + 7132], in[0]);
             ExpectBytes(after, kOem + 7296, in, 163, 81);
         }},
        {0x2000F, 904, 0, [](Bytes& in, const Bytes&) { in[504] = 2; },
         [](const Bytes& in, const Bytes&, const Bytes& after, const Bytes&) {
             EXPECT_EQ(after[kOem + 7132], in[0]);
             ExpectBytes(after, kOem + 7134, in, 2, 160); // the user name, its last character forced to 0
             EXPECT_EQ(At<WORD>(after, kOem + 7134 + 160), 0);
             ExpectBytes(after, kOem + 769, in, 352, 73); // the secure-print password
             EXPECT_EQ(after[kOem + 635], 2);             // the output method of byte 504
         }},
        {0x30007, 27, 0, nullptr,
         [](const Bytes& in, const Bytes&, const Bytes& after, const Bytes&) {
             // Of the 27 bytes, 26 are kept and the last is overwritten. Its pattern value is 1 +
             // 26 * 7 = 183, so a 0 there was written by the escape and not copied.
             ExpectBytes(after, 28478, in, 0, 26);
             EXPECT_EQ(after[28478 + 26], 0); // forced terminator
         }},
        {0x30011, 9, 0, nullptr,
         [](const Bytes& in, const Bytes&, const Bytes& after, const Bytes&) {
             ExpectBytes(after, 29596, in, 0, 8);
             // The same rule with nine bytes: the last comes in as 1 + 8 * 7 = 57 and must end up
             // as 0.
             EXPECT_EQ(after[29596 + 8], 0);
         }},
        {0x30015, 7664, 0, [](Bytes& in, const Bytes&) { in[3038] = 1; },
         [](const Bytes&, const Bytes&, const Bytes& after, const Bytes&) {
             // The input has the size of a whole private part, but this check looks at byte 3038
             // alone, which prepare set to 1.
             EXPECT_EQ(after[kOem + 3038], 1);
         }},
        {0x30018, 451, 0, nullptr,
         [](const Bytes& in, const Bytes&, const Bytes& after, const Bytes&) {
             // The 451 bytes are a WORD position followed by the 449-byte watermark record; in the
             // private part they go to 2554 and 2556.
             EXPECT_EQ(At<WORD>(after, kOem + 2554), At<WORD>(in, 0));
             ExpectBytes(after, kOem + 2556, in, 2, 449);
         }},
        {0x30019, 4, 0, nullptr,
         [](const Bytes&, const Bytes&, const Bytes& after, const Bytes&) {
             // The method becomes 3, a value that none of the four input bytes 1, 8, 15, 22 holds,
             // so it is not copied from the input.
             EXPECT_EQ(after[kOem + 635], 3);
         }},
        {0x3001A, 9204, 0, nullptr, nonNullAt(29976)},
        {0x40001, 8, 0, [hFile](Bytes& in, const Bytes&) { memcpy(in.data(), &hFile, 8); },
         [hFile](const Bytes&, const Bytes&, const Bytes& after, const Bytes&) {
             EXPECT_EQ(At<HANDLE>(after, 28520), hFile);
         }},
        {0x40003, 0, 4, nullptr,
         [](const Bytes&, const Bytes&, const Bytes&, const Bytes& out) {
             EXPECT_EQ(At<DWORD>(out, 0), 0u);
         }},
        {0x40004, 7664, 0,
         [](Bytes& in, const Bytes& context) {
             // The input starts from the job's own private part because the model name, the listed
             // settings and the checksum are verified. The checksum is set last, since it has to
             // match the part after the edit.
             memcpy(in.data(), context.data() + kOem, 7664);
             auto* o = reinterpret_cast<OEMDEV*>(in.data());
             o->nCopies = 7;
             SetOemDevChecksum(o);
         },
         [](const Bytes& in, const Bytes&, const Bytes& after, const Bytes&) {
             ExpectBytes(after, kOem, in, 0, 7664);
         }},
        {0x40005, 4472, 0, nullptr,
         [](const Bytes& in, const Bytes&, const Bytes& after, const Bytes&) {
             // The block ends at 31988 + 4472 = 36460, four bytes before the end of the context.
             ExpectBytes(after, 31988, in, 0, 4472);
         }},
        {0x40020, 1504, 0,
         [](Bytes& in, const Bytes& context) {
             // Taken from the context, because a pattern would hold option indexes outside their
             // lists and be refused. The changed byte 564 makes the replacement visible.
             memcpy(in.data(), context.data() + kDevOpt, 1504);
             in[564] = 'Z';
         },
         [](const Bytes& in, const Bytes&, const Bytes& after, const Bytes&) {
             ExpectBytes(after, kDevOpt, in, 0, 1504);
         }},
        {0x70001, 4, 0, nullptr,
         [](const Bytes& in, const Bytes&, const Bytes& after, const Bytes&) {
             // Four bytes go into a 16-byte field, and the other twelve must be 0.
             ExpectBytes(after, 29960, in, 0, 4);
             for (size_t i = 4; i < 16; ++i) {
                 EXPECT_EQ(after[29960 + i], 0) << i; // padded
             }
         }},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << c.code);
        Bytes before = Context();
        // A code without input still gets a small vector, so that check can be called the same
        // way; the escape itself is passed null.
        Bytes in = Pattern(c.cjIn > 0 ? c.cjIn : 4);
        if (c.prepare) {
            c.prepare(in, before);
        }
        // One byte below: 0, and the context is byte-equal.
        Bytes out(c.cjOut > 0 ? static_cast<size_t>(c.cjOut) : 1, 0xEE);
        // The size given is one less than the condition while the buffer keeps its full length, so
        // the refusal depends on the stated size alone.
        int below = c.cjIn > 0 ? Esc(c.code, &in, c.cjIn - 1, c.cjOut, c.cjOut > 0 ? out.data() : nullptr)
                               : Esc(c.code, nullptr, 0, c.cjOut - 1, out.data());
        EXPECT_EQ(below, 0);
        EXPECT_EQ(Context(), before);
        if (c.cjIn > 0) {
            // A sufficient size with a null pointer must be refused as well, again without a trace
            // in the context.
            EXPECT_EQ(Esc(c.code, nullptr, c.cjIn, c.cjOut, c.cjOut > 0 ? out.data() : nullptr), 0)
                << "no input";
            EXPECT_EQ(Context(), before);
        }
        // At the condition: the effect.
        EXPECT_EQ(c.cjIn > 0 ? Esc(c.code, &in, c.cjIn, c.cjOut, c.cjOut > 0 ? out.data() : nullptr)
                             : Esc(c.code, nullptr, 0, c.cjOut, out.data()),
                  1);
        c.check(in, before, Context(), out);
    }
    // Deleting the DC ends the context and with it the ownership of the file. hdc_ is cleared so
    // that TearDown does not delete it again.
    DeleteDC(hdc_);
    hdc_ = nullptr;
    // The context closed the form file it held: the handle is no longer valid.
    EXPECT_FALSE(CloseHandle(hFile));
}

TEST_F(EscapeDcTest, QueryAnswersExactlyTheServedCodes) {
    Bytes before = Context();
    struct Case {
        WORD code;
        int answer;
    };
    // A 16-bit query names a standard code.
    for (Case c : {Case{QUERYESCSUPPORT, 1}, Case{SETCOPYCOUNT, 1}, Case{PASSTHROUGH, 0},
                   Case{GETTECHNOLOGY, 0}, Case{0x2, 0}, Case{12345, 0}}) {
        EXPECT_EQ(Query(c.code), c.answer) << c.code;
    }
    // Private codes are queried with their 32 bits, and answered without being performed.
    struct Wide {
        DWORD code;
        int answer;
    };
    // 32 bits are needed because these codes do not fit a WORD: 0x10001 cut to 16 bits would ask
    // for code 1. Asking about 0x40002, which stops a job, must not stop it; the snapshot
    // comparison at the end covers that.
    for (Wide w : {Wide{0x40002, 1}, Wide{0x10001, 1}, Wide{0x3001C, 1}, Wide{0x2000E, 0}, Wide{0x2000F, 1},
                   Wide{0x30004, 1}, Wide{0x30005, 1}, Wide{0x30006, 1}, Wide{0x30012, 1}, Wide{0x30013, 1},
                   Wide{0x40006, 0}}) {
        EXPECT_EQ(ExtEscape(Dc(), QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&w.code), 0, nullptr),
                  w.answer)
            << std::hex << w.code;
    }
    WORD code = QUERYESCSUPPORT;
    // One byte is too short for even a 16-bit code, and no input names no code; both give 0
    // although the code itself is a served one.
    EXPECT_EQ(ExtEscape(Dc(), QUERYESCSUPPORT, 1, reinterpret_cast<LPCSTR>(&code), 0, nullptr), 0);
    EXPECT_EQ(ExtEscape(Dc(), QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(Context(), before);
}

TEST_F(EscapeDcTest, StopAndItsQueryAndTheCodesThatAreNotServed) {
    Bytes before = Context();
    EXPECT_EQ(Esc(0x2000E, nullptr, 0), 0);
    // The 64 bytes of input make sure that these codes are not refused merely for lack of data.
    for (ULONG code : {0x20003u, 0x20005u, 0x2000Bu, 0x30016u, 0x40006u}) {
        Bytes in = Pattern(64);
        EXPECT_EQ(Esc(code, &in, in.size(), 0, nullptr), 0) << std::hex << code;
    }
    EXPECT_EQ(Context(), before);
    for (ULONG stop : {0x40002u, 0x40011u, 0x40016u, 0x40030u, 0x40032u}) {
        SCOPED_TRACE(stop);
        // Each stop code gets a fresh DC. The word at 28512 would otherwise still be 1 from the
        // code before, and the next one would seem to work without doing anything.
        DeleteDC(hdc_);
        hdc_ = nullptr;
        EXPECT_EQ(At<DWORD>(Context(), 28512), 0u);
        EXPECT_EQ(Esc(stop, nullptr, 0), 1);
        EXPECT_EQ(At<DWORD>(Context(), 28512), 1u);
        DWORD v = 0;
        // 0x40033 reads the stop word back; its answer must agree with the word seen in the
        // context.
        EXPECT_EQ(Esc(0x40033, nullptr, 0, 4, reinterpret_cast<BYTE*>(&v)), 1);
        EXPECT_EQ(v, 1u);
    }
}

TEST_F(EscapeDcTest, EdgeCasesOfTheTable) {
    // A context output one byte short: 0 and nothing written.
    Bytes out(kContextSize - 1, 0xEE);
    EXPECT_EQ(Esc(0x10001, nullptr, 0, kContextSize - 1, out.data()), 0);
    EXPECT_EQ(out, Bytes(kContextSize - 1, 0xEE));
    // The watermark: a 100-byte output refuses and keeps it; without output it is replaced.
    Bytes before = Context();
    // Another seed than the default makes this record differ from the plain pattern. Its first two
    // bytes are the position and the other 449 the watermark.
    Bytes wm = Pattern(451, 9);
    Bytes small(100);
    // An output buffer is optional here, but if one is given it must take the previous 451 bytes.
    // With 100 the whole call fails before the watermark is replaced; with 451 the old position
    // and record come back as the new ones go in.
    EXPECT_EQ(Esc(0x30018, &wm, wm.size(), 100, small.data()), 0);
    EXPECT_EQ(Context(), before);
    Bytes old(451);
    EXPECT_EQ(Esc(0x30018, &wm, wm.size(), 451, old.data()), 1);
    EXPECT_EQ(At<WORD>(old, 0), At<WORD>(before, kOem + 2554));
    EXPECT_EQ(memcmp(old.data() + 2, before.data() + kOem + 2556, 449), 0);
    Bytes wm2 = Pattern(451, 77);
    EXPECT_EQ(Esc(0x30018, &wm2, wm2.size(), 0, nullptr), 1);
    EXPECT_EQ(memcmp(Context().data() + kOem + 2556, wm2.data() + 2, 449), 0);
    // The job messages cannot be applied before they are set.
    EXPECT_EQ(Esc(0x3001C, nullptr, 0), 0);
    // A chapter list whose count says more entries than the input holds, or whose count wraps the size.
    Bytes chapter(82 + 578);
    DWORD two = 2;
    // Two entries need 82 + 2 * 578 = 1238 bytes, but the input has 660.
    memcpy(chapter.data() + 34, &two, 4);
    EXPECT_EQ(Esc(0x2000A, &chapter, chapter.size()), 0);
    Bytes wrap(506);
    // 0x00716254 is 7430740; times 578 this is 4294967720, which in 32 bits wraps to 424. Adding
    // the 82 bytes of the head gives 506, exactly the input's size, so a size computed in 32 bits
    // would let this count through.
    DWORD wild = 0x00716254;
    memcpy(wrap.data() + 34, &wild, 4);
    EXPECT_EQ(Esc(0x2000A, &wrap, wrap.size()), 0);
    EXPECT_EQ(At<uint64_t>(Context(), 28432), 0u);
    // One entry: kept, and the copy's first-entry pointer names its byte 82.
    Bytes one(82 + 578);
    DWORD cOne = 1;
    memcpy(one.data() + 34, &cOne, 4);
    EXPECT_EQ(Esc(0x2000A, &one, one.size()), 1);
    // The escape runs in the test's own process, so the address found in the context can be read
    // directly. The block belongs to the context and is valid while the list is held.
    auto* block = reinterpret_cast<BYTE*>(At<uint64_t>(Context(), 28432));
    ASSERT_NE(block, nullptr);
    BYTE* first = nullptr;
    // The pointer sits at byte 38, which is not aligned for eight bytes, so it is copied out. The
    // input had zeros there: the address was filled in when the list was copied.
    memcpy(&first, block + 38, 8);
    EXPECT_EQ(first, block + 82);
    DWORD held = 0;
    EXPECT_EQ(Esc(0x20010, nullptr, 0, 4, reinterpret_cast<BYTE*>(&held)), 1);
    EXPECT_EQ(held, 1u);
    // A second form file while one is held, and a handle that is no disk file, are refused.
    HANDLE hFile = CreateFileW(u"C:\\Output\\a.qfo", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    Bytes handle(8);
    // A value that was not obtained from CreateFileW, to stand for a handle that is no disk file.
    HANDLE bogus = reinterpret_cast<HANDLE>(0x1234);
    memcpy(handle.data(), &bogus, 8);
    EXPECT_EQ(Esc(0x40001, &handle, 8), 0);
    memcpy(handle.data(), &hFile, 8);
    EXPECT_EQ(Esc(0x40001, &handle, 8), 1);
    // The context keeps the first file, so the refused second handle still belongs to the test,
    // which closes it. hFile is left to the context.
    HANDLE hOther = CreateFileW(u"C:\\Output\\b.qfo", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    memcpy(handle.data(), &hOther, 8);
    EXPECT_EQ(Esc(0x40001, &handle, 8), 0);
    EXPECT_EQ(At<HANDLE>(Context(), 28520), hFile);
    CloseHandle(hOther);
    // A private part of another model, or with a broken checksum, is refused.
    Bytes ctx = Context();
    Bytes oem(ctx.begin() + kOem, ctx.begin() + kOem + 7664);
    auto* o = reinterpret_cast<OEMDEV*>(oem.data());
    o->nCopies = 5; // the checksum no longer matches
    before = Context();
    EXPECT_EQ(Esc(0x40004, &oem, oem.size()), 0);
    // The checksum is renewed here, so the model name alone is left as the reason for refusal. The
    // same XOR afterwards restores the letter, as 1 applied twice cancels out.
    o->szModelName[0] ^= 1;
    SetOemDevChecksum(o);
    EXPECT_EQ(Esc(0x40010, &oem, oem.size()), 0);
    o->szModelName[0] ^= 1;
    // Signed, but with a setting outside its list: an N-up kind, duplex kind, orientation, paper or tray that
    // no table holds.
    const Bytes good = oem;
    // Each edit breaks one setting of an otherwise acceptable part, and the loop signs it again,
    // so a refusal comes from the setting and not from the checksum.
    const std::function<void(OEMDEV*)> unlisted[] = {
        [](OEMDEV* p) { p->nNup = 10; },        [](OEMDEV* p) { p->nDuplex = 0; },
        [](OEMDEV* p) { p->nDuplex = 5; },      [](OEMDEV* p) { p->nOrientation = 3; },
        [](OEMDEV* p) { p->nPaperSize = 999; }, [](OEMDEV* p) { p->nDefaultSource = 999; },
    };
    for (const auto& edit : unlisted) {
        // Starting again from good removes the previous edit. o goes on pointing into oem, because
        // assigning a vector of the same size reuses its storage.
        oem = good;
        edit(o);
        SetOemDevChecksum(o);
        EXPECT_EQ(Esc(0x40004, &oem, oem.size()), 0);
    }
    oem = good;
    o->nNup = 9; // a poster of four by four is listed; so is a user size
    o->nPaperSize = 256;
    SetOemDevChecksum(o);
    // Kept aside and sent only at the end, so that the snapshot in before still serves the refused
    // device options that follow.
    Bytes accepted = oem;
    EXPECT_EQ(Context(), before);
    // A device option whose index names no value of its list is refused.
    Bytes devopt(ctx.begin() + kDevOpt, ctx.begin() + kDevOpt + 1504);
    // The first option index at 696 is set to 1000, beyond its list; the rest of the block is the
    // job's own.
    LONG bad = 1000;
    memcpy(devopt.data() + 696, &bad, 4);
    EXPECT_EQ(Esc(0x40020, &devopt, devopt.size()), 0);
    EXPECT_EQ(Context(), before);
    EXPECT_EQ(Esc(0x40004, &accepted, accepted.size()), 1);
    EXPECT_EQ(At<BYTE>(Context(), kOem + offsetof(OEMDEV, nNup)), 9);
}

TEST_F(EscapeDcTest, UserAuthenticationCopyMapWithItsTerminators) {
    // The whole input is non-zero where a terminator belongs, for example 106 at byte 161 (3 + 161
    // * 7 modulo 256), so a zero found in the context was put there by the escape.
    Bytes in = Pattern(903, 3);
    ASSERT_EQ(Esc(0x20015, &in, in.size()), 1);
    Bytes c = Context();
    struct Field {
        size_t in, oem, n;
        size_t terminator; // 0: none
    };
    // The map fills two areas of the private part, one from 7132 and one from 1142. Where a
    // terminator is listed, it follows the copied bytes directly: 7134 + 160 = 7294. The input's
    // own two bytes at that place are skipped, so the next field starts at 163 and not at 161.
    for (Field f : {Field{0, 7132, 1, 0}, Field{1, 7134, 160, 7294}, Field{163, 7296, 81, 0},
                    Field{244, 7378, 2, 0}, Field{246, 7380, 24, 7404}, Field{272, 7406, 73, 0},
                    Field{345, 7480, 2, 0}, Field{347, 1142, 2, 0}, Field{349, 1144, 160, 1304},
                    Field{511, 1306, 16, 1322}, Field{529, 1324, 73, 0}, Field{602, 1398, 2, 0}}) {
        SCOPED_TRACE(f.oem);
        EXPECT_EQ(memcmp(c.data() + kOem + f.oem, in.data() + f.in, f.n), 0);
        if (f.terminator != 0) {
            EXPECT_EQ(At<WORD>(c, kOem + f.terminator), 0);
        }
    }
}

// ---- What reaches the job --------------------------------------------------------------------------------

TEST_F(EscapeDcTest, StoppedJobSendsNoPage) {
    // The stop is sent after StartDocW and before the first page. The page calls must go on
    // succeeding for the application, while the output file must not contain the start of a PCL XL
    // stream.
    DOCINFOW di{sizeof(DOCINFOW), u"stopped", u"C:\\Output\\stopped.prn", nullptr, 0};
    ASSERT_GT(StartDocW(Dc(), &di), 0);
    ASSERT_EQ(Esc(0x40002, nullptr, 0), 1);
    for (int p = 0; p < 2; ++p) {
        ASSERT_GT(StartPage(Dc()), 0);
        Rectangle(Dc(), 100, 100, 900, 900);
        TextOutW(Dc(), 200, 200, u"stopped", 7);
        EXPECT_GT(EndPage(Dc()), 0);
    }
    EndDoc(Dc()); // a job that sent nothing: the spooler's verdict on it is not the core's
    EXPECT_EQ(At<DWORD>(Context(), 28512), 1u);
    // The DC is closed before the file is read, so that the job's output is finished by then.
    DeleteDC(hdc_);
    hdc_ = nullptr;
    EXPECT_EQ(testkit::ReadHostFile(Machine().Host(u"C:\\Output\\stopped.prn")).find(") HP-PCL XL"),
              std::string::npos);
}

// The job identifier handed over by escape is the one the printer is told in the job header: the UI core's
// document events hand over their own at the job's start, and the text the context holds when the page begins
// is the header's.
TEST_F(EscapeDcTest, HandedOverJobIdReachesTheJobHeader) {
    DOCINFOW di{sizeof(DOCINFOW), u"job id", u"C:\\Output\\jobid.prn", nullptr, 0};
    ASSERT_GT(StartDocW(Dc(), &di), 0);
    ASSERT_GT(StartPage(Dc()), 0);
    // Read inside the open page, when the document events have already handed over their
    // identifier; a snapshot from before StartDocW could hold another text.
    Bytes ctx = Context();
    // The 26 characters at 28478 that 0x30007 sets. The check for a zero among them makes sure the
    // search below uses a full identifier and not a shortened one.
    std::string id(reinterpret_cast<const char*>(ctx.data() + 28478), 26);
    ASSERT_EQ(id.find('\0'), std::string::npos) << "a whole identifier is held";
    Rectangle(Dc(), 100, 100, 900, 900);
    ASSERT_GT(EndPage(Dc()), 0);
    ASSERT_GT(EndDoc(Dc()), 0);
    DeleteDC(hdc_);
    hdc_ = nullptr;
    std::string job = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\jobid.prn"));
    size_t pcl = job.find(") HP-PCL XL");
    ASSERT_NE(pcl, std::string::npos);
    // The search is limited to the text ahead of the PCL XL stream, so a match inside page data
    // does not count.
    std::string header = job.substr(0, pcl);
    EXPECT_NE(header.find("@PJL SET ORVDRIVERJOBID=\"" + id + "\"\r\n"), std::string::npos) << header;
}

TEST_F(EscapeDcTest, WatermarkBracketWritesPushAndPopInThePage) {
    DOCINFOW di{sizeof(DOCINFOW), u"bracket", u"C:\\Output\\bracket.prn", nullptr, 0};
    ASSERT_GT(StartDocW(Dc(), &di), 0);
    ASSERT_GT(StartPage(Dc()), 0);
    DWORD one = 1;
    Bytes flag(4);
    memcpy(flag.data(), &one, 4);
    // The flag is set to 1 before the bracket is opened. 0x60003 and 0x60004 are then sent in this
    // order inside the page, to give a push and a pop.
    EXPECT_EQ(Esc(0x20001, &flag, 4), 1);
    EXPECT_EQ(Esc(0x60003, nullptr, 0), 1);
    EXPECT_EQ(Esc(0x60004, nullptr, 0), 1);
    ASSERT_GT(EndPage(Dc()), 0);
    ASSERT_GT(EndDoc(Dc()), 0);
    DeleteDC(hdc_);
    hdc_ = nullptr;
    std::string job = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\bracket.prn"));
    size_t start = job.find(") HP-PCL XL");
    ASSERT_NE(start, std::string::npos);
    // The stream ends at the next exit sequence. If there is none, find gives npos, the largest
    // size_t, and min falls back to the end of the file.
    size_t end = std::min(job.find("\x1B%-12345X", start), job.size());
    xldec::Result r = xldec::Decode(
        std::vector<uint8_t>(job.begin() + static_cast<long>(start), job.begin() + static_cast<long>(end)));
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> names = r.Names();
    // Each search starts at the previous hit, so finding the four operators also proves their
    // order. Once one is missing, the later searches start at the end and fail too.
    auto begin = std::find(names.begin(), names.end(), "BeginPage");
    auto push = std::find(begin, names.end(), "PushGS");
    auto pop = std::find(push, names.end(), "PopGS");
    auto endPage = std::find(pop, names.end(), "EndPage");
    EXPECT_NE(push, names.end()) << r.Listing();
    EXPECT_NE(pop, names.end()) << r.Listing();
    EXPECT_NE(endPage, names.end()) << r.Listing();
}

// ---- Fixed settings and job messages ---------------------------------------------------------------------

Bytes FixSetting(std::initializer_list<const char*> keys, size_t size = 452) {
    // A DWORD count and seven slots of 64 bytes, 32 for the key and 32 for the value: 4 + 7 * 64 =
    // 452. More than seven keys would not fit. Copying at most 31 characters leaves the last byte
    // of each half zero.
    Bytes b(452);
    DWORD n = static_cast<DWORD>(keys.size());
    memcpy(b.data(), &n, 4);
    size_t i = 0;
    for (const char* k : keys) {
        strncpy(reinterpret_cast<char*>(b.data()) + 4 + 64 * i, k, 31);
        strncpy(reinterpret_cast<char*>(b.data()) + 4 + 64 * i + 32, "1", 31);
        ++i;
    }
    // A size of 451 cuts the value one byte short, for the case of a stored value with the wrong
    // length.
    b.resize(size);
    return b;
}

TEST_F(EscapeDcTest, AuthSettingKeepsAFixedOutputMethod) {
    StorePrinterData(u"DD-FixSetting", FixSetting({"OutputMethod"}));
    BYTE method = Context()[kOem + 635];
    Bytes in(904);
    in[0] = 4;
    // Picks a method other than the current one, so that keeping it can be told from setting it to
    // the same value.
    in[504] = static_cast<BYTE>(method == 2 ? 1 : 2);
    EXPECT_EQ(Esc(0x2000F, &in, in.size()), 1);
    Bytes after = Context();
    EXPECT_EQ(after[kOem + 7132], 4);     // the credentials are taken
    EXPECT_EQ(after[kOem + 635], method); // the fixed output method is kept
}

TEST_F(EscapeDcTest, ForcedOutputMethodHonoursTheFixedSettings) {
    struct Case {
        const char* name;
        Bytes fix;
        bool changes;
    };
    // The first case has the key in lower case and in the second slot, so the lookup must ignore
    // case and go past the first entry. The 451-byte value has the right key but counts as no
    // fixed setting.
    std::vector<Case> cases = {
        {"output method fixed", FixSetting({"SelectColor", "outputmethod"}), false},
        {"only colour fixed", FixSetting({"SelectColor"}), true},
        {"451 bytes", FixSetting({"OutputMethod"}, 451), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorePrinterData(u"DD-FixSetting", c.fix);
        // A new DC is needed for each case: the method would still be 3 from an earlier change.
        // The check that it is not 3 beforehand keeps the changing cases meaningful.
        if (hdc_ != nullptr) {
            DeleteDC(hdc_);
            hdc_ = nullptr;
        }
        BYTE method = Context()[kOem + 635];
        ASSERT_NE(method, 3);
        Bytes in(4);
        in[0] = 1;
        EXPECT_EQ(Esc(0x30019, &in, 4), 1);
        EXPECT_EQ(Context()[kOem + 635], c.changes ? 3 : method);
    }
}

TEST_F(EscapeDcTest, JobMessagesSwitchOffTheMarkedFeatures) {
    // Each item alone: the fields it clears.
    struct Field {
        size_t offset;
        size_t width;
    };
    const std::vector<Field> fields = {{2553, 1}, {2538, 1}, {3038, 1}, {6860, 4}, {3442, 1}};
    // One list per message item, holding positions in fields. Item 0 clears the byte at 2553, item
    // 2 the one at 2538, item 3 the one at 3038, item 5 the four bytes at 6860, and items 7 and 8
    // both the one at 3442. The other items clear nothing.
    const std::vector<std::vector<size_t>> clears = {{0}, {},  {1}, {2}, {}, {3}, {},
                                                     {4}, {4}, {},  {},  {}, {}};
    for (DWORD item = 0; item < 13; ++item) {
        SCOPED_TRACE(item);
        if (hdc_ != nullptr) {
            DeleteDC(hdc_);
            hdc_ = nullptr;
        }
        // Every field switched on first, through a valid private part.
        Bytes ctx = Context();
        Bytes oem(ctx.begin() + kOem, ctx.begin() + kOem + 7664);
        for (const Field& f : fields) {
            // Each byte is set to 1, so the four-byte field holds 0x01010101. This is why the
            // result is checked byte by byte.
            memset(oem.data() + f.offset, 1, f.width);
        }
        SetOemDevChecksum(reinterpret_cast<OEMDEV*>(oem.data()));
        ASSERT_EQ(Esc(0x40004, &oem, oem.size()), 1);
        Bytes msgs(9204);
        DWORD one = 1;
        // The messages are 13 records of 708 bytes, 9204 in all, each with its mark at 704. For
        // item 2 the mark is at 2 * 708 + 704 = 2120.
        memcpy(msgs.data() + 708 * item + 704, &one, 4);
        ASSERT_EQ(Esc(0x3001A, &msgs, msgs.size()), 1);
        // Taken after the messages are stored, so that the context's pointer to them is the same
        // in both snapshots.
        Bytes before = Context();
        ASSERT_EQ(Esc(0x3001C, nullptr, 0), 1);
        Bytes after = Context();
        for (size_t k = 0; k < fields.size(); ++k) {
            bool cleared = std::find(clears[item].begin(), clears[item].end(), k) != clears[item].end();
            for (size_t b = 0; b < fields[k].width; ++b) {
                EXPECT_EQ(after[kOem + fields[k].offset + b], cleared ? 0 : 1) << fields[k].offset;
            }
        }
        // Nothing else changed.
        for (const Field& f : fields) {
            // The fields already checked are put back to their earlier bytes; whatever still
            // differs is a change that should not have happened.
            memcpy(after.data() + kOem + f.offset, before.data() + kOem + f.offset, f.width);
        }
        EXPECT_EQ(after, before);
        // 0x3001B drops the messages, after which 0x3001C fails just as it does before any were
        // set.
        EXPECT_EQ(Esc(0x3001B, nullptr, 0), 1);
        EXPECT_EQ(Esc(0x3001C, nullptr, 0), 0);
    }
}

} // namespace

namespace {

// The fuzz target's corpus, replayed on a DC with an open page and then on one without a document.
TEST_F(EscapeDcTest, FuzzCorpusReplays) {
    for (bool inPage : {true, false}) {
        SCOPED_TRACE(inPage);
        if (hdc_ != nullptr) {
            DeleteDC(hdc_);
            hdc_ = nullptr;
        }
        if (inPage) {
            DOCINFOW di{sizeof(DOCINFOW), u"fuzz", u"C:\\Output\\fuzz.prn", nullptr, 0};
            ASSERT_GT(StartDocW(Dc(), &di), 0);
            ASSERT_GT(StartPage(Dc()), 0);
        }
        // The replay function works on a DC set beforehand and not passed with each entry. It is
        // set to null at the end of each round, before the next round deletes that DC.
        EscapeFuzzSetDc(Dc());
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(ESCAPE_CORPUS)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            SCOPED_TRACE(entry.path().filename().string());
            EXPECT_EQ(EscapeFuzzOne(bytes.data(), bytes.size()), 0);
            ++count;
        }
        // An empty or wrong corpus folder would let the loop pass without replaying anything; the
        // lower bound catches that.
        EXPECT_GE(count, 20u);
        if (inPage) {
            EndPage(Dc());
            EndDoc(Dc());
        }
        EscapeFuzzSetDc(nullptr);
    }
}

} // namespace

namespace {

// ---- Watermark lists -------------------------------------------------------------------------------------

constexpr size_t kLists = 28528;

// The record is built in a zeroed 449-byte block. Title and text are copied up to 31 and 128
// characters, so longer ones are cut and still end with a zero.
Bytes Watermark(const char* key, const char16_t* title, const char16_t* text, DWORD color = 0) {
    Bytes b(449);
    auto* w = reinterpret_cast<WMINFO*>(b.data());
    strncpy(w->szKey, key, 31);
    for (size_t i = 0; title[i] != 0 && i < 31; ++i) {
        w->szWmkTitle[i] = title[i];
    }
    for (size_t i = 0; text[i] != 0 && i < 128; ++i) {
        w->szWmkStr[i] = text[i];
    }
    w->crColor = color;
    return b;
}

// An order entry names its watermark by key, title and whether it is public. It takes 100 bytes,
// the size OrderValues writes.
Bytes Order(const char* key, bool bPublic, const char16_t* title) {
    Bytes b(100);
    auto* o = reinterpret_cast<WMORDER*>(b.data());
    strncpy(o->szKey, key, 31);
    o->bPublic = bPublic ? 1 : 0;
    for (size_t i = 0; title[i] != 0 && i < 31; ++i) {
        o->szName[i] = title[i];
    }
    return b;
}

// Widens character by character, which is right for the plain ASCII names used here. snprintf cuts
// a name longer than 31 characters.
std::u16string Name(const char* format, int n) {
    char sz[32];
    snprintf(sz, sizeof(sz), format, n);
    return std::u16string(sz, sz + strlen(sz));
}

class WatermarkListTest : public EscapeDcTest {
protected:
    // The default count 0xFFFFFFFE means the number of marks given; another value is stored as it
    // is, so a test can store a count that does not match the records. The value names start at 1.
    void Public(const std::vector<Bytes>& marks, DWORD count = 0xFFFFFFFE) {
        DWORD n = count == 0xFFFFFFFE ? static_cast<DWORD>(marks.size()) : count;
        Bytes cnt(4);
        memcpy(cnt.data(), &n, 4);
        StorePrinterData(u"WMInfoCnt", cnt);
        for (size_t i = 0; i < marks.size(); ++i) {
            StorePrinterData(Name("WaterMark%d", static_cast<int>(i + 1)).c_str(), marks[i]);
        }
    }
    // Creates the key if it does not exist and opens it otherwise. The caller closes the handle.
    HKEY UserKey(const char16_t* suffix = u"") {
        std::u16string path = u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\ORVANTE Q8450N";
        path += suffix;
        HKEY h = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                                  nullptr),
                  0);
        return h;
    }
    // The user's list lies in the registry of the current user, with a DWORD count, while the
    // public one lies in the printer data. Records left from an earlier, longer list are not
    // deleted; the count decides how many apply.
    void User(const std::vector<Bytes>& marks) {
        HKEY h = UserKey();
        DWORD n = static_cast<DWORD>(marks.size());
        RegSetValueExW(h, u"WMInfoCnt", 0, REG_DWORD, reinterpret_cast<BYTE*>(&n), 4);
        for (size_t i = 0; i < marks.size(); ++i) {
            RegSetValueExW(h, Name("WaterMark%d", static_cast<int>(i + 1)).c_str(), 0, REG_BINARY,
                           marks[i].data(), static_cast<DWORD>(marks[i].size()));
        }
        RegCloseKey(h);
    }
    // Order values are numbered from 0 with two digits. first shifts the numbering, so that a test
    // can leave out WMOrder00.
    void OrderValues(const std::vector<Bytes>& entries, int first = 0) {
        HKEY h = UserKey(u"\\WMOrder");
        for (size_t i = 0; i < entries.size(); ++i) {
            RegSetValueExW(h, Name("WMOrder%02d", first + static_cast<int>(i)).c_str(), 0, REG_BINARY,
                           entries[i].data(), 100);
        }
        RegCloseKey(h);
    }
    // The lists of a fresh DC (enabled with the job settings given, or the printer's).
    struct Lists {
        std::vector<WMINFO> pub, user;
        std::vector<WMORDER> order;
    };
    // Opens a new DC each time, because the lists are looked at as a fresh context loads them. The
    // records are copied out, so the result stays usable after the DC and its arrays are gone.
    Lists Read(const Bytes& devmode = {}) {
        if (hdc_ != nullptr) {
            DeleteDC(hdc_);
        }
        hdc_ = CreateDCW(nullptr, queue_.c_str(), nullptr,
                         devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
        EXPECT_NE(hdc_, nullptr);
        Bytes c = Context();
        Lists l;
        // The context holds three pairs of pointer and count, 16 bytes apart: public, user and
        // order. The pointers can be read directly, as the context lives in this process.
        auto* pub = reinterpret_cast<WMINFO*>(At<uint64_t>(c, kLists));
        auto* user = reinterpret_cast<WMINFO*>(At<uint64_t>(c, kLists + 16));
        auto* order = reinterpret_cast<WMORDER*>(At<uint64_t>(c, kLists + 32));
        EXPECT_TRUE(pub != nullptr && user != nullptr && order != nullptr); // loaded even when empty
        l.pub.assign(pub, pub + At<DWORD>(c, kLists + 8));
        l.user.assign(user, user + At<DWORD>(c, kLists + 24));
        l.order.assign(order, order + At<DWORD>(c, kLists + 40));
        return l;
    }
    // Cuts the job settings out of the current context, sets position and watermark in their
    // private part and signs it again. It needs a context to copy from and so runs before Read
    // replaces the DC.
    Bytes JobDevmode(WORD pos, const Bytes& wm) {
        Bytes c = Context();
        Bytes dm(c.begin() + 8, c.begin() + 8 + 7896);
        auto* o = reinterpret_cast<OEMDEV*>(dm.data() + 224);
        o->wWmkListPos = pos;
        memcpy(&o->WmkInfo, wm.data(), 449);
        SetOemDevChecksum(o);
        return dm;
    }
};

// A wide text of a packed record, read by value.
std::u16string Text(const void* p, size_t cch) {
    // One character more than the field holds stays zero, so the text ends even if the field is
    // full. The copy also avoids reading wide characters at odd addresses.
    std::vector<char16_t> buf(cch + 1);
    memcpy(buf.data(), p, cch * 2);
    return std::u16string(buf.data());
}
std::u16string Title(const WMINFO& w) {
    return Text(w.szWmkTitle, 32);
}
std::u16string Title(const WMORDER& o) {
    return Text(o.szName, 32);
}
std::u16string JobText(const Bytes& c) {
    return Text(c.data() + kOem + 2556 + 96, 129);
}
DWORD JobColor(const Bytes& c) {
    return At<DWORD>(c, kOem + 2556 + 422);
}

// Of 35 stored marks the first 30 remain, P0 to P29, and the order without stored values has the
// same 30. A single record of the wrong size does not shorten the list but empties it.
TEST_F(WatermarkListTest, PublicListIsCappedAndAnyBadRecordEmptiesIt) {
    std::vector<Bytes> marks;
    for (int i = 0; i < 35; ++i) {
        marks.push_back(Watermark("", Name("P%d", i).c_str(), u"text"));
    }
    Public(marks);
    Lists l = Read();
    ASSERT_EQ(l.pub.size(), 30u);
    EXPECT_EQ(Title(l.pub[29]), u"P29");
    EXPECT_EQ(l.order.size(), 30u);
    // A 448-byte second record empties the whole list.
    Bytes shortRecord(marks[1].begin(), marks[1].begin() + 448);
    StorePrinterData(u"WaterMark2", shortRecord);
    EXPECT_TRUE(Read().pub.empty());
    // A wild count allocates nothing large and, with its records missing, gives an empty list.
    Public({}, 0xFFFFFFFF);
    EXPECT_TRUE(Read().pub.empty());
}

// The stored order is Other, Gone, Copy. Gone matches no watermark and is dropped. Draft and Mine
// are not in the order and are added at the end, the public one first, which gives Other, Copy,
// Draft, Mine.
TEST_F(WatermarkListTest, OrderDropsDeletedEntriesAndUnnamedOnesFollowPublicFirst) {
    Public({Watermark("WM_001", u"Draft", u"DRAFT"), Watermark("WM_002", u"Copy", u"COPY")});
    User({Watermark("", u"Mine", u"MINE"), Watermark("", u"Other", u"OTHER")});
    OrderValues({Order("", false, u"Other"), Order("WM_009", true, u"Gone"), Order("WM_002", true, u"Copy")});
    Lists l = Read();
    ASSERT_EQ(l.user.size(), 2u);
    ASSERT_EQ(l.order.size(), 4u);
    EXPECT_EQ(Title(l.order[0]), u"Other");
    EXPECT_EQ(Title(l.order[1]), u"Copy");
    EXPECT_EQ(Title(l.order[2]), u"Draft");
    EXPECT_EQ(l.order[2].bPublic, 1);
    EXPECT_EQ(Title(l.order[3]), u"Mine");
    EXPECT_EQ(l.order[3].bPublic, 0);
}

// With WMOrder00 missing, the entry in WMOrder01 is not used; otherwise Mine would come first.
TEST_F(WatermarkListTest, OrderWithoutItsFirstValueIsAllPublicThenAllUser) {
    Public({Watermark("WM_001", u"Draft", u"DRAFT")});
    User({Watermark("", u"Mine", u"MINE")});
    OrderValues({Order("", false, u"Mine")}, 1); // WMOrder01 only
    Lists l = Read();
    ASSERT_EQ(l.order.size(), 2u);
    EXPECT_EQ(Title(l.order[0]), u"Draft");
    EXPECT_EQ(Title(l.order[1]), u"Mine");
}

TEST_F(WatermarkListTest, KeyBeatsTitleAndEmptyKeysMatchByTitle) {
    // The order's entry for key WM_002 names a watermark whose title has changed.
    Public({Watermark("WM_001", u"Draft", u"DRAFT"), Watermark("WM_002", u"Renamed", u"COPY")});
    User({Watermark("", u"A", u"first"), Watermark("", u"B", u"second")});
    OrderValues({Order("WM_002", true, u"Copy"), Order("", false, u"B"), Order("", false, u"A")});
    Lists l = Read();
    ASSERT_EQ(l.order.size(), 4u);
    EXPECT_EQ(std::string(l.order[0].szKey), "WM_002");
    EXPECT_EQ(Title(l.order[1]), u"B");
    EXPECT_EQ(Title(l.order[2]), u"A");
    EXPECT_EQ(Title(l.order[3]), u"Draft");
    // The job at position 1 gets the user's "B".
    Bytes dm = JobDevmode(1, Watermark("", u"Old", u"old"));
    // Only the effect on the job matters here, so the lists returned are dropped. The job's own
    // text "old" differs from that of B, and so it is replaced by the list's.
    Read(dm);
    Bytes c = Context();
    EXPECT_EQ(JobText(c), u"second");
    // Position 0 names WM_002 by its key.
    Read(JobDevmode(0, Watermark("", u"Old", u"old")));
    c = Context();
    EXPECT_EQ(JobText(c), u"COPY");
}

TEST_F(WatermarkListTest, PositionBeyondTheOrderBecomesTheFirstAndAMatchingCopyIsKept) {
    Public({Watermark("", u"P1", u"one"), Watermark("", u"P2", u"two"), Watermark("", u"P3", u"three")});
    User({Watermark("", u"U1", u"u-one"), Watermark("", u"U2", u"u-two")});
    // Three public and two user marks make five entries, so position 7 is outside. It is reset to
    // 0 and the job takes the first entry, P1.
    Read(JobDevmode(7, Watermark("", u"X", u"x")));
    Bytes c = Context();
    EXPECT_EQ(At<WORD>(c, kOem + 2554), 0);
    EXPECT_EQ(JobText(c), u"one");
    // Same title and text: the job's own colour stays.
    Read(JobDevmode(1, Watermark("", u"P2", u"two", 0x0000FF)));
    c = Context();
    EXPECT_EQ(JobColor(c), 0x0000FFu);
    // Another text: replaced.
    Read(JobDevmode(1, Watermark("", u"P2", u"changed", 0x0000FF)));
    c = Context();
    EXPECT_EQ(JobColor(c), 0u);
    EXPECT_EQ(JobText(c), u"two");
}

TEST_F(WatermarkListTest, StoredValuesOfWrongSizeOrWildCountsGiveEmptyLists) {
    HKEY h = UserKey();
    DWORD wild = 0xFFFFFFFF;
    RegSetValueExW(h, u"WMInfoCnt", 0, REG_DWORD, reinterpret_cast<BYTE*>(&wild), 4);
    RegCloseKey(h);
    EXPECT_TRUE(Read().user.empty());
    // The first record is valid and the second has 100 bytes instead of 449: as with the public
    // list, one bad record empties the whole.
    User({Watermark("", u"A", u"a"), Bytes(100, 1)});
    EXPECT_TRUE(Read().user.empty());
    h = UserKey();
    BYTE two[2] = {1, 0};
    // The count is stored as two binary bytes instead of a DWORD. The valid first record is still
    // in the registry, but it is not used without a proper count.
    RegSetValueExW(h, u"WMInfoCnt", 0, REG_BINARY, two, 2);
    RegCloseKey(h);
    EXPECT_TRUE(Read().user.empty());
    // No watermark anywhere (the built-in public list of a new printer emptied too): the job keeps its own.
    Public({});
    Bytes own = Watermark("", u"Own", u"own text");
    // With both lists empty there is no entry to take the place of the job's watermark, so its 449
    // bytes must survive unchanged.
    Read(JobDevmode(0, own));
    EXPECT_EQ(memcmp(Context().data() + kOem + 2556, own.data(), 449), 0);
}

} // namespace

namespace {

// ---- Escapes that touch authentication -------------------------------------------------------------------

// The device option slot whose selection an authentication-type escape changed; -1 when none did.
int ChangedSlot(const Bytes& before, const Bytes& after) {
    // Compares the 64 LONG selections from 696 up to 952, where the EMF spool word begins. If
    // several changed, the last one is returned.
    int slot = -1;
    for (int i = 0; i < 64; ++i) {
        if (At<LONG>(before, kDevOpt + 696 + 4 * i) != At<LONG>(after, kDevOpt + 696 + 4 * i)) {
            slot = i;
        }
    }
    return slot;
}

TEST_F(EscapeDcTest, AuthenticationIsNeverSwitchedOffByAnEscape) {
    // The type may be set to any value of its list except "off" (the list's first value).
    Bytes before = Context();
    // 0 would switch the authentication off, and -1 and 99 lie on either side of the list. All
    // three must fail and leave the context as it was.
    for (LONG value : {0, -1, 99}) {
        Bytes in(4);
        memcpy(in.data(), &value, 4);
        EXPECT_EQ(Esc(0x20016, &in, 4), 0) << value;
    }
    EXPECT_EQ(Context(), before);
    LONG device = 1;
    Bytes in(4);
    memcpy(in.data(), &device, 4);
    ASSERT_EQ(Esc(0x20016, &in, 4), 1);
    Bytes raised = Context();
    // The slot is found by comparing the snapshots, so the test does not depend on where the
    // description places the option.
    int slot = ChangedSlot(before, raised);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(At<LONG>(raised, kDevOpt + 696 + 4 * slot), 1);
    // A replaced device option block keeps the job's authentication selection and its EMF spool,
    // VerifyAuthentic and PopupAuthenticDlg words.
    Bytes devopt(raised.begin() + kDevOpt, raised.begin() + kDevOpt + 1504);
    LONG off = 0;
    memcpy(devopt.data() + 696 + 4 * slot, &off, 4);
    // The words asked for are 1 for EMF spool and 0 for the other two. They must come back as the
    // job had them, while the 'Q' at 564 proves that the rest of the block was taken.
    SHORT words[3] = {1, 0, 0};
    memcpy(devopt.data() + 952, &words[0], 2);
    memcpy(devopt.data() + 962, &words[1], 2);
    memcpy(devopt.data() + 964, &words[2], 2);
    devopt[564] = 'Q';
    ASSERT_EQ(Esc(0x40020, &devopt, devopt.size()), 1);
    Bytes after = Context();
    EXPECT_EQ(after[kDevOpt + 564], 'Q');
    EXPECT_EQ(At<LONG>(after, kDevOpt + 696 + 4 * slot), 1);
    for (size_t w : {952u, 962u, 964u}) {
        EXPECT_EQ(At<SHORT>(after, kDevOpt + w), At<SHORT>(raised, kDevOpt + w)) << w;
    }
    // Without EMF spool in the job, clearing the device authentication changes nothing.
    ASSERT_EQ(At<SHORT>(after, kDevOpt + 952), 0);
    // The call reports 1 even though there is nothing to do, so the result alone does not say that
    // something was cleared.
    EXPECT_EQ(Esc(0x30014, nullptr, 0), 1);
    EXPECT_EQ(Context(), after);
}

} // namespace

namespace {

using framingtest::kAccountTrackSlot;
using framingtest::kUserAuthSlot;

// The installed printer, or (parameter true) one whose description also enables paper merging, which
// extends the clearing to the rendering core's word at 970.
class EmfSpoolDcTest : public EscapeDcTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        if (!GetParam()) {
            EscapeDcTest::SetUp();
            return;
        }
        // The base of EscapeDcTest is called directly, because EscapeDcTest::SetUp would install
        // the unmodified printer. queue_ must be filled here instead, since Dc opens the DC by
        // that name.
        testkit::MachineTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() / ("paper_merge_" + std::to_string(getpid()));
        queue_ = framingtest::InstallDescriptionVariant(
            &setup_, dir_, ESCAPE_XPDC, ESCAPE_XPDS_DIR,
            {{"pair PaperMerge \"Disable\"", "pair PaperMerge \"Enable\""}});
        ASSERT_FALSE(queue_.empty());
    }
    // The DC and the machine go first, then the folder the printer was installed from. For the
    // plain printer dir_ is empty and there is nothing to remove.
    void TearDown() override {
        EscapeDcTest::TearDown();
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
        }
    }
    std::filesystem::path dir_;
};

INSTANTIATE_TEST_SUITE_P(PaperMerge, EmfSpoolDcTest, ::testing::Bool());

TEST_P(EmfSpoolDcTest, ClearingTheDeviceAuthenticationOfAnEmfSpooledJob) {
    // Stored before the first Context call, so that the DC opened by it already starts with these
    // options.
    framingtest::StoreDeviceOptions(Machine(), queue_, [](DEVOPTION* d) {
        d->nOptionCount = DEVOPTION_MAX_OPTIONS;
        d->nOptionIndex[kUserAuthSlot] = 1;     // "DevUserAuthentic_Engin"
        d->nOptionIndex[kAccountTrackSlot] = 1; // "DevAccountTrack_Ena"
        d->nEmfSpool = 1;
        d->nVerifyAuthentic = 1;
        d->nPopupAuthenticDlg = 1;
        d->wRenderState = 0x1234;
    });
    Bytes before = Context();
    ASSERT_EQ(At<SHORT>(before, kDevOpt + 952), 1); // the job spools EMF
    ASSERT_EQ(At<LONG>(before, kDevOpt + 696 + 4 * kUserAuthSlot), 1);
    ASSERT_EQ(At<LONG>(before, kDevOpt + 696 + 4 * kAccountTrackSlot), 1);
    EXPECT_EQ(Esc(0x30014, nullptr, 0), 1);
    Bytes after = Context();
    // Both items switched off ("…_Dis" is the first value of each list), the two words cleared.
    EXPECT_EQ(At<LONG>(after, kDevOpt + 696 + 4 * kUserAuthSlot), 0);
    EXPECT_EQ(At<LONG>(after, kDevOpt + 696 + 4 * kAccountTrackSlot), 0);
    EXPECT_EQ(At<SHORT>(after, kDevOpt + 962), 0);
    EXPECT_EQ(At<SHORT>(after, kDevOpt + 964), 0);
    // The rendering core's word is cleared only where the description enables paper merging.
    EXPECT_EQ(At<WORD>(after, kDevOpt + 970), GetParam() ? 0 : 0x1234);
    // Nothing else of the context changed.
    Bytes expected = before;
    // Eight bytes cover the two selections, which relies on the account slot coming right after
    // the user slot. The four bytes at 962 likewise cover the words at 962 and 964.
    memset(expected.data() + kDevOpt + 696 + 4 * kUserAuthSlot, 0, 8);
    memset(expected.data() + kDevOpt + 962, 0, 4);
    if (GetParam()) {
        memset(expected.data() + kDevOpt + 970, 0, 2);
    }
    EXPECT_EQ(after, expected);
    // A second call finds nothing left to clear.
    EXPECT_EQ(Esc(0x30014, nullptr, 0), 1);
    EXPECT_EQ(Context(), after);
    // A replaced device option block keeps the job's EMF word (and the cleared authentication words).
    Bytes devopt(after.begin() + kDevOpt, after.begin() + kDevOpt + 1504);
    // The opposite of what the job holds: EMF spool off and both authentication words on. The
    // job's own values 1, 0, 0 must remain.
    SHORT words[3] = {0, 1, 1};
    memcpy(devopt.data() + 952, &words[0], 2);
    memcpy(devopt.data() + 962, &words[1], 2);
    memcpy(devopt.data() + 964, &words[2], 2);
    ASSERT_EQ(Esc(0x40020, &devopt, devopt.size()), 1);
    Bytes replaced = Context();
    EXPECT_EQ(At<SHORT>(replaced, kDevOpt + 952), 1);
    EXPECT_EQ(At<SHORT>(replaced, kDevOpt + 962), 0);
    EXPECT_EQ(At<SHORT>(replaced, kDevOpt + 964), 0);
}

} // namespace
