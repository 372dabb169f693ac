// A render context for writer tests: it collects every byte of the sink and answers the writer's
// questions to the render core from fields the test sets.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pclxl/xlcore.h"
#include "pclxl/xlstate.h"
#include "xldecoder.h"

struct RDPDEV {
    XLSTATE xl{};
    std::vector<BYTE> out;
    size_t sinkCalls = 0;
    XLJOBINFO job{};
    XLPAGEGEOM geom{};
    RDPAGESETUP setup{};
    // Description option tables: (table, id) -> key.
    std::map<std::pair<int, LONG>, std::string> options;
    std::map<LONG, std::pair<LONG, LONG>> paperTable;
    XLPAGEPAPER paper{};
    BOOL paperKnown = TRUE;
    BOOL largePaper = TRUE;
    // "BeginPage" groups: name -> items (name, value).
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> groups;
    std::vector<PJLCMDGROUP> groupTable;
    std::vector<std::vector<PJLCMDITEM>> itemTables;
    std::vector<LONG> tileCalls;
};

class XlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The bytes written since the last Take, and forget them.
    std::vector<BYTE> Take();
    // Decodes the bytes written since the last Take as a fragment (no header, no session structure).
    xldec::Result TakeDecoded();
    // Expects the bytes written since the last Take to be exactly hex, and to decode as a fragment.
    void ExpectStream(const char* hex);
    // Defines the "BeginPage" template groups (rebuilds the tables the writer walks).
    void
    SetGroups(std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> groups);

    RDPDEV ctx_;
    RDPDEV* pdev_ = &ctx_;
};

// The answer of RdIsPaperFeedAllowed (it takes no context).
extern thread_local BOOL g_feedAllowed;

// Text helpers.
std::vector<BYTE> HexBytes(const std::string& hex);
std::string ToHex(const std::vector<BYTE>& bytes);
