// Overlay forms and tab paper through printer DCs of the installed Q8450N with the real rendering core: the
// user answers a form job's form file dialog with the form's path, then the test plays the user-interface
// core's hand-over (it writes the form header and the registration and hands the open file over with escape
// 0x40001 before the core's first page would); the form job's file and the overlay job are read back decoded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include <winplat/comdlg.hpp>
#include <winplat/user.hpp>

#include "description_variant.hpp"
#include "framing_fixture.hpp"
#include "pjlreader.h"
#include "sheetsummary.h"

namespace {

using namespace framingtest;

const char16_t kFormKey[] = u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\ORVANTE Q8450N";
const char16_t kFormPath[] = u"C:\\Forms\\letterhead.qfo";
const char16_t kOut[] = u"C:\\Output\\overlay.prn";

// Page p (0-based) draws the marker of number p + 1.
void Marker(HDC hdc, int p) {
    PatBlt(hdc, 300, 300, (p + 1) * xldec::kMarkerStep, xldec::kMarkerHeight, BLACKNESS);
}

// The markers drawn by decoded operators.
std::vector<int> Markers(const std::vector<xldec::Operation>& ops) {
    std::vector<int> out;
    for (const auto& op : ops) {
        if (op.name == "Rectangle") {
            const xldec::Value& box = op.At(0x42);
            auto number = [&box](size_t i) { return box.real ? double(box.Real(i)) : double(box.Int(i)); };
            long w = std::lround(number(2) - number(0));
            out.push_back(static_cast<int>(w / xldec::kMarkerStep));
        }
    }
    return out;
}

std::string FormHeader() {
    std::string h(224, '\0');
    memcpy(h.data(), "QFO1", 4);
    uint16_t version = 2, size = 224;
    memcpy(h.data() + 4, &version, 2);
    memcpy(h.data() + 6, &size, 2);
    memcpy(h.data() + 16, "Letterhead", 10);
    return h;
}

class OverlayDcTest : public FramingTest {
protected:
    void SetUp() override {
        FramingTest::SetUp();
        CreateDirectoryW(u"C:\\Forms", nullptr);
        // A form job asks for its file: the user picks the form's path and names it.
        winplat::comdlg::SetFileAnswer([](const winplat::comdlg::FileRequest&, int attempt) {
            std::optional<winplat::comdlg::FileAnswer> a;
            if (attempt == 0) {
                a.emplace();
                a->path = kFormPath;
                a->act = [](HWND, HWND hook) { SetDlgItemTextW(hook, 1281, u"Letterhead"); };
            }
            return a;
        });
    }
    void TearDown() override {
        winplat::comdlg::SetFileAnswer({});
        FramingTest::TearDown();
    }
    // A job on its own DC; before its first page the escapes of `before` run on it.
    std::string Job(const std::vector<BYTE>& dm, int pages, const std::function<void(HDC)>& before = nullptr,
                    const std::function<void(HDC, int)>& draw = Marker) {
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
        EXPECT_NE(hdc, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), u"overlay", kOut, nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &di), 0);
        if (before) {
            before(hdc);
        }
        for (int p = 0; p < pages; ++p) {
            EXPECT_GT(StartPage(hdc), 0);
            draw(hdc, p);
            EXPECT_GT(EndPage(hdc), 0);
        }
        endDoc_ = EndDoc(hdc);
        DeleteDC(hdc);
        return testkit::ReadHostFile(Machine().Host(kOut));
    }
    // The form file as the user-interface core hands it over: header written, the file positioned behind it.
    HANDLE OpenForm(DWORD access = GENERIC_READ | GENERIC_WRITE) {
        HANDLE h = CreateFileW(kFormPath, access, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        if (access & GENERIC_WRITE) {
            std::string header = FormHeader();
            DWORD n = 0;
            EXPECT_TRUE(WriteFile(h, header.data(), 224, &n, nullptr));
        }
        return h;
    }
    static int HandOver(HDC hdc, HANDLE h) {
        uint64_t v = reinterpret_cast<uintptr_t>(h);
        return ExtEscape(hdc, 0x40001, 8, reinterpret_cast<LPCSTR>(&v), 0, nullptr);
    }
    void Register(const char16_t* name, const std::u16string& path) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kFormKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                 static_cast<DWORD>((path.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // A form job of two pages: its first page becomes the form.
    void CreateForm() {
        auto dm = Devmode([](DEVMODEW*, OEMDEV* o) { o->nOverlay_Switch_op = 1; });
        Job(dm, 2, [this](HDC hdc) { EXPECT_EQ(HandOver(hdc, OpenForm()), 1); });
        EXPECT_GT(endDoc_, 0);
        Register(u"Form1", kFormPath);
    }
    std::vector<BYTE> OverlayDevmode(BYTE rule, BYTE laying, BYTE enable2p = 0) {
        return Devmode([=](DEVMODEW*, OEMDEV* o) {
            o->nOverlay_Switch_op = 2;
            o->nFormListPos = 0;
            o->nFormListPos2p = 1;
            o->bEnable2p = enable2p;
            o->nOverlay = rule;
            o->nFormLaying = laying;
        });
    }

    int endDoc_ = 0;
};

TEST_F(OverlayDcTest, AFormJobWritesItsFirstPageBehindTheHeaderAndPrintsNothing) {
    CreateForm();
    std::string file = testkit::ReadHostFile(Machine().Host(kFormPath));
    ASSERT_GT(file.size(), 224u);
    EXPECT_EQ(file.substr(0, 224), FormHeader());
    std::vector<uint8_t> body(file.begin() + 224, file.end());
    xldec::Result r = xldec::Decode(body, {false, false});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(Markers(r.ops), std::vector<int>{1});
    for (const auto& op : r.ops) {
        EXPECT_NE(op.name, "BeginPage");
        EXPECT_NE(op.name, "BeginSession");
    }
    std::string job = testkit::ReadHostFile(Machine().Host(kOut));
    EXPECT_EQ(job.find("BeginPage"), std::string::npos);
    EXPECT_TRUE(XlPart(job).empty()) << job.size();
}

TEST_F(OverlayDcTest, AStoppedFormJobLeavesNoUsableForm) {
    auto dm = Devmode([](DEVMODEW*, OEMDEV* o) { o->nOverlay_Switch_op = 1; });
    Job(dm, 1, [this](HDC hdc) {
        EXPECT_EQ(HandOver(hdc, OpenForm()), 1);
        EXPECT_EQ(ExtEscape(hdc, 0x40002, 0, nullptr, 0, nullptr), 1);
    });
    EXPECT_EQ(testkit::ReadHostFile(Machine().Host(kFormPath)).size(), 0u);
}

// The start of a job checks the forms it names: a second form that is not registered, or a form of the shared
// folder while sharing is off, stops the job with a message before anything is printed.
TEST_F(OverlayDcTest, AJobWithAFormItMayNotUseIsStoppedAtItsStart) {
    CreateForm();
    struct Case {
        const char* what;
        BYTE enable2p;
        DWORD shared;
    } cases[] = {
        {"a second form that is not registered", 1, 0},
        {"a shared form while sharing is off", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kFormKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, u"SharedFormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.shared), 4);
        RegCloseKey(key);
        winplat::user::ClearMessageBoxes();
        std::string job = Job(OverlayDevmode(2, 0, c.enable2p), 2);
        EXPECT_EQ(job.find("BeginPage"), std::string::npos);
        EXPECT_TRUE(XlPart(job).empty()) << job.size();
        const auto boxes = winplat::user::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    }
}

// The user's way, with the user-interface core doing its part: a form job asks for the form's file (the real
// dialog, answered with a path and the name "Invoice"), makes it with that name in its header, registers it
// as Form1 and hands it to the rendering core; the next jobs lay the form on every page, or on the first
// alone.
TEST_F(OverlayDcTest, AFormJobAsksForItsFileAndItsFormServesTheNextJobs) {
    // Form files are taken from the user's own folders (or the shared folder) only.
    WCHAR profile[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(u"USERPROFILE", profile, MAX_PATH), 0u);
    const std::u16string folder = std::u16string(profile) + u"\\Forms";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::u16string kInvoice = folder + u"\\Invoice.QFO";
    winplat::comdlg::SetFileAnswer([&](const winplat::comdlg::FileRequest& asked, int attempt) {
        std::optional<winplat::comdlg::FileAnswer> a;
        if (attempt == 0 && asked.save) {
            a.emplace();
            a->path = folder + u"\\Invoice";
            a->act = [](HWND, HWND hook) { SetDlgItemTextW(hook, 1281, u"Invoice"); };
        }
        return a;
    });
    // The Watermark/Overlay page where the user chose to create a form has saved the (empty) form list.
    HKEY list = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, kFormKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &list, nullptr),
        ERROR_SUCCESS);
    const DWORD none = 0;
    RegSetValueExW(list, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&none), 4);
    RegCloseKey(list);
    auto create = Devmode([](DEVMODEW*, OEMDEV* o) { o->nOverlay_Switch_op = 1; });
    Job(create, 2);
    EXPECT_GT(endDoc_, 0);
    const auto asked = winplat::comdlg::FileRequests();
    ASSERT_EQ(asked.size(), 1u) << "the form job asked once";
    EXPECT_EQ(asked[0].title, u"Create New Overlay Form File");
    std::string file = testkit::ReadHostFile(Machine().Host(kInvoice.c_str()));
    ASSERT_GT(file.size(), 224u);
    EXPECT_EQ(file.substr(0, 4), "QFO1");
    EXPECT_EQ(std::string(file.data() + 16), "Invoice") << "the typed name is the header's form name";
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kFormKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    WCHAR path[300] = {};
    DWORD cb = sizeof(path) - 2, type = 0, count = 0, cbCount = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Form1", nullptr, &type, reinterpret_cast<BYTE*>(path), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"FormCount", nullptr, &type, reinterpret_cast<BYTE*>(&count), &cbCount),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::u16string(path), kInvoice);
    EXPECT_EQ(count, 1u);

    struct Case {
        const char* what;
        BYTE rule;
        std::vector<std::vector<std::string>> streams;
    } cases[] = {{"every page", 2, {{"O0"}, {"O0"}, {"O0"}}}, {"the first page alone", 3, {{"O0"}, {}, {}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xldec::Result r = DecodeJob(Job(OverlayDevmode(c.rule, 0), 3));
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.streams.size(), 1u);
        EXPECT_EQ(Markers(r.streams[0].ops), std::vector<int>{1}) << "the form is the form job's first page";
        std::vector<xldec::Side> sides = xldec::SummariseSides(r);
        ASSERT_EQ(sides.size(), 3u);
        for (size_t i = 0; i < sides.size(); ++i)
            EXPECT_EQ(sides[i].streams, c.streams[i]) << i;
    }
    EXPECT_EQ(winplat::comdlg::FileRequests().size(), 1u) << "printing with the form asks nothing";
}

TEST_F(OverlayDcTest, TheFormIsDefinedOnceAndLaidUnderOrOverThePagesByTheRule) {
    CreateForm();
    struct Case {
        const char* what;
        BYTE rule, laying, enable2p;
        std::vector<std::vector<std::string>> streams; // per side
    } cases[] = {
        {"all pages, under", 2, 0, 0, {{"O0"}, {"O0"}, {"O0"}}},
        {"all pages, over", 2, 1, 0, {{"O0"}, {"O0"}, {"O0"}}},
        {"first page", 3, 0, 0, {{"O0"}, {}, {}}},
        {"even pages", 4, 0, 0, {{}, {"O0"}, {}}},
        {"odd pages", 5, 1, 0, {{"O0"}, {}, {"O0"}}},
        {"a second form whose file is gone", 2, 0, 1, {{"O0"}, {"O0"}, {"O0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Registered (so the job passes its start), but no file: the rendering core drops the second form.
        if (c.enable2p) {
            Register(u"Form2", u"C:\\Forms\\gone.qfo");
        }
        std::string job = Job(OverlayDevmode(c.rule, c.laying, c.enable2p), 3);
        xldec::Result r = DecodeJob(job);
        ASSERT_TRUE(r.ok) << r.error;
        // The stream is defined at the session's level, before the first page.
        std::vector<std::string> names = r.Names();
        ASSERT_GE(names.size(), 3u);
        EXPECT_EQ(names[2], "BeginStream");
        ASSERT_EQ(r.streams.size(), 1u);
        EXPECT_EQ(r.streams[0].name, "O0");
        EXPECT_EQ(Markers(r.streams[0].ops), std::vector<int>{1});
        std::vector<xldec::Side> sides = xldec::SummariseSides(r);
        ASSERT_EQ(sides.size(), 3u);
        for (size_t i = 0; i < sides.size(); ++i) {
            EXPECT_EQ(sides[i].streams, c.streams[i]) << i;
        }
        // Under the page: before its content; over it: after, clipped to the page.
        size_t side = 0;
        bool marker = false, clip = false;
        for (const auto& op : r.ops) {
            if (op.name == "BeginPage") {
                marker = clip = false;
            } else if (op.name == "EndPage") {
                ++side;
            } else if (op.name == "Rectangle") {
                marker = true;
            } else if (op.name == "SetClipToPage") {
                clip = true;
            } else if (op.name == "ExecStream") {
                EXPECT_EQ(marker, c.laying == 1) << side;
                EXPECT_EQ(clip, c.laying == 1) << side;
            }
        }
    }
}

TEST_F(OverlayDcTest, ASecondFormServesThePagesAfterTheFirst) {
    CreateForm();
    Register(u"Form2", kFormPath);
    xldec::Result r = DecodeJob(Job(OverlayDevmode(2, 0, 1), 3));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.streams.size(), 2u);
    EXPECT_EQ(r.streams[0].name, "O0");
    EXPECT_EQ(r.streams[1].name, "O1");
    std::vector<xldec::Side> sides = xldec::SummariseSides(r);
    ASSERT_EQ(sides.size(), 3u);
    EXPECT_EQ(sides[0].streams, std::vector<std::string>{"O0"});
    EXPECT_EQ(sides[1].streams, std::vector<std::string>{"O1"});
    EXPECT_EQ(sides[2].streams, std::vector<std::string>{"O1"});
}

// Collated copies, with or without a separator sheet (and its blank back) that the page count skips.
TEST_F(OverlayDcTest, TheFirstPageOfEveryCollatedCopyGetsTheFirstPageForm) {
    CreateForm();
    struct Case {
        const char* what;
        BYTE separatorMode; // 0 none, 2 "HeaderEachCopy", 3 "TrailerEachCopy"
        bool duplex;
        std::string sides; // separator sheets and blank backs have no marker
    } cases[] = {{"no separator", 0, false, "1|2|3|1|2|3"},
                 {"before each copy, duplex", 2, true, "||1|2|3||||1|2|3"},
                 {"before each copy, simplex", 2, false, "|1|2|3||1|2|3"},
                 {"after each copy, duplex", 3, true, "1|2|3||||1|2|3||"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dm = Devmode([&](DEVMODEW* d, OEMDEV* o) {
            d->dmFields |= DM_COPIES | DM_COLLATE;
            d->dmCopies = 2;
            d->dmCollate = DMCOLLATE_TRUE;
            o->bCollate = 1;
            o->nCopies = 2;
            if (c.duplex) {
                d->dmFields |= DM_DUPLEX;
                d->dmDuplex = DMDUP_VERTICAL;
                o->nDuplex = 2;
            }
            o->CoverPrinter.bSeparator = c.separatorMode != 0;
            o->CoverPrinter.nSeparatorMode = c.separatorMode;
            o->CoverPrinter.nSeparatorTray = 0x7FFF;
            o->nOverlay_Switch_op = 2;
            o->nFormListPos = 0;
            o->nOverlay = 3;
        });
        xldec::Result r = DecodeJob(Job(dm, 3));
        ASSERT_TRUE(r.ok) << r.error;
        std::vector<xldec::Side> sides = xldec::SummariseSides(r);
        // Page 1 of each copy carries the form, and nothing else does.
        int firstPages = 0;
        for (size_t i = 0; i < sides.size(); ++i) {
            bool first = sides[i].pages.size() == 1 && sides[i].pages[0].marker == 1;
            firstPages += first ? 1 : 0;
            EXPECT_EQ(sides[i].streams, first ? std::vector<std::string>{"O0"} : std::vector<std::string>{})
                << i << " of " << xldec::MarkerList(sides);
        }
        EXPECT_EQ(firstPages, 2) << xldec::MarkerList(sides);
        EXPECT_EQ(xldec::MarkerList(sides), c.sides);
    }
}

TEST_F(OverlayDcTest, AFormThatCannotBeLoadedLeavesThePagesAsTheyAre) {
    Register(u"Form1", u"C:\\Forms\\missing.qfo");
    std::string job = Job(OverlayDevmode(2, 0), 2);
    xldec::Result r = DecodeJob(job);
    ASSERT_TRUE(r.ok) << r.error;
    CheckFrame(r, 2);
    EXPECT_TRUE(r.streams.empty());
    EXPECT_EQ(xldec::MarkerList(xldec::SummariseSides(r)), "1|2");
}

// Printer-stored overlays are the printer's to lay: a job that chooses them (with a form registered and its
// position set) carries no form of its own, prints its pages as they are, and its PJL header is the one of a
// job without overlays, as the command file has no line for them.
TEST_F(OverlayDcTest, PrinterStoredOverlaysAddNoFormToTheJobAndLeaveItsHeaderAsItIs) {
    CreateForm();
    const auto device = Devmode([](DEVMODEW*, OEMDEV* o) {
        o->nOverlay_Switch_op = 3;
        o->nFormListPos = 0;
        o->DevOvlInfo.bDevOvlSurfacePrint = 1;
        o->DevOvlInfo.DevOvlSurface.nDevOvlNo = 7;
        o->DevOvlInfo.bDevOvlBackPrint = 1;
        o->DevOvlInfo.DevOvlBack.nDevOvlNo = 2;
        o->DevOvlInfo.bDevOvlSameSurface = 0;
    });
    const auto read = [](const std::string& job) {
        return pjldec::ReadJob(std::vector<uint8_t>(job.begin(), job.end()));
    };
    const pjldec::Job plain = read(Job(Devmode(), 2));
    const pjldec::Job chosen = read(Job(device, 2));
    ASSERT_TRUE(plain.ok) << plain.error;
    ASSERT_TRUE(chosen.ok) << chosen.error;
    CheckFrame(chosen.pcl, 2);
    EXPECT_TRUE(chosen.pcl.streams.empty());
    EXPECT_EQ(xldec::MarkerList(xldec::SummariseSides(chosen.pcl)), "1|2");
    ASSERT_EQ(chosen.header.size(), plain.header.size()) << chosen.Listing();
    for (size_t i = 0; i < plain.header.size(); ++i) {
        EXPECT_EQ(chosen.header[i].variable, plain.header[i].variable);
        if (plain.header[i].variable != "ORVJOBDATE" && plain.header[i].variable != "ORVDRIVERJOBID") {
            EXPECT_EQ(chosen.header[i].text, plain.header[i].text);
        }
    }
}

TEST_F(OverlayDcTest, OnlyAWritableDiskFileIsTakenAsTheFormFile) {
    HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    HANDLE readOnly = OpenForm(GENERIC_READ);
    for (HANDLE h : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x1234),
                     reinterpret_cast<HANDLE>(~0ull - 7), readOnly}) {
        EXPECT_EQ(HandOver(hdc, h), 0) << h;
    }
    CloseHandle(readOnly);
    HANDLE writable = OpenForm();
    EXPECT_EQ(HandOver(hdc, writable), 1);
    HANDLE second =
        CreateFileW(u"C:\\Forms\\second.qfo", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(HandOver(hdc, second), 0); // one is held
    CloseHandle(second);
    // The context ends without a form job: the file it held is no form.
    DeleteDC(hdc);
    EXPECT_EQ(testkit::ReadHostFile(Machine().Host(kFormPath)).size(), 0u);
}

TEST_F(OverlayDcTest, TabCaptureNamesEndAtTheInputAndTabHooksStayOffForThisPrinter) {
    auto tab = [](HDC hdc, int) {
        BYTE one = 1;
        EXPECT_EQ(ExtEscape(hdc, 0x30004, 1, reinterpret_cast<LPCSTR>(&one), 0, nullptr), 1);
        PatBlt(hdc, 100, 100, 40, 10, BLACKNESS);
        // The name without a terminator, cut at the input's end.
        const char name[] = {'T', 'A', 'B', 'P', 'R', 'O', 'C'};
        EXPECT_EQ(ExtEscape(hdc, 0x30005, sizeof(name), name, 0, nullptr), 1);
        EXPECT_EQ(ExtEscape(hdc, 0x30005, sizeof(name), name, 0, nullptr), 0); // no capture open
        DWORD flag = 1;
        ExtEscape(hdc, 0x20011, 4, reinterpret_cast<LPCSTR>(&flag), 0, nullptr);
        ExtEscape(hdc, 0x20012, 4, reinterpret_cast<LPCSTR>(&flag), 0, nullptr);
        // A name longer than any stream name is cut to 255 bytes.
        EXPECT_EQ(ExtEscape(hdc, 0x30004, 1, reinterpret_cast<LPCSTR>(&one), 0, nullptr), 1);
        std::string longName(300, 'N');
        EXPECT_EQ(ExtEscape(hdc, 0x30005, static_cast<int>(longName.size()), longName.data(), 0, nullptr), 1);
        Marker(hdc, 0);
    };
    std::string job = Job(Devmode(), 1, nullptr, tab);
    xldec::Result r = DecodeJob(job);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.streams.size(), 2u);
    EXPECT_EQ(r.streams[0].name, "TABPROC");
    EXPECT_FALSE(r.streams[0].ops.empty());
    EXPECT_EQ(r.streams[1].name, std::string(255, 'N'));
    // The description's tab-paper kind is "TYPE2": the pending stream is not run at the page end.
    for (const auto& op : r.ops) {
        EXPECT_NE(op.name, "ExecStream");
    }
    EXPECT_EQ(xldec::MarkerList(xldec::SummariseSides(r)), "1");
}

TEST_F(OverlayDcTest, AKeptTabPageIsNotPrintedForThisPrinter) {
    // The kept page of a post-replay bracket prints before a page only where the tab hooks run.
    auto draw = [](HDC hdc, int p) {
        Marker(hdc, p);
        if (p == 0) {
            DWORD one = 1;
            EXPECT_EQ(ExtEscape(hdc, 0x20014, 4, reinterpret_cast<LPCSTR>(&one), 0, nullptr), 1);
            EXPECT_EQ(ExtEscape(hdc, 0x30012, 0, nullptr, 0, nullptr), 1);
            Marker(hdc, 8);
            EXPECT_EQ(ExtEscape(hdc, 0x30013, 0, nullptr, 0, nullptr), 1);
        }
    };
    xldec::Result r = DecodeJob(Job(Devmode(), 2, nullptr, draw));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(xldec::MarkerList(xldec::SummariseSides(r)), "1|2");
}

// ---- Tab paper on a printer whose description enables the tab hooks --------------------------------------

// The Q8450N with the tab-paper kind of the parameter ("Disable" 0 or "Enable" 1) instead of its "TYPE2".
class TabPaperDcTest : public FramingTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        testkit::MachineTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("tabpaper_" + std::to_string(getpid()));
        queue_ =
            InstallDescriptionVariant(&setup_, dir_, ESCAPE_XPDC, ESCAPE_XPDS_DIR,
                                      {{"pair PPS_TabPaperSetting \"TYPE2\"",
                                        std::string("pair PPS_TabPaperSetting \"") + GetParam() + "\""}});
        ASSERT_FALSE(queue_.empty());
    }
    void TearDown() override {
        FramingTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    static void Flag(HDC hdc, ULONG code, DWORD value) {
        EXPECT_EQ(ExtEscape(hdc, static_cast<int>(code), 4, reinterpret_cast<LPCSTR>(&value), 0, nullptr), 1);
    }
    // Captures a tab stream of the name that draws marker `number`.
    static void Capture(HDC hdc, const std::string& name, int number) {
        BYTE one = 1;
        EXPECT_EQ(ExtEscape(hdc, 0x30004, 1, reinterpret_cast<LPCSTR>(&one), 0, nullptr), 1);
        Marker(hdc, number - 1);
        EXPECT_EQ(ExtEscape(hdc, 0x30005, static_cast<int>(name.size() + 1), name.c_str(), 0, nullptr), 1);
    }
    // Pages 1 to `pages` of the job, each drawn by draw (after its marker) and followed by after.
    xldec::Result TabJob(const std::vector<BYTE>& dm, int pages, const std::function<void(HDC, int)>& draw,
                         const std::function<void(HDC, int)>& after) {
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
        EXPECT_NE(hdc, nullptr);
        if (hdc == nullptr) {
            return {};
        }
        DOCINFOW di{sizeof(DOCINFOW), u"tab", kOut, nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &di), 0);
        for (int p = 0; p < pages; ++p) {
            EXPECT_GT(StartPage(hdc), 0);
            Marker(hdc, p);
            draw(hdc, p);
            EXPECT_GT(EndPage(hdc), 0);
            after(hdc, p);
        }
        EXPECT_GT(EndDoc(hdc), 0);
        DeleteDC(hdc);
        return DecodeJob(testkit::ReadHostFile(Machine().Host(kOut)));
    }
    std::filesystem::path dir_;
};

INSTANTIATE_TEST_SUITE_P(Kinds, TabPaperDcTest, ::testing::Values("Disable", "Enable"));

TEST_P(TabPaperDcTest, TheTabStreamRunsAtItsPageEndAndThePostPageFollowsOnTheLastTray) {
    // Page 1 carries "TABPROC" (marker 7), page 2 "TABPROCPOST" (marker 8), printed on a page of its own
    // after it. Page 2 comes from tray 2, the other pages from tray 1; the job is back on tray 1 when the
    // post page is asked for.
    auto tray = [this](SHORT id) {
        return Devmode([id](DEVMODEW* d, OEMDEV* o) {
            d->dmFields |= DM_DEFAULTSOURCE;
            d->dmDefaultSource = id;
            o->nDefaultSource = id;
        });
    };
    std::vector<BYTE> tray1 = tray(257), tray2 = tray(258);
    auto draw = [](HDC hdc, int p) {
        if (p == 0) {
            Capture(hdc, "TABPROC", 7);
            Flag(hdc, 0x20011, 1);
            Flag(hdc, 0x20012, 1);
        } else if (p == 1) {
            Capture(hdc, "TABPROCPOST", 8);
            Flag(hdc, 0x20013, 1);
        }
    };
    auto after = [&](HDC hdc, int p) {
        if (p == 0) {
            EXPECT_EQ(ResetDCW(hdc, reinterpret_cast<const DEVMODEW*>(tray2.data())), hdc);
        } else if (p == 1) {
            EXPECT_EQ(ResetDCW(hdc, reinterpret_cast<const DEVMODEW*>(tray1.data())), hdc);
            EXPECT_EQ(ExtEscape(hdc, 0x30006, 0, nullptr, 0, nullptr), 1);
            EXPECT_EQ(ExtEscape(hdc, 0x30006, 0, nullptr, 0, nullptr), 1); // no longer pending: no page
        }
    };
    xldec::Result r = TabJob(tray1, 3, draw, after);
    ASSERT_TRUE(r.ok) << r.error;
    CheckFrame(r, 4);
    ASSERT_EQ(r.streams.size(), 2u);
    EXPECT_EQ(r.streams[0].name, "TABPROC");
    EXPECT_EQ(Markers(r.streams[0].ops), std::vector<int>{7});
    EXPECT_EQ(r.streams[1].name, "TABPROCPOST");
    EXPECT_EQ(Markers(r.streams[1].ops), std::vector<int>{8});
    std::vector<xldec::Side> sides = xldec::SummariseSides(r);
    ASSERT_EQ(sides.size(), 4u);
    EXPECT_EQ(sides[0].streams, std::vector<std::string>{"TABPROC"});
    EXPECT_TRUE(sides[1].streams.empty());
    EXPECT_EQ(sides[2].streams, std::vector<std::string>{"TABPROCPOST"});
    EXPECT_TRUE(sides[3].streams.empty());
    EXPECT_EQ(xldec::MarkerList(sides), "1|2||3");
    // The post page takes the tray, paper and media of the page before it.
    EXPECT_NE(sides[1].source, sides[0].source);
    EXPECT_EQ(sides[3].source, sides[0].source);
    EXPECT_EQ(sides[2].source, sides[1].source);
    EXPECT_EQ(sides[2].size, sides[1].size);
    EXPECT_EQ(sides[2].mediaType, sides[1].mediaType);
    // Each stream is removed once it ran, inside its page.
    std::vector<std::string> names = r.Names();
    std::vector<std::string> tab;
    for (size_t i = 0; i < r.ops.size(); ++i) {
        const std::string& n = names[i];
        if (n == "ExecStream" || n == "RemoveStream") {
            tab.push_back(n + " " + r.ops[i].At(0x8B).Text());
        } else if (n == "BeginPage" || n == "EndPage") {
            tab.push_back(n);
        }
    }
    std::vector<std::string> expected = {
        "BeginPage", "ExecStream TABPROC",     "RemoveStream TABPROC",     "EndPage", "BeginPage", "EndPage",
        "BeginPage", "ExecStream TABPROCPOST", "RemoveStream TABPROCPOST", "EndPage", "BeginPage", "EndPage"};
    EXPECT_EQ(tab, expected);
}

TEST_P(TabPaperDcTest, AKeptPagePrintsBeforeTheNextPage) {
    // Page 1 keeps a page of marker 9 for post replay; it prints on its own before page 2.
    auto draw = [](HDC hdc, int p) {
        if (p == 0) {
            Flag(hdc, 0x20014, 1);
            EXPECT_EQ(ExtEscape(hdc, 0x30012, 0, nullptr, 0, nullptr), 1);
            Marker(hdc, 8);
            EXPECT_EQ(ExtEscape(hdc, 0x30013, 0, nullptr, 0, nullptr), 1);
        }
    };
    xldec::Result r = TabJob(Devmode(), 2, draw, [](HDC, int) {});
    ASSERT_TRUE(r.ok) << r.error;
    CheckFrame(r, 3);
    EXPECT_EQ(xldec::MarkerList(xldec::SummariseSides(r)), "1|9|2");
}

} // namespace
