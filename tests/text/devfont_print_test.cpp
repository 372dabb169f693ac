// Resident fonts through the real driver: strings of Arial in code page 1252 and of a Japanese face inside
// the resident repertoire are drawn by the printer's fonts (SetFont with the resident name and symbol set,
// the codes of the font's code page, nothing downloaded); a string outside the repertoire is downloaded.
#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "xldecoder.h"
#include "xlraster.h"

namespace {

class ResidentFontPrint : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        setup_.driverDir = testkit::DriverDir();
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        queue_ = testkit::QueueNameOf(setup_);
    }
    // One page with one string in the face, decoded.
    xldec::Result PrintString(const std::u16string& face, BYTE charset, const std::u16string& text) {
        HDC hdc = CreateDCW(nullptr, queue_.c_str(), nullptr, nullptr);
        EXPECT_NE(hdc, nullptr);
        if (hdc == nullptr) {
            return {};
        }
        const char16_t* out = u"C:\\Output\\resident.prn";
        DOCINFOW di{sizeof(DOCINFOW), u"resident", out, nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &di), 0);
        EXPECT_GT(StartPage(hdc), 0);
        LOGFONTW lf{};
        lf.lfHeight = -100;
        lf.lfCharSet = charset;
        lstrcpynW(lf.lfFaceName, reinterpret_cast<LPCWSTR>(face.c_str()), LF_FACESIZE);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(hdc, font);
        EXPECT_TRUE(
            TextOutW(hdc, 300, 400, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size())));
        SelectObject(hdc, old);
        DeleteObject(font);
        EXPECT_GT(EndPage(hdc), 0);
        EXPECT_GT(EndDoc(hdc), 0);
        DeleteDC(hdc);
        xldec::Result r = xldec::Decode(xlraster::XlPartOfJob(testkit::ReadHostFile(Machine().Host(out))));
        EXPECT_TRUE(r.ok) << r.error;
        return r;
    }
    static const xldec::Attribute* Attr(const xldec::Operation& op, const char* name) {
        for (const xldec::Attribute& a : op.attrs) {
            if (a.name == name) {
                return &a;
            }
        }
        return nullptr;
    }
    static std::vector<const xldec::Operation*> Ops(const xldec::Result& r, const char* name) {
        std::vector<const xldec::Operation*> v;
        for (const xldec::Operation& op : r.ops) {
            if (op.name == name) {
                v.push_back(&op);
            }
        }
        return v;
    }
    testkit::PrinterSetup setup_;
    std::u16string queue_;
};

TEST_F(ResidentFontPrint, ArialAndAJapaneseFaceInsideTheRepertoireUseResidentFonts) {
    struct Case {
        const char* what;
        std::u16string face;
        BYTE charset;
        std::u16string text;
        std::string name;
        int64_t symbolSet;
        std::vector<int64_t> codes;
    };
    const Case cases[] = {
        // Code page 1252: the euro sign is 0x80, e acute 0xE9.
        {"Arial",
         u"Arial",
         ANSI_CHARSET,
         u"Caf\u00E9 \u20AC5",
         "Arial           ",
         629,
         {0x43, 0x61, 0x66, 0xE9, 0x20, 0x80, 0x35}},
        // Shift-JIS codes: 0x93FA 0x967B 0x8CEA, one 16-bit code per character.
        {"MS Gothic in Japanese",
         u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF",
         SHIFTJIS_CHARSET,
         u"\u65E5\u672C\u8A9E",
         "HGGothicB       ",
         619,
         {0x93FA, 0x967B, 0x8CEA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xldec::Result r = PrintString(c.face, c.charset, c.text);
        auto setFonts = Ops(r, "SetFont");
        ASSERT_EQ(setFonts.size(), 1u);
        const xldec::Attribute* name = Attr(*setFonts[0], "FontName");
        const xldec::Attribute* symbolSet = Attr(*setFonts[0], "SymbolSet");
        ASSERT_NE(name, nullptr);
        ASSERT_NE(symbolSet, nullptr);
        EXPECT_EQ(name->value.Text(), c.name);
        EXPECT_EQ(symbolSet->value.Int(), c.symbolSet);
        EXPECT_TRUE(Ops(r, "BeginFontHeader").empty()) << "a resident font downloads nothing";
        EXPECT_TRUE(Ops(r, "ReadChar").empty());
        auto texts = Ops(r, "Text");
        ASSERT_EQ(texts.size(), 1u);
        const xldec::Attribute* data = Attr(*texts[0], "TextData");
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->value.ints, c.codes);
    }
}

TEST_F(ResidentFontPrint, AJapaneseStringOutsideTheRepertoireIsDownloaded) {
    // The wave dash U+301C is no character of the resident fonts.
    xldec::Result r =
        PrintString(u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", SHIFTJIS_CHARSET, u"\u65E5\u301C");
    auto setFonts = Ops(r, "SetFont");
    ASSERT_EQ(setFonts.size(), 1u);
    const xldec::Attribute* name = Attr(*setFonts[0], "FontName");
    ASSERT_NE(name, nullptr);
    EXPECT_NE(name->value.Text(), "HGGothicB       ");
    EXPECT_FALSE(Ops(r, "BeginFontHeader").empty());
}

} // namespace
