// DeviceCapabilities answers of the Q8450N description. Expected values are typed from
// data/q8450n/WDRX7T_D.xpds (sections PaperSize, Resolution, MediaType, Copies, DevInfo, MachineInfo,
// OpMachine and the user paper ranges).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <devmode.h>

#include "devmode_support.hpp"

#include <testkit/printer_fixture.hpp>

namespace {

using devmodetest::Zeroed;

// Asks the driver for its capabilities through one entry point and compares the answers with
// tables typed from the description. The fixture builds the settings, the device record and the
// loaded description anew for each test, and a test changes one of them before asking again. List
// capabilities are asked twice, first without a buffer for the count and then with one for the
// content. Other tests call the list lookups directly or swap parts of the shared start-up data,
// which they put back before they end.
struct Paper {
    WORD id;
    const char16_t* name;
    // Sizes are in tenths of a millimetre: A4 is 2100 by 2970.
    LONG width;
    LONG length;
};
// The PaperSize section in its order; the user size answers with the settings' own user size.
const Paper kPapers[] = {
    {8, u"A3", 2970, 4200},           {9, u"A4", 2100, 2970},
    {11, u"A5", 1480, 2100},          {70, u"A6", 1050, 1480},
    {12, u"B4 (JIS)", 2570, 3640},    {13, u"B5 (JIS)", 1820, 2570},
    {3, u"Ledger", 2794, 4318},       {5, u"Legal", 2159, 3556},
    {1, u"Letter", 2159, 2794},       {6, u"Statement", 1397, 2159},
    {7, u"Executive", 1842, 2667},    {20, u"Envelope #10", 1048, 2413},
    {27, u"Envelope DL", 1100, 2200}, {28, u"Envelope C5", 1620, 2290},
    {43, u"Postcard", 1000, 1480},    {256, u"User Defined Size", 1234, 2345},
};
// Runs parallel to kMediaIds, so both must change together. The ids are not ascending: "Thick
// Paper 3" at index 4 has 265, between 260 and 261.
const char16_t* const kMedia[] = {u"Plain Paper",   u"Thin Paper",     u"Thick Paper 1", u"Thick Paper 2",
                                  u"Thick Paper 3", u"Recycled Paper", u"Colored Paper", u"Letterhead",
                                  u"Preprinted",    u"Labels",         u"Envelope",      u"Transparency",
                                  u"Glossy Paper"};
// The ids of section MediaType, in its order.
const DWORD kMediaIds[] = {257, 258, 259, 260, 265, 261, 262, 263, 264, 268, 269, 270, 271};

// Holds the records that the capability call reads. The description must be loaded before the
// questions are asked, since papers, media and rates come from it.
class DeviceCapsTest : public testkit::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        q_ = std::make_unique<devmodetest::Q8450N>();
        ASSERT_TRUE(q_->ok());
        dm_ = Zeroed<DEVMODEW>();
        // These header values come back unchanged through DC_VERSION, DC_DRIVER, DC_SIZE, DC_EXTRA
        // and DC_FIELDS, so the table of single answers repeats them.
        dm_->dmSpecVersion = 0x401;
        dm_->dmDriverVersion = 0x100;
        dm_->dmSize = sizeof(DEVMODEW);
        dm_->dmDriverExtra = 7676;
        dm_->dmFields = 0x2003F0F;
        oem_ = devmodetest::DefaultOemDev();
        // The size expected for paper 256 in kPapers; width and length differ so that a swap would
        // show.
        SHORTSIZE user = {1234, 2345};
        oem_->sizInUserDefPaperMM = user;
        dev_ = Zeroed<DEVDMODE>();
        ResetDevDMode(dev_.get());
    }
    // Without an output buffer the return value alone is the answer: a count for lists, the value
    // itself for the rest.
    LONG Ask(WORD cap, void* out = nullptr, HANDLE h = nullptr) {
        return Prc_DeviceCapabilities(dm_.get(), oem_.get(), dev_.get(), nullptr, cap, out, h);
    }
    std::unique_ptr<devmodetest::Q8450N> q_;
    std::unique_ptr<DEVMODEW> dm_;
    std::unique_ptr<OEMDEV> oem_;
    std::unique_ptr<DEVDMODE> dev_;
};

TEST_F(DeviceCapsTest, PaperLists) {
    const LONG n = static_cast<LONG>(std::size(kPapers));
    // The counts are asserted, not just expected, because the buffers below are sized by n and a
    // longer list would run past them.
    ASSERT_EQ(Ask(DC_PAPERS), n);
    ASSERT_EQ(Ask(DC_PAPERSIZE), n);
    ASSERT_EQ(Ask(DC_PAPERNAMES), n);
    ASSERT_EQ(Ask(DC_MEDIAREADY), n);
    // Each buffer has one spare element with a marker value, which shows whether the call writes
    // beyond its count.
    std::vector<WORD> ids(n + 1, 0xEEEE);
    std::vector<POINT> sizes(n + 1, POINT{-7, -7});
    // Each name takes a fixed slot of 64 characters, so name i starts at i * 64.
    std::vector<WCHAR> names((n + 1) * 64, u'#');
    EXPECT_EQ(Ask(DC_PAPERS, ids.data()), n);
    EXPECT_EQ(Ask(DC_PAPERSIZE, sizes.data()), n);
    EXPECT_EQ(Ask(DC_PAPERNAMES, names.data()), n);
    for (LONG i = 0; i < n; ++i) {
        EXPECT_EQ(ids[i], kPapers[i].id) << i;
        EXPECT_EQ(sizes[i].x, kPapers[i].width) << i;
        EXPECT_EQ(sizes[i].y, kPapers[i].length) << i;
        EXPECT_EQ(std::u16string(&names[i * 64]), kPapers[i].name) << i;
    }
    // Exactly the count is written.
    EXPECT_EQ(ids[n], 0xEEEE);
    EXPECT_EQ(sizes[n].x, -7);
    EXPECT_EQ(names[n * 64], u'#');
    std::vector<WCHAR> ready(n * 64, 0);
    EXPECT_EQ(Ask(DC_MEDIAREADY, ready.data()), n);
    // Slot 4 is the fifth paper of kPapers; the ready media are the same list as the papers.
    EXPECT_EQ(std::u16string(&ready[4 * 64]), u"B4 (JIS)");
}

TEST_F(DeviceCapsTest, CustomPapersAndServerFormsJoinTheList) {
    // Writing printer data needs administrative access to the printer, so the right is given
    // before the handle is opened.
    Machine().Set("admin", "1");
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    CUSTOMPAPERDATA custom;
    // Clears the unused paper slots too, as the whole structure is stored as one binary value.
    ZeroMemory(&custom, sizeof(custom));
    custom.nCount = 1;
    lstrcpynW(custom.Papers[0].szName, u"Receipt", 36);
    custom.Papers[0].nWidth = 100049; // 0.001 mm: 1000.49 tenths round to 1000
    // 200050 thousandths are 2000.5 tenths, and the half rounds up to 2001.
    custom.Papers[0].nLength = 200050;
    custom.Papers[0].nPaperId = 512;
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"CustomPaperData"), REG_BINARY,
                              reinterpret_cast<BYTE*>(&custom), sizeof(custom)),
              static_cast<DWORD>(ERROR_SUCCESS));
    const LONG n = static_cast<LONG>(std::size(kPapers));
    // Through the caller's handle: the custom paper follows the description's papers; the forms only when the
    // device record allows server forms.
    EXPECT_EQ(Ask(DC_PAPERS, nullptr, h), n + 1);
    std::vector<WORD> ids(n + 1);
    Ask(DC_PAPERS, ids.data(), h);
    // Indexes count from zero, so the n papers of the description fill 0 to n - 1 and the custom
    // paper stands at n.
    EXPECT_EQ(ids[n], 512);
    std::vector<POINT> sizes(n + 1);
    Ask(DC_PAPERSIZE, sizes.data(), h);
    EXPECT_EQ(sizes[n].x, 1000);
    EXPECT_EQ(sizes[n].y, 2001);
    std::vector<WCHAR> names((n + 1) * 64);
    Ask(DC_PAPERNAMES, names.data(), h);
    EXPECT_EQ(std::u16string(&names[n * 64]), u"Receipt");
    // Without a handle the settings' own printer handle serves.
    EXPECT_EQ(Ask(DC_PAPERS), n);
    // The lookups below that take no handle depend on this one; without it they would not find the
    // custom paper.
    oem_->hPrinter = h;
    EXPECT_EQ(Ask(DC_PAPERS), n + 1);
    EXPECT_EQ(FindPaperListIndex(nullptr, oem_.get(), dev_.get(), nullptr, 512), n);
    // No custom paper has the id 523, so the lookup reports -1.
    EXPECT_EQ(FindPaperListIndex(nullptr, oem_.get(), dev_.get(), nullptr, 523), -1);
    // Server forms: the built-in forms that a device paper does not already name and whose size the device
    // takes.
    DEVDMODE* dev = dev_.get();
    dev->DevOption.nUseServerForm = 1;
    LONG withForms = Ask(DC_PAPERS, nullptr, h);
    EXPECT_GT(withForms, n + 1);
    std::vector<WORD> all(withForms);
    Ask(DC_PAPERS, all.data(), h);
    // The forms start after the custom paper, at n + 1, and their ids carry the bit 0x1000.
    for (LONG i = n + 1; i < withForms; ++i)
        EXPECT_TRUE(all[i] & 0x1000) << i;
    EXPECT_EQ(GetPaperListId(nullptr, oem_.get(), dev_.get(), nullptr, withForms, h), oem_->nPaperSize)
        << "one past the list gives the settings' paper";
    // The way back from id to position must agree with the list: the last id gives the last index.
    EXPECT_EQ(
        FindPaperListIndex(nullptr, oem_.get(), dev_.get(), nullptr, static_cast<SHORT>(all[withForms - 1])),
        withForms - 1);
    // No device record: no forms.
    EXPECT_EQ(GetPaperListCount(nullptr, oem_.get(), nullptr, nullptr, h), n + 1);
    ClosePrinter(h);
}

TEST_F(DeviceCapsTest, ResolutionsMediaAndTheRest) {
    // Room for four pairs of horizontal and vertical resolution. The answer counts pairs, not
    // numbers, and the third pair must stay zero.
    LONG pairs[8] = {};
    ASSERT_EQ(Ask(DC_ENUMRESOLUTIONS), 2);
    ASSERT_EQ(Ask(DC_ENUMRESOLUTIONS, pairs), 2);
    EXPECT_EQ(pairs[0], 600);
    EXPECT_EQ(pairs[1], 600);
    EXPECT_EQ(pairs[2], 1200);
    EXPECT_EQ(pairs[3], 1200);
    EXPECT_EQ(pairs[4], 0);

    const LONG m = static_cast<LONG>(std::size(kMedia));
    ASSERT_EQ(Ask(DC_MEDIATYPES), m);
    ASSERT_EQ(Ask(DC_MEDIATYPENAMES), m);
    std::vector<DWORD> mediaIds(m);
    std::vector<WCHAR> mediaNames(m * 64);
    Ask(DC_MEDIATYPES, mediaIds.data());
    Ask(DC_MEDIATYPENAMES, mediaNames.data());
    for (LONG i = 0; i < m; ++i) {
        EXPECT_EQ(mediaIds[i], kMediaIds[i]);
        EXPECT_EQ(std::u16string(&mediaNames[i * 64]), kMedia[i]);
    }

    // Capabilities that return one number. An answer of -1 means that the driver does not support
    // the question, as for the unknown numbers 36 and 0xFFFF.
    struct Case {
        WORD cap;
        LONG answer;
    } cases[] = {
        {DC_FIELDS, 0x2003F0F},
        {DC_BINS, -1},
        {DC_DUPLEX, 1},
        {DC_SIZE, 220},
        {DC_EXTRA, 7676},
        {DC_VERSION, 0x401},
        {DC_DRIVER, 0x100},
        {DC_BINNAMES, -1},
        {DC_FILEDEPENDENCIES, -1},
        {DC_ORIENTATION, 90},
        {DC_COPIES, 9999},
        {DC_BINADJUST, -1},
        {DC_EMF_COMPLIANT, -1},
        {DC_DATATYPE_PRODUCED, -1},
        {DC_COLLATE, 1},
        {DC_MANUFACTURER, -1},
        {DC_MODEL, -1},
        {DC_PERSONALITY, -1},
        {DC_PRINTRATE, 45},
        {DC_PRINTRATEUNIT, PRINTRATEUNIT_IPM},
        {DC_PRINTERMEM, -1},
        {DC_STAPLE, 1},
        {DC_PRINTRATEPPM, 45},
        {DC_COLORDEVICE, 1},
        {DC_NUP, -1},
        {0, -1},
        {36, -1},
        {0xFFFF, -1},
        // User paper: the smallest sizes of the three ranges (normal, long-length, large), the largest
        // within the UserPaper entry's maxwidth=3200 maxlength=12000.
        {DC_MINEXTENT, (1480 << 16) | 900},
        {DC_MAXEXTENT, (12000 << 16) | 3200},
    };
    // No buffer is passed, so the extents come back packed, with the length in the high word and
    // the width in the low one: (12000 << 16) | 3200.
    for (const Case& c : cases)
        EXPECT_EQ(Ask(c.cap), c.answer) << "capability " << c.cap;
    // With a buffer the same extent is also written as a point, the width in x and the length in
    // y.
    POINT extent = {};
    Ask(DC_MAXEXTENT, &extent);
    EXPECT_EQ(extent.x, 3200);
    EXPECT_EQ(extent.y, 12000);

    oem_->nTTFont = 0;
    EXPECT_EQ(Ask(DC_TRUETYPE), DCTT_SUBDEV);
    oem_->nTTFont = 1;
    EXPECT_EQ(Ask(DC_TRUETYPE), DCTT_DOWNLOAD);
    oem_->nTTFont = 2;
    EXPECT_EQ(Ask(DC_TRUETYPE), 0);
    // The render option changes the landscape rotation from the 90 degrees in the table to 270.
    oem_->byRenderOption = 1;
    EXPECT_EQ(Ask(DC_ORIENTATION), 270);

    // DC_COPIES is answered with 9999 above, so the -1 here comes from the absent record alone.
    EXPECT_EQ(Prc_DeviceCapabilities(nullptr, oem_.get(), dev_.get(), nullptr, DC_COPIES, nullptr, nullptr),
              -1);
    EXPECT_EQ(Prc_DeviceCapabilities(dm_.get(), nullptr, dev_.get(), nullptr, DC_COPIES, nullptr, nullptr),
              -1);
}

TEST_F(DeviceCapsTest, OnNt4ThePrintRateIsNotAnswered) {
    // The print rates become unsupported, while stapling and colour, both 1 in the table above,
    // are still answered but with 0.
    Machine().Set("winver", "4.0.1381");
    EXPECT_EQ(Ask(DC_PRINTRATE), -1);
    EXPECT_EQ(Ask(DC_PRINTRATEPPM), -1);
    EXPECT_EQ(Ask(DC_STAPLE), 0);
    EXPECT_EQ(Ask(DC_COLORDEVICE), 0);
}

// The device-dependent library answers first when it wants to.
BOOL WINAPI AnswerBins(PCMNDCDATA, PDEVOPTITEM, POEMDEV, PDEVOPTION pDevOption, WORD wCap, LPVOID,
                       LONG* pnAnswer) {
    // Declines everything but DC_BINS, and also requires that the answer arrives preset to -1, so
    // the test checks that rule of the call as well.
    if (wCap != DC_BINS || !pDevOption || *pnAnswer != -1)
        return FALSE;
    *pnAnswer = 6;
    return TRUE;
}

TEST_F(DeviceCapsTest, TheDeviceLibraryMayAnswerFirst) {
    // The start-up data hold a generic function pointer, hence the cast; AnswerBins must keep the
    // signature with which the driver calls it.
    devmodetest::CurrentStartup().pfnDeviceCapabilities = reinterpret_cast<FARPROC>(&AnswerBins);
    EXPECT_EQ(Ask(DC_BINS), 6);
    EXPECT_EQ(Ask(DC_COPIES), 9999) << "a capability the library declines";
    // Taken out again so that nothing asked later reaches the test's function.
    devmodetest::CurrentStartup().pfnDeviceCapabilities = nullptr;
}

TEST_F(DeviceCapsTest, ListLookups) {
    // Lookups give the position in the description's list, from zero, or -1 for an id that the
    // list does not hold.
    EXPECT_EQ(FindInTrayIndex(nullptr, nullptr, nullptr, 7), 0);
    EXPECT_EQ(FindInTrayIndex(nullptr, nullptr, nullptr, 1000), 6);
    EXPECT_EQ(FindInTrayIndex(nullptr, nullptr, nullptr, 261), -1);
    // 271 is the last of the thirteen ids in kMediaIds, so its index is 12; the number 13 is no id
    // in that list.
    EXPECT_EQ(FindMediaTypeIndex(nullptr, nullptr, nullptr, 271), 12);
    EXPECT_EQ(FindMediaTypeIndex(nullptr, nullptr, nullptr, 265), 4);
    EXPECT_EQ(FindMediaTypeIndex(nullptr, nullptr, nullptr, 13), -1);
    EXPECT_EQ(GetResolutionHV(nullptr, nullptr, nullptr, 1), 1200);
    // The two resolutions have the indexes 0 and 1; an index past them gives 0.
    EXPECT_EQ(GetResolutionX(nullptr, nullptr, nullptr, 2), 0);
}

} // namespace

namespace {

// The print rate of the machine that the installable option "OpMachine" selects.
TEST_F(DeviceCapsTest, ThePrintRateFollowsTheSelectedMachine) {
    PCMNDCDATA cap = q_->Cap();
    // The rate and the ppm rate differ, 30 and 31, so that a mix-up of the two keys would show.
    // The count of 4 includes the empty closing item.
    CMNDCMACHINEITEM fast[4] = {{"PrintRate", "30"}, {"PrintRateUnit", "ppm"}, {"PrintRatePPM", "31"}, {}};
    CMNDCMACHINEITEM plain[2] = {{"Model", "x"}, {}};
    CMNDCMACHINEINFO groups[3] = {{"Plain", 2, plain}, {"EngineFast", 4, fast}, {}};
    // The replacements are local arrays, so the old pointers are kept and put back before the
    // arrays go out of scope.
    PCMNDCMACHINEINFO saved = cap->pMachineInfo;
    DWORD savedCount = cap->nMachineInfoCount;
    cap->pMachineInfo = groups;
    cap->nMachineInfoCount = 3;
    OPTLISTITEM values[3] = {};
    lstrcpynA(values[0].szKey, "EngineFast", 32);
    // No group has this key, so selecting it leads to the fallback values.
    lstrcpynA(values[1].szKey, "Unknown", 32);
    DEVOPTITEM items[2] = {};
    // Written in small letters while the description has "OpMachine": the option must be found
    // whatever the case of its key.
    lstrcpynA(items[0].szKey, "opmachine", 32);
    items[0].pValues = values;
    PDEVOPTITEM savedItems = devmodetest::CurrentStartup().pDevOptItems;
    devmodetest::CurrentStartup().pDevOptItems = items;
    struct Case {
        LONG selected;
        LONG rate;
        LONG unit;
        LONG ppm;
    } cases[] = {
        {0, 30, PRINTRATEUNIT_PPM, 31}, // the group "EngineFast" agrees with the value key
        {1, 45, PRINTRATEUNIT_IPM, 45}, // a value named after no group: the DevInfo values
    };
    for (const Case& c : cases) {
        // The option is items[0], so its choice lies in slot 0. Choice 0 leads to values[0]
        // "EngineFast" and from there to groups[1].
        dev_->DevOption.nOptionIndex[0] = c.selected;
        EXPECT_EQ(Ask(DC_PRINTRATE), c.rate) << c.selected;
        EXPECT_EQ(Ask(DC_PRINTRATEUNIT), c.unit) << c.selected;
        EXPECT_EQ(Ask(DC_PRINTRATEPPM), c.ppm) << c.selected;
    }
    // The loop uses only EXPECT checks, which do not leave the test, so this clean-up is reached
    // after a mismatch too.
    devmodetest::CurrentStartup().pDevOptItems = savedItems;
    cap->pMachineInfo = saved;
    cap->nMachineInfoCount = savedCount;
}

// The description's own machines: OpMachine offers Q8450N and Q8440N, each with its MachineInfo group
// (PrintRate "45"/"40", PrintRateUnit "IPM", PrintRatePPM "45"/"40").
TEST_F(DeviceCapsTest, ThePrintRateOfEachMachineOfTheDescription) {
    // The cases select through option slot 0, which is the machine only while OpMachine is the
    // first option.
    ASSERT_STREQ(devmodetest::CurrentStartup().pDevOptItems[0].szKey, "OpMachine");
    struct Case {
        LONG selected;
        LONG rate;
        LONG ppm;
    } cases[] = {{0, 45, 45}, {1, 40, 40}};
    // The first machine has the same 45 as the DevInfo fallback, so it is the second, with 40,
    // that proves the group is read.
    for (const Case& c : cases) {
        dev_->DevOption.nOptionIndex[0] = c.selected;
        EXPECT_EQ(Ask(DC_PRINTRATE), c.rate) << c.selected;
        EXPECT_EQ(Ask(DC_PRINTRATEUNIT), PRINTRATEUNIT_IPM) << c.selected;
        EXPECT_EQ(Ask(DC_PRINTRATEPPM), c.ppm) << c.selected;
    }
}

} // namespace
