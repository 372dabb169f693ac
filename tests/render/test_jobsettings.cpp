// The job's settings image of the render core (stored default, reset, validation, merge), the paper queries
// and capability predicates, the page-setup transfer, the capture decision, the render-state events and the
// side counters, over the built Q8450N description and an installed printer.
#include <gtest/gtest.h>

#include <testkit/accounts.hpp>
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>
#include <testkit/printer.hpp>

#include <winspool.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "render/description.h"
#include "render/framing.h"
#include "render/jobsettings.h"
#include "render/pagesetup.h"
#include "pclxl/xlpage.h"
#include "render_merge_fuzz.hpp"
#include "xldecoder.h"

namespace {

using testkit::WinPath;

// The render core over a folder that holds the description (and, unless told otherwise, the UI core and the
// rest of the driver): the built driver directory itself, or a folder with only the description.
class JobSettingsTest : public testkit::MachineTest {
protected:
    // The order matters. The driver folder has to be set before InstallPrinter reads the setup,
    // the queue name comes from that setup, and the handle is opened on that name. A failed ASSERT
    // ends SetUp early, but gtest still runs TearDown, so printer_ and module_ start as null and
    // are tested before they are released.
    void SetUp() override {
        MachineTest::SetUp();
        setup_.driverDir = testkit::DriverDir();
        std::string message;
        ASSERT_EQ(testkit::InstallPrinter(setup_, &message), 0u) << message;
        queue_ = testkit::QueueNameOf(setup_);
        ASSERT_TRUE(OpenPrinterW(queue_.data(), &printer_, nullptr));
        UseFolder(testkit::DriverDir());
    }
    // Undoes SetUp backwards: the description and its module go first, then the printer handle,
    // and the base class takes the machine down last, since the printer lives on it.
    void TearDown() override {
        Release();
        if (printer_ != nullptr) {
            ClosePrinter(printer_);
        }
        MachineTest::TearDown();
    }
    // Brings the render core back to having no description. The loop drops as many references as
    // are held, because a test that stopped on a failed ASSERT can leave more than the one
    // UseFolder took. The module handle is taken from the core before FreeLibrary, so the core
    // does not keep a handle to an unloaded module. A second call finds a count of 0 and a null
    // module_ and frees nothing twice.
    void Release() {
        while (RdGetDescriptionRefCount() != 0) {
            RdUnloadDescription();
        }
        RdResetDescriptionDefaults();
        RdSetModuleHandle(nullptr);
        if (module_ != nullptr) {
            FreeLibrary(module_);
            module_ = nullptr;
        }
    }
    // Points the render core at another folder, and may be called again in the middle of a test
    // because it releases the old state first. The folder reaches the core only through the module
    // handle, so the handle must be set before RdLoadDescription. An ASSERT here leaves only this
    // helper; the calling test goes on with the failure recorded.
    void UseFolder(const std::string& folder) {
        Release();
        module_ = LoadLibraryW(WinPath(folder + "/WDRX7T_J.DLL").c_str());
        ASSERT_NE(module_, nullptr);
        RdSetModuleHandle(module_);
        ASSERT_TRUE(RdLoadDescription());
    }
    // A folder with the description and the JPEG module (the render core's stand-in module), no UI core.
    std::string BareFolder() {
        // The folder name is fixed and CreateDirectoryW fails on an existing folder, so call this
        // once in a test. The checks are EXPECT because a gtest ASSERT cannot be used in a
        // function that returns a value.
        std::string folder = Machine().Root() + "/bare";
        EXPECT_TRUE(CreateDirectoryW(WinPath(folder).c_str(), nullptr));
        EXPECT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_J.DLL", folder + "/WDRX7T_J.DLL"));
        EXPECT_TRUE(testkit::CopyHostFile(testkit::DriverDir() + "/WDRX7T_D.XPD", folder + "/WDRX7T_D.XPD"));
        return folder;
    }
    // Writes one binary value of the printer's data. It opens a handle of its own with
    // PRINTER_ALL_ACCESS, since printer_ was opened without asking for any access rights.
    // SetPrinterDataW returns its error code directly, so the result is compared with
    // ERROR_SUCCESS and GetLastError is not asked.
    bool SetData(LPCWSTR name, const void* data, DWORD cb) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        testkit::PlaySpooler(Machine());
        if (!OpenPrinterW(queue_.data(), &h, &defaults)) {
            return false;
        }
        DWORD rc = SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_BINARY,
                                   static_cast<LPBYTE>(const_cast<void*>(data)), cb);
        ClosePrinter(h);
        return rc == ERROR_SUCCESS;
    }
    // A signed application DEVMODE of this driver: the built-in default settings.
    std::vector<BYTE> AppDevmode(const std::function<void(DEVMODEW*, OEMDEV*)>& edit = nullptr) {
        // The buffer starts at the full SELFDMODE size because RdLoadDefaultDevmode fills the
        // device part as well as the driver's part.
        std::vector<BYTE> dm(sizeof(SELFDMODE));
        auto* self = reinterpret_cast<SELFDMODE*>(dm.data());
        EXPECT_TRUE(RdLoadDefaultDevmode(self, printer_, queue_.c_str()));
        // Cuts the device part off, so the vector ends where an application's DEVMODE ends. Take
        // pointers into the buffer for later use after this point and size them by
        // DRVDEVMODE_SIZE.
        dm.resize(DRVDEVMODE_SIZE);
        auto* drv = reinterpret_cast<DRVDEVMODE*>(dm.data());
        if (edit) {
            edit(&drv->dmPublic, &drv->OemDev);
        }
        // The checksum is set after the edit, so whatever a test changes in the callback still
        // counts as a valid private part. A test that wants an invalid one has to change the bytes
        // after this function has returned.
        SetOemDevChecksum(&drv->OemDev);
        return dm;
    }
    // Runs the merge with the flags most tests here need and returns the whole result. The output
    // starts zeroed. A return value other than 1 is recorded as a failure, yet the caller still
    // gets the record and goes on to its own checks.
    SELFDMODE Merge(const DEVMODEW* pIn) {
        SELFDMODE out{};
        EXPECT_EQ(RdMergeDevmode(&out, pIn, printer_, queue_.c_str(), RDMERGE_COPYALL | RDMERGE_INPUT2), 1);
        return out;
    }

    testkit::PrinterSetup setup_;
    std::u16string queue_;
    // Opened in SetUp with null defaults and closed in TearDown. Tests pass it to the render core
    // for reading; changes to the printer go through separate handles with full access.
    HANDLE printer_ = nullptr;
    // The library whose handle the render core holds. Release frees it and sets it back to null,
    // which lets UseFolder and TearDown both call Release.
    HMODULE module_ = nullptr;
};

// A job record counts as signed only when both marks hold: the signature in the driver part and a
// checksum that matches the present contents of OemDev.
bool IsSigned(const SELFDMODE& s) {
    return s.DrvDevMode.dwDrvSignature == DRVDEVMODE_SIGNATURE && CheckOemDevChecksum(&s.DrvDevMode.OemDev);
}

// ---- The stored default --------------------------------------------------------------------------------

TEST_F(JobSettingsTest, StoredDefaultMissingOrShortIsResetByTheUiCore) {
    struct Case {
        const char* name;
        DWORD cbChunk2; // bytes stored as "Private DevMode02" (0: no chunks at all)
    };
    // The case without chunks has to run first. SetData stores the chunks on the printer, where
    // they outlast the loop pass, so the other order would leave stored chunks in place for the
    // case that wants none.
    for (const Case& c : {Case{"no device part", 0}, Case{"short chunk 02", 100}}) {
        SCOPED_TRACE(c.name);
        // One byte value throughout makes a kept device part easy to spot: its first DWORD would
        // read 0x5A5A5A5A.
        std::vector<BYTE> marker(DEVDMODE_CHUNK_SIZE, 0x5A);
        if (c.cbChunk2 != 0) {
            ASSERT_TRUE(SetData(u"Private DevMode01", marker.data(), DEVDMODE_CHUNK_SIZE));
            ASSERT_TRUE(SetData(u"Private DevMode02", marker.data(), c.cbChunk2));
        }
        SELFDMODE s{};
        ASSERT_TRUE(RdLoadDefaultDevmode(&s, printer_, queue_.c_str()));
        EXPECT_TRUE(IsSigned(s));
        EXPECT_TRUE(RdIsValidDevmode(&s.DrvDevMode.dmPublic, queue_.c_str()));
        // The damaged device part is not kept: the reset wrote its own.
        EXPECT_NE(s.DevDMode.dwHeader1, 0x5A5A5A5Au);
        DWORD dwHeader1 = s.DevDMode.dwHeader1;
        EXPECT_EQ(dwHeader1, 2u);
    }
}

// A valid default DEVMODE of the user and a whole device part are taken as they are.
TEST_F(JobSettingsTest, StoredDefaultIsUsedUnchanged) {
    // The scale of 61 is the mark that shows where the loaded settings came from: it can reach the
    // result only through the DEVMODE stored below.
    std::vector<BYTE> dm = AppDevmode([](DEVMODEW*, OEMDEV* o) { o->nScale = 61; });
    {
        // The printer's global default, set as the spooler.
        testkit::PlaySpooler(Machine());
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(queue_.data(), &h, &defaults));
        // Level 8 carries nothing but a pointer to the DEVMODE, so dm has to stay alive until
        // SetPrinterW has returned.
        PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(dm.data())};
        EXPECT_TRUE(SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
        ClosePrinter(h);
    }
    std::vector<BYTE> device(DEVDMODE_SIZE);
    // Neighbouring bytes differ and the pattern repeats only after 256 bytes, because 7 is odd:
    // byte 36 is 252, byte 37 is 259 cut to 3. A device part put together a few bytes off would
    // fail the memcmp below.
    for (size_t i = 0; i < device.size(); ++i) {
        device[i] = static_cast<BYTE>(i * 7);
    }
    // The device part is stored in two values: the first DEVDMODE_CHUNK_SIZE bytes and then the
    // rest. Both must have their full length, as the test above shows that a short second value
    // leads to a reset.
    ASSERT_TRUE(SetData(u"Private DevMode01", device.data(), DEVDMODE_CHUNK_SIZE));
    ASSERT_TRUE(SetData(u"Private DevMode02", device.data() + DEVDMODE_CHUNK_SIZE,
                        DEVDMODE_SIZE - DEVDMODE_CHUNK_SIZE));
    SELFDMODE s{};
    ASSERT_TRUE(RdLoadDefaultDevmode(&s, printer_, queue_.c_str()));
    SHORT nScale = s.DrvDevMode.OemDev.nScale;
    EXPECT_EQ(nScale, 61);
    EXPECT_EQ(memcmp(&s.DevDMode, device.data(), DEVDMODE_SIZE), 0);
}

TEST_F(JobSettingsTest, WithoutTheUiCoreTheBuiltInSettingsAreSignedWithAZeroedDevicePart) {
    // SetUp has already loaded the full driver folder; this call drops it and loads the
    // description again from a folder without the UI core.
    UseFolder(BareFolder());
    SELFDMODE s;
    // Filling the record with 0xEE first proves that the zeros found in the device part were
    // written by the load and were not there before.
    memset(&s, 0xEE, sizeof(s));
    ASSERT_TRUE(RdLoadDefaultDevmode(&s, printer_, queue_.c_str()));
    EXPECT_TRUE(IsSigned(s));
    // The comparison stops before dwCheckSum, because signing the settings writes that field and
    // the built-in record need not hold the same value.
    EXPECT_EQ(memcmp(&s.DrvDevMode.OemDev, RdGetDefaultOemDev(), offsetof(OEMDEV, dwCheckSum)), 0);
    std::vector<BYTE> zero(sizeof(DEVDMODE), 0);
    EXPECT_EQ(memcmp(&s.DevDMode, zero.data(), zero.size()), 0);
    EXPECT_EQ(s.DrvDevMode.dmPublic.dmSize, sizeof(DEVMODEW));
    EXPECT_EQ(s.DrvDevMode.dmPublic.dmDriverExtra, DRVDEVMODE_DRIVEREXTRA);
}

// ---- Application DEVMODEs ------------------------------------------------------------------------------

TEST_F(JobSettingsTest, OnlyAValidPrivatePartIsTakenAndPublicFieldsMergeWithinDmSize) {
    // The two flags are independent: resign says whether the checksum is renewed after the edit,
    // taken says whether the private part is expected in the result.
    struct Case {
        const char* name;
        std::function<void(DEVMODEW*, OEMDEV*)> edit;
        bool resign;
        bool taken;
    };
    // A scale of 77 marks the private part. If the merge takes that part, 77 comes out; if it
    // refuses it, the default scale does.
    auto marked = [](DEVMODEW*, OEMDEV* o) { o->nScale = 77; };
    const std::vector<Case> cases = {
        {"valid", marked, true, true},
        {"foreign model by case",
         [&](DEVMODEW* d, OEMDEV* o) {
             marked(d, o);
             // One letter in the other case is enough to make the model foreign. The record is
             // signed again afterwards, so the name alone decides and not a stale checksum.
             o->szModelName[1] = 'x';
         },
         true, false},
        {"bad checksum", marked, false, false},
        {"wrong DEVMODE version",
         [&](DEVMODEW* d, OEMDEV* o) {
             marked(d, o);
             // The valid version is 0x401. The private part is correct and signed here, so only
             // the public version field can be the cause of the refusal.
             d->dmSpecVersion = 0x400;
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The DEVMODE is fetched unedited and changed afterwards. That way the case without a new
        // signature keeps the checksum of the old contents, which no longer fits a scale of 77.
        std::vector<BYTE> dm = AppDevmode();
        auto* drv = reinterpret_cast<DRVDEVMODE*>(dm.data());
        c.edit(&drv->dmPublic, &drv->OemDev);
        if (c.resign) {
            SetOemDevChecksum(&drv->OemDev);
        }
        SELFDMODE s = Merge(&drv->dmPublic);
        EXPECT_EQ(s.DrvDevMode.OemDev.nScale == 77, c.taken);
        EXPECT_TRUE(IsSigned(s));
    }
    // A public DEVMODE of 68 bytes: nothing beyond it is read (the buffer is exactly that long) and the job
    // keeps the default settings.
    std::vector<BYTE> shortDm(offsetof(DEVMODEW, dmFields) + sizeof(DWORD), 0);
    auto* pub = reinterpret_cast<DEVMODEW*>(shortDm.data());
    pub->dmSpecVersion = 0x401;
    pub->dmSize = static_cast<WORD>(shortDm.size());
    // Each flag bit claims that its field is present, but the buffer ends right after dmFields.
    // The merge therefore has to weigh dmSize against the place of a field before it trusts the
    // bit.
    pub->dmFields = 0xFFFFFFFF;
    SELFDMODE s = Merge(pub);
    EXPECT_TRUE(IsSigned(s));
    SHORT nPaper = s.DrvDevMode.OemDev.nPaperSize;
    EXPECT_EQ(nPaper, RdGetDefaultOemDev()->nPaperSize);
}

// Each case edits a signed default DEVMODE, merges it and looks at the private part of the result.
// Edits to OEMDEV set the starting state, edits to DEVMODEW are the application's request, and
// dmFields says which requests count.
TEST_F(JobSettingsTest, PublicFieldsMerge) {
    const CMNDCDATA* pCmnDc = RdGetCmnDevCap();
    ASSERT_NE(pCmnDc, nullptr);
    // The limit is read from the loaded description, so the copies cases ask for exactly one more
    // than whatever that description allows.
    WORD wMax = pCmnDc->nCopies_Max;
    struct Case {
        const char* name;
        std::function<void(DEVMODEW*, OEMDEV*)> edit;
        std::function<void(const OEMDEV&)> check;
    };
    // A one-sided 1-up job on the automatic binding edge that the application asks to print two-sided.
    auto autoBinding = [](SHORT nDuplex, SHORT nOrientation) {
        // The lambda is returned and runs later, when the parameters of autoBinding are gone, so
        // it has to capture them by value.
        return [=](DEVMODEW* d, OEMDEV* o) {
            o->nBinding = 14;
            o->nDuplex = 1;
            o->bNup = 0;
            o->bLayout = 0;
            o->nOutPaperSize = 357;
            d->dmFields = DM_DUPLEX | DM_ORIENTATION;
            d->dmDuplex = nDuplex;
            d->dmOrientation = nOrientation;
        };
    };
    const std::vector<Case> cases = {
        {"uncollated copies above the maximum stay one",
         [&](DEVMODEW* d, OEMDEV* o) {
             // The collate flag decides what becomes of too many copies. For the same request of
             // wMax + 1, a job without collation gets 1 copy and the collated job of the next case
             // gets wMax.
             o->bCollate = 0;
             d->dmFields = DM_COPIES;
             d->dmCopies = static_cast<SHORT>(wMax + 1);
         },
         [](const OEMDEV& o) { EXPECT_EQ(o.nCopies, 1); }},
        {"collated copies above the maximum are the maximum",
         [&](DEVMODEW* d, OEMDEV* o) {
             o->bCollate = 1;
             d->dmFields = DM_COPIES;
             d->dmCopies = static_cast<SHORT>(wMax + 1);
         },
         [&](const OEMDEV& o) { EXPECT_EQ(o.nCopies, wMax); }},
        {"three copies",
         [](DEVMODEW* d, OEMDEV*) {
             d->dmFields = DM_COPIES;
             d->dmCopies = 3;
         },
         [](const OEMDEV& o) { EXPECT_EQ(o.nCopies, 3); }},
        {"landscape; a wild orientation changes nothing",
         [](DEVMODEW* d, OEMDEV*) {
             d->dmFields = DM_ORIENTATION;
             d->dmOrientation = 2;
         },
         [](const OEMDEV& o) { EXPECT_EQ(o.nOrientation, 2); }},
        {"wild orientation",
         [](DEVMODEW* d, OEMDEV* o) {
             // The starting orientation is set by hand, so the check for 1 shows that the value 7
             // was refused, whatever the default orientation is.
             o->nOrientation = 1;
             d->dmFields = DM_ORIENTATION;
             d->dmOrientation = 7;
         },
         [](const OEMDEV& o) { EXPECT_EQ(o.nOrientation, 1); }},
        {"Letter takes the table's size and margins",
         [](DEVMODEW* d, OEMDEV*) {
             d->dmFields = DM_PAPERSIZE;
             d->dmPaperSize = DMPAPER_LETTER;
         },
         [](const OEMDEV& o) {
             EXPECT_EQ(o.nPaperSize, DMPAPER_LETTER);
             // Sizes are in tenths of a millimetre: 8.5 inches x 25.4 mm is 215.9 mm, stored as
             // 2159, and 11 inches is 279.4 mm, stored as 2794. The application gave only the id,
             // so these numbers have to come from the table.
             EXPECT_EQ(o.sizPaper.cx, 2159);
             EXPECT_EQ(o.sizPaper.cy, 2794);
         }},
        {"an unknown paper changes nothing",
         [](DEVMODEW* d, OEMDEV*) {
             d->dmFields = DM_PAPERSIZE;
             d->dmPaperSize = 4321;
         },
         [](const OEMDEV& o) { EXPECT_EQ(o.nPaperSize, RdGetDefaultOemDev()->nPaperSize); }},
        {"a user size of 2,970 x 14,000 at 1,200 dpi falls back to a resolution that fits",
         [](DEVMODEW* d, OEMDEV* o) {
             // The length decides here. 14,000 tenths of a millimetre are 55.1 inches, which makes
             // 66,142 dots at 1,200 dpi and still 33,071 dots at 600 dpi, both above 32,767.
             o->nResoH = o->nResoV = 1200;
             d->dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
             d->dmPaperSize = 256;
             d->dmPaperWidth = 2970;
             d->dmPaperLength = 14000;
         },
         [](const OEMDEV& o) {
             EXPECT_EQ(o.nPaperSize, 256);
             EXPECT_EQ(o.sizPaper.cy, 14000);
             // No resolution gives 14,000 x 0.1 mm in 32,767 dots: the default resolution is taken.
             EXPECT_EQ(o.nResoH, RdGetDefaultOemDev()->nResoH);
         }},
        {"an unknown tray and media change nothing",
         [](DEVMODEW* d, OEMDEV* o) {
             // Known starting values for tray and media make the later checks independent of the
             // defaults; 999 is an id that neither table is expected to hold.
             o->nDefaultSource = 7;
             o->nMediaType = 1;
             d->dmFields = DM_DEFAULTSOURCE | DM_MEDIATYPE;
             d->dmDefaultSource = 999;
             d->dmMediaType = 999;
         },
         [](const OEMDEV& o) {
             EXPECT_EQ(o.nDefaultSource, 7);
             EXPECT_EQ(o.nMediaType, 1);
         }},
        {"binding 14, long-edge duplex of a landscape A4 (automatic edge 15): 17", autoBinding(2, 2),
         [](const OEMDEV& o) {
             EXPECT_EQ(o.nDuplex, 2);
             // On a landscape sheet edge 15 turns the page on the short edge and edge 17 on the
             // long one. The automatic edge would be 15, the wrong kind for the requested
             // long-edge duplex, so the merge replaces 14 with the fixed edge 17.
             EXPECT_EQ(o.nBinding, 17);
         }},
        {"binding 14, long-edge duplex of a portrait A4 (automatic edge 17): 15", autoBinding(2, 1),
         [](const OEMDEV& o) { EXPECT_EQ(o.nBinding, 15); }},
        {"binding 14 stays when the automatic edge is the wanted one", autoBinding(3, 1),
         [](const OEMDEV& o) {
             // A short-edge request (dmDuplex 3) also stores nDuplex 2: the private field only
             // says two-sided, and the edge is carried by nBinding. A value of 3 in nDuplex means
             // a booklet instead. The automatic edge of a portrait A4 is 17, already a short edge,
             // so 14 can stay.
             EXPECT_EQ(o.nDuplex, 2);
             EXPECT_EQ(o.nBinding, 14);
         }},
        {"simplex from the application",
         [](DEVMODEW* d, OEMDEV* o) {
             o->nDuplex = 2;
             d->dmFields = DM_DUPLEX;
             d->dmDuplex = 1;
         },
         [](const OEMDEV& o) { EXPECT_EQ(o.nDuplex, 1); }},
        {"a booklet is never changed by dmDuplex",
         [](DEVMODEW* d, OEMDEV* o) {
             // Here 3 is the private booklet mode, not the public short-edge value. The simplex
             // request is left out on purpose by the merge, since a booklet needs both sides of
             // the sheet.
             o->nDuplex = 3;
             d->dmFields = DM_DUPLEX;
             d->dmDuplex = 1;
         },
         [](const OEMDEV& o) { EXPECT_EQ(o.nDuplex, 3); }},
        {"collate 1 sets it, 0 keeps it",
         [](DEVMODEW* d, OEMDEV* o) {
             o->bCollate = 0;
             d->dmFields = DM_COLLATE;
             d->dmCollate = 1;
         },
         [](const OEMDEV& o) { EXPECT_EQ(o.bCollate, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> dm = AppDevmode(c.edit);
        SELFDMODE s = Merge(reinterpret_cast<DEVMODEW*>(dm.data()));
        OEMDEV o = s.DrvDevMode.OemDev;
        c.check(o);
        // The public part describes the private one.
        EXPECT_EQ(s.DrvDevMode.dmPublic.dmPaperSize, o.nPaperSize);
        EXPECT_EQ(s.DrvDevMode.dmPublic.dmCopies, static_cast<SHORT>(o.nCopies));
    }
    // A 1,200 dpi user size that 600 dpi can hold takes the default resolution.
    OEMDEV o = *RdGetDefaultOemDev();
    // 7,000 tenths of a millimetre make 33,071 dots at 1,200 dpi, too many for 32,767, but only
    // about 16,535 at 600 dpi, so this time the default resolution really holds the paper.
    o.nResoH = o.nResoV = 1200;
    o.sizPaper.cx = 2970;
    o.sizPaper.cy = 7000;
    RdFixResolutionForPaper(pCmnDc, nullptr, &o);
    EXPECT_EQ(o.nResoH, 600);
    // 14,000 / 254 x 600 is 33,070.87, and the result is 33,071: the conversion rounds to the
    // nearest dot instead of cutting.
    EXPECT_EQ(RdMm10ToDots(14000, 600), 33071u);
}

// A spooler form's size comes from the procedure library's device capabilities; an id it does not list leaves
// the paper as it was, and so does a folder without the library.
TEST_F(JobSettingsTest, SpoolerFormsThroughTheProcedureLibrary) {
    // Starts without a procedure library and then adds the test's own one under the name the
    // driver expects. The form sizes checked below come from that library and not from the
    // description.
    std::string folder = BareFolder();
    ASSERT_TRUE(testkit::CopyHostFile(testkit::TestLibDir() + "/render_uiproc/WDRX7T_U.DLL",
                                      folder + "/WDRX7T_U.DLL"));
    UseFolder(folder);
    auto form = [](SHORT nId) {
        return [nId](DEVMODEW* d, OEMDEV*) {
            d->dmFields = DM_PAPERSIZE;
            d->dmPaperSize = nId;
        };
    };
    // The vector returned by AppDevmode is a temporary. It lives until the end of this statement,
    // so its data pointer is good for the call to Merge but must not be kept.
    SELFDMODE s = Merge(reinterpret_cast<DEVMODEW*>(AppDevmode(form(0x1003)).data()));
    OEMDEV o = s.DrvDevMode.OemDev;
    EXPECT_EQ(o.nPaperSize, 0x1003);
    EXPECT_EQ(o.sizPaper.cx, 1234);
    EXPECT_EQ(o.sizPaper.cy, 2345);
    EXPECT_EQ(o.rcMargin.left, 42);
    s = Merge(reinterpret_cast<DEVMODEW*>(AppDevmode(form(0x1007)).data()));
    o = s.DrvDevMode.OemDev;
    EXPECT_EQ(o.nPaperSize, RdGetDefaultOemDev()->nPaperSize);
    // The same folder is loaded again without the library, so the last merge cannot lean on
    // something found during the first load. Form 0x1003, accepted above, now has to be refused.
    ASSERT_TRUE(DeleteFileW(WinPath(folder + "/WDRX7T_U.DLL").c_str()));
    UseFolder(folder);
    s = Merge(reinterpret_cast<DEVMODEW*>(AppDevmode(form(0x1003)).data()));
    o = s.DrvDevMode.OemDev;
    EXPECT_EQ(o.nPaperSize, RdGetDefaultOemDev()->nPaperSize);
}

TEST_F(JobSettingsTest, MergeFlagsAndShortOutputs) {
    // With no output the merge only reports the size of a full record. Callers can use this to
    // size a buffer before they ask for the merge itself.
    EXPECT_EQ(RdMergeDevmode(nullptr, nullptr, printer_, queue_.c_str(), 0),
              static_cast<INT>(sizeof(SELFDMODE)));
    // Flag 2 with an invalid input and an output of a public part only: exactly that is written.
    std::vector<BYTE> in = AppDevmode();
    // The name is changed after the record was signed, so the private part no longer passes as one
    // of this driver.
    reinterpret_cast<DRVDEVMODE*>(in.data())->OemDev.szPdlName[0] = 'Q';
    std::vector<BYTE> out(sizeof(DEVMODEW), 0);
    auto* pub = reinterpret_cast<DEVMODEW*>(out.data());
    // dmSize and dmDriverExtra of the output are input to the merge: they tell how much room there
    // is. This buffer offers a public part and nothing behind it.
    pub->dmSize = sizeof(DEVMODEW);
    pub->dmDriverExtra = 0;
    EXPECT_EQ(RdMergeDevmode(reinterpret_cast<SELFDMODE*>(out.data()), reinterpret_cast<DEVMODEW*>(in.data()),
                             printer_, queue_.c_str(), RDMERGE_COPYPUBLIC | RDMERGE_INPUT),
              1);
    EXPECT_EQ(pub->dmSpecVersion, 0x401);
    // The public part is copied as a whole, so the output now states the driver's extra size even
    // though this buffer declared 0. After such a call the field no longer describes the room in
    // the buffer.
    EXPECT_EQ(pub->dmDriverExtra, DRVDEVMODE_DRIVEREXTRA);
    // An output that declares less than a public part gets no byte beyond what it declares.
    std::vector<BYTE> tiny(100, 0xCC);
    // The vector ends exactly where the declared size ends, so a longer write would leave the
    // allocation, where a memory checker can see it.
    reinterpret_cast<DEVMODEW*>(tiny.data())->dmSize = 100;
    reinterpret_cast<DEVMODEW*>(tiny.data())->dmDriverExtra = 0;
    EXPECT_EQ(RdMergeDevmode(reinterpret_cast<SELFDMODE*>(tiny.data()), nullptr, printer_, queue_.c_str(),
                             RDMERGE_COPYPUBLIC),
              1);
}

// ---- Queries and predicates ----------------------------------------------------------------------------

TEST_F(JobSettingsTest, DuplexablePaperAndCapabilities) {
    // The paper columns describe the document paper and the Out columns the output paper. In the
    // rows with 356 or 357 the output size is 0 x 0 and the answer still follows the document
    // paper; a real id such as 11 makes the output paper decide.
    struct Case {
        const char* name;
        SHORT nPaper, cx, cy, nOut, cxOut, cyOut, nMedia;
        BOOL expected;
    };
    const Case cases[] = {
        {"A4 plain", 9, 2100, 2970, 357, 0, 0, 257, TRUE},
        {"A5 by its id, whatever its size", 11, 3000, 4000, 357, 0, 0, 257, FALSE},
        {"own paper 1,819 wide", 256, 1819, 3000, 357, 0, 0, 257, FALSE},
        {"own paper 1,820 x 2,570", 256, 1820, 2570, 356, 0, 0, 257, TRUE},
        {"output paper decides", 9, 2100, 2970, 11, 1480, 2100, 257, FALSE},
        {"envelope id of the description", 275, 2200, 3000, 357, 0, 0, 257, FALSE},
        {"transparency media", 9, 2100, 2970, 357, 0, 0, 265, FALSE},
        {"labels media", 9, 2100, 2970, 357, 0, 0, 277, FALSE},
        {"heavy media that duplexes", 9, 2100, 2970, 357, 0, 0, 266, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fields a row does not set stay 0, so the answer depends on the paper and media values
        // alone.
        RDPAGESETUP s{};
        s.nPaperSize = c.nPaper;
        s.cxPaper = c.cx;
        s.cyPaper = c.cy;
        s.nOutPaperSize = c.nOut;
        s.cxOutPaper = c.cxOut;
        s.cyOutPaper = c.cyOut;
        s.nMediaType = c.nMedia;
        EXPECT_EQ(RdIsDuplexablePaper(&s), c.expected);
    }
    // A capability number above one byte has to give the answer of its low byte: 0x105 has the low
    // byte 5.
    EXPECT_EQ(RdGetDevCapability(0x105), RdGetDevCapability(5));
    EXPECT_EQ(RdGetDevCapability(9), 1);
    EXPECT_EQ(RdGetDevCapability(0x10), 1);
    OEMDEV o = *RdGetDefaultOemDev();
    o.bNup = 1;
    // 8 is the poster setting and not a count of pages on one sheet, so the N-up mode is 0 even
    // with bNup set. A value of 2 is a real 2-up job and comes back as 2.
    o.nNup = 8;
    EXPECT_EQ(RdGetNupMode(&o), 0);
    o.nNup = 2;
    EXPECT_EQ(RdGetNupMode(&o), 2);
    EXPECT_TRUE(RdIsNupOrBooklet(&o));
}

TEST_F(JobSettingsTest, PaperSizeOfTheOutputPaper) {
    const CMNDCDATA* p = RdGetCmnDevCap();
    OEMDEV o = *RdGetDefaultOemDev();
    o.nPaperSize = 9;
    // Size and margins differ from those of A4 in the table (2,100 x 2,970), so the result shows
    // whether the job's own values or the table's were used.
    o.sizPaper = {1234, 2345};
    o.rcMargin = {1, 2, 3, 4};
    o.nOutPaperSize = 357;
    SIZEL siz;
    LONG al[4];
    // The document paper as itself: its own size and margins, not the table's.
    ASSERT_TRUE(RdGetPaperSize(p, &o, &siz, al));
    EXPECT_EQ(siz.cx, 1234);
    EXPECT_EQ(al[3], 4);
    EXPECT_TRUE(RdIsSpecialPaper(p, &o));
    // A spooler form's size from sizOutPaper, its margins from entry 256.
    o.nOutPaperSize = 515;
    // The size 1,500 x 1,600 can come only from this field, while the margin of 42 checked below
    // cannot come from the job, whose left margin is still 1.
    o.sizOutPaper = {1500, 1600};
    ASSERT_TRUE(RdGetPaperSize(p, &o, &siz, al));
    EXPECT_EQ(siz.cx, 1500);
    EXPECT_EQ(al[0], 42);
    // The info of a form id reports paper 256 and its key.
    o.nOutPaperSize = 0x1005;
    LPCSTR pszKey = nullptr;
    SHORT nId = 0;
    // The last two outputs are not wanted here and are passed as null, which the function has to
    // accept.
    ASSERT_TRUE(RdGetPaperInfo(p, &o, &pszKey, &nId, nullptr, nullptr));
    EXPECT_EQ(nId, 256);
    EXPECT_STREQ(pszKey, "UserPaper");
    // A tray no record names gives 0.
    EXPECT_EQ(RdGetTrayPaperType(p, 4444, &o), 0);
}

// A combination job prints each page on one half of its output paper: on A3 the halves are A4 (210 x 297 mm),
// so that is the sheet the job's pages are set on.
TEST_F(JobSettingsTest, ACombinationJobPrintsOnTheHalfSheetOfItsOutputPaper) {
    const CMNDCDATA* p = RdGetCmnDevCap();
    OEMDEV o = *RdGetDefaultOemDev();
    o.nPaperSize = 8;
    // Document and output paper are both A3 (8), and bLayout turns the combination on. A full
    // sheet would give a width of 2,970; half of it gives 2,100 x 2,970, the A4 entry with id 9.
    o.nOutPaperSize = 8;
    o.nDuplex = 1;
    o.bLayout = 1;
    SIZEL siz;
    LONG al[4];
    ASSERT_TRUE(RdGetPaperSize(p, &o, &siz, al));
    EXPECT_EQ(siz.cx, 2100);
    EXPECT_EQ(siz.cy, 2970);
    EXPECT_EQ(al[0], 42);
    LPCSTR pszKey = nullptr;
    SHORT nId = 0;
    PAPERINFO info;
    ASSERT_TRUE(RdGetPaperInfo(p, &o, &pszKey, &nId, &info, nullptr));
    EXPECT_STREQ(pszKey, "A4");
    EXPECT_EQ(nId, 9);
    EXPECT_EQ(info.cy, 2970);
    // The same output paper given as "the document's own" is no special paper then.
    o.nOutPaperSize = 357;
    EXPECT_FALSE(RdIsSpecialPaper(p, &o));
    ASSERT_TRUE(RdGetPaperSize(p, &o, &siz, al));
    EXPECT_EQ(siz.cx, 2100);
    // Without combination there is no half-sheet: the document paper itself.
    o.bLayout = 0;
    // The output paper is still 357 from the step before, so only bLayout has changed. With it
    // off, the document paper as itself is a special paper again, and A3 then gives its full width
    // of 2,970.
    EXPECT_TRUE(RdIsSpecialPaper(p, &o));
    o.nOutPaperSize = 8;
    ASSERT_TRUE(RdGetPaperSize(p, &o, &siz, al));
    EXPECT_EQ(siz.cx, 2970);
}

// Which way a two-sided page turns: the binding edge and how the sheet lies decide it, for the page's
// duplex mode in the PCL XL stream and for the public dmDuplex an application reads back.
TEST_F(JobSettingsTest, BindingEdgeDecidesLongOrShortEdgeDuplex) {
    struct Case {
        BYTE nBinding;
        BYTE nOrientation;
        BOOL bVertical; // turned on the long edge of a portrait sheet
    };
    const Case cases[] = {
        {0, 1, TRUE},   {3, 2, TRUE},   {10, 1, TRUE}, {12, 2, TRUE}, {15, 1, TRUE}, {16, 1, TRUE},
        {17, 1, FALSE}, {15, 2, FALSE}, {17, 2, TRUE}, {4, 1, FALSE}, {7, 2, FALSE},
    };
    // Each row is checked twice: once on a page setup made from the settings, and once through a
    // merge that has to report the same edge in dmDuplex. Both paths must agree, or an application
    // would read back another edge than the one printed.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "binding " << int(c.nBinding) << ", orientation " << int(c.nOrientation));
        OEMDEV o = *RdGetDefaultOemDev();
        o.nDuplex = 2;
        o.bNup = 0;
        o.bLayout = 0;
        o.nBinding = c.nBinding;
        o.nOrientation = c.nOrientation;
        RDPAGESETUP setup;
        RdPageSetupFromDevmode(&o, &setup);
        EXPECT_EQ(RdIsPaperFeedAllowed(FALSE, c.nOrientation, &setup), c.bVertical);
        // With TRUE as the first argument the answer is FALSE for each row, whichever edge the
        // binding names.
        EXPECT_FALSE(RdIsPaperFeedAllowed(TRUE, c.nOrientation, &setup));
        std::vector<BYTE> dm = AppDevmode([&](DEVMODEW* d, OEMDEV* po) {
            po->nDuplex = 2;
            po->bNup = 0;
            po->bLayout = 0;
            po->nBinding = c.nBinding;
            po->nOrientation = c.nOrientation;
            // Only the copies are flagged. Any duplex value in the public result must therefore
            // come from the private part, and the merge has to set DM_DUPLEX itself.
            d->dmFields = DM_COPIES;
            d->dmCopies = 1;
        });
        SELFDMODE s = Merge(reinterpret_cast<DEVMODEW*>(dm.data()));
        ASSERT_TRUE(s.DrvDevMode.dmPublic.dmFields & DM_DUPLEX);
        EXPECT_EQ(s.DrvDevMode.dmPublic.dmDuplex, c.bVertical ? DMDUP_VERTICAL : DMDUP_HORIZONTAL);
    }
}

// A printer that binds on any of four edges keeps a long-edge request on a long edge of the sheet as it lies.
TEST_F(JobSettingsTest, FourEdgeBindingKeepsTheRequestedEdgeKind) {
    // This is the description record shared with the render core, not a copy, so the change made
    // below is what the merge sees.
    PCMNDCDATA p = RdGetCmnDevCap();
    // Sets the feature back when the test ends, also when a fatal check returns early. It writes a
    // fixed 0 rather than the value found before.
    struct Restore {
        PCMNDCDATA p;
        ~Restore() { p->Feature.fgBindingEdge = 0; }
    } restore{p};
    p->Feature.fgBindingEdge = 1;
    struct Case {
        SHORT dmDuplex;
        BYTE nOrientation;
        BYTE nBinding;
        BYTE nExpected;
    };
    // A binding that already suits the request stays, as 1 does for long-edge portrait and 5 for
    // short-edge landscape. Otherwise the merge picks one: 0 or 2 for the long edge of a portrait
    // or landscape sheet, 6 or 4 for the short edge.
    const Case cases[] = {
        {2, 1, 15, 0}, // long edge of a portrait sheet: left unless already 0 or 1
        {2, 1, 1, 1},  {2, 2, 15, 2}, {3, 1, 15, 6}, {3, 2, 5, 5}, {3, 2, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dmDuplex " << c.dmDuplex << ", orientation "
                                        << int(c.nOrientation) << ", binding " << int(c.nBinding));
        std::vector<BYTE> dm = AppDevmode([&](DEVMODEW* d, OEMDEV* o) {
            // The job starts one-sided, so the nDuplex of 2 expected below shows that the
            // application's request was carried out.
            o->nDuplex = 1;
            o->bNup = 0;
            o->nOrientation = c.nOrientation;
            o->nBinding = c.nBinding;
            d->dmFields = DM_DUPLEX;
            d->dmDuplex = c.dmDuplex;
        });
        SELFDMODE s = Merge(reinterpret_cast<DEVMODEW*>(dm.data()));
        EXPECT_EQ(s.DrvDevMode.OemDev.nDuplex, 2);
        EXPECT_EQ(s.DrvDevMode.OemDev.nBinding, c.nExpected);
    }
}

// A field of 18 characters holds 17 and the closing 0. Mode 0 only cuts to length, so 14
// characters of name leave room for ",wi". Mode 1 also stops at the first comma. Mode 2 first
// skips to the part behind the last backslash, so a comma in a share name does not end it.
TEST(JobSettingsNames, CopyNameFieldModes) {
    struct Case {
        const char16_t* name;
        DWORD mode;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"ORVANTE Q8450N,winspool,Ne00:", 1, u"ORVANTE Q8450N"},
        {u"ORVANTE Q8450N,winspool", 0, u"ORVANTE Q8450N,wi"},
        {u"\\\\srv\\Q8450N,LPT1", 2, u"Q8450N"},
        {u"\\\\srv\\a,b\\Q8450N", 2, u"Q8450N"},
        {u"ABCDEFGHIJKLMNOPQR", 1, u"ABCDEFGHIJKLMNOPQ"},
        {u"ABCDEFGHIJKLMNOPQR", 2, u"ABCDEFGHIJKLMNOPQ"},
    };
    for (const Case& c : cases) {
        WCHAR out[18];
        // The fill leaves no zero in the buffer, so the 0 found in the last place was written by
        // the function, for short names too.
        memset(out, 0x55, sizeof(out));
        EXPECT_EQ(RdCopyNameField(out, c.name, 18, c.mode), out);
        EXPECT_EQ(std::u16string(out), c.expected) << c.mode;
        EXPECT_EQ(out[17], 0);
    }
    // A null name gives a null result, but the field is still cleared, so a caller that ignores
    // the result reads an empty string and not the old contents.
    WCHAR out[4] = {1, 2, 3, 4};
    EXPECT_EQ(RdCopyNameField(out, nullptr, 4, 1), nullptr);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3], 0);
}

TEST_F(JobSettingsTest, TrayFeedPositionAndTextQueries) {
    const CMNDCDATA* p = RdGetCmnDevCap();
    OEMDEV o = *RdGetDefaultOemDev();
    // Tray 258 is the second record filled below (257 + 1). Asking for tray 0x7FFF must find it,
    // which gives paper type 401 and weight 21.
    o.nDefaultSource = 258;
    o.nMediaType = 1;
    PTINFO auto_{};
    auto_.nValue = 7;
    auto_.nPaperType2 = 300;
    auto_.nPaperWeight = 11;
    auto_.nPaperColor = 12;
    auto_.nPaperPrePunched = 13;
    o.PTInfoAuto = auto_;
    // Each tray and each kind of value has its own number, so a mix-up of tray or field shows in
    // the result. Tray 259 has index 2 and colour 32; tray 260 has index 3 and pre-punched value
    // 43.
    for (UINT i = 0; i < OEMDEV_TRAY_COUNT; ++i) {
        PTINFO t{};
        t.nValue = static_cast<LONG>(257 + i);
        t.nPaperType2 = static_cast<SHORT>(400 + i);
        t.nPaperWeight = static_cast<SHORT>(20 + i);
        t.nPaperColor = static_cast<SHORT>(30 + i);
        t.nPaperPrePunched = static_cast<BYTE>(40 + i);
        o.PTInfoEach[i] = t;
    }
    // The job's tray (0x7FFF), another tray, the automatic tray and a tray no record names.
    EXPECT_EQ(RdGetTrayPaperType(p, 0x7FFF, &o), 401);
    EXPECT_EQ(RdGetTrayPaperWeight(p, 0x7FFF, &o), 21);
    EXPECT_EQ(RdGetTrayPaperColor(p, 259, &o), 32);
    EXPECT_EQ(RdGetTrayPrePunched(p, 260, &o), 43);
    // The type kept for the automatic tray counts only when the description has the detail
    // feature. Without it the answer is 1, the same value as the job's nMediaType.
    EXPECT_EQ(RdGetTrayPaperType(p, 7, &o), p->Feature.fgMediaTypeDetail ? 300 : 1);
    EXPECT_EQ(RdGetTrayPaperWeight(p, 7, &o), 11);
    for (LONG tray : {4444L, 0L}) {
        EXPECT_EQ(RdGetTrayPaperType(p, tray, &o), 0);
        EXPECT_EQ(RdGetTrayPaperWeight(p, tray, &o), 0);
        EXPECT_EQ(RdGetTrayPaperColor(p, tray, &o), 0);
        EXPECT_EQ(RdGetTrayPrePunched(p, tray, &o), 0);
    }
    // The resolution entry of the job.
    SHORT nIndex = -1;
    // The id is taken from the first resolution record itself, so the index must be 0 in whatever
    // description is loaded.
    o.byResolution = static_cast<BYTE>(p->pResolution[0].head.nId);
    EXPECT_TRUE(RdFindResolutionIndex(p, &o, &nIndex));
    EXPECT_EQ(nIndex, 0);
    o.byResolution = 0xEE;
    EXPECT_FALSE(RdFindResolutionIndex(p, &o, &nIndex));
    // A4 carries a feed code: a portrait sheet binds on 17, a landscape one on 15; the layout turns the
    // sheet.
    o.bLayout = 0;
    o.nDuplex = 1;
    EXPECT_EQ(RdGetFeedDirection(p, 9, 1, &o), 17);
    EXPECT_EQ(RdGetFeedDirection(p, 9, 2, &o), 15);
    o.bLayout = 1;
    EXPECT_EQ(RdGetFeedDirection(p, 9, 1, &o), 15);
    o.bLayout = 0;
    EXPECT_EQ(RdGetFeedDirection(p, 4444, 2, &o), 15);
    // Print position: user sizes always, a paper by its flag, the document paper through 357.
    EXPECT_TRUE(RdPaperAllowsPrintPosition(p, 256, 357));
    EXPECT_TRUE(RdPaperAllowsPrintPosition(p, 9, 357));
    // Only some output values stand for another paper: 358 for an A4 document gives paper 11,
    // while a real id such as 8 comes back as it is.
    EXPECT_EQ(RdResolveOutPaper(p, 9, 358), 11);
    EXPECT_EQ(RdResolveOutPaper(p, 9, 8), 8);
    // Text conversion always leaves the last byte 0.
    CHAR sz[6];
    memset(sz, 'x', sizeof(sz));
    // Six bytes hold five characters and the closing 0; the return value counts the characters'
    // bytes without that 0.
    EXPECT_EQ(RdWideToMultiByte(u"abcdefgh", -1, sz, 6, 1252), 5);
    EXPECT_EQ(sz[5], 0);
    // In code page 932 each of these two characters takes two bytes, so 4 bytes fit in front of
    // the closing 0. The first character begins with byte 0x93.
    EXPECT_EQ(RdWideToMultiByte(u"日本", -1, sz, 6, 932), 4);
    EXPECT_EQ(static_cast<BYTE>(sz[0]), 0x93);
    EXPECT_EQ(RdWideToMultiByte(nullptr, -1, sz, 6, -1), 0);
}

// ---- Page setup ---------------------------------------------------------------------------------------

TEST_F(JobSettingsTest, PageSetupRoundTripKeepsOffsetsZeroTo513AndJobWideFields) {
    // A fixed seed gives the same bytes in each run, so a failure can be repeated. Random contents
    // make it unlikely that two swapped fields hold equal values.
    std::mt19937 rng(7);
    OEMDEV a;
    auto* pb = reinterpret_cast<BYTE*>(&a);
    for (size_t i = 0; i < sizeof(a); ++i) {
        pb[i] = static_cast<BYTE>(rng());
    }
    RDPAGESETUP s1, s2;
    memset(&s1, 0, sizeof(s1));
    memset(&s2, 0, sizeof(s2));
    // The settings go from a to a page setup, into the zeroed b and back to a second page setup. A
    // field that one direction moves and the other forgets shows as a difference between s1 and
    // s2. Only the first 514 bytes, offsets 0 to 513, are compared.
    RdPageSetupFromDevmode(&a, &s1);
    OEMDEV b;
    memset(&b, 0, sizeof(b));
    RdPageSetupToDevmode(&b, &s1);
    RdPageSetupFromDevmode(&b, &s2);
    EXPECT_EQ(memcmp(&s1, &s2, 514), 0);
    // The zero bytes of the record stay zero; fields outside it are untouched.
    EXPECT_EQ(s1.bZero17, 0);
    EXPECT_EQ(s1.bZero33, 0);
    EXPECT_EQ(s1.bZero501, 0);
    // These settings are not part of the page setup. As b began as zeros, they must still be 0
    // after the transfer back.
    EXPECT_EQ(b.nCopies, 0);
    EXPECT_EQ(b.bOverlay, 0);
    EXPECT_EQ(b.nColorMode, 0);
    // The values are the private part's, field by field.
    EXPECT_EQ(s1.nPaperSize, a.nPaperSize);
    EXPECT_EQ(s1.nPageStampStartNum, a.nPageStampStartNum);
    EXPECT_EQ(memcmp(s1.abWmkInfo, &a.WmkInfo, sizeof(s1.abWmkInfo)), 0);
}

// ---- The capture decision
// ----------------------------------------------------------------------------------

TEST_F(JobSettingsTest, CaptureDecisionEachConditionAlone) {
    // The context is only allocated, not enabled, so each case can write the job record directly
    // and ask for the decision on just that state.
    RDPDEV* pdev = RdAllocPdev();
    ASSERT_NE(pdev, nullptr);
    struct Case {
        const char* name;
        std::function<void(DEVMODEW*, OEMDEV*, DEVOPTION*)> edit;
        LONG expected;
    };
    // Collated copies need both parts of the job: the count in the public DEVMODE and the collate
    // flag in the private part.
    auto collated = [](DEVMODEW* d, OEMDEV* o, DEVOPTION*) {
        d->dmCopies = 2;
        o->bCollate = 1;
    };
    const std::vector<Case> cases = {
        {"nothing", nullptr, 0},
        {"blank pages dropped", [](DEVMODEW*, OEMDEV* o, DEVOPTION*) { o->bStopBlankPaper = 1; }, 1},
        {"front cover",
         [](DEVMODEW*, OEMDEV* o, DEVOPTION*) {
             // The switch alone leaves the cover to the printer and gives 0, as the next case
             // shows. The mode of 1 is needed as well, and even then the reason counts only if the
             // device has the capability.
             o->bFrontCover = 1;
             o->nFrontCoverMode = 1;
         },
         RdGetDevCapability(2) ? 2 : 0},
        {"front cover printed by the printer", [](DEVMODEW*, OEMDEV* o, DEVOPTION*) { o->bFrontCover = 1; },
         0},
        {"back cover",
         [](DEVMODEW*, OEMDEV* o, DEVOPTION*) {
             o->bBackCover = 1;
             o->nBackCoverMode = 1;
         },
         RdGetDevCapability(3) ? 3 : 0},
        {"separator page",
         [](DEVMODEW*, OEMDEV* o, DEVOPTION*) {
             o->CoverPrinter.bSeparator = 1;
             o->CoverPrinter.nSeparatorMode = 1;
         },
         RdGetDevCapability(8) ? 4 : 0},
        {"transparency interleave",
         [](DEVMODEW*, OEMDEV* o, DEVOPTION*) {
             o->bOHP = 1;
             o->nOHPMode = 1;
         },
         RdGetDevCapability(4) ? 5 : 0},
        {"booklet", [](DEVMODEW*, OEMDEV* o, DEVOPTION*) { o->nDuplex = 3; }, RdGetDevCapability(0) ? 6 : 0},
        {"form created", [](DEVMODEW*, OEMDEV* o, DEVOPTION*) { o->nOverlay_Switch_op = 1; }, 7},
        {"form applied",
         [](DEVMODEW*, OEMDEV* o, DEVOPTION*) {
             o->nOverlay_Switch_op = 2;
             // Position 0 is the first form in the list and is valid; -1 means no form is chosen,
             // and then there is nothing to capture for.
             o->nFormListPos = 0;
         },
         8},
        {"form applied without a form",
         [](DEVMODEW*, OEMDEV* o, DEVOPTION*) {
             o->nOverlay_Switch_op = 2;
             o->nFormListPos = -1;
         },
         0},
        {"collated copies collated by the driver", collated, 9},
        {"collated copies with the hard disk: the printer collates",
         [&](DEVMODEW* d, OEMDEV* o, DEVOPTION* opt) {
             collated(d, o, opt);
             // With the hard disk selected the same collated job needs no capture, so the answer
             // falls from 9 to 0.
             RdSelectDeviceOption(opt, RdGetDeviceOptionTable(), "OpHDD", "EnaOpHDD");
         },
         0},
        {"poster",
         [](DEVMODEW*, OEMDEV* o, DEVOPTION*) {
             o->bNup = 1;
             o->nNup = 8;
         },
         11},
        {"blank-ratio check", [](DEVMODEW*, OEMDEV* o, DEVOPTION*) { o->bChkBlankRatio = 1; }, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SELFDMODE& job = pdev->JobDevmode;
        // Each case starts again from a cleared record and the built-in settings, with the
        // switches below turned off by hand. Without this a setting left by an earlier case, or
        // one that is on by default, could give the reason instead.
        memset(&job, 0, sizeof(job));
        memcpy(&job.DrvDevMode.OemDev, RdGetDefaultOemDev(), sizeof(OEMDEV));
        OEMDEV& o = job.DrvDevMode.OemDev;
        o.bStopBlankPaper = 0;
        o.bCollate = 0;
        o.nFormListPos = -1;
        o.nOverlay_Switch_op = 0;
        o.bChkBlankRatio = 0;
        job.DrvDevMode.dmPublic.dmCopies = 1;
        // The clearing above also set the option count to 0, so it has to be restored before an
        // edit selects a device option.
        job.DevDMode.DevOption.nOptionCount = DEVOPTION_MAX_OPTIONS;
        // The first case has no edit, and calling an empty std::function throws.
        if (c.edit) {
            c.edit(&job.DrvDevMode.dmPublic, &o, &job.DevDMode.DevOption);
        }
        EXPECT_EQ(RdCaptureReason(pdev), c.expected);
    }
    RdFreePdev(pdev);
}

// ---- Events and counters -------------------------------------------------------------------------------

TEST_F(JobSettingsTest, SurfaceEventsGiveAFreshDownloadListAndTheMachineBudget) {
    RDPDEV* pdev = RdAllocPdev();
    ASSERT_NE(pdev, nullptr);
    SELFDMODE& job = pdev->JobDevmode;
    memcpy(&job.DrvDevMode.OemDev, RdGetDefaultOemDev(), sizeof(OEMDEV));
    ASSERT_EQ(RdRenderStateEvent(pdev, &job, RDEVENT_ENABLESURFACE), 1);
    RDDOWNLOADLIST list = RdGetDownloadList(pdev);
    // The list is handed out by value, so the change takes effect only through RdSetDownloadList.
    // The values 3 and 2 stand for a used list, which the next enable must not carry over.
    list.cRecords = 3;
    list.sCurFont = 2;
    RdSetDownloadList(pdev, list);
    ASSERT_EQ(RdRenderStateEvent(pdev, &job, RDEVENT_DISABLESURFACE), 1);
    EXPECT_EQ(RdGetDownloadList(pdev).pRecords, nullptr);
    ASSERT_EQ(RdRenderStateEvent(pdev, &job, RDEVENT_ENABLESURFACE), 1);
    list = RdGetDownloadList(pdev);
    // Enabling again must give new storage with no records, and -1 for both the current font and
    // the current page.
    EXPECT_NE(list.pRecords, nullptr);
    EXPECT_EQ(list.cRecords, 0);
    EXPECT_EQ(list.sCurFont, -1);
    EXPECT_EQ(list.sCurPage, -1);
    // The compression setting of the job.
    struct Compression {
        BYTE nMode;
        LONG lKind;
    };
    // Modes 4 and 5 both lead to kind 2, while mode 1 and the unknown mode 9 both lead to -1. Only
    // kind 2 sets the JPEG sampling, to 2 here; for the other kinds it has to be 0, also right
    // after a pass that set it.
    for (Compression c : {Compression{0, 0}, Compression{1, -1}, Compression{2, 1}, Compression{3, 3},
                          Compression{4, 2}, Compression{5, 2}, Compression{9, -1}}) {
        job.DrvDevMode.OemDev.nCompressMode = c.nMode;
        job.DrvDevMode.OemDev.nJpegSamplingRate = 0;
        job.DrvDevMode.OemDev.nJpegCompressRatio = 80;
        ASSERT_EQ(RdRenderStateEvent(pdev, &job, RDEVENT_ENABLESURFACE), 1);
        LONG lKind = pdev->Xl.lCompressMode;
        EXPECT_EQ(lKind, c.lKind) << static_cast<int>(c.nMode);
        EXPECT_EQ(pdev->Xl.bJpegSampling, c.lKind == 2 ? 2 : 0);
    }
    ASSERT_EQ(RdRenderStateEvent(pdev, &job, RDEVENT_DISABLEPDEV), 1);
    RdFreePdev(pdev);

    // The budget of the machine the options select.
    DEVOPTION opt{};
    opt.nOptionCount = DEVOPTION_MAX_OPTIONS;
    const DEVOPTITEM* table = RdGetDeviceOptionTable();
    // The budget follows the selected machine: 8,388,608 bytes are 8 x 1,024 x 1,024, and the
    // second machine gets half of that. The second selection replaces the first in the same option
    // record. With no options at all the budget is 0.
    ASSERT_TRUE(RdSelectDeviceOption(&opt, table, "OpMachine", "Q8450N"));
    EXPECT_EQ(RdGetFontMemoryBudget(RdGetCmnDevCap(), table, &opt), 8388608u);
    ASSERT_TRUE(RdSelectDeviceOption(&opt, table, "OpMachine", "Q8440N"));
    EXPECT_EQ(RdGetFontMemoryBudget(RdGetCmnDevCap(), table, &opt), 4194304u);
    EXPECT_EQ(RdGetFontMemoryBudget(RdGetCmnDevCap(), table, nullptr), 0u);
}

TEST_F(JobSettingsTest, CollateAndSheetCount) {
    RDPDEV* pdev = RdAllocPdev();
    ASSERT_NE(pdev, nullptr);
    DEVMODEW& pub = pdev->JobDevmode.DrvDevMode.dmPublic;
    OEMDEV& o = pdev->JobDevmode.DrvDevMode.OemDev;
    // The two collate flags disagree on purpose: the private one alone is enough for RdIsCollate.
    // A single copy still does not count as collated copies.
    pub.dmCollate = 0;
    o.bCollate = 1;
    EXPECT_TRUE(RdIsCollate(pdev));
    pub.dmCopies = 1;
    EXPECT_FALSE(RdIsCollatedCopies(pdev));
    pub.dmCopies = 2;
    o.bCollate = 0;
    // With an odd count of 3 page sides the answer is 4 sheets, one more than half of the 6 output
    // sides. With an even count of 4 it is 3 sheets, half of the 7 output sides rounded down.
    RdSetPageSides(pdev, 3);
    RdSetOutputSides(pdev, 6);
    pdev->Xl.wLastCopies = 2;
    EXPECT_EQ(RdGetSheetCount(pdev), 4u);
    RdSetPageSides(pdev, 4);
    RdSetOutputSides(pdev, 7);
    EXPECT_EQ(RdGetSheetCount(pdev), 3u);
    RdFreePdev(pdev);
}

// Two contexts hold a description reference each; a failed enable gives its reference back.
TEST_F(JobSettingsTest, ContextsHoldOneDescriptionReferenceEach) {
    // The fixture already holds a reference from UseFolder, so the counts are compared with this
    // starting value and not with 0.
    DWORD base = RdGetDescriptionRefCount();
    // The second pass shows that enabling works again after both contexts have been given back.
    for (int cycle = 0; cycle < 2; ++cycle) {
        RDPDEV* a = RdEnablePdev(nullptr, u"C:\\Output\\a.prn", printer_);
        RDPDEV* b = RdEnablePdev(nullptr, u"C:\\Output\\b.prn", printer_);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(RdGetDescriptionRefCount(), base + 2);
        HANDLE hFont = a->Device.hFontModule;
        EXPECT_NE(hFont, nullptr);
        // The contexts go in the reverse order of their creation. For each one the disable event
        // comes before RdDisablePdev, because the event still needs the context and its job.
        for (RDPDEV* p : {b, a}) {
            RdRenderStateEvent(p, RdGetJobDevmode(p), RDEVENT_DISABLEPDEV);
            RdDisablePdev(p);
        }
        EXPECT_EQ(RdGetDescriptionRefCount(), base);
    }
    // The value 0x77 is not an open printer handle, so enabling fails part of the way. It has to
    // return null and leave the description count as it was.
    EXPECT_EQ(RdEnablePdev(nullptr, nullptr, reinterpret_cast<HANDLE>(0x77)), nullptr);
    EXPECT_EQ(RdGetDescriptionRefCount(), base);
}

// The writer's page frame over a real render context: what it asks of the render core comes from the job.
TEST_F(JobSettingsTest, WriterFramesAPageOverTheRealContext) {
    std::vector<BYTE> dm = AppDevmode([](DEVMODEW* d, OEMDEV* o) {
        o->nOrientation = 2;
        o->nCopies = 3;
        o->bCollate = 0;
        d->dmCopies = 3;
        d->dmOrientation = 2;
        d->dmCollate = 0;
    });
    RDPDEV* pdev = RdEnablePdev(reinterpret_cast<DEVMODEW*>(dm.data()), u"C:\\Output\\w.prn", printer_);
    ASSERT_NE(pdev, nullptr);
    // The writer puts its operators into the spool buffer of the context, so the buffers must
    // exist before the first write.
    ASSERT_TRUE(RdAllocOutputBuffers(pdev));
    RDPAGESETUP setup;
    RdGetPageSetup(pdev, &setup);
    EXPECT_EQ(setup.bTabMark, 0xFF);
    XlWriteBeginPage(pdev, &setup);
    XlEndPageJobCopies(pdev);
    // The bytes are still in the spool buffer (nothing was flushed).
    std::vector<uint8_t> bytes(pdev->Device.pSpoolBuffer,
                               pdev->Device.pSpoolBuffer + pdev->Device.cbSpoolFill);
    xldec::Options opt;
    // The bytes begin with a page operator and not with the stream header, so the decoder must be
    // told not to look for one.
    opt.expectHeader = false;
    xldec::Result r = xldec::Decode(bytes, opt);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.Names(), (std::vector<std::string>{"BeginPage", "EndPage"})) << r.Listing();
    EXPECT_EQ(r.ops[0].At(0x28).Int(), 1); // landscape
    EXPECT_EQ(r.ops[1].At(0x31).Int(), 3); // PageCopies
    // A one-sided sheet counts both its sides.
    EXPECT_EQ(RdGetPageSides(pdev), 2);
    // The buffers are freed while the context still exists, then comes the disable event and last
    // the context itself. The decoder worked on a copy of the bytes, so nothing refers to the
    // buffers any more.
    RdFreeOutputBuffers(pdev);
    RdRenderStateEvent(pdev, RdGetJobDevmode(pdev), RDEVENT_DISABLEPDEV);
    RdDisablePdev(pdev);
}

// A page on its own sheet: the page origin and scale of an A4 page, as itself and fitted to an A3 sheet.
TEST_F(JobSettingsTest, PageTransformOfAPageOnItsOwnSheet) {
    // The smaller of the two ratios wins, so the page fits both ways: 1,900 / 2,000 is 95 percent
    // and 2,770 / 2,870 is about 96.5 percent.
    EXPECT_EQ(RdCalcFitPercent(2000, 2870, 1900, 2770), 95);
    struct Case {
        const char* name;
        SHORT nOut;
        BYTE bScaleAuto;
        SHORT nScale;
        int x, y;    // SetPageOrigin
        float scale; // SetPageScale
    };
    // A4 prints 4,763 x 6,818 dots, A3 6,818 x 9,723: the fit is the smaller ratio, 9,723 / 6,818 (1.426) of
    // the lengths against 6,818 / 4,763 (1.431) of the widths.
    const Case cases[] = {
        {"A4 as itself", 357, 1, 100, 99, 99, 1.0f},
        {"A4 at 50 %", 357, 0, 50, 99, 99, 0.5f},
        {"A4 fitted to A3", 8, 1, 100, 0, 0, 1.426f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> dm = AppDevmode([&](DEVMODEW* d, OEMDEV* o) {
            o->nOrientation = 1;
            d->dmOrientation = 1;
            o->nPaperSize = 9;
            d->dmPaperSize = 9;
            o->nOutPaperSize = c.nOut;
            // The automatic flag takes the place of nScale: the scale of 50 counts only in the row
            // where the flag is 0. On the document's own paper the automatic fit is simply 1.0.
            o->bScaleAuto = c.bScaleAuto;
            o->nScale = c.nScale;
        });
        RDPDEV* pdev = RdEnablePdev(reinterpret_cast<DEVMODEW*>(dm.data()), u"C:\\Output\\t.prn", printer_);
        ASSERT_NE(pdev, nullptr);
        ASSERT_TRUE(RdAllocOutputBuffers(pdev));
        RdApplyPageTransform(pdev, 0);
        std::vector<uint8_t> bytes(pdev->Device.pSpoolBuffer,
                                   pdev->Device.pSpoolBuffer + pdev->Device.cbSpoolFill);
        xldec::Options opt;
        opt.expectHeader = false;
        xldec::Result r = xldec::Decode(bytes, opt);
        ASSERT_TRUE(r.ok) << r.error;
        // Two operators are read by index below, so fewer must end the test here. More may follow
        // and are not looked at.
        ASSERT_GE(r.ops.size(), 2u) << r.Listing();
        EXPECT_EQ(r.ops[0].name, "SetPageOrigin");
        EXPECT_EQ(r.ops[1].name, "SetPageScale");
        // The origin is the margin of the sheet: 42 tenths of a millimetre at 600 dpi are 99 dots.
        // It is the same at 50 percent, so the scale does not move the origin.
        if (c.nOut == 357) {
            EXPECT_EQ(r.ops[0].At(0x2A).Int(0), c.x);
            EXPECT_EQ(r.ops[0].At(0x2A).Int(1), c.y);
        } else {
            // Centred on the larger sheet.
            EXPECT_GT(r.ops[0].At(0x2A).Int(0), 99);
        }
        // The tolerance is narrower than the gap between the two ratios, 1.426 and 1.431, so a fit
        // by the width would fail here.
        EXPECT_NEAR(r.ops[1].At(0x2B).Real(0), c.scale, 0.002);
        EXPECT_FLOAT_EQ(r.ops[1].At(0x2B).Real(0), r.ops[1].At(0x2B).Real(1));
        RdFreeOutputBuffers(pdev);
        RdRenderStateEvent(pdev, RdGetJobDevmode(pdev), RDEVENT_DISABLEPDEV);
        RdDisablePdev(pdev);
    }
}

// Every input kept from fuzzing, merged again by every build.
TEST_F(JobSettingsTest, FuzzCorpusReplays) {
    // The fuzz entry point takes only bytes, so the printer and its queue name have to be handed
    // over before the first input runs.
    RenderMergeFuzzSetPrinter(printer_, queue_.c_str());
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(RENDER_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep the compiler from reading this line
        // as the declaration of a function.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(RenderMergeFuzzOne(bytes.data(), bytes.size()), 0);
        ++count;
    }
    // An empty or nearly empty folder would let the loop pass without testing anything, so a
    // minimum number of inputs is required.
    EXPECT_GE(count, 4u);
}

} // namespace
