// A job on one of the printer's custom papers, through the installed Q8450N: the printer holds the paper in
// its stored record and as a spooler form (as the Custom Paper Setting dialog leaves them), the job's
// settings name it as the Basics page does, and the strict decoder reads the size the sheet is printed on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framing_fixture.hpp"
#include "sheetsummary.h"

namespace {

using namespace framingtest;

// One paper of the stored record (its layout: a 2-byte count, then ten 100-byte entries: name WCHAR[36],
// width, length, imageable left, top, right, bottom as i32 in 0.001 mm, the i16 id and the u16 unit).
std::vector<BYTE> RecordWith(const std::u16string& name, int32_t width, int32_t length, int16_t id) {
    std::vector<BYTE> rec(1002, 0);
    const int16_t count = 1;
    std::memcpy(rec.data(), &count, 2);
    BYTE* e = rec.data() + 2;
    std::memcpy(e, name.data(), name.size() * 2);
    const int32_t v[6] = {width, length, 4200, 4200, width - 4200, length - 4200};
    std::memcpy(e + 72, v, sizeof(v));
    std::memcpy(e + 96, &id, 2);
    return rec;
}

class CustomPaperPrintTest : public FramingTest {};

TEST_F(CustomPaperPrintTest, ASheetOnACustomPaperCarriesItsSize) {
    Machine().Set("admin", "1");
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(queue_.data(), &h, &defaults));
    std::vector<BYTE> rec = RecordWith(u"Ticket", 100000, 200000, 512);
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"CustomPaperData"), REG_BINARY, rec.data(),
                              static_cast<DWORD>(rec.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
    FORM_INFO_1W form{0, const_cast<LPWSTR>(u"Ticket"), {100000, 200000}, {4200, 4200, 95800, 195800}};
    ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form)));
    ClosePrinter(h);
    Machine().Set("admin", "0");

    const std::string job = Print(Devmode([](DEVMODEW* d, OEMDEV* o) {
                                      d->dmPaperSize = 512;
                                      o->nPaperSize = 512;
                                      o->sizServerPaper.cx = 1000;
                                      o->sizServerPaper.cy = 2000;
                                      o->sizPaper.cx = 1000;
                                      o->sizPaper.cy = 2000;
                                  }),
                                  1, [](HDC hdc, int) { PatBlt(hdc, 300, 300, 20, 37, BLACKNESS); });
    const xldec::Result r = DecodeJob(job);
    ASSERT_TRUE(r.ok) << r.error;
    const std::vector<xldec::Side> sides = xldec::SummariseSides(r);
    ASSERT_EQ(sides.size(), 1u);
    EXPECT_EQ(sides[0].size, "1000x2000") << "in tenths of a millimetre" << r.Listing();
}

} // namespace
