// The build differences between the UI procedure library (WDRX7T_DEVCAP_UI) and the UI core and rendering
// core: "Enable_JALocale" for "Smoothing", and the ids of the "BindingEdge_MFP" items.
#include "devcap_support.hpp"

#include <gtest/gtest.h>

using namespace devcaptest;

namespace {

// The two test programs name their tests after their build.
#if defined(WDRX7T_DEVCAP_UI)
constexpr bool kUiBuild = true;
#else
constexpr bool kUiBuild = false;
#endif

// Each row carries the expected field for both builds, so one list serves either program and
// kUiBuild picks the column.
struct SmoothingCase {
    const char* country;
    const char* value;
    INT ui;    // in WDRX7T_U
    INT other; // in WDRX7T_C and WDRX7T_X
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SmoothingCase; without it a failing case is shown as raw bytes.
void PrintTo(const SmoothingCase& c, std::ostream* os) {
    *os << c.value << " in country " << c.country;
}

class SmoothingTest : public DevCapTest, public ::testing::WithParamInterface<SmoothingCase> {};

// The country is set before the load because the expected field depends on both the country and
// the value. A failed ASSERT_TRUE leaves only this helper, which is enough here as nothing follows
// the call.
void CheckSmoothing(testkit::ScopedMachine& machine, const SmoothingCase& c) {
    machine.Set("country", c.country);
    Record r = LoadSource(std::string("section FeatureSetting\n  pair Smoothing \"") + c.value + "\"\n",
                          std::string("smoothing-") + c.country);
    ASSERT_TRUE(r);
    EXPECT_EQ(+r->Feature.fgSmoothing, kUiBuild ? c.ui : c.other);
}

#if defined(WDRX7T_DEVCAP_UI)
class UiBuildSmoothing : public SmoothingTest {};
TEST_P(UiBuildSmoothing, ValueUnderCountry) {
    CheckSmoothing(Machine(), GetParam());
}
#define SMOOTHING_SUITE UiBuildSmoothing
#else
class CoreBuildSmoothing : public SmoothingTest {};
TEST_P(CoreBuildSmoothing, ValueUnderCountry) {
    CheckSmoothing(Machine(), GetParam());
}
#define SMOOTHING_SUITE CoreBuildSmoothing
#endif

// The builds differ only where "Enable_JALocale" meets country 81, in either letter case: 1 in the
// UI build, 0 in the others. Under country 1 that value gives 0 in both.
INSTANTIATE_TEST_SUITE_P(Countries, SMOOTHING_SUITE,
                         ::testing::Values(SmoothingCase{"81", "Enable_JALocale", 1, 0},
                                           SmoothingCase{"1", "Enable_JALocale", 0, 0},
                                           SmoothingCase{"81", "enable_jalocale", 1, 0},
                                           SmoothingCase{"81", "Enable", 1, 1},
                                           SmoothingCase{"1", "Enable", 1, 1},
                                           SmoothingCase{"81", "Disable", 0, 0}));

// "leftbinding" is in lower case on purpose: the UI build must still give it 15, so keys match
// without regard to case. "BottomBinding" has no id in either build.
void CheckBindingEdgeMfp() {
    Record r = LoadSource("section BindingEdge_MFP\n"
                          "  entry AutoBinding \"Auto\"\n"
                          "  entry leftbinding \"Left\"\n"
                          "  entry RightBinding \"Right\"\n"
                          "  entry TopBinding \"Top\"\n"
                          "  entry BottomBinding \"Bottom\"\n",
                          "bindingedge");
    ASSERT_TRUE(r);
    ASSERT_NE(+r->pBindingEdgeMFP, nullptr);
    const INT ui[] = {14, 15, 16, 17, 0};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(+r->pBindingEdgeMFP[i].head.nId, kUiBuild ? ui[i] : 0) << r->pBindingEdgeMFP[i].head.szKey;
        EXPECT_EQ(+r->pBindingEdgeMFP[i].head.wMark, CMNDC_ITEM_MARK);
    }
    // Five entries make six items; the empty key in the sixth ends the table.
    EXPECT_EQ(+r->pBindingEdgeMFP[5].head.szKey[0], 0);
}

#if defined(WDRX7T_DEVCAP_UI)
TEST_F(DevCapTest, UiBuildGivesBindingEdgeMfpIds) {
    CheckBindingEdgeMfp();
}
#else
TEST_F(DevCapTest, CoreBuildLeavesBindingEdgeMfpIdsZero) {
    CheckBindingEdgeMfp();
}
#endif

} // namespace
