// Loading the capability record of the built description with each of its allocations failing in turn: the
// record's own allocation gives no record, any other leaves just that table out (null, read as empty) and
// every other member as a full load has it; deleting the record gives back every block the load took.
#include "devcap_support.hpp"

#include <gtest/gtest.h>

#include <testkit/alloc_failure.hpp>

#include <cstring>
#include <string>
#include <vector>

using namespace devcaptest;

namespace {

// The record's heap members.
const size_t kPointers[] = {
    offsetof(CMNDCDATA, pMachineInfo),
    offsetof(CMNDCDATA, pPaperSize),
    offsetof(CMNDCDATA, pOutPaperSize),
    offsetof(CMNDCDATA, pMediaType),
    offsetof(CMNDCDATA, pInTray),
    offsetof(CMNDCDATA, pOutputTray),
    offsetof(CMNDCDATA, pMediaWeight),
    offsetof(CMNDCDATA, pMediaColor),
    offsetof(CMNDCDATA, pResolution),
    offsetof(CMNDCDATA, pCombination),
    offsetof(CMNDCDATA, pFolding),
    offsetof(CMNDCDATA, pHolePunch),
    offsetof(CMNDCDATA, pOutputOrder),
    offsetof(CMNDCDATA, pPerPageListPrintType),
    offsetof(CMNDCDATA, pMediaPrePunched),
    offsetof(CMNDCDATA, pStaple),
    offsetof(CMNDCDATA, pPerPageListStaple),
    offsetof(CMNDCDATA, pOutputMethod),
    offsetof(CMNDCDATA, pJobRetention),
    offsetof(CMNDCDATA, pOvlFormLocation),
    offsetof(CMNDCDATA, pProfLocation),
    offsetof(CMNDCDATA, pFCoverTray),
    offsetof(CMNDCDATA, pBCoverTray),
    offsetof(CMNDCDATA, pSeparatePageTray),
    offsetof(CMNDCDATA, pOHPIntTray),
    offsetof(CMNDCDATA, pPIFrontCover),
    offsetof(CMNDCDATA, pPIBackCover),
    offsetof(CMNDCDATA, pPerPageListPaperSrc),
    offsetof(CMNDCDATA, pTabPaperPaperSize),
    offsetof(CMNDCDATA, pCollate),
    offsetof(CMNDCDATA, pOHPInterleave),
    offsetof(CMNDCDATA, pPaperArrangement),
    offsetof(CMNDCDATA, pMediaTypeListTray),
    offsetof(CMNDCDATA, pNMEDensity),
    offsetof(CMNDCDATA, pSmoothingOp),
    offsetof(CMNDCDATA, pThinningOp),
    offsetof(CMNDCDATA, pBindingEdgeMFP),
    offsetof(CMNDCDATA, pDoubleSides),
    offsetof(CMNDCDATA, pSelectColor),
};

void* PointerAt(const CMNDCDATA* p, size_t at) {
    void* v;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(p) + at, sizeof(v));
    return v;
}

// The record's bytes with its heap members cleared.
std::vector<BYTE> Scalars(const CMNDCDATA* p) {
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(p),
                            reinterpret_cast<const BYTE*>(p) + sizeof(CMNDCDATA));
    for (size_t at : kPointers)
        std::memset(bytes.data() + at, 0, sizeof(void*));
    return bytes;
}

// The heap blocks of a record: its members and the item blocks of the machine-information groups.
int BlockCount(const CMNDCDATA* p) {
    int n = 0;
    for (size_t at : kPointers)
        n += PointerAt(p, at) != nullptr ? 1 : 0;
    const CMNDCMACHINEINFO* groups = p->pMachineInfo;
    for (DWORD g = 0; groups != nullptr && g + 1 < p->nMachineInfoCount; ++g)
        n += groups[g].pItems != nullptr ? 1 : 0;
    return n;
}

// The members that a reader fills from the table it could not allocate: they stay as the zeroed record has
// them.
struct Member {
    size_t at;
    size_t size;
};
const Member kFilledWithATable[] = {
    {offsetof(CMNDCDATA, nMachineInfoCount), sizeof(DWORD)},
    {offsetof(CMNDCDATA, nUserPaperMinWidth), offsetof(CMNDCDATA, UserPaperResMargin) +
                                                  sizeof(CMNDCDATA::UserPaperResMargin) -
                                                  offsetof(CMNDCDATA, nUserPaperMinWidth)},
    {offsetof(CMNDCDATA, Feature) + offsetof(CMNDCFEATURE, fgSelectColor2Color), sizeof(INT)},
};

// The bytes where two records differ outside kFilledWithATable, and the bytes of those members that are
// neither as in the full load nor zero.
std::string Differences(const std::vector<BYTE>& got, const std::vector<BYTE>& full) {
    std::string out;
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] == full[i])
            continue;
        bool filledWithATable = false;
        for (const Member& m : kFilledWithATable)
            filledWithATable = filledWithATable || (i >= m.at && i < m.at + m.size);
        if (!filledWithATable || got[i] != 0)
            out += " " + std::to_string(i);
    }
    return out;
}

TEST_F(DevCapTest, EachFailedAllocationOfTheLoadLeavesOnlyItsTableOut) {
    File file = OpenHost(BuiltDescription());
    ASSERT_TRUE(file);
    Record full;
    int total = 0;
    {
        testkit::FailNthAllocation counter(0);
        full.reset(Load_CmnDevCap(file.get()));
        total = counter.Count();
    }
    ASSERT_TRUE(full);
    ASSERT_GT(total, 10);
    const std::vector<BYTE> fullScalars = Scalars(full.get());
    const int fullBlocks = BlockCount(full.get());
    for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        const size_t blocksBefore = winplat::LiveMemoryBlockCount();
        Record r;
        DWORD error = 0;
        {
            testkit::FailNthAllocation fail(n);
            SetLastError(0);
            r.reset(Load_CmnDevCap(file.get()));
            error = GetLastError();
            ASSERT_TRUE(fail.Failed());
        }
        if (n == 1) {
            EXPECT_FALSE(r) << "the record itself";
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
            EXPECT_EQ(winplat::LiveMemoryBlockCount(), blocksBefore) << "nothing left allocated";
            continue;
        }
        ASSERT_TRUE(r);
        // The groups of machine information hold their item blocks: without them, those go too.
        int missing = fullBlocks - BlockCount(r.get());
        if (r->pMachineInfo == nullptr) {
            EXPECT_EQ(+r->nMachineInfoCount, 0u) << "no count without its table";
            missing -= static_cast<int>(full->nMachineInfoCount) - 1;
        }
        for (DWORD g = 0; r->pMachineInfo != nullptr && g + 1 < r->nMachineInfoCount; ++g) {
            if (r->pMachineInfo[g].pItems == nullptr) {
                EXPECT_EQ(+r->pMachineInfo[g].nItems, 0u) << "no count without its items";
            }
        }
        // The trays' media list is made from the input-tray table.
        if (r->pInTray == nullptr && r->pMediaTypeListTray == nullptr)
            --missing;
        EXPECT_EQ(missing, 1) << "exactly the failed table is left out";
        EXPECT_EQ(Differences(Scalars(r.get()), fullScalars), "") << "every other member as in a full load";
        r.reset();
        EXPECT_EQ(winplat::LiveMemoryBlockCount(), blocksBefore) << "the delete gives back every block";
    }
}

} // namespace
