// Captured jobs composed at the end of the document, through the installed Q8450N: dropped blank pages,
// driver-made collated copies with their blank backs, covers, and jobs whose composition fails.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <winplat/hooks.hpp>

#include "framing_fixture.hpp"
#include "pjlreader.h"
#include "sheetsummary.h"

namespace {

using namespace framingtest;

// Page p (0-based) draws the marker of number p + 1, except the pages listed as blank.
auto Markers(std::vector<int> blank = {}) {
    // The list is captured by value because the callback runs later, inside Print. A page found in
    // it returns before drawing, so it leaves no marks at all.
    return [blank](HDC hdc, int p) {
        for (int b : blank) {
            if (b == p) {
                return;
            }
        }
        // The page number is carried by the bar's width: page 0 draws one kMarkerStep and page 2
        // draws three. This lets the tests tell from the decoded job which page landed where.
        PatBlt(hdc, 300, 300, (p + 1) * xldec::kMarkerStep, xldec::kMarkerHeight, BLACKNESS);
    };
}

// Sides serves jobs that must succeed and PrintFailingAt those that must fail. Both leave the
// printed bytes in job_, but PrintFailingAt does not touch result_, so the failure tests decode
// job_ themselves.
class ComposeTest : public FramingTest {
protected:
    // Prints, decodes and summarises one job. A decoding error is recorded with EXPECT, as ASSERT
    // cannot be used in a function that returns a value, so the caller goes on with whatever sides
    // were decoded.
    std::vector<xldec::Side> Sides(const std::function<void(DEVMODEW*, OEMDEV*)>& edit, int pages,
                                   std::vector<int> blank = {}) {
        job_ = Print(Devmode(edit), pages, Markers(blank));
        result_ = DecodeJob(job_);
        EXPECT_TRUE(result_.ok) << result_.error;
        return xldec::SummariseSides(result_);
    }
    // Prints with a hook on the layer's allocations during EndDoc; returns EndDoc's result and last error.
    int PrintFailingAt(const std::vector<BYTE>& dm, int pages, const std::function<bool(size_t)>& fail,
                       DWORD* pdwError) {
        // The job is driven by hand here because the allocation hook has to surround EndDoc alone,
        // after the pages are drawn.
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
        EXPECT_NE(hdc, nullptr);
        DOCINFOW di{sizeof(DOCINFOW), u"compose", u"C:\\Output\\compose.prn", nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &di), 0);
        for (int p = 0; p < pages; ++p) {
            StartPage(hdc);
            Markers()(hdc, p);
            EndPage(hdc);
        }
        // Installed after the last EndPage, so allocations made while recording pages are neither
        // refused nor counted by fail.
        winplat::SetAllocationFailureHook([fail](const char*, size_t cb) { return fail(cb); });
        // Cleared first, so that a nonzero value read after EndDoc cannot be left over from an
        // earlier call.
        SetLastError(0);
        int rc = EndDoc(hdc);
        *pdwError = GetLastError();
        // The last error is read before this line because later calls may overwrite it. The hook
        // has to be gone before returning: fail may refer to locals of the calling test, and
        // DeleteDC should get its memory normally.
        winplat::SetAllocationFailureHook({});
        DeleteDC(hdc);
        job_ = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\compose.prn"));
        return rc;
    }
    std::string job_;
    xldec::Result result_;
};

// Applies a and then b to the same structures, so b wins where both write a field. The functions
// are held by value and outlive this call.
auto Settings(std::function<void(DEVMODEW*, OEMDEV*)> a, std::function<void(DEVMODEW*, OEMDEV*)> b) {
    return [a, b](DEVMODEW* d, OEMDEV* o) {
        a(d, o);
        b(d, o);
    };
}

// Also the tests' way of getting a captured job: the same settings without this flag print live,
// which is what the comparisons rely on.
void StopBlank(DEVMODEW*, OEMDEV* o) {
    o->bStopBlankPaper = 1;
}

// With bNup on, the nNup value 1 means two pages a side: three pages come out as "1,2|3".
void TwoUp(DEVMODEW*, OEMDEV* o) {
    o->bNup = 1;
    o->nNup = 1;
    o->nPageLayout = 0;
    o->bNupBorder_ui = 0;
}

// The choice is written both to the public DEVMODE and to the driver's own fields so that the two
// agree. dmDuplex counts only with its bit in dmFields, which is ORed in to keep bits set by other
// edits.
void Duplex(DEVMODEW* d, OEMDEV* o) {
    d->dmFields |= DM_DUPLEX;
    d->dmDuplex = DMDUP_VERTICAL;
    o->nDuplex = 2;
}

// Copies and collation are set in both structures, as in Duplex. Combine it through Settings,
// since it leaves the duplex fields alone.
void ThreeCollated(DEVMODEW* d, OEMDEV* o) {
    d->dmFields |= DM_COPIES | DM_COLLATE;
    d->dmCopies = 3;
    d->dmCollate = DMCOLLATE_TRUE;
    o->nCopies = 3;
    o->bCollate = 1;
}

TEST_F(ComposeTest, BlankPagesAreDroppedAndLeaveNoSide) {
    auto sides = Sides(StopBlank, 4, {1, 3});
    // In a marker list "|" separates sides and "," separates pages on one side. Blanks are given
    // 0-based, so leaving out 1 and 3 drops the second and fourth pages and keeps markers 1 and 3.
    EXPECT_EQ(xldec::MarkerList(sides), "1|3") << result_.Listing();
    CheckFrame(result_, 2);
    // The job reads whole: header, one session, trailer.
    pjldec::Job whole = pjldec::ReadJob(std::vector<uint8_t>(job_.begin(), job_.end()));
    EXPECT_TRUE(whole.ok) << whole.error;
}

TEST_F(ComposeTest, ACapturedNupJobPlacesItsPagesAsTheLiveOne) {
    auto live = Sides(TwoUp, 3);
    auto captured = Sides(Settings(TwoUp, StopBlank), 3);
    ASSERT_EQ(xldec::MarkerList(live), "1,2|3");
    ASSERT_EQ(xldec::MarkerList(captured), xldec::MarkerList(live)) << result_.Listing();
    // The equal marker lists asserted above guarantee the same sides and pages in both jobs, so
    // the indexes into captured stay in range.
    for (size_t s = 0; s < live.size(); s++) {
        EXPECT_EQ(captured[s].orientation, live[s].orientation);
        for (size_t k = 0; k < live[s].pages.size(); k++) {
            EXPECT_DOUBLE_EQ(captured[s].pages[k].x, live[s].pages[k].x) << s << "/" << k;
            EXPECT_DOUBLE_EQ(captured[s].pages[k].y, live[s].pages[k].y) << s << "/" << k;
            EXPECT_DOUBLE_EQ(captured[s].pages[k].scale, live[s].pages[k].scale) << s << "/" << k;
        }
    }
}

TEST_F(ComposeTest, ABlankOnlyJobIsItsSessionAndTrailer) {
    auto sides = Sides(StopBlank, 2, {0, 1});
    // With both pages dropped no side is left, yet the job must still be a well-formed session
    // that both readers accept.
    EXPECT_TRUE(sides.empty());
    CheckFrame(result_, 0);
    pjldec::Job whole = pjldec::ReadJob(std::vector<uint8_t>(job_.begin(), job_.end()));
    EXPECT_TRUE(whole.ok) << whole.error;
}

TEST_F(ComposeTest, CollatedCopiesWithoutStorageArePassesWithBlankBacksBetween) {
    // Three pages take two sheets, with page 3 on a front. Three passes of three pages plus two
    // blank backs make eleven sides.
    auto sides = Sides(Settings(ThreeCollated, Duplex), 3);
    // Each copy ends its half-used sheet with a blank back, except the last.
    EXPECT_EQ(xldec::MarkerList(sides), "1|2|3||1|2|3||1|2|3") << result_.Listing();
    // The copies are already written out as passes, so a side count above 1 would multiply them
    // again.
    for (const auto& s : sides) {
        EXPECT_EQ(s.copies, 1);
    }
}

TEST_F(ComposeTest, UncollatedCopiesAreEveryPagesCopies) {
    auto sides = Sides(Settings(StopBlank,
                                [](DEVMODEW* d, OEMDEV* o) {
                                    d->dmFields |= DM_COPIES;
                                    d->dmCopies = 2;
                                    o->nCopies = 2;
                                    o->bCollate = 0;
                                    d->dmCollate = DMCOLLATE_FALSE;
                                }),
                       2);
    // Here the pages are sent once and the count travels with the side, unlike the collated passes
    // above.
    EXPECT_EQ(xldec::MarkerList(sides), "1|2");
    for (const auto& s : sides) {
        EXPECT_EQ(s.copies, 2);
    }
}

TEST_F(ComposeTest, CoversTakeTheirPagesAndKeepTheirSheets) {
    // In duplex, sides pair up into sheets. For the ten-page case page 9 sits on the front of the
    // fifth sheet, so side 10 is blank; side 11 is the cover's blank inside and page 10 is side
    // 12. In "1|||2" the front cover is 1 with a blank back, and the back cover is a blank inside
    // with 2 outside.
    struct Case {
        const char* name;
        int front, back; // cover modes, 0 off
        bool duplex;
        int pages;
        const char* sides;
    } cases[] = {
        {"front printed on one side, duplex: always a blank back", 2, 0, true, 3, "1||2|3"},
        {"blank front cover", 1, 0, false, 2, "|1|2"},
        {"back printed on one side, duplex: the body ends its sheet, the cover's inside is blank", 0, 2, true,
         10, "1|2|3|4|5|6|7|8|9|||10"},
        {"back on both sides of a two-page job after a one-page front is one printed side", 2, 3, true, 2,
         "1|||2"},
        {"covers left to the printer compose nothing", 4, 5, false, 2, "1|2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sides = Sides(
            [&c](DEVMODEW* d, OEMDEV* o) {
                StopBlank(d, o);
                if (c.duplex) {
                    Duplex(d, o);
                }
                o->bFrontCover = c.front != 0;
                o->nFrontCoverMode = static_cast<BYTE>(c.front);
                o->nFrontCoverTray = 0x7FFF;
                o->bBackCover = c.back != 0;
                o->nBackCoverMode = static_cast<BYTE>(c.back);
                o->nBackCoverTray = 0x7FFF;
            },
            c.pages);
        EXPECT_EQ(xldec::MarkerList(sides), c.sides) << result_.Listing();
    }
}

TEST_F(ComposeTest, BookletsArePaddedToFourAndPrintedInFoldingOrder) {
    // Returns an edit for the given folding order, holding nOrder by value because the parameter
    // is gone when the edit runs.
    auto booklet = [](int nOrder) {
        return [nOrder](DEVMODEW*, OEMDEV* o) {
            o->nDuplex = 3;
            o->nBookletOrder = static_cast<BYTE>(nOrder);
            o->bBookletBorder = 0;
            o->bNup = 0;
        };
    };
    // Eight pages make two sheets of two sides with two cells each, and the numbers on a side add
    // up to 9. Order 2 below swaps the cells of each side.
    EXPECT_EQ(xldec::MarkerList(Sides(booklet(1), 8)), "8,1|2,7|6,3|4,5") << result_.Listing();
    EXPECT_EQ(xldec::MarkerList(Sides(booklet(2), 8)), "1,8|7,2|3,6|5,4");
    // Five pages fill two sheets; the three pads leave their cells empty.
    auto sides = Sides(booklet(1), 5);
    // Padded to eight, the order is still 8,1|2,7|6,3|4,5. Pages 6 to 8 do not exist, which leaves
    // 1, 2 and 3 alone on their sides.
    EXPECT_EQ(xldec::MarkerList(sides), "1|2|3|4,5");
    for (const auto& s : sides) {
        EXPECT_EQ(s.orientation, 1); // two portrait pages side by side on a landscape side
    }
}

// A grid of layouts, sides, copies and page counts, live and captured, checked by what must hold for every
// job: each page printed as often as the copies ask, every sheet closed, and with driver-made copies in
// duplex each copy starting on the front of a sheet.
TEST_F(ComposeTest, GridOfJobsKeepsItsInvariants) {
    // The loops make 48 jobs, and the trace names the combination that failed.
    for (int nup : {0, 1, 2}) {
        for (bool duplex : {false, true}) {
            for (int copies : {1, 2}) {
                for (bool captured : {false, true}) {
                    for (int pages : {1, 3}) {
                        SCOPED_TRACE(testing::Message()
                                     << "nup " << nup << " duplex " << duplex << " copies " << copies
                                     << " captured " << captured << " pages " << pages);
                        auto sides = Sides(
                            [=](DEVMODEW* d, OEMDEV* o) {
                                o->bNup = nup != 0;
                                o->nNup = static_cast<BYTE>(nup != 0 ? nup : 1);
                                o->bNupBorder_ui = 0;
                                o->bStopBlankPaper = captured;
                                if (duplex) {
                                    Duplex(d, o);
                                }
                                d->dmFields |= DM_COPIES | DM_COLLATE;
                                d->dmCopies = static_cast<short>(copies);
                                d->dmCollate = DMCOLLATE_TRUE;
                                o->nCopies = static_cast<WORD>(copies);
                                o->bCollate = 1;
                            },
                            pages);
                        CheckFrame(result_, sides.size());
                        // Indexed by marker number, which starts at 1, so slot 0 stays unused.
                        std::vector<int> printed(static_cast<size_t>(pages) + 1, 0);
                        for (size_t i = 0; i < sides.size(); i++) {
                            for (const auto& pl : sides[i].pages) {
                                // These bounds are asserted because the marker is used as an index
                                // into printed just below.
                                ASSERT_GE(pl.marker, 1);
                                ASSERT_LE(pl.marker, pages);
                                // Adding the side's own count covers both ways of making copies:
                                // one side with a count of 2, or two sides with a count of 1,
                                // gives 2.
                                printed[static_cast<size_t>(pl.marker)] += sides[i].copies;
                                // Checked only where the copies are separate passes. Sides 0 and 1
                                // are the first sheet, so fronts have even indexes: three single
                                // pages in two copies give "1|2|3||1|2|3", the second copy
                                // starting at index 4.
                                if (duplex && copies > 1 && pl.marker == 1 && sides[i].copies == 1) {
                                    EXPECT_EQ(i % 2, 0u) << "a copy starts on a front\n"
                                                         << xldec::MarkerList(sides);
                                }
                            }
                        }
                        for (int m = 1; m <= pages; m++) {
                            EXPECT_EQ(printed[static_cast<size_t>(m)], copies) << "page " << m;
                        }
                    }
                }
            }
        }
    }
}

TEST_F(ComposeTest, AJobWhoseStoreIsRefusedFailsInsteadOfPrintingUncomposed) {
    // The user's temporary folder cannot take the job's store.
    WCHAR folder[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    std::string host = Machine().Host(folder);
    // Without write permission no file can be created in the folder. The mode is restored right
    // after printing, before the checks.
    ASSERT_EQ(::chmod(host.c_str(), 0500), 0);
    DWORD dwError = 0;
    // The hook refuses nothing here, so the folder is the one obstacle put in the job's way.
    int rc = PrintFailingAt(
        Devmode(StopBlank), 2, [](size_t) { return false; }, &dwError);
    ::chmod(host.c_str(), 0700);
    EXPECT_LE(rc, 0);
    EXPECT_NE(dwError, 0u);
    EXPECT_EQ(job_.find("BeginPage"), std::string::npos);
    EXPECT_TRUE(DecodeJob(job_).ops.empty()) << "nothing of the document reaches the printer";
}

TEST_F(ComposeTest, AFailedCompositionStillEndsTheJobAndReportsIt) {
    // The first 64 KB block asked for at the end of the document, then the second: the epilogue record and
    // the replay buffer.
    for (int nth : {1, 2}) {
        SCOPED_TRACE(nth);
        // Restarted for each round. The && counts only requests of exactly 65536 bytes, so nth 2
        // lets the first such block through and refuses the second. If the driver's block size
        // changes, this number must follow, or nothing is refused.
        int seen = 0;
        DWORD dwError = 0;
        int rc = PrintFailingAt(
            Devmode(StopBlank), 2, [&](size_t cb) { return cb == 65536 && ++seen == nth; }, &dwError);
        EXPECT_LE(rc, 0);
        EXPECT_NE(dwError, 0u);
        // Even a failed job must decode cleanly, with its session closed, so that the printer is
        // not left inside an open one.
        xldec::Result r = DecodeJob(job_);
        ASSERT_TRUE(r.ok) << r.error << "\n" << r.Listing();
        std::vector<std::string> names = r.Names();
        ASSERT_GE(names.size(), 2u);
        EXPECT_EQ(names.back(), "EndSession");
        // The search starts after the PCL XL header, because the same escape sequence may also
        // open the job. If the header is missing the search starts at npos and finds nothing,
        // which fails the check too.
        EXPECT_NE(job_.find("\x1B%-12345X", job_.find(") HP-PCL XL")), std::string::npos) << "the trailer";
    }
}

} // namespace

namespace {

using namespace framingtest;

class HostOptionTest : public FramingTest {
protected:
    // Runs `wdrx7t print` with the arguments over a text file of three pages; the exit code, and the job.
    int Run(const std::string& options, std::string* pOutput) {
        std::string text = Machine().Root() + "/three.txt";
        FILE* f = std::fopen(text.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        // The two form feeds split the text into its three pages.
        std::fputs("one\r\n\ftwo\r\n\fthree\r\n", f);
        std::fclose(f);
        std::string log = Machine().Root() + "/print.txt";
        // Paths are quoted for the shell, but options is left bare so that it splits into separate
        // arguments.
        std::string command = std::string(WDRX7T_HOST_EXE) + " print --root '" + Machine().Root() +
                              "' --output 'C:\\Output\\host.prn' " + options + " '" + text + "' > '" + log +
                              "' 2>&1";
        int rc = std::system(command.c_str());
        *pOutput = testkit::ReadHostFile(log);
        // A program ended by a signal gives -1, which matches neither of the exit codes the tests
        // expect.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
};

TEST_F(HostOptionTest, JobOptionsByTheirCommonAndFieldNames) {
    std::string out;
    ASSERT_EQ(Run("-o number-up=2 -o sides=two-sided-long-edge -o nPageLayout=1", &out), 0) << out;
    std::string job = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\host.prn"));
    xldec::Result r = DecodeJob(job);
    // Three pages at two to a side need two sides.
    std::vector<xldec::Operation> pages = CheckFrame(r, 2);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].At(0x28).Int(), 1);                  // a landscape sheet for two portrait pages
    EXPECT_NE(pages[0].Find(0x35), nullptr) << r.Listing(); // DuplexPageMode
}

TEST_F(HostOptionTest, UnknownNamesAndValuesOutOfRangeAreRefused) {
    // Each row checks one piece of the message, so the misspelt nNupp appears twice: once for the
    // wording and once for the name suggested.
    struct Case {
        const char* options;
        const char* message;
    } cases[] = {
        {"-o nNupp=1", "near names: "},   {"-o nNupp=1", "nNup"},
        {"-o nNup=300", "from 0 to 255"}, {"-o number-up=3", "number-up is 1, 2, 4, 6, 9 or 16"},
        {"-o sides=both", "sides is"},    {"-o copies=0", "copies is"},
        {"-o justaname", "NAME=VALUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::string out;
        EXPECT_EQ(Run(c.options, &out), 2);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // A refused option must stop the run before the output file is created.
        EXPECT_FALSE(std::filesystem::exists(Machine().Host(u"C:\\Output\\host.prn")));
    }
    std::string help;
    std::system(
        (std::string(WDRX7T_HOST_EXE) + " print --help > '" + Machine().Root() + "/help.txt'").c_str());
    help = testkit::ReadHostFile(Machine().Root() + "/help.txt");
    EXPECT_NE(help.find("-o number-up="), std::string::npos) << help;
}

} // namespace
