// A job that changes its settings between pages through ResetDC, printed through the installed Q8450N: the
// job stays one job and one session, an open N-up sheet is kept or ended by what changed, the new DEVMODE
// brings only its page settings, and the user's output method is read again from the user's key.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framing_fixture.hpp"
#include "pjlreader.h"
#include "sheetsummary.h"

namespace {

using namespace framingtest;
using Bytes = std::vector<BYTE>;
using Edit = std::function<void(DEVMODEW*, OEMDEV*)>;

// Used both as the buffer size and as the byte count asked for. It has to cover every offset the
// tests read; the furthest block starts at 31988 and is 4472 bytes long, so it ends at 36460.
constexpr int kContextSize = 36464;
// Adding offsetof(OEMDEV, member) to this gives a field's place in the context, which lets the
// tests compare private parts byte by byte.
constexpr size_t kOem = 232;         // the job's private part in the context
constexpr size_t kPageSides = 28372; // the page-side counter
constexpr size_t kOutputSides = 28368;

// Copies instead of casting, so an offset needs no alignment for T. Nothing checks the range:
// offset + sizeof(T) must stay within the buffer.
template <typename T> T At(const Bytes& b, size_t offset) {
    T v;
    memcpy(&v, b.data() + offset, sizeof(v));
    return v;
}

// The width carries the page number: page 0 is one step wide and page 2 three steps. That is how
// the decoded output tells which page landed where, and why 0-based pages show up as "1,2,3".
void DrawMarker(HDC hdc, int p) {
    PatBlt(hdc, 300, 300, (p + 1) * xldec::kMarkerStep, xldec::kMarkerHeight, BLACKNESS);
}

// Takes a snapshot through an escape that must return 1. A failure is recorded but does not stop
// the test, and the bytes not written stay zero.
Bytes ContextOf(HDC hdc) {
    Bytes b(kContextSize);
    EXPECT_EQ(ExtEscape(hdc, 0x10001, 0, nullptr, kContextSize, reinterpret_cast<LPSTR>(b.data())), 1);
    return b;
}

// Joins two edits into one, b after a, so b wins where both set the same field. Either may be
// empty, which lets a table of cases use nullptr for "no edit". The edits are captured by value
// because the result outlives the call.
Edit Both(Edit a, Edit b) {
    return [a, b](DEVMODEW* d, OEMDEV* o) {
        if (a) {
            a(d, o);
        }
        if (b) {
            b(d, o);
        }
    };
}

// An nNup of 2 gives four pages a sheet and 1 gives two, as the "4-up to 2-up" case relies on.
// Layout and border are set explicitly so that a test changing one of them starts from a known
// value.
Edit FourUp() {
    return [](DEVMODEW*, OEMDEV* o) {
        o->bNup = 1;
        o->nNup = 2;
        o->nPageLayout = 0;
        o->bNupBorder_ui = 0;
    };
}

// The dmFields bit has to go with the value: a DEVMODE member counts only when its bit is set. The
// private part is left alone here.
void Landscape(DEVMODEW* d, OEMDEV*) {
    d->dmFields |= DM_ORIENTATION;
    d->dmOrientation = DMORIENT_LANDSCAPE;
}

void Letter(DEVMODEW* d, OEMDEV*) {
    d->dmFields |= DM_PAPERSIZE;
    d->dmPaperSize = DMPAPER_LETTER;
}

// A tray and a media type of the description, in both parts of the DEVMODE (the public one wins when it
// names a listed value).
Edit Tray(SHORT id) {
    return [id](DEVMODEW* d, OEMDEV* o) {
        d->dmFields |= DM_DEFAULTSOURCE;
        d->dmDefaultSource = id;
        o->nDefaultSource = id;
    };
}
Edit Media(SHORT id) {
    return [id](DEVMODEW* d, OEMDEV* o) {
        d->dmFields |= DM_MEDIATYPE;
        d->dmMediaType = static_cast<DWORD>(id);
        o->nMediaType = id;
    };
}

// DMDUP_VERTICAL is 2, so the public and private parts carry the same value.
void Duplex(DEVMODEW* d, OEMDEV* o) {
    d->dmFields |= DM_DUPLEX;
    d->dmDuplex = DMDUP_VERTICAL;
    o->nDuplex = 2;
}

// Each print overwrites before_, after_, job_ and result_, so a test that prints twice must check
// or save the first outcome before starting the second.
class ResetDcTest : public FramingTest {
protected:
    // Prints pages with the first DEVMODE; before page p (0-based) of resets the DC is reset to that
    // DEVMODE. The contexts just before and just after each reset are kept.
    std::string PrintWithResets(const Bytes& dm, int pages, const std::map<int, Bytes>& resets) {
        // Emptied for each print, so that index 0 is the first reset of the latest job even when a
        // test prints in a loop.
        before_.clear();
        after_.clear();
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
        EXPECT_NE(hdc, nullptr) << GetLastError();
        // With no DC there is nothing to print, and job_ and result_ keep what they held before.
        if (hdc == nullptr) {
            return {};
        }
        DOCINFOW di{sizeof(DOCINFOW), u"resetdc", u"C:\\Output\\resetdc.prn", nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &di), 0) << GetLastError();
        for (int p = 0; p < pages; ++p) {
            auto it = resets.find(p);
            if (it != resets.end()) {
                // Runs ahead of the snapshot, so what the hook sends by escape already shows in
                // before_.
                if (beforeReset_) {
                    beforeReset_(hdc);
                }
                before_.push_back(ContextOf(hdc));
                // ResetDC is only possible between EndPage and the next StartPage, hence its place
                // at the top of the loop. On success it returns the same handle, which the
                // remaining pages go on using.
                EXPECT_EQ(ResetDCW(hdc, reinterpret_cast<const DEVMODEW*>(it->second.data())), hdc)
                    << GetLastError();
                after_.push_back(ContextOf(hdc));
            }
            EXPECT_GT(StartPage(hdc), 0);
            DrawMarker(hdc, p);
            EXPECT_GT(EndPage(hdc), 0);
        }
        EXPECT_GT(EndDoc(hdc), 0) << GetLastError();
        DeleteDC(hdc);
        // The file is read only after EndDoc and DeleteDC, when the job has been written to its
        // end.
        job_ = testkit::ReadHostFile(Machine().Host(u"C:\\Output\\resetdc.prn"));
        result_ = DecodeJob(job_);
        EXPECT_TRUE(result_.ok) << result_.error;
        return job_;
    }
    // Each reset gets a whole DEVMODE built from its own edit, not a change on top of the first
    // one. Settings meant to stay must be repeated, as in Both(FourUp(), Landscape).
    std::vector<xldec::Side> Sides(const Edit& first, int pages, const std::map<int, Edit>& resets) {
        std::map<int, Bytes> dms;
        for (const auto& [p, edit] : resets) {
            dms[p] = Devmode(edit);
        }
        PrintWithResets(Devmode(first), pages, dms);
        return xldec::SummariseSides(result_);
    }
    // The context of a DC made with a DEVMODE and nothing else.
    Bytes FreshContext(const Bytes& dm) {
        // Gives the driver's own reading of a DEVMODE with no job behind it, the reference against
        // which a merged context is compared.
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
        EXPECT_NE(hdc, nullptr);
        Bytes b = ContextOf(hdc);
        DeleteDC(hdc);
        return b;
    }
    // The comparison adds 0 or 1 for each operator, so a name that does not occur gives 0.
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& op : result_.ops) {
            n += op.name == name;
        }
        return n;
    }
    // The path holds the queue name, so the setting is kept per user and per queue. Callers open
    // it under HKEY_CURRENT_USER.
    std::u16string UserKey() const {
        return u"Software\\ORVANTE\\ORVANTE Q8450N PCL XL\\" + queue_ + u"\\OutputMethod";
    }

    // Builds one entry by hand: the count 1 at byte 0, the name from byte 4 and the value "1" from
    // byte 36. Copying at most 31 characters into a zeroed buffer leaves each text terminated.
    void StoreFixSetting(const char* key) {
        Bytes fix(452);
        DWORD n = 1;
        memcpy(fix.data(), &n, 4);
        strncpy(reinterpret_cast<char*>(fix.data()) + 4, key, 31);
        strncpy(reinterpret_cast<char*>(fix.data()) + 36, "1", 31);
        // The flag is raised just for opening the printer with full access and writing its data,
        // then lowered so that the job prints without it.
        Machine().Set("admin", "1");
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(queue_.data(), &h, &defaults));
        EXPECT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"DD-FixSetting"), REG_BINARY, fix.data(),
                                  static_cast<DWORD>(fix.size())),
                  0u);
        ClosePrinter(h);
        Machine().Set("admin", "0");
    }

    // Empty unless a test sets it; it then runs before every reset of each later print until it is
    // replaced.
    std::function<void(HDC)> beforeReset_;
    // Entries with the same index belong to the same reset.
    std::vector<Bytes> before_, after_;
    std::string job_;
    xldec::Result result_;
};

TEST_F(ResetDcTest, AnOrientationChangeKeepsTheOpenFourUpSheet) {
    // The reset comes before page index 1, when one of the four cells is filled. The second edit
    // repeats FourUp, so orientation is the only difference.
    auto sides = Sides(FourUp(), 3, {{1, Both(FourUp(), Landscape)}});
    ASSERT_EQ(xldec::MarkerList(sides), "1,2,3") << result_.Listing();
    // The second page goes into the second cell, turned onto the portrait sheet.
    const auto& p = sides[0].pages;
    EXPECT_LT(p[0].x, p[1].x);
    EXPECT_EQ(p[0].rotation, 0);
    EXPECT_NE(p[1].rotation, 0);
    // All three pages share one sheet side, so the reset must not have opened another.
    EXPECT_EQ(Count("BeginPage"), 1);
}

TEST_F(ResetDcTest, APaperChangeEndsAPartlyFilledSheet) {
    // The reset comes before page index 3, with three of four cells filled. In the marker list a
    // comma joins pages of one side and a bar starts a new side, so "1,2,3|4" shows the sheet
    // ended early.
    auto sides = Sides(FourUp(), 4, {{3, Both(FourUp(), Letter)}});
    ASSERT_EQ(xldec::MarkerList(sides), "1,2,3|4") << result_.Listing();
    EXPECT_EQ(sides[0].size, "2"); // eA4Paper
    EXPECT_EQ(sides[1].size, "0"); // eLetterPaper
    ASSERT_EQ(after_.size(), 1u);
    EXPECT_EQ(At<DWORD>(after_[0], 14944), At<DWORD>(before_[0], 14944)); // the job id
    // Without this, two ids of zero would pass as an unchanged job id.
    EXPECT_NE(At<DWORD>(after_[0], 14944), 0u);
    // The Letter job printed next overwrites job_ and result_, so the first job is set aside here
    // and decoded again afterwards.
    std::string job = job_;
    // The next page starts the new sheet in its first cell, as the first page of a Letter job does.
    auto letter = Sides(Both(FourUp(), Letter), 1, {});
    ASSERT_EQ(letter.size(), 1u);
    EXPECT_DOUBLE_EQ(sides[1].pages[0].x, letter[0].pages[0].x);
    EXPECT_DOUBLE_EQ(sides[1].pages[0].y, letter[0].pages[0].y);
    job_ = job;
    result_ = DecodeJob(job_);
    // One job: one PJL job, one job id, one session.
    pjldec::Job whole = pjldec::ReadJob(Bytes(job_.begin(), job_.end()));
    ASSERT_TRUE(whole.ok) << whole.error;
    int jobs = 0;
    for (const auto& line : whole.header) {
        jobs += line.command == "JOB";
    }
    EXPECT_EQ(jobs, 1);
    EXPECT_EQ(Count("BeginSession"), 1);
    EXPECT_EQ(Count("EndSession"), 1);
    CheckFrame(result_, 2);
}

// Not every difference ends the sheet: "1,2" means the second page joined the open one, "1|2" that
// it began another. Layout 0 to 2 and binding 1 to 3 keep it, while 0 to 1 and 8 to 9 end it.
TEST_F(ResetDcTest, WhatCountsAsAChangeOfTheSheet) {
    struct Case {
        const char* name;
        Edit before, after;
        const char* sides;
    } cases[] = {
        {"tray 1 to tray 2, the same paper", Tray(257), Tray(258), "1|2"},
        {"page layout 0 to 2", [](DEVMODEW*, OEMDEV* o) { o->nPageLayout = 0; },
         [](DEVMODEW*, OEMDEV* o) { o->nPageLayout = 2; }, "1,2"},
        {"page layout 0 to 1", [](DEVMODEW*, OEMDEV* o) { o->nPageLayout = 0; },
         [](DEVMODEW*, OEMDEV* o) { o->nPageLayout = 1; }, "1|2"},
        {"binding 1 to 3", [](DEVMODEW*, OEMDEV* o) { o->nBinding = 1; },
         [](DEVMODEW*, OEMDEV* o) { o->nBinding = 3; }, "1,2"},
        {"binding 8 to 9", [](DEVMODEW*, OEMDEV* o) { o->nBinding = 8; },
         [](DEVMODEW*, OEMDEV* o) { o->nBinding = 9; }, "1|2"},
        {"plain paper to media type 256", Media(257), Media(256), "1,2"},
        {"plain to thick paper", Media(257), Media(259), "1|2"},
        {"4-up to 2-up", nullptr, [](DEVMODEW*, OEMDEV* o) { o->nNup = 1; }, "1|2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // c.before goes into both DEVMODEs, so c.after is the only difference at the reset. In the
        // last case nNup is 2 for the first page and 1 for the second.
        auto sides = Sides(Both(FourUp(), c.before), 2, {{1, Both(Both(FourUp(), c.before), c.after)}});
        EXPECT_EQ(xldec::MarkerList(sides), c.sides) << result_.Listing();
    }
}

TEST_F(ResetDcTest, APaperChangeOnAnOddSideCountsABlankBack) {
    Sides(Duplex, 2, {{1, Both(Duplex, Letter)}});
    ASSERT_EQ(after_.size(), 1u);
    // One printed side, then the blank back the change leaves: the next page starts a new sheet.
    EXPECT_EQ(At<LONG>(before_[0], kPageSides), 1);
    EXPECT_EQ(At<LONG>(after_[0], kPageSides), 2);
    // Compared with its value before the reset, so only the step of one for the blank back
    // matters, not where the counter stood.
    EXPECT_EQ(At<LONG>(after_[0], kOutputSides), At<LONG>(before_[0], kOutputSides) + 1);
    // A change of no sheet setting counts nothing.
    Sides(Duplex, 2, {{1, Both(Duplex, [](DEVMODEW*, OEMDEV* o) { o->nScale = 90; })}});
    // after_ now belongs to the second print; its count stays at the one printed side.
    EXPECT_EQ(At<LONG>(after_[0], kPageSides), 1);
}

// The private-part fields a new DEVMODE brings into a job that goes on, by name.
struct Span {
    // Covers the bytes from offset up to, but not including, offset + size.
    size_t offset, size;
};
// Takes position and length from the structure itself, so the table follows any change in its
// layout.
#define FIELD(m)                                                                                             \
    Span {                                                                                                   \
        offsetof(OEMDEV, m), sizeof(OEMDEV::m)                                                               \
    }
// The order has no meaning. A field left out is held to the opposite rule, that the job keeps its
// old bytes, so the table must match the merge in both directions.
const Span kTableFields[] = {
    FIELD(nPaperSize),
    FIELD(sizPaper),
    FIELD(nOutPaperSize),
    FIELD(sizOutPaper),
    FIELD(nMediaType),
    FIELD(nDefaultSource),
    FIELD(nOrientation),
    FIELD(nScale),
    FIELD(nBinding),
    FIELD(bBinding),
    FIELD(bBindingSame),
    FIELD(byBindingUnit),
    FIELD(nBindingUp),
    FIELD(nBindingDown),
    FIELD(nBindingUp_Inch),
    FIELD(nBindingDown_Inch),
    FIELD(nBindingMode),
    FIELD(bNup),
    FIELD(nNup),
    FIELD(nDuplex),
    FIELD(bRotate180),
    FIELD(nPageLayout),
    FIELD(bPageBorder),
    FIELD(bImgShift),
    FIELD(byImageShiftUnit),
    FIELD(nFrontImgShiftX),
    FIELD(nFrontImgShiftY),
    FIELD(nBackImgShiftX),
    FIELD(nBackImgShiftY),
    FIELD(nFrontImgShiftX_Inch),
    FIELD(nFrontImgShiftY_Inch),
    FIELD(nBackImgShiftX_Inch),
    FIELD(nBackImgShiftY_Inch),
    FIELD(bWmk),
    FIELD(wWmkListPos),
    FIELD(WmkInfo),
};
#undef FIELD

// Padding between fields belongs to no span and so counts as outside the table.
bool InTable(size_t offset) {
    for (const Span& s : kTableFields) {
        if (offset >= s.offset && offset < s.offset + s.size) {
            return true;
        }
    }
    return false;
}

// Page settings of every group, and settings of the job that a page does not change.
void ManyChanges(DEVMODEW* d, OEMDEV* o) {
    Letter(d, o);
    Landscape(d, o);
    o->nScale = 80;
    // This field is not in kTableFields, so the job must keep its old value even though nScale
    // next to it comes across.
    o->bScaleAuto = 0;
    Media(259)(d, o);
    o->nBinding = 2;
    o->bBinding = 1;
    o->nBindingUp = 50;
    o->bPageBorder = 1;
    o->bImgShift = 1;
    o->nFrontImgShiftX = 30;
    o->nBackImgShiftY = -20;
    o->bRotate180 = 1;
    // Not page settings: the job keeps its own.
    o->nColorMode = o->nColorMode == 1 ? 2 : 1;
    // This and its neighbours are derived from the current value, so they differ from the job's
    // whatever the default is. The ratio may wrap from 255 to 0 and still differs.
    o->bCollate = !o->bCollate;
    o->nJpegCompressRatio = static_cast<BYTE>(o->nJpegCompressRatio + 1);
    memcpy(o->szJobName, u"other", sizeof(u"other"));
}

// Compares three readings: the job before the reset, the job after it, and a fresh DC made with
// the new DEVMODE. Table bytes must match the fresh one, the others the old one.
TEST_F(ResetDcTest, AJobThatGoesOnTakesOnlyThePageSettingsOfTheNewDevmode) {
    Bytes dm2 = Devmode(ManyChanges);
    Bytes fresh = FreshContext(dm2);
    PrintWithResets(Devmode(), 2, {{1, dm2}});
    ASSERT_EQ(after_.size(), 1u);
    const Bytes& old = before_[0];
    const Bytes& merged = after_[0];
    size_t fromNew = 0;
    for (size_t i = 0; i < sizeof(OEMDEV); ++i) {
        if (i == offsetof(OEMDEV, nOutputMethod)) {
            continue; // read again from the user's key (below)
        }
        BYTE m = merged[kOem + i];
        if (InTable(i)) {
            EXPECT_EQ(m, fresh[kOem + i]) << "table field byte " << i;
            // Counts table bytes that really changed; otherwise a merge that did nothing could
            // pass if old and new happened to agree.
            fromNew += m != old[kOem + i];
        } else {
            EXPECT_EQ(m, old[kOem + i]) << "byte " << i << " is not a page setting";
        }
    }
    EXPECT_GT(fromNew, 6u);
    // The settings outside the table did differ in the new DEVMODE.
    EXPECT_NE(fresh[kOem + offsetof(OEMDEV, nColorMode)], old[kOem + offsetof(OEMDEV, nColorMode)]);
    // If these were equal, the checks that the job keeps its own values would prove nothing.
    EXPECT_NE(fresh[kOem + offsetof(OEMDEV, szJobName)], old[kOem + offsetof(OEMDEV, szJobName)]);
}

TEST_F(ResetDcTest, AResetBeforeTheFirstPageMergesNothing) {
    Bytes dm2 = Devmode(ManyChanges);
    Bytes fresh = FreshContext(dm2);
    // The reset at index 0 falls after StartDoc but before the first StartPage. The whole private
    // part of the new DEVMODE is then taken, including the job settings a later reset would leave
    // alone.
    PrintWithResets(Devmode(), 1, {{0, dm2}});
    ASSERT_EQ(after_.size(), 1u);
    for (size_t i = 0; i < sizeof(OEMDEV); ++i) {
        if (i != offsetof(OEMDEV, nOutputMethod)) {
            ASSERT_EQ(after_[0][kOem + i], fresh[kOem + i]) << "byte " << i;
        }
    }
    auto sides = xldec::SummariseSides(result_);
    ASSERT_EQ(sides.size(), 1u);
    EXPECT_EQ(sides[0].size, "0"); // eLetterPaper
    EXPECT_EQ(Count("BeginSession"), 1);
}

TEST_F(ResetDcTest, TheOutputMethodIsReadAgainFromTheUsersKeyInEitherForm) {
    const BYTE kDefault = 0; // "NormalPrint", the default of the description's JobRetention list
    // Only a single REG_BINARY byte or a four-byte REG_DWORD is accepted. Any other type or length
    // gives the default, and in every case the value ends up stored as one binary byte.
    struct Case {
        const char* name;
        bool key;
        DWORD type;
        Bytes data;
        BYTE method;       // what the job takes
        Bytes storedAfter; // REG_BINARY afterwards
    } cases[] = {
        {"no key: created with the default", false, REG_NONE, {}, kDefault, {kDefault}},
        {"a key without the value", true, REG_NONE, {}, kDefault, {kDefault}},
        {"one byte as the user-interface core stores it", true, REG_BINARY, {2}, 2, {2}},
        {"a four-byte REG_DWORD, stored again as one byte", true, REG_DWORD, {7, 0, 0, 0}, 7, {7}},
        {"two bytes", true, REG_BINARY, {2, 0}, kDefault, {kDefault}},
        {"empty", true, REG_BINARY, {}, kDefault, {kDefault}},
        {"300 bytes", true, REG_BINARY, Bytes(300, 2), kDefault, {kDefault}},
        {"a REG_DWORD of two bytes", true, REG_DWORD, {2, 0}, kDefault, {kDefault}},
        {"text", true, REG_SZ, {'2', 0, 0, 0}, kDefault, {kDefault}},
        {"eight bytes of REG_QWORD", true, REG_QWORD, {2, 0, 0, 0, 0, 0, 0, 0}, kDefault, {kDefault}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beforeReset_ = [&](HDC hdc) {
            // The job's output method is "Proof and Print", as the user-interface core hands it over.
            std::vector<BYTE> auth(904);
            // Byte 504 of this block arrives as nOutputMethod. 4 differs from every expected
            // result (0, 2 and 7), so a reset that failed to read the key would show.
            auth[504] = 4;
            EXPECT_EQ(ExtEscape(hdc, 0x2000F, static_cast<int>(auth.size()),
                                reinterpret_cast<LPCSTR>(auth.data()), 0, nullptr),
                      1);
            // Clears what the previous case left. The result is ignored because the key may not
            // exist yet.
            RegDeleteKeyW(HKEY_CURRENT_USER, UserKey().c_str());
            if (!c.key) {
                return;
            }
            HKEY h = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, UserKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, &h, nullptr),
                      ERROR_SUCCESS);
            // REG_NONE stands for a key without the value, so nothing is written into it.
            if (c.type != REG_NONE) {
                RegSetValueExW(h, u"OutputMethodValue", 0, c.type, c.data.data(),
                               static_cast<DWORD>(c.data.size()));
            }
            RegCloseKey(h);
        };
        PrintWithResets(Devmode(), 2, {{1, Devmode()}});
        ASSERT_EQ(after_.size(), 1u);
        ASSERT_EQ(before_[0][kOem + offsetof(OEMDEV, nOutputMethod)], 4);
        EXPECT_EQ(after_[0][kOem + offsetof(OEMDEV, nOutputMethod)], c.method);
        HKEY h = nullptr;
        // Opening must succeed even in the case that began without a key, which shows that the
        // reset created it.
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, UserKey().c_str(), 0, KEY_READ, &h), ERROR_SUCCESS);
        // Larger than the 300-byte case, so a value left unreplaced would be read whole and fail
        // the comparison instead of the query.
        BYTE ab[512] = {};
        DWORD type = 0, cb = sizeof(ab);
        EXPECT_EQ(RegQueryValueExW(h, u"OutputMethodValue", nullptr, &type, ab, &cb), ERROR_SUCCESS);
        RegCloseKey(h);
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(Bytes(ab, ab + cb), c.storedAfter);
    }
}

TEST_F(ResetDcTest, AFixedOutputMethodIsKept) {
    StoreFixSetting("OutputMethod");
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, UserKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &h, nullptr),
              ERROR_SUCCESS);
    // A single binary byte is a form the reset would normally accept, so only the fixed setting
    // can keep it out.
    BYTE two = 2;
    RegSetValueExW(h, u"OutputMethodValue", 0, REG_BINARY, &two, 1);
    RegCloseKey(h);
    PrintWithResets(Devmode(), 2, {{1, Devmode()}});
    ASSERT_EQ(after_.size(), 1u);
    EXPECT_EQ(after_[0][kOem + offsetof(OEMDEV, nOutputMethod)],
              before_[0][kOem + offsetof(OEMDEV, nOutputMethod)]);
    // Equality alone would also hold if the job had already been using 2; this rules that out.
    EXPECT_NE(after_[0][kOem + offsetof(OEMDEV, nOutputMethod)], 2);
}

// The job data the user-interface core hands over with private escapes goes on with the job.
TEST_F(ResetDcTest, TheEscapesJobDataGoesOnWithTheJob) {
    auto esc = [](HDC hdc, ULONG code, const Bytes& in) {
        EXPECT_EQ(ExtEscape(hdc, static_cast<int>(code), static_cast<int>(in.size()),
                            reinterpret_cast<LPCSTR>(in.data()), 0, nullptr),
                  1)
            << std::hex << code;
    };
    // Fills with a step of 7, cut to a byte: seed 3 gives 4, 11, 18. The differing seeds make a
    // block that lands in the wrong place visible.
    auto pattern = [](size_t n, BYTE seed) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i) {
            b[i] = static_cast<BYTE>(seed + i * 7 + 1);
        }
        return b;
    };
    Bytes jobId = pattern(27, 3), date = pattern(9, 5), middle = pattern(4472, 9);
    // The last byte of both blocks is zeroed so that each ends as a terminated text.
    jobId.back() = 0;
    date.back() = 0;
    Bytes messages(9204);
    DWORD marked = 1;
    // The block is 13 items of 708 bytes, 9204 in all, with each item's mark at byte 704. Only
    // item 0 is marked.
    memcpy(messages.data() + 708 * 0 + 704, &marked, 4); // the watermark item
    beforeReset_ = [&](HDC hdc) {
        esc(hdc, 0x20004, {0x11, 0x22, 0x33, 0x44}); // the kept value
        esc(hdc, 0x20011, {5, 0, 0, 0});             // the first tab flag
        esc(hdc, 0x30007, jobId);
        esc(hdc, 0x30011, date);
        esc(hdc, 0x70001, {'A', 0, 'B', 0, 'C', 0}); // the short text
        esc(hdc, 0x40005, middle);
        esc(hdc, 0x3001A, messages);
        Bytes auth(904);
        auth[0] = 2; // the user type
        esc(hdc, 0x2000F, auth);
    };
    Bytes watermarked = Devmode([](DEVMODEW*, OEMDEV* o) { o->bWmk = 1; });
    PrintWithResets(Devmode(), 2, {{1, watermarked}});
    ASSERT_EQ(after_.size(), 1u);
    const Bytes& a = after_[0];
    // The bytes 11 22 33 44 read as a little-endian DWORD.
    EXPECT_EQ(At<DWORD>(a, 28420), 0x44332211u);
    EXPECT_EQ(At<DWORD>(a, 28440), 5u);
    EXPECT_EQ(Bytes(a.begin() + 28478, a.begin() + 28478 + 27), jobId);
    EXPECT_EQ(Bytes(a.begin() + 29596, a.begin() + 29596 + 9), date);
    EXPECT_EQ(Bytes(a.begin() + 29960, a.begin() + 29966), Bytes({'A', 0, 'B', 0, 'C', 0}));
    EXPECT_EQ(Bytes(a.begin() + 31988, a.begin() + 31988 + 4472), middle);
    EXPECT_EQ(a[kOem + offsetof(OEMDEV, nUserAuthMode)], 2);
    // The marks of the carried job messages switch the new DEVMODE's watermark off.
    EXPECT_EQ(a[kOem + offsetof(OEMDEV, bWmk)], 0);
    // The control: without the carried messages the same DEVMODE keeps its watermark on, so the 0
    // above comes from the mark.
    EXPECT_EQ(FreshContext(watermarked)[kOem + offsetof(OEMDEV, bWmk)], 1);
    EXPECT_EQ(Count("BeginSession"), 1);
}

TEST_F(ResetDcTest, AJobThatFailedBeforeTheResetStillReportsItsFailure) {
    // The user's temporary folder cannot take the store of a job that must be captured.
    WCHAR folder[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    std::string host = Machine().Host(folder);
    // Mode 0500 lets the owner list and enter the folder but not create files in it.
    ASSERT_EQ(::chmod(host.c_str(), 0500), 0);
    // This setting is what makes the job one that must be captured, and so one that needs the
    // temporary folder.
    auto stopBlank = [](DEVMODEW*, OEMDEV* o) { o->bStopBlankPaper = 1; };
    std::vector<BYTE> dm = Devmode(stopBlank);
    HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di{sizeof(DOCINFOW), u"resetdc", u"C:\\Output\\failed.prn", nullptr, 0};
    EXPECT_GT(StartDocW(hdc, &di), 0);
    // Page results are left unchecked, since the failure may already show here; the test asks only
    // for what EndDoc reports.
    StartPage(hdc);
    DrawMarker(hdc, 0);
    EndPage(hdc);
    // The reset itself must still succeed, and it must not wipe out the failure recorded earlier.
    EXPECT_EQ(ResetDCW(hdc, reinterpret_cast<const DEVMODEW*>(dm.data())), hdc);
    StartPage(hdc);
    DrawMarker(hdc, 1);
    EndPage(hdc);
    // Cleared so that a non-zero error afterwards can only come from EndDoc.
    SetLastError(0);
    int rc = EndDoc(hdc);
    // Read at once, before DeleteDC or the clean-up can replace it.
    DWORD dwError = GetLastError();
    DeleteDC(hdc);
    ::chmod(host.c_str(), 0700);
    EXPECT_LE(rc, 0);
    EXPECT_NE(dwError, 0u);
}

} // namespace
