// The page store the sink captures into, and records written back as PCL XL user streams.
#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <testkit/fixture.hpp>
#include <xldecoder.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "render/pagestore.h"
#include "render/rdpdev.h"
#include "render/sink.h"

namespace {

// The step of 7 is odd, so any 256 neighbouring bytes all differ and a copy shifted by fewer than
// 256 bytes shows up in a comparison. Seed 1 gives 1, 8, 15 and so on.
std::vector<BYTE> Pattern(size_t n, BYTE seed) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; i++) {
        v[i] = static_cast<BYTE>(seed + i * 7);
    }
    return v;
}

// An empty store is skipped because RdStoreReadAt fails at the store's size, which is offset 0
// there. The vector is cut to the count read, so a short read gives a shorter result instead of
// trailing zeros.
std::vector<BYTE> ReadAll(PAGESTORE* store) {
    std::vector<BYTE> v(RdStoreSize(store));
    DWORD read = 0;
    if (!v.empty()) {
        EXPECT_TRUE(RdStoreReadAt(store, 0, v.data(), static_cast<DWORD>(v.size()), &read));
        v.resize(read);
    }
    return v;
}

class PageStoreTest : public testkit::MachineTest {};

TEST_F(PageStoreTest, MemoryChunks) {
    PAGESTORE* store = RdCreatePageStore(1, PAGESTORE_MEMORY);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->cbCapacity, 65536u);
    EXPECT_EQ(RdStoreSize(store), 0u);
    auto full = Pattern(65536, 1);
    ASSERT_TRUE(RdStoreAppend(store, full.data(), 65536));
    EXPECT_EQ(store->cChunks, 1);
    ASSERT_TRUE(RdStoreAppend(store, "x", 1));
    EXPECT_EQ(store->cChunks, 2);
    // A write across a chunk border.
    auto part = Pattern(1000, 9);
    ASSERT_TRUE(RdStoreWriteAt(store, 65000, part.data(), 1000));
    // The write starts at 65,000, so 65,536 - 65,000 = 536 bytes end the first chunk and the other
    // 464 open the second. The size moves from 65,537 to 66,000.
    EXPECT_EQ(memcmp(store->ppChunks[0] + 65000, part.data(), 536), 0);
    EXPECT_EQ(memcmp(store->ppChunks[1], part.data() + 536, 464), 0);
    EXPECT_EQ(RdStoreSize(store), 66000u);
    // Reads are cut at the size; at the size they fail.
    BYTE buf[100];
    DWORD read = 0;
    ASSERT_TRUE(RdStoreReadAt(store, 65990, buf, 100, &read));
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(memcmp(buf, part.data() + 990, 10), 0);
    EXPECT_FALSE(RdStoreReadAt(store, 66000, buf, 1, &read));
    // Refused writes leave the size as it was: no source, no length, and an end beyond 32 bits. In
    // the last case 0xFFFFFFF0 + 100 would wrap to 0x54 and look like a small offset.
    EXPECT_FALSE(RdStoreWriteAt(store, 0, nullptr, 5));
    EXPECT_FALSE(RdStoreWriteAt(store, 0, buf, 0));
    EXPECT_FALSE(RdStoreWriteAt(store, 0xFFFFFFF0u, buf, 100)); // past 4 GB
    EXPECT_EQ(RdStoreSize(store), 66000u);
    // Growth keeps the old bytes and adds zeroed chunks.
    ASSERT_TRUE(RdGrowPageStore(store, 5 * 65536));
    EXPECT_EQ(store->cChunks, 5);
    EXPECT_EQ(memcmp(store->ppChunks[0], full.data(), 65000), 0);
    EXPECT_EQ(store->ppChunks[4][65535], 0);
    // TRUE empties the store but keeps its chunks for reuse; FALSE also gives the chunks up, which
    // takes the capacity to 0.
    RdResetPageStore(store, TRUE);
    EXPECT_EQ(store->cChunks, 5);
    EXPECT_EQ(RdStoreSize(store), 0u);
    RdResetPageStore(store, FALSE);
    EXPECT_EQ(store->cChunks, 0);
    EXPECT_EQ(store->cbCapacity, 0u);
    // A released store can be written again.
    ASSERT_TRUE(RdStoreAppend(store, "abc", 3));
    EXPECT_EQ(ReadAll(store), (std::vector<BYTE>{'a', 'b', 'c'}));
    RdDestroyPageStore(store);
}

// Follows a file store from its name to its deletion. The seed 28036591 is 0x1ABCDEF and the name
// carries its low six hex digits, so the leading 1 is dropped.
TEST_F(PageStoreTest, TemporaryFile) {
    WCHAR path[260];
    ASSERT_TRUE(RdMakeTempStoreName(28036591, path, 260));
    std::u16string name(path);
    EXPECT_EQ(name.substr(name.size() - 12), u"tqabcdef.tmp");
    PAGESTORE* store = RdCreatePageStore(28036591, PAGESTORE_FILE);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(std::u16string(store->szFileName), name);
    auto bytes = Pattern(100000, 3);
    ASSERT_TRUE(RdStoreAppend(store, bytes.data(), 60000));
    ASSERT_TRUE(RdStoreAppend(store, bytes.data() + 60000, 40000));
    EXPECT_EQ(ReadAll(store), bytes);
    // A reset with TRUE empties the file store and leaves the file on disk; the file goes with
    // RdDestroyPageStore.
    RdResetPageStore(store, TRUE);
    EXPECT_EQ(RdStoreSize(store), 0u);
    EXPECT_NE(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
    RdDestroyPageStore(store);
    EXPECT_EQ(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The names of the temporary stores in the user's temporary folder.
std::set<std::u16string> TempStores() {
    WCHAR folder[MAX_PATH];
    EXPECT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    std::u16string pattern = std::u16string(folder) + u"tq*.tmp";
    std::set<std::u16string> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            names.insert(fd.cFileName);
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    return names;
}

// Three files want the name made from one seed. Both stores have to move to other names, keep
// their bytes apart and leave the file found there as it was.
TEST_F(PageStoreTest, FileStoresOfOneSeedKeepApart) {
    WCHAR taken[260];
    ASSERT_TRUE(RdMakeTempStoreName(0x1ABCDEF, taken, 260));
    // A file that is already there is neither truncated nor shared.
    HANDLE h = CreateFileW(taken, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "mine", 4, &written, nullptr));
    // The handle is closed first, so a sharing conflict cannot be what keeps the stores off this
    // file; its mere existence has to.
    CloseHandle(h);
    PAGESTORE* a = RdCreatePageStore(0x1ABCDEF, PAGESTORE_FILE);
    PAGESTORE* b = RdCreatePageStore(0x1ABCDEF, PAGESTORE_FILE);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(std::u16string(a->szFileName), std::u16string(taken));
    EXPECT_NE(std::u16string(a->szFileName), std::u16string(b->szFileName));
    EXPECT_EQ(std::u16string(a->szFileName).find(u"\\tq"), std::u16string(taken).find(u"\\tq"));
    ASSERT_TRUE(RdStoreAppend(a, "first job", 9));
    ASSERT_TRUE(RdStoreAppend(b, "second", 6));
    EXPECT_EQ(ReadAll(a), (std::vector<BYTE>{'f', 'i', 'r', 's', 't', ' ', 'j', 'o', 'b'}));
    EXPECT_EQ(ReadAll(b), (std::vector<BYTE>{'s', 'e', 'c', 'o', 'n', 'd'}));
    std::u16string nameA = a->szFileName;
    RdDestroyPageStore(a);
    RdDestroyPageStore(b);
    EXPECT_EQ(GetFileAttributesW(nameA.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(TempStores(), std::set<std::u16string>{u"tqabcdef.tmp"});
    EXPECT_EQ(testkit::ReadHostFile(Machine().Host(taken)), "mine");
}

// The child writes to a store and dies by SIGKILL, which cannot be caught, so no cleanup code of
// its own runs. The parent then looks for the file under the name that seed 42 gives.
TEST_F(PageStoreTest, AKilledJobLeavesNoStoreAndOthersCannotRead) {
    pid_t pid = ::fork();
    if (pid == 0) {
        PAGESTORE* store = RdCreatePageStore(42, PAGESTORE_FILE);
        // _exit leaves the child without running inherited exit handlers. The parent then sees a
        // normal exit, and the WIFSIGNALED check keeps the test from passing on a store that was
        // never made.
        if (store == nullptr || !RdStoreAppend(store, "@PJL JOB secret", 15)) {
            ::_exit(1);
        }
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The layer carries out the dead process's pending deletion at the next operation on the file.
    WCHAR name[260];
    ASSERT_TRUE(RdMakeTempStoreName(42, name, 260));
    // OPEN_EXISTING does not create a file, so this open cannot bring the name back. The error
    // code is checked too, because a sharing or access error would mean the file still exists.
    EXPECT_EQ(CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(TempStores().empty());
    WCHAR folder[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(Machine().Host(folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "the temporary folder is its owner's alone";
}

TEST_F(PageStoreTest, LimitsOfTheChunkCountAndTheRecordList) {
    PAGESTORE* store = RdCreatePageStore(1, PAGESTORE_MEMORY);
    ASSERT_NE(store, nullptr);
    // 65,536 chunks would not fit the 16-bit count: refused before anything is allocated.
    EXPECT_FALSE(RdGrowPageStore(store, 0xFFFFFFFFu));
    EXPECT_EQ(store->cChunks, 1);
    // A long list keeps every record in its place while it grows in steps.
    ASSERT_TRUE(RdStoreAppend(store, "abcdefghij", 10));
    PAGEREC* list = nullptr;
    DWORD count = 0;
    std::set<PAGEREC*> arrays;
    for (DWORD i = 0; i < 1000; i++) {
        PAGEREC rec{};
        RdFillPageRecord(&rec, i + 1, store, i % 10, 1, nullptr);
        // count is both the number of records held and the place of the new one. The list may move
        // when it grows, so the returned pointer replaces the old one.
        PAGEREC* next = RdAppendPageRecord(list, count, &rec, nullptr, i);
        ASSERT_NE(next, nullptr);
        list = next;
        count++;
        // Each address the list has had is kept once. Growing by one record per call could give up
        // to 1,000 of them; growth in steps stays under 20.
        arrays.insert(list);
    }
    EXPECT_LT(arrays.size(), 20u);
    for (DWORD i = 0; i < count; i++) {
        ASSERT_EQ(list[i].dwKind, i + 1);
        ASSERT_EQ(list[i].dwPageNumber, i);
        ASSERT_EQ(list[i].dwOffset, i % 10);
    }
    RdFreeIfSet(list);
    RdDestroyPageStore(store);
}

// Streams are written through a capturing context, so the test reads exactly what the sink received.
class DefineStreamTest : public testkit::MachineTest {
protected:
    // With bCapture set and out_ as the page store, what goes through the sink ends up in out_.
    // src_ holds the bytes that records point to, so input and output stay apart.
    void SetUp() override {
        testkit::MachineTest::SetUp();
        pdev_ = RdAllocPdev();
        ASSERT_NE(pdev_, nullptr);
        out_ = RdCreatePageStore(1, PAGESTORE_MEMORY);
        src_ = RdCreatePageStore(2, PAGESTORE_MEMORY);
        ASSERT_NE(out_, nullptr);
        ASSERT_NE(src_, nullptr);
        pdev_->Xl.bCapture = 1;
        pdev_->Xl.pPageStore = out_;
    }
    // The fixture owns both stores. pdev_ still points to out_ when that store is destroyed, so
    // nothing may be written through the sink from here on.
    void TearDown() override {
        RdDestroyPageStore(out_);
        RdDestroyPageStore(src_);
        RdFreePdev(pdev_);
        testkit::MachineTest::TearDown();
    }
    PAGEREC Record(DWORD offset, DWORD length) const {
        PAGEREC rec{};
        rec.pStore = src_;
        rec.dwOffset = offset;
        rec.cbLength = length;
        return rec;
    }
    RDPDEV* pdev_ = nullptr;
    PAGESTORE* out_ = nullptr;
    PAGESTORE* src_ = nullptr;
};

TEST_F(DefineStreamTest, ReplayIntoAnotherStore) {
    auto bytes = Pattern(150000, 5);
    ASSERT_TRUE(RdStoreAppend(src_, bytes.data(), static_cast<DWORD>(bytes.size())));
    PAGESTORE* target = RdCreatePageStore(3, PAGESTORE_MEMORY);
    ASSERT_NE(target, nullptr);
    // replayed is the number of bytes expected in the target, which is less than length when the
    // record runs past the store. With 70,000 bytes and a 333-byte buffer the replay needs at
    // least 211 reads; the record of length 0 succeeds even with no buffer.
    struct Case {
        DWORD offset, length, bufferSize;
        BOOL result;
        size_t replayed;
    };
    const Case cases[] = {
        {0, 150000, 65536, TRUE, 150000},
        {1000, 70000, 333, TRUE, 70000},
        {149990, 10, 1, TRUE, 10},
        {149000, 5000, 4096, FALSE, 1000}, // runs past the end: what exists, then FALSE
        {150000, 1, 16, FALSE, 0},
        {7, 0, 0, TRUE, 0},
    };
    for (const Case& c : cases) {
        RdResetPageStore(target, TRUE);
        std::vector<BYTE> buffer(c.bufferSize);
        PAGEREC rec = Record(c.offset, c.length);
        EXPECT_EQ(RdReplayRecord(pdev_, &rec, buffer.data(), c.bufferSize, target), c.result) << c.offset;
        std::vector<BYTE> expected(bytes.begin() + c.offset, bytes.begin() + c.offset + c.replayed);
        EXPECT_EQ(ReadAll(target), expected) << c.offset;
    }
    // Replay into a store is not captured.
    EXPECT_EQ(RdStoreSize(out_), 0u);
    RdDestroyPageStore(target);
}

TEST_F(DefineStreamTest, RecordBecomesAUserStream) {
    // The record holds PCL XL operators of its own (PushGS, PopGS, repeated), after 5 bytes of another
    // record.
    std::vector<BYTE> body;
    for (int i = 0; i < 3000; i++) {
        body.push_back(0x61);
        body.push_back(0x60);
    }
    ASSERT_TRUE(RdStoreAppend(src_, "other", 5));
    ASSERT_TRUE(RdStoreAppend(src_, body.data(), static_cast<DWORD>(body.size())));
    // 6,000 bytes do not divide evenly by 7 (857 pieces and 1 byte) or by 4,096 (1,904 left), and
    // fit whole in 65,536. The stream must come out the same whichever buffer size is used.
    for (DWORD bufferSize : {1u, 7u, 4096u, 65536u}) {
        RdResetPageStore(out_, TRUE);
        std::vector<BYTE> buffer(bufferSize);
        PAGEREC rec = Record(5, static_cast<DWORD>(body.size()));
        ASSERT_TRUE(RdDefineStream(pdev_, &rec, "TABPROC", buffer.data(), bufferSize)) << bufferSize;
        std::vector<BYTE> out = ReadAll(out_);
        xldec::Result r = xldec::Decode(std::vector<uint8_t>(out.begin(), out.end()), {false, false});
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.streams.size(), 1u);
        EXPECT_EQ(r.streams[0].name, "TABPROC");
        std::string expected = ") HP-PCL XL;2;1\n";
        expected.append(body.begin(), body.end());
        EXPECT_EQ(std::string(r.streams[0].bytes.begin(), r.streams[0].bytes.end()), expected);
        EXPECT_EQ(r.streams[0].ops.size(), body.size());
        // The record's own operators belong to the stream's content, so the outer list still
        // begins and ends with the stream pair.
        std::vector<std::string> names = r.Names();
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), "BeginStream");
        EXPECT_EQ(names.back(), "EndStream");
    }
}

// With length 0 neither a store nor a buffer is needed. The result is still a complete stream that
// holds the 16-byte header line and nothing else.
TEST_F(DefineStreamTest, EmptyRecordIsAnEmptyStream) {
    PAGEREC rec = Record(0, 0);
    rec.pStore = nullptr;
    ASSERT_TRUE(RdDefineStream(pdev_, &rec, "EMPTY", nullptr, 0));
    std::vector<BYTE> out = ReadAll(out_);
    xldec::Result r = xldec::Decode(std::vector<uint8_t>(out.begin(), out.end()), {false, false});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.streams.size(), 1u);
    EXPECT_EQ(std::string(r.streams[0].bytes.begin(), r.streams[0].bytes.end()), ") HP-PCL XL;2;1\n");
}

// Each call must fail with out_ still empty. A failure found after the stream was opened would
// leave an unfinished stream in the output, so the record has to be checked before the first byte
// goes out.
TEST_F(DefineStreamTest, UnreadableRecordsWriteNothing) {
    ASSERT_TRUE(RdStoreAppend(src_, "0123456789", 10));
    BYTE buffer[16];
    struct Case {
        const char* what;
        PAGEREC rec;
        BYTE* buffer;
        DWORD size;
    };
    PAGEREC noStore = Record(0, 4);
    noStore.pStore = nullptr;
    const Case cases[] = {
        {"runs past the end of its store", Record(4, 7), buffer, sizeof(buffer)},
        {"starts past the end", Record(10, 1), buffer, sizeof(buffer)},
        {"no store", noStore, buffer, sizeof(buffer)},
        {"no buffer", Record(0, 4), nullptr, 16},
        {"empty buffer", Record(0, 4), buffer, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(RdDefineStream(pdev_, &c.rec, "S", c.buffer, c.size)) << c.what;
        EXPECT_EQ(RdStoreSize(out_), 0u) << c.what;
    }
    // 4 + 6 = 10 ends exactly at the store's size, so this record is readable and the refusals
    // come from the missing record and the missing name.
    PAGEREC ok = Record(4, 6);
    EXPECT_FALSE(RdDefineStream(pdev_, nullptr, "S", buffer, 16));
    EXPECT_FALSE(RdDefineStream(pdev_, &ok, nullptr, buffer, 16));
    EXPECT_EQ(RdStoreSize(out_), 0u);
}

} // namespace
