// Captured pages replayed onto sheets through the installed Q8450N: posters whose page is defined once as a
// user stream and shown tile by tile, transparency interleaves, and sheets that a page with other settings
// ends early (the settings changed by ResetDC between pages).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framing_fixture.hpp"
#include "sheetsummary.h"

namespace {

using namespace framingtest;
using Edit = std::function<void(DEVMODEW*, OEMDEV*)>;

void DrawMarker(HDC hdc, int p) {
    PatBlt(hdc, 300, 300, (p + 1) * xldec::kMarkerStep, xldec::kMarkerHeight, BLACKNESS);
}

double Num(const xldec::Value& v, size_t i) {
    return v.real ? v.Real(i) : static_cast<double>(v.Int(i));
}

class ReplayTest : public FramingTest {
protected:
    // Prints pages; before page p of resets the DC is reset to the DEVMODE that edit makes.
    void PrintJob(const Edit& first, int pages, const std::vector<std::pair<int, Edit>>& resets = {}) {
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr,
                            reinterpret_cast<const DEVMODEW*>(Devmode(first).data()));
        ASSERT_NE(hdc, nullptr) << GetLastError();
        horzRes_ = GetDeviceCaps(hdc, HORZRES);
        vertRes_ = GetDeviceCaps(hdc, VERTRES);
        DOCINFOW di{sizeof(DOCINFOW), u"replay", u"C:\\Output\\replay.prn", nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &di), 0) << GetLastError();
        for (int p = 0; p < pages; ++p) {
            for (const auto& [at, edit] : resets) {
                if (at == p) {
                    std::vector<BYTE> dm = Devmode(edit);
                    EXPECT_EQ(ResetDCW(hdc, reinterpret_cast<const DEVMODEW*>(dm.data())), hdc);
                }
            }
            EXPECT_GT(StartPage(hdc), 0);
            DrawMarker(hdc, p);
            EXPECT_GT(EndPage(hdc), 0);
        }
        EXPECT_GT(EndDoc(hdc), 0) << GetLastError();
        DeleteDC(hdc);
        result_ = DecodeJob(testkit::ReadHostFile(Machine().Host(u"C:\\Output\\replay.prn")));
        ASSERT_TRUE(result_.ok) << result_.error;
        sides_ = xldec::SummariseSides(result_);
    }
    std::vector<size_t> Indices(const std::string& name) const {
        std::vector<size_t> out;
        for (size_t i = 0; i < result_.ops.size(); i++) {
            if (result_.ops[i].name == name) {
                out.push_back(i);
            }
        }
        return out;
    }
    // The markers the user streams of the job draw, by stream name: "P1" -> "1".
    std::string StreamMarkers(const std::string& name) const {
        std::string out;
        for (const auto& body : result_.streams) {
            if (body.name != name) {
                continue;
            }
            for (const auto& op : body.ops) {
                if (op.name == "Rectangle") {
                    const auto& box = op.At(0x42);
                    long w = std::lround(Num(box, 2) - Num(box, 0)),
                         h = std::lround(Num(box, 3) - Num(box, 1));
                    if (h == xldec::kMarkerHeight && w % xldec::kMarkerStep == 0) {
                        out += (out.empty() ? "" : ",") + std::to_string(w / xldec::kMarkerStep);
                    }
                }
            }
        }
        return out;
    }
    std::string Streams() const {
        std::string out;
        for (size_t i = 0; i < sides_.size(); i++) {
            out += i != 0 ? "|" : "";
            for (size_t k = 0; k < sides_[i].streams.size(); k++) {
                out += (k != 0 ? "," : "") + sides_[i].streams[k];
            }
        }
        return out;
    }
    xldec::Result result_;
    std::vector<xldec::Side> sides_;
    int horzRes_ = 0, vertRes_ = 0;
};

// Uncollated copies: the printer makes them from each sheet.
void Uncollated(DEVMODEW* d, OEMDEV* o, int copies) {
    d->dmFields |= DM_COPIES | DM_COLLATE;
    d->dmCopies = static_cast<short>(copies);
    d->dmCollate = DMCOLLATE_FALSE;
    o->nCopies = static_cast<WORD>(copies);
    o->bCollate = 0;
}

// Settings, then more of them.
Edit Then(Edit a, Edit more) {
    return [a, more](DEVMODEW* d, OEMDEV* o) {
        a(d, o);
        if (more) {
            more(d, o);
        }
    };
}

Edit Poster(int nNup, int nMarginLine = 0) {
    return [=](DEVMODEW* d, OEMDEV* o) {
        o->bNup = 1;
        o->nNup = static_cast<BYTE>(nNup);
        o->nPosterMarginLine = static_cast<BYTE>(nMarginLine);
        o->bScaleAuto = 0;
        o->nScale = 100;
        Uncollated(d, o, 3);
    };
}

TEST_F(ReplayTest, APosterOfTwoByTwoTilesWithThreeCopiesIsTwelveSheetsOfOneStream) {
    PrintJob(Poster(7), 1);
    ASSERT_EQ(sides_.size(), 4u) << result_.Listing();
    int sheets = 0;
    for (const auto& s : sides_) {
        sheets += s.copies;
    }
    EXPECT_EQ(sheets, 12);
    EXPECT_EQ(Streams(), "P1|P1|P1|P1");
    // Defined once, before the first tile, and removed after the last.
    auto begins = Indices("BeginStream");
    auto removes = Indices("RemoveStream");
    auto ends = Indices("EndPage");
    ASSERT_EQ(begins.size(), 1u);
    ASSERT_EQ(removes.size(), 1u);
    EXPECT_LT(begins[0], Indices("BeginPage")[0]);
    EXPECT_GT(removes[0], ends.back());
    EXPECT_EQ(result_.ops[removes[0]].At(0x8B).Text(), "P1");
    EXPECT_EQ(StreamMarkers("P1"), "1");

    // Each tile: the page twice as large, moved by its tile, then everything outside the tile's window
    // whitened with the even-odd rule.
    size_t side = 0;
    double cw = 0, ch = 0;
    for (size_t i = 0; i < result_.ops.size(); i++) {
        if (result_.ops[i].name != "ExecStream") {
            continue;
        }
        SCOPED_TRACE(side);
        LONG col = static_cast<LONG>(side % 2), row = static_cast<LONG>(side / 2);
        // Before the stream: SetPageScale (2, 2) and SetPageOrigin (-col x cw, -row x ch).
        ASSERT_GE(i, 2u);
        const auto& origin = result_.ops[i - 1];
        const auto& scale = result_.ops[i - 2];
        ASSERT_EQ(origin.name, "SetPageOrigin");
        ASSERT_EQ(scale.name, "SetPageScale");
        EXPECT_DOUBLE_EQ(Num(scale.At(0x2B), 0), 2.0);
        EXPECT_DOUBLE_EQ(Num(scale.At(0x2B), 1), 2.0);
        std::vector<const xldec::Operation*> boxes;
        bool evenOdd = false, white = false;
        for (size_t k = i + 1; k < result_.ops.size() && result_.ops[k].name != "PaintPath"; k++) {
            const auto& op = result_.ops[k];
            if (op.name == "RectanglePath") {
                boxes.push_back(&op);
            } else if (op.name == "SetFillMode") {
                evenOdd = op.At(0x46).Int() == 1;
            } else if (op.name == "SetBrushSource") {
                const xldec::Attribute* rgb = op.Find(0x0B);
                const xldec::Attribute* gray = op.Find(0x09);
                white = (rgb != nullptr && rgb->value.Int(0) == 255 && rgb->value.Int(1) == 255 &&
                         rgb->value.Int(2) == 255) ||
                        (gray != nullptr && gray->value.Int() == 255);
            }
        }
        EXPECT_TRUE(evenOdd);
        EXPECT_TRUE(white);
        ASSERT_EQ(boxes.size(), 2u);
        const auto& page = boxes[0]->At(0x42);
        const auto& window = boxes[1]->At(0x42);
        if (side == 0) {
            cw = (Num(page, 2) + 1) / 2;
            ch = (Num(page, 3) + 1) / 2;
            // A tile is half the printable page (width x 100 / (2 x 100) at 100 %).
            EXPECT_NEAR(2 * cw, horzRes_, 1.0);
            EXPECT_NEAR(2 * ch, vertRes_, 1.0);
        }
        EXPECT_DOUBLE_EQ(Num(page, 0), 0);
        EXPECT_DOUBLE_EQ(Num(page, 1), 0);
        EXPECT_DOUBLE_EQ(Num(page, 2), 2 * cw - 1);
        EXPECT_DOUBLE_EQ(Num(page, 3), 2 * ch - 1);
        EXPECT_DOUBLE_EQ(Num(window, 0), col * cw);
        EXPECT_DOUBLE_EQ(Num(window, 1), row * ch);
        EXPECT_DOUBLE_EQ(Num(window, 2), (col + 1) * cw - 1);
        EXPECT_DOUBLE_EQ(Num(window, 3), (row + 1) * ch - 1);
        EXPECT_DOUBLE_EQ(Num(origin.At(0x2A), 0), -col * cw);
        EXPECT_DOUBLE_EQ(Num(origin.At(0x2A), 1), -row * ch);
        side++;
    }
    EXPECT_EQ(side, 4u);
}

TEST_F(ReplayTest, TheTileWindowFollowsTheZoom) {
    struct Case {
        const char* name;
        int scaleAuto, scale;
        double share; // of the printable width that one tile shows
    } cases[] = {
        {"100 %", 0, 100, 0.5}, {"50 %: the page fills the first tile", 0, 50, 1.0}, {"fitted", 1, 100, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintJob(Then(Poster(7),
                      [&c](DEVMODEW*, OEMDEV* o) {
                          o->bScaleAuto = static_cast<BYTE>(c.scaleAuto);
                          o->nScale = static_cast<SHORT>(c.scale);
                      }),
                 1);
        ASSERT_EQ(sides_.size(), 4u);
        auto paths = Indices("RectanglePath");
        ASSERT_GE(paths.size(), 2u);
        // The second box of the first tile is its window: (0, 0, cw - 1, ch - 1).
        const auto& window = result_.ops[paths[1]].At(0x42);
        EXPECT_NEAR(Num(window, 2) + 1, c.share * horzRes_, 1.0);
        EXPECT_NEAR(Num(window, 3) + 1, c.share * vertRes_, 1.0);
    }
}

TEST_F(ReplayTest, PostersOfThreeAndFourTilesAndTheMarginLine) {
    struct Case {
        int nNup;
        int marginLine;
        size_t sides;
    } cases[] = {{8, 0, 9}, {9, 0, 16}, {7, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nNup);
        PrintJob(Poster(c.nNup, c.marginLine), 2);
        // Each page its own stream, over its own tiles.
        ASSERT_EQ(sides_.size(), 2 * c.sides) << result_.Listing();
        EXPECT_EQ(Indices("BeginStream").size(), 2u);
        EXPECT_EQ(Indices("RemoveStream").size(), 2u);
        EXPECT_EQ(sides_[0].streams, std::vector<std::string>{"P1"});
        EXPECT_EQ(sides_.back().streams, std::vector<std::string>{"P2"});
        EXPECT_EQ(StreamMarkers("P2"), "2");
        // The margin line: a dashed rectangle round the printable page on every sheet.
        size_t frames = 0;
        for (const auto& op : result_.ops) {
            if (op.name == "Rectangle") {
                const auto& box = op.At(0x42);
                frames +=
                    std::lround(Num(box, 2)) == horzRes_ - 1 && std::lround(Num(box, 3)) == vertRes_ - 1;
            }
        }
        EXPECT_EQ(frames, c.marginLine ? sides_.size() : 0u);
        EXPECT_EQ(Indices("SetLineDash").empty(), c.marginLine == 0);
    }
}

// A tray of the description in both parts of the DEVMODE (the public one wins when it names a listed tray).
void SetTray(DEVMODEW* d, OEMDEV* o, SHORT id) {
    d->dmFields |= DM_DEFAULTSOURCE;
    d->dmDefaultSource = id;
    o->nDefaultSource = id;
}

Edit Interleave(int mode, int copies) {
    return [=](DEVMODEW* d, OEMDEV* o) {
        o->bOHP = 1;
        o->nOHPMode = static_cast<BYTE>(mode);
        o->nOHPTray = 258;
        SetTray(d, o, 257);
        Uncollated(d, o, copies);
    };
}

TEST_F(ReplayTest, TransparencyInterleaves) {
    // Blank interleaves with 2 copies: transparency, interleaf, transparency, interleaf, one copy each.
    PrintJob(Interleave(1, 2), 1);
    ASSERT_EQ(sides_.size(), 4u) << result_.Listing();
    EXPECT_EQ(Streams(), "P1||P1|");
    for (size_t i = 0; i < sides_.size(); i++) {
        EXPECT_EQ(sides_[i].copies, 1) << i;
    }
    // The interleaf comes from the interleaf tray on plain paper.
    EXPECT_NE(sides_[1].source, sides_[0].source);
    EXPECT_EQ(sides_[2].source, sides_[0].source);
    EXPECT_EQ(sides_[1].mediaType, "Plain");
    EXPECT_EQ(Indices("BeginStream").size(), 1u);

    // Printed interleaves: each page on its transparency and on its interleaf.
    PrintJob(Interleave(2, 1), 2);
    ASSERT_EQ(sides_.size(), 4u) << result_.Listing();
    EXPECT_EQ(Streams(), "P1|P1|P2|P2");
    EXPECT_NE(sides_[1].source, sides_[0].source);
    EXPECT_EQ(StreamMarkers("P1"), "1");
    EXPECT_EQ(StreamMarkers("P2"), "2");
    EXPECT_EQ(Indices("RemoveStream").size(), 2u);
}

void StopBlank(DEVMODEW*, OEMDEV* o) {
    o->bStopBlankPaper = 1;
}

Edit FourUp(Edit more = nullptr) {
    return Then(
        [](DEVMODEW* d, OEMDEV* o) {
            o->bNup = 1;
            o->nNup = 2;
            o->nPageLayout = 0;
            o->bNupBorder_ui = 0;
            StopBlank(d, o); // captured, so that the composition meets the pages' own settings
        },
        more);
}

void Letter(DEVMODEW* d, OEMDEV*) {
    d->dmFields |= DM_PAPERSIZE;
    d->dmPaperSize = DMPAPER_LETTER;
}

TEST_F(ReplayTest, APageWithOtherPaperEndsAComposedFourUpSheetEarly) {
    PrintJob(FourUp(), 5, {{2, FourUp(Letter)}, {3, FourUp()}});
    // Pages 1 and 2 share a sheet; page 3 (Letter) starts a sheet of its own in the first cell; page 4
    // (A4 again) starts the next, which page 5 joins.
    EXPECT_EQ(xldec::MarkerList(sides_), "1,2|3|4,5") << result_.Listing();
    ASSERT_EQ(sides_.size(), 3u);
    EXPECT_EQ(sides_[1].size, "0"); // eLetterPaper
    EXPECT_EQ(sides_[2].size, "2"); // eA4Paper
    EXPECT_DOUBLE_EQ(sides_[2].pages[0].x, sides_[0].pages[0].x);
    EXPECT_DOUBLE_EQ(sides_[2].pages[0].y, sides_[0].pages[0].y);
}

Edit Booklet(Edit more = nullptr) {
    return Then(
        [](DEVMODEW* d, OEMDEV* o) {
            o->nDuplex = 3;
            o->nBookletOrder = 1;
            o->bBookletBorder = 0;
            o->bNup = 0;
            SetTray(d, o, 257);
        },
        more);
}

TEST_F(ReplayTest, APageFromAnotherTrayOrPaperEndsABookletSideEarly) {
    auto tray2 = [](DEVMODEW* d, OEMDEV* o) { SetTray(d, o, 258); };
    for (const Edit& change : {Edit(tray2), Edit(Letter)}) {
        // Four pages in folding order: front (4, 1), back (2, 3); page 1 differs from the pages after it.
        PrintJob(Booklet(), 4, {{1, Booklet(change)}});
        EXPECT_EQ(xldec::MarkerList(sides_), "4|1|2,3") << result_.Listing();
    }
    // Without a change the sheet is whole.
    PrintJob(Booklet(), 4, {{1, Booklet()}});
    EXPECT_EQ(xldec::MarkerList(sides_), "4,1|2,3");
}

// The sheet a user stream draws, summarised as if its operators stood on a page of its own.
xldec::Side StreamSide(const xldec::Result& r, const std::string& name) {
    xldec::Result page;
    for (const auto& op : r.ops) {
        if (op.name == "BeginPage") {
            page.ops.push_back(op);
            break;
        }
    }
    for (const auto& body : r.streams) {
        if (body.name == name) {
            page.ops.insert(page.ops.end(), body.ops.begin(), body.ops.end());
        }
    }
    page.ops.emplace_back().name = "EndPage";
    std::vector<xldec::Side> sides = xldec::SummariseSides(page);
    return sides.empty() ? xldec::Side{} : sides[0];
}

TEST_F(ReplayTest, InterleavesOfTwoUpSheetsShowEachImposedSheetOnce) {
    auto twoUp = [](DEVMODEW*, OEMDEV* o) {
        o->bNup = 1;
        o->nNup = 1;
        o->nPageLayout = 0;
        o->bNupBorder_ui = 0;
    };
    // The sheets of the same job without interleaves: where 2-up puts pages 1, 2 and 3.
    PrintJob(twoUp, 3);
    ASSERT_EQ(xldec::MarkerList(sides_), "1,2|3");
    std::vector<xldec::Side> plain = sides_;
    struct Case {
        int mode;
        std::string streams;
    } cases[] = {{1, "P1||P3|"}, {2, "P1|P1|P3|P3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PrintJob(Then(Interleave(c.mode, 1), twoUp), 3);
        ASSERT_EQ(sides_.size(), 4u) << result_.Listing();
        EXPECT_EQ(Streams(), c.streams);
        EXPECT_EQ(Indices("BeginStream").size(), 2u);
        EXPECT_EQ(Indices("RemoveStream").size(), 2u);
        // Each stream holds one imposed sheet: its pages where the 2-up sheet has them.
        for (auto [name, sheet] : {std::pair<std::string, size_t>{"P1", 0}, {"P3", 1}}) {
            xldec::Side drawn = StreamSide(result_, name);
            ASSERT_EQ(drawn.pages.size(), plain[sheet].pages.size()) << name;
            for (size_t k = 0; k < drawn.pages.size(); ++k) {
                EXPECT_EQ(drawn.pages[k].marker, plain[sheet].pages[k].marker) << name;
                EXPECT_NEAR(drawn.pages[k].x, plain[sheet].pages[k].x, 1) << name << " " << k;
                EXPECT_NEAR(drawn.pages[k].y, plain[sheet].pages[k].y, 1) << name << " " << k;
                EXPECT_NEAR(drawn.pages[k].scale, plain[sheet].pages[k].scale, 0.001) << name << " " << k;
            }
        }
        // Transparencies and printed interleaves are landscape sheets like the 2-up sheets.
        for (size_t i = 0; i < sides_.size(); ++i) {
            EXPECT_EQ(sides_[i].orientation, plain[0].orientation) << i;
        }
        EXPECT_NE(sides_[1].source, sides_[0].source);
    }
}

} // namespace
