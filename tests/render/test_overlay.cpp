// Overlay forms on render contexts of the installed Q8450N: the form header check, header and body loads
// from files, "Form<n>" registrations of the user's printer key, the body written into a form file and the
// file cut off when it cannot be, and the overlay streams executed on composed pages by the page rule.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <winplat/files.hpp>

#include "overlay_form_fuzz.hpp"

#include "context_fixture.hpp"
#include "render/overlay.h"

namespace {

using namespace rendertest;

// Register writes its values under this key of HKEY_CURRENT_USER. FormPath finds them only while
// RdGetFormPath arrives at the same key from the printer, the name and the queue it is given.
const char16_t kFormKey[] = u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\ORVANTE Q8450N";

// A form header as the user-interface core writes it: magic, version, size, then the name and job values.
std::string Header(uint16_t version, uint16_t size, const char* magic = "QFO1") {
    // The length follows the version and not the size argument, so a test can state a size that
    // disagrees with the bytes: Header(2, 96) is 224 bytes long and says 96.
    std::string h(version == 1 ? 96 : 224, '\0');
    memcpy(h.data(), magic, 4);
    memcpy(h.data() + 4, &version, 2);
    memcpy(h.data() + 6, &size, 2);
    // Ten characters are copied without a terminator. The zero fill behind them ends the name,
    // which the load test reads back as a C string.
    memcpy(h.data() + 16, "Letterhead", 10);
    int32_t cx = 2100, cy = 2970;
    // The two paper values take bytes 80 to 87, which lie inside the shorter 96-byte header too,
    // so both versions carry them. The second one is read back as cyOutPaper.
    memcpy(h.data() + 80, &cx, 4);
    memcpy(h.data() + 84, &cy, 4);
    return h;
}

// Fixture for form files under C:\Forms and their registry values. The tests reach the form
// functions through pdev_ and printer_, while the helpers prepare the files and values those
// functions read.
class OverlayTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        CreateDirectoryW(u"C:\\Forms", nullptr);
    }
    void TearDown() override {
        // The hook comes off first, because a test that stops at a failed ASSERT may leave it
        // installed, and it would then act on writes made during the teardown.
        winplat::SetWriteFileHook({});
        if (pdev_ != nullptr) {
            // A form handle still held by the context is given up here, before the base class
            // tears down and while pdev_ can still be used.
            RdReleaseFormFile(pdev_);
        }
        ContextTest::TearDown();
    }
    void WriteFile(const char16_t* path, const std::string& bytes) {
        // CREATE_ALWAYS empties an existing file, so a loop can write case after case to the same
        // path. The share mode is 0, so the handle has to be closed before the code under test
        // opens the file.
        HANDLE h =
            CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        // The qualified name is needed, since the member WriteFile hides the API function of the
        // same name.
        ASSERT_TRUE(::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
        CloseHandle(h);
    }
    // Reads the host file behind the path instead of opening it through the API, so a test can
    // look at a form whose handle the context still holds.
    std::string ReadFile(const char16_t* path) { return testkit::ReadHostFile(Machine().Host(path)); }
    // A registration value as the user-interface core writes it (or any other value of the test's choosing).
    void Register(const char16_t* name, DWORD type, const void* data, DWORD cb) {
        // RegCreateKeyExW opens the key if it exists, so repeated calls add values beside the
        // earlier ones. Until the first call a test sees the state without a key.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kFormKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // The bytes are stored as given, with cb counting bytes. Nothing adds a terminator, which
        // lets a test store a string that has none.
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), cb), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void RegisterPath(const char16_t* name, const std::u16string& path) {
        // The size is in bytes and includes the terminator: the 16 characters of C:\Forms\one.qfo
        // are stored as (16 + 1) * 2 = 34 bytes.
        Register(name, REG_SZ, path.c_str(), static_cast<DWORD>((path.size() + 1) * sizeof(char16_t)));
    }
    BOOL FormPath(DWORD n, std::u16string* path) {
        // The buffer starts zeroed and is copied out even when the call fails, so a test can also
        // check that a refused value left no partial path behind.
        WCHAR sz[MAX_PATH] = {};
        BOOL ok = RdGetFormPath(printer_, 0, u"ORVANTE", queue_.c_str(), n, sz, MAX_PATH);
        *path = sz;
        return ok;
    }
};

// Two pairs pass, 1 with 96 and 2 with 224. Each value is also tried with the wrong partner, so
// checking version and size separately would not be enough.
TEST(FormHeader, ValidOnlyWithTheMagicAndAMatchingVersionAndSize) {
    struct Case {
        const char* magic;
        uint16_t version, size;
        bool valid;
    } cases[] = {
        {"QFO1", 1, 96, true},   {"QFO1", 2, 224, true},  {"QFO1", 2, 96, false}, {"QFO1", 1, 224, false},
        {"QFO1", 3, 224, false}, {"QFO1", 3, 96, false},  {"QFO1", 0, 0, false},  {"QFO2", 2, 224, false},
        {"qfo1", 1, 96, false},  {"1OFQ", 2, 224, false},
    };
    for (const Case& c : cases) {
        // Built as version 2 so that 224 bytes stand behind the cast below. The version of the
        // case is patched in afterwards; asking Header for version 1 would give only 96 bytes.
        std::string h = Header(2, c.size, c.magic);
        memcpy(h.data() + 4, &c.version, 2);
        EXPECT_EQ(RdIsValidFormHeader(reinterpret_cast<const QFOHEADER*>(h.data())), c.valid ? TRUE : FALSE)
            << c.magic << " " << c.version << "/" << c.size;
    }
}

TEST_F(OverlayTest, HeaderAndBodyLoadsFromFiles) {
    // 131072 is twice 65536, so the file ends exactly on a block boundary and the loader has to
    // accept a final read that returns nothing.
    std::string body(131072, '\0');
    for (size_t i = 0; i < body.size(); ++i) {
        // i * 31 alone repeats every 256 bytes and would make both blocks equal. Adding i / 65536
        // shifts the second block by one (byte 0 is 0, byte 65536 is 1), so a repeated or swapped
        // block shows up.
        body[i] = static_cast<char>(i * 31 + i / 65536);
    }
    struct Case {
        const char* what;
        std::string file;
        bool header;
        DWORD cbHeader;
        std::string body;
    } cases[] = {
        {"header only: an empty form", Header(2, 224), true, 224, ""},
        {"two full blocks, then a read of nothing", Header(2, 224) + body, true, 224, body},
        {"a version-1 header", Header(1, 96) + "abc", true, 96, "abc"},
        {"a block and a short one", Header(2, 224) + body.substr(0, 70000), true, 224, body.substr(0, 70000)},
        {"short of its header", Header(2, 224).substr(0, 200), false, 0, ""},
        {"eight bytes", Header(2, 224).substr(0, 8), false, 0, ""},
        {"version 2 with size 96", Header(2, 96) + "x", false, 0, ""},
        {"empty", "", false, 0, ""},
    };
    for (const Case& c : cases) {
        WriteFile(u"C:\\Forms\\f.qfo", c.file);
        QFOHEADER h;
        ASSERT_EQ(RdReadFormHeader(u"C:\\Forms\\f.qfo", &h), c.header ? TRUE : FALSE) << c.what;
        if (!c.header) {
            // After a refused header the contents of h mean nothing, so there is no body offset to
            // load from.
            continue;
        }
        EXPECT_EQ(Val(h.wHeaderSize), c.cbHeader) << c.what;
        EXPECT_EQ(std::string(h.szFormName), "Letterhead") << c.what;
        EXPECT_EQ(Val(h.cyOutPaper), 2970) << c.what;
        PAGESTORE* store = RdCreatePageStore(2, PAGESTORE_MEMORY);
        // The size from the header is the offset at which the body starts. For the version-1 file
        // that is 96, which leaves "abc".
        ASSERT_TRUE(RdLoadFormBody(u"C:\\Forms\\f.qfo", h.wHeaderSize, store)) << c.what;
        EXPECT_EQ(RdStoreSize(store), c.body.size()) << c.what;
        // Compared inside EXPECT_TRUE, so a mismatch does not print two strings of up to 131072
        // bytes.
        EXPECT_TRUE(Contents(store, 0, RdStoreSize(store)) == c.body) << c.what;
        RdDestroyPageStore(store);
    }
    QFOHEADER h;
    EXPECT_FALSE(RdReadFormHeader(u"C:\\Forms\\missing.qfo", &h));
    EXPECT_FALSE(RdLoadFormBody(u"C:\\Forms\\missing.qfo", 224, out_));
}

TEST_F(OverlayTest, FormValuesAreReadBoundedTerminatedAndOfTheirType) {
    std::u16string path;
    EXPECT_FALSE(FormPath(1, &path)); // no key yet
    RegisterPath(u"Form1", u"C:\\Forms\\one.qfo");
    ASSERT_TRUE(FormPath(1, &path));
    EXPECT_EQ(path, u"C:\\Forms\\one.qfo");
    EXPECT_FALSE(FormPath(2, &path)); // not registered
    // Stored without its terminator: the path still ends where the value does.
    std::u16string bare = u"C:\\Forms\\bare.qfo";
    // 17 characters stored as 34 bytes with no zero at the end. The reader has to end the path
    // from the value's length and not search for a terminator.
    Register(u"Form2", REG_SZ, bare.data(), static_cast<DWORD>(bare.size() * sizeof(char16_t)));
    ASSERT_TRUE(FormPath(2, &path));
    EXPECT_EQ(path, bare);
    // Another type, or a value longer than a path.
    Register(u"Form3", REG_BINARY, bare.data(), static_cast<DWORD>(bare.size() * sizeof(char16_t)));
    // The bytes are the same as in Form2, so the type alone decides the refusal.
    EXPECT_FALSE(FormPath(3, &path));
    DWORD dw = 7;
    Register(u"Form4", REG_DWORD, &dw, sizeof(dw));
    EXPECT_FALSE(FormPath(4, &path));
    // 1003 characters against a buffer of MAX_PATH (260). The value has to be refused as a whole,
    // since a shortened path could name a different file.
    std::u16string longPath = u"C:\\" + std::u16string(1000, u'a');
    RegisterPath(u"Form5", longPath);
    EXPECT_FALSE(FormPath(5, &path));
    EXPECT_TRUE(path.empty());
    // A path that fills the buffer exactly but one character is kept whole.
    std::u16string fits = u"C:\\" + std::u16string(MAX_PATH - 4, u'b');
    // 3 + 256 = 259 characters, again stored without a terminator. The one the reader adds takes
    // the last of the 260 places.
    Register(u"Form6", REG_SZ, fits.data(), static_cast<DWORD>(fits.size() * sizeof(char16_t)));
    ASSERT_TRUE(FormPath(6, &path));
    EXPECT_EQ(path, fits);
}

TEST_F(OverlayTest, FormIndexZeroIsTheFirstRegisteredForm) {
    WriteFile(u"C:\\Forms\\one.qfo", Header(2, 224) + "first form");
    WriteFile(u"C:\\Forms\\two.qfo", Header(1, 96) + "second");
    RegisterPath(u"Form1", u"C:\\Forms\\one.qfo");
    RegisterPath(u"Form2", u"C:\\Forms\\two.qfo");
    PAGESTORE* store = RdCreatePageStore(2, PAGESTORE_MEMORY);
    // A load has to replace what the store holds. Were it to append, these 30 bytes would come out
    // in front of "first form".
    ASSERT_TRUE(RdStoreAppend(store, "stale bytes of an earlier load", 30));
    ASSERT_TRUE(RdLoadOverlayForm(pdev_, store, 0));
    EXPECT_EQ(Contents(store, 0, RdStoreSize(store)), "first form");
    ASSERT_TRUE(RdLoadOverlayForm(pdev_, store, 1));
    EXPECT_EQ(Contents(store, 0, RdStoreSize(store)), "second");
    // The index counts from zero and the value names from one, so index 2 asks for Form3, which is
    // not registered yet. Further down Form3 exists but its file does not, and the load fails as
    // well.
    EXPECT_FALSE(RdLoadOverlayForm(pdev_, store, 2));
    EXPECT_FALSE(RdLoadOverlayForm(pdev_, store, -1));
    RegisterPath(u"Form3", u"C:\\Forms\\missing.qfo");
    EXPECT_FALSE(RdLoadOverlayForm(pdev_, store, 2));
    RdDestroyPageStore(store);
}

// Every form file kept from fuzzing, read again by every build, and defined as the context's overlay stream.
TEST_F(OverlayTest, FuzzCorpusReplays) {
    // The fuzz entry point takes only bytes, so the context, the output store and the key are
    // handed over beforehand and stay set for the whole loop.
    OverlayFormFuzzSetContext(pdev_, out_, kFormKey);
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(OVERLAY_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // Stream buffer iterators keep whitespace bytes, and the extra parentheses stop the line
        // from being parsed as a function declaration.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(OverlayFormFuzzOne(bytes.data(), bytes.size()), 0);
        ++count;
    }
    // Cleared before the fixture ends, so the fuzz code does not keep pointers to this test's
    // context.
    OverlayFormFuzzSetContext(nullptr, nullptr, nullptr);
    // An empty corpus directory would otherwise pass without having checked anything.
    EXPECT_GE(count, 5u);
}

// Adds the two inputs of a form write: an open form file for the context and a page record in a
// job store.
class FormWriteTest : public OverlayTest {
protected:
    // A form file as the user-interface core hands it over: header written, positioned behind it.
    HANDLE OpenForm() {
        // The caller passes the handle on with RdSetFormFile and does not close it; from then on
        // the context's write or release does. The checks are EXPECT because ASSERT cannot be used
        // in a function that returns a value.
        HANDLE h = CreateFileW(u"C:\\Forms\\new.qfo", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        std::string header = Header(2, 224);
        DWORD n = 0;
        EXPECT_TRUE(::WriteFile(h, header.data(), 224, &n, nullptr));
        return h;
    }
    // A record of n patterned bytes at an offset of a job store.
    PAGEREC Record(PAGESTORE* job, size_t n) {
        // Five bytes in front move the page to offset 5. A writer that ignored the record's offset
        // would put "ahead" into the form.
        EXPECT_TRUE(RdStoreAppend(job, "ahead", 5));
        std::string bytes = Bytes(n, 'A');
        EXPECT_TRUE(RdStoreAppend(job, bytes.data(), static_cast<DWORD>(n)));
        PAGEREC rec;
        RdFillPageRecord(&rec, 1, job, 5, static_cast<DWORD>(n), nullptr);
        return rec;
    }
};

TEST_F(FormWriteTest, TheFirstPageBecomesTheBodyBehindTheHeader) {
    PAGESTORE* job = RdCreatePageStore(3, PAGESTORE_FILE);
    PAGEREC rec = Record(job, 70000);
    RdSetFormFile(pdev_, OpenForm());
    ASSERT_TRUE(RdWriteOverlayForm(pdev_, &rec));
    // A successful write also ends the context's hold on the handle, which is why the second write
    // further down has nothing to write to.
    EXPECT_EQ(RdGetFormFile(pdev_), INVALID_HANDLE_VALUE);
    std::string file = ReadFile(u"C:\\Forms\\new.qfo");
    ASSERT_EQ(file.size(), 224u + 70000u);
    EXPECT_EQ(file.substr(0, 224), Header(2, 224));
    EXPECT_TRUE(file.substr(224) == Bytes(70000, 'A'));
    // Without a handle there is nothing to write to.
    EXPECT_FALSE(RdWriteOverlayForm(pdev_, &rec));
    RdDestroyPageStore(job);
}

TEST_F(FormWriteTest, ABodyThatCannotBeWrittenLeavesNoUsableForm) {
    PAGESTORE* job = RdCreatePageStore(3, PAGESTORE_FILE);
    PAGEREC rec = Record(job, 70000);
    RdSetFormFile(pdev_, OpenForm());
    int writes = 0;
    // The second block fails: the first went to the file already.
    winplat::SetWriteFileHook([&writes](const std::u16string& path, DWORD) -> DWORD {
        // The path is tested first, so ++writes runs only for writes to the form file. The header
        // was written before the hook was installed and is not counted, so write 2 falls inside
        // the 70000-byte body.
        if (path.find(u"new.qfo") != std::u16string::npos && ++writes == 2) {
            return ERROR_DISK_FULL;
        }
        return 0;
    });
    EXPECT_FALSE(RdWriteOverlayForm(pdev_, &rec));
    winplat::SetWriteFileHook({});
    EXPECT_EQ(RdGetFormFile(pdev_), INVALID_HANDLE_VALUE);
    // The header goes as well. If it stayed in front of half a body, the file would still pass the
    // header check and load as a form.
    EXPECT_EQ(ReadFile(u"C:\\Forms\\new.qfo").size(), 0u);
    QFOHEADER h;
    EXPECT_FALSE(RdReadFormHeader(u"C:\\Forms\\new.qfo", &h));
    RdDestroyPageStore(job);
}

TEST_F(FormWriteTest, AStoppedJobWritesNothingAndItsFormIsCutWhenTheContextEnds) {
    PAGESTORE* job = RdCreatePageStore(3, PAGESTORE_FILE);
    PAGEREC rec = Record(job, 100);
    HANDLE h = OpenForm();
    RdSetFormFile(pdev_, h);
    // With output off the write is refused before the file is touched: it keeps its 224 bytes and
    // the context keeps the handle.
    pdev_->Xl.bOutputOff = 1;
    EXPECT_FALSE(RdWriteOverlayForm(pdev_, &rec));
    EXPECT_EQ(RdGetFormFile(pdev_), h); // closed when the context is disabled
    EXPECT_EQ(ReadFile(u"C:\\Forms\\new.qfo").size(), 224u);
    // A bare header would count as a valid empty form, so releasing a handle whose body was never
    // written cuts the file to nothing.
    RdReleaseFormFile(pdev_);
    EXPECT_EQ(RdGetFormFile(pdev_), INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadFile(u"C:\\Forms\\new.qfo").size(), 0u);
    RdDestroyPageStore(job);
}

TEST_F(FormWriteTest, TheHandleMovesToTheNewContextOfAReset) {
    RDPDEV* next = RdAllocPdev();
    ASSERT_NE(next, nullptr);
    // The new context starts with no form file, so the handle found in it later can only have come
    // from the carry.
    RdSetFormFile(next, INVALID_HANDLE_VALUE);
    HANDLE h = OpenForm();
    RdSetFormFile(pdev_, h);
    RdCarryFormFile(pdev_, next);
    EXPECT_EQ(RdGetFormFile(pdev_), INVALID_HANDLE_VALUE);
    EXPECT_EQ(RdGetFormFile(next), h);
    // The old context ends without touching the file.
    RdReleaseFormFile(pdev_);
    // Still 224 bytes and not 0: the release cuts a file only through a handle the context holds,
    // and the old one no longer has any.
    EXPECT_EQ(ReadFile(u"C:\\Forms\\new.qfo").size(), 224u);
    PAGESTORE* job = RdCreatePageStore(3, PAGESTORE_FILE);
    PAGEREC rec = Record(job, 10);
    EXPECT_TRUE(RdWriteOverlayForm(next, &rec));
    // 224 + 10 = 234, so the file position moved along with the handle and the body still lands
    // behind the header.
    EXPECT_EQ(ReadFile(u"C:\\Forms\\new.qfo").size(), 234u);
    RdDestroyPageStore(job);
    RdFreePdev(next);
}

// ---- Overlay streams on composed pages -------------------------------------------------------------------

class OverlayStreamTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // These values form a baseline in which each page gets a form; the tests then change
        // single fields. List positions 3 and 5 differ so that the stream name tells which of the
        // two was chosen.
        Oem()->nOverlay_Switch_op = 2; // the description's kind 2: printing with a host form
        Oem()->nFormListPos = 3;
        Oem()->nFormListPos2p = 5;
        Oem()->nOverlay = 2;
        Oem()->nFormLaying = 0;
        Oem()->nDuplex = 1;
        DWORD one = 1;
        // Marks the overlay stream as defined without loading a form, since these tests look only
        // at the operators that execute it.
        memcpy(RdOverlayDefinedFlag(pdev_), &one, 4);
    }
    // The form executed at side counter s (nothing: "").
    std::string FormAt(LONG sides) {
        pdev_->Xl.lPageSides = sides;
        // Passing nFormLaying as the position makes the hook run at the place the setting asks
        // for, so an empty result comes from the page rule or a missing condition.
        RdOverlayHook(pdev_, Oem()->nFormLaying);
        std::string form;
        for (const std::string& op : Written()) {
            if (op.rfind("ExecStream ", 0) == 0) {
                // "ExecStream O3" keeps only "3": 12 characters cover the operator, the blank and
                // the O. Written() returns what was added since its last call, so earlier pages do
                // not show up again.
                form += op.substr(12);
            }
        }
        return form;
    }
};

// The page is the count of finished pages plus one. In simplex a page takes two sides, so 4 sides
// give 4 / 2 + 1 = 3; in duplex 3 sides give 4. An interleaf doubles what a simplex page takes, so
// 6 / 4 + 1 = 2. On the copy header itself the two sides left out give 0 - 2 + 1 = -1.
TEST_F(OverlayStreamTest, ThePageNumberLeavesOutSeparatorAndCoverSides) {
    struct Case {
        const char* what;
        BYTE duplex, separatorMode, frontMode, ohp;
        LONG sides, page;
    } cases[] = {
        {"simplex pages count two sides", 1, 0, 0, 0, 4, 3},
        {"duplex sides count one", 2, 0, 0, 0, 3, 4},
        {"a job header page in simplex", 1, 1, 0, 0, 2, 1},
        {"a copy header page and its blank back", 2, 2, 0, 0, 2, 1},
        {"the copy header itself", 2, 2, 0, 0, 0, -1},
        {"a blank front cover", 1, 0, 1, 0, 2, 1},
        {"a trailer page does not count", 1, 3, 0, 0, 2, 2},
        {"an interleaf after each page", 1, 0, 0, 1, 6, 2},
    };
    for (const Case& c : cases) {
        OEMDEV* o = Oem();
        // The cases share one context, so each sets the fields of the whole table, zeros included,
        // and nothing carries over from the case before.
        o->nDuplex = c.duplex;
        COVERPRINTER cover = o->CoverPrinter;
        cover.bSeparator = c.separatorMode != 0;
        cover.nSeparatorMode = c.separatorMode;
        o->CoverPrinter = cover;
        o->bFrontCover = c.frontMode != 0;
        o->nFrontCoverMode = c.frontMode;
        o->bOHP = c.ohp;
        o->nOHPMode = c.ohp;
        pdev_->Xl.lPageSides = c.sides;
        EXPECT_EQ(RdGetOverlayPageNumber(pdev_), c.page) << c.what;
    }
}

// The strings hold the forms in page order, and a page without a form adds nothing. Rule 2 with
// the second form enabled gives "3555": position 3 on page 1 and position 5 from page 2 on. "33"
// alone does not say which two pages were meant, so rule 4 is checked page by page after the loop.
TEST_F(OverlayStreamTest, ThePageRuleChoosesTheForm) {
    struct Case {
        BYTE rule, enable2p;
        std::string pages; // forms of pages 1 to 4
    } cases[] = {
        {2, 0, "3333"}, {2, 1, "3555"}, {3, 0, "3"}, {4, 0, "33"}, {5, 0, "33"}, {1, 0, ""}, {6, 0, ""},
    };
    for (const Case& c : cases) {
        Oem()->nOverlay = c.rule;
        Oem()->bEnable2p = c.enable2p;
        std::string forms;
        for (LONG page = 1; page <= 4; ++page) {
            // SetUp chose simplex, where a page counts two sides, so page 3 starts at side counter
            // 4.
            forms += FormAt((page - 1) * 2);
        }
        EXPECT_EQ(forms, c.pages) << int(c.rule) << "/" << int(c.enable2p);
    }
    Oem()->nOverlay = 4;
    EXPECT_EQ(FormAt(2), "3"); // the second page is even
    EXPECT_EQ(FormAt(4), "");
}

TEST_F(OverlayStreamTest, UnderThePageBeforeItsContentOverItClippedAfterIt) {
    // Under the page: position 0 runs it, position 1 does not.
    RdOverlayHook(pdev_, 1);
    EXPECT_TRUE(Written().empty());
    RdOverlayHook(pdev_, 0);
    // The graphics state is pushed and popped around the form, so the changed matrix and origin do
    // not reach the page's own content.
    std::vector<std::string> under = {"PushGS", "SetPageDefaultCTM", "SetPageOrigin", "ExecStream O3",
                                      "PopGS"};
    EXPECT_EQ(Written(), under);
    Oem()->nFormLaying = 1;
    RdOverlayHook(pdev_, 0);
    EXPECT_TRUE(Written().empty());
    RdOverlayHook(pdev_, 1);
    std::vector<std::string> over = {"PushGS",        "SetPageDefaultCTM", "SetClipToPage",
                                     "SetPageOrigin", "ExecStream O3",     "PopGS"};
    EXPECT_EQ(Written(), over);
    // Reduce-mode binding scales the form as the page.
    Oem()->nBindingMode = 1;
    // Called directly with position 7, so the page rule has no part in it. nFormLaying is still 1,
    // which is why the clip stays in the list; the scale comes after the origin and before the
    // stream.
    RdExecOverlay(pdev_, 7);
    std::vector<std::string> scaled = {"PushGS",       "SetPageDefaultCTM", "SetClipToPage", "SetPageOrigin",
                                       "SetPageScale", "ExecStream O7",     "PopGS"};
    EXPECT_EQ(Written(), scaled);
}

// One condition is broken at a time and then restored, at side counter 0, which is page 1.
TEST_F(OverlayStreamTest, NoFormWithoutItsStreamWhileCreatingOrWithoutAChoice) {
    DWORD zero = 0;
    memcpy(RdOverlayDefinedFlag(pdev_), &zero, 4);
    EXPECT_EQ(FormAt(0), "");
    DWORD one = 1;
    memcpy(RdOverlayDefinedFlag(pdev_), &one, 4);
    Oem()->nFormListPos = -1;
    EXPECT_EQ(FormAt(0), "");
    Oem()->nFormListPos = 3;
    Oem()->nOverlay_Switch_op = 1; // a form is being created
    EXPECT_EQ(FormAt(0), "");
    Oem()->nOverlay_Switch_op = 4;
    EXPECT_EQ(FormAt(0), "");
    Oem()->nOverlay_Switch_op = 2;
    // With the conditions restored the form is back, so the empty results above came from the
    // changed field and not from something left behind.
    EXPECT_EQ(FormAt(0), "3");
}

} // namespace
