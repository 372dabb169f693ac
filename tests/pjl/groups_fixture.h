// The fixture of the setting-group tests: the command file that holds every setting group (each item writes
// a comment naming its group and item) and the lines of one group.
#pragma once

#include <fstream>
#include <functional>
#include <sstream>

#include "pjl_fixture.h"
#include "render/description.h"

namespace pjltest {

class GroupsTest : public PjlTest {
protected:
    void SetUp() override {
        PjlTest::SetUp();
        LoadDescription();
        std::ifstream in(testkit::SourceDir() + "/tests/pjl/fixtures/groups.xpds");
        std::stringstream source;
        source << in.rdbuf();
        std::string body = source.str();
        body = body.substr(body.find('\n') + 1); // the fixture's own first line
        ASSERT_TRUE(PutCommandSource(body));
        LoadTables();
        cmn_ = RdGetCmnDevCap();
        ASSERT_NE(cmn_, nullptr);
        Dev().DevOption.nOptionCount = DEVOPTION_MAX_OPTIONS;
    }
    void TearDown() override {
        pdev_->pColorSettingGroups = nullptr;
        PjlTest::TearDown();
    }
    void Option(const char* item, const char* value) {
        ASSERT_TRUE(RdSelectDeviceOption(&Dev().DevOption, RdGetDeviceOptionTable(), item, value)) << value;
    }
    // The header's lines of one group, as "item" texts joined by blanks.
    std::string Lines(const std::string& group) {
        ClearOutput();
        PjlStartJob(pdev_);
        std::string out = Output(), result;
        std::string mark = "@PJL COMMENT " + group + " ";
        for (size_t pos = 0; (pos = out.find(mark, pos)) != std::string::npos;) {
            size_t end = out.find("\r\n", pos);
            if (!result.empty()) {
                result += ' ';
            }
            result += out.substr(pos + mark.size(), end - pos - mark.size());
            pos = end;
        }
        return result;
    }
    // The lines of several groups, in the order given, joined by blanks.
    template <size_t N> std::string LinesOf(const char* const (&groups)[N]) {
        std::string s;
        for (const char* g : groups) {
            std::string l = Lines(g);
            s += (s.empty() || l.empty() ? "" : " ") + l;
        }
        return s;
    }
    PCMNDCDATA cmn_ = nullptr;
};

struct Case {
    const char* group;
    std::function<void(OEMDEV&, CMNDCDATA&)> set;
    const char* lines;
};

// Runs each case on fresh job settings and the loaded description switches.
#define RUN_CASES(cases)                                                                                     \
    do {                                                                                                     \
        const OEMDEV base = Oem();                                                                           \
        const CMNDCDATA cmnBase = *cmn_;                                                                     \
        for (const Case& c : cases) {                                                                        \
            Oem() = base;                                                                                    \
            *cmn_ = cmnBase;                                                                                 \
            c.set(Oem(), *cmn_);                                                                             \
            EXPECT_EQ(Lines(c.group), c.lines) << c.group << " case line " << (&c - cases);                  \
        }                                                                                                    \
        *cmn_ = cmnBase;                                                                                     \
    } while (0)

} // namespace pjltest
