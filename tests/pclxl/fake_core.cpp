// The render-core functions the writer calls, answered from the test's RDPDEV.
#include "fake_core.h"

#include <algorithm>
#include <cstring>

// Appends the bytes to the test's buffer and counts the call, so a test can check both what was
// written and in how many pieces. It reports success each time.
BOOL RdWriteOutput(RDPDEV* pdev, const VOID* pvData, DWORD cbData) {
    const BYTE* p = static_cast<const BYTE*>(pvData);
    pdev->out.insert(pdev->out.end(), p, p + cbData);
    pdev->sinkCalls++;
    return TRUE;
}

XLSTATE* RdGetXlState(RDPDEV* pdev) {
    return &pdev->xl;
}

VOID RdGetXlJobInfo(RDPDEV* pdev, XLJOBINFO* pInfo) {
    *pInfo = pdev->job;
}

LONG RdGetXlColorMode(RDPDEV* pdev) {
    return pdev->job.nColorMode;
}

BOOL RdGetXlStopBlankPaper(RDPDEV* pdev) {
    return pdev->job.bStopBlankPaper;
}

VOID RdGetXlPageGeometry(RDPDEV* pdev, XLPAGEGEOM* pGeom) {
    *pGeom = pdev->geom;
}

BOOL RdXlFindOptionKey(RDPDEV* pdev, XLOPTTABLE table, LONG id, CHAR* pszKey, DWORD cchKey) {
    auto it = pdev->options.find({static_cast<int>(table), id});
    if (it == pdev->options.end()) {
        return FALSE;
    }
    // A long key is cut to fit: with cchKey = 8, seven characters are copied and the eighth place
    // gets the terminator, which strncpy would leave out. cchKey must be at least 1.
    strncpy(pszKey, it->second.c_str(), cchKey - 1);
    pszKey[cchKey - 1] = '\0';
    return TRUE;
}

BOOL RdXlGetPaperTableSize(RDPDEV* pdev, LONG id, LONG* pcx, LONG* pcy) {
    auto it = pdev->paperTable.find(id);
    if (it == pdev->paperTable.end()) {
        return FALSE;
    }
    *pcx = it->second.first;
    *pcy = it->second.second;
    return TRUE;
}

BOOL RdXlGetPagePaperInfo(RDPDEV* pdev, const RDPAGESETUP* pSetup, XLPAGEPAPER* pPaper) {
    *pPaper = pdev->paper;
    // A zero width means the test set no paper size, so both sizes come from the page setup, cy
    // included.
    if (pPaper->cx == 0) {
        pPaper->cx = pSetup->cxPaper;
        pPaper->cy = pSetup->cyPaper;
    }
    return pdev->paperKnown;
}

const PJLCMDGROUP* RdGetBeginPageGroups(RDPDEV* pdev) {
    // Null until SetGroups has run; after it the table ends in a zeroed group, even when the list
    // is empty.
    return pdev->groupTable.empty() ? nullptr : pdev->groupTable.data();
}

BOOL RdIsLargePaper(RDPDEV* pdev, const RDPAGESETUP* pSetup) {
    (void)pSetup;
    return pdev->largePaper;
}

// The test's answer lives in a thread-local so the context-free signature can reach it.
thread_local BOOL g_feedAllowed = FALSE;

BOOL RdIsPaperFeedAllowed(BOOL bSkip, WORD wOrientation, const RDPAGESETUP* pSetup) {
    (void)wOrientation;
    (void)pSetup;
    return bSkip ? FALSE : g_feedAllowed;
}

VOID RdAddOutputSides(RDPDEV* pdev, LONG n) {
    pdev->xl.lOutputSides += n;
}

VOID RdAddPageSides(RDPDEV* pdev, LONG n) {
    pdev->xl.lPageSides += n;
}

BOOL RdIsOddSide(RDPDEV* pdev) {
    return (pdev->xl.lPageSides & 1) != 0;
}

VOID RdGetPageSetup(RDPDEV* pdev, RDPAGESETUP* pSetup) {
    *pSetup = pdev->setup;
    // Set after the copy, so it overrides whatever the test put in setup.
    pSetup->bTabMark = 0xFF;
}

LONG GrTileCopyProtect(RDPDEV* pdev, LONG placement) {
    pdev->tileCalls.push_back(placement);
    return 0;
}

void XlTest::SetUp() {
    ctx_.xl.wResoH = 600;
    ctx_.xl.wResoV = 600;
    ctx_.job.nColorMode = 2;
    ctx_.job.nCopies = 1;
    ctx_.job.wProtocolMajor = 3;
    ctx_.job.wProtocolMinor = 0;
    ctx_.job.nDefaultInPaper = -1;
    ctx_.job.nScale = 100;
    ctx_.job.bScaleAuto = TRUE;
    ctx_.job.nDuplex = 1;
    ctx_.job.nOrientation = 1;
    ctx_.setup.nOrientation = 1;
    ctx_.setup.nDuplex = 1;
    ctx_.setup.nDefaultSource = 7;
    ctx_.setup.cxPaper = 2100;
    ctx_.setup.cyPaper = 2970;
    XlInitWriterState(pdev_);
    // The flag is thread-local and outlives the fixture, so an earlier test's answer would leak
    // into this one without the reset.
    g_feedAllowed = FALSE;
}

void XlTest::TearDown() {
    XlFreeWriterState(pdev_);
}

std::vector<BYTE> XlTest::Take() {
    std::vector<BYTE> v;
    v.swap(ctx_.out);
    return v;
}

xldec::Result XlTest::TakeDecoded() {
    std::vector<BYTE> v = Take();
    xldec::Options o;
    o.expectHeader = false;
    xldec::Result r = xldec::Decode(v, o);
    EXPECT_TRUE(r.ok) << r.Listing();
    return r;
}

void XlTest::ExpectStream(const char* hex) {
    std::vector<BYTE> v = Take();
    // Compared as hex text so that a failure prints both byte sequences. Take has emptied the
    // buffer, so nothing is left for a second check.
    EXPECT_EQ(ToHex(v), ToHex(HexBytes(hex)));
    xldec::Options o;
    o.expectHeader = false;
    xldec::Result r = xldec::Decode(v, o);
    EXPECT_TRUE(r.ok) << r.Listing();
}

void XlTest::SetGroups(
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> groups) {
    ctx_.groups = std::move(groups);
    ctx_.groupTable.clear();
    ctx_.itemTables.clear();
    for (const auto& g : ctx_.groups) {
        std::vector<PJLCMDITEM> items;
        for (const auto& it : g.second) {
            PJLCMDITEM item{};
            // The item starts zeroed. A name may fill its field to the last byte with no zero
            // after it, while the value keeps at least one.
            memcpy(item.szName, it.first.data(), std::min(it.first.size(), sizeof(item.szName)));
            strncpy(item.szValue, it.second.c_str(), sizeof(item.szValue) - 1);
            items.push_back(item);
        }
        // A zeroed entry ends the list, as the table carries no count.
        items.push_back(PJLCMDITEM{});
        ctx_.itemTables.push_back(std::move(items));
    }
    for (size_t i = 0; i < ctx_.groups.size(); i++) {
        PJLCMDGROUP g{};
        memcpy(g.szName, ctx_.groups[i].first.data(),
               std::min(ctx_.groups[i].first.size(), sizeof(g.szName)));
        // The group borrows the item buffer that itemTables owns, so pointers handed out earlier
        // are dead after another SetGroups.
        g.pItems = ctx_.itemTables[i].data();
        ctx_.groupTable.push_back(g);
    }
    ctx_.groupTable.push_back(PJLCMDGROUP{});
}

std::vector<BYTE> HexBytes(const std::string& hex) {
    std::vector<BYTE> v;
    int hi = -1;
    for (char c : hex) {
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            // Anything but a hex digit is skipped, even inside a pair: "C0 1F" and "C01F" give the
            // same two bytes.
            continue;
        }
        if (hi < 0) {
            hi = d;
        } else {
            v.push_back(static_cast<BYTE>(hi * 16 + d));
            hi = -1;
        }
    }
    // A last digit without a partner is dropped.
    return v;
}

std::string ToHex(const std::vector<BYTE>& bytes) {
    static const char* k = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < bytes.size(); i++) {
        if (i) {
            s.push_back(' ');
        }
        s.push_back(k[bytes[i] >> 4]);
        s.push_back(k[bytes[i] & 15]);
    }
    return s;
}
