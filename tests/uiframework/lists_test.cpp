// The wait cursor around device queries and the list of borrowed pointers of the constraint engine.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include <windows.h>

#include <testkit/alloc_failure.hpp>
#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include "framework/uilists.h"

namespace {

// Each test starts with the arrow showing and a freshly initialised WAITCURSOR, so whatever
// GetCursor reports later comes from the Begin, End and Term calls the test makes.
class UiWaitCursorTest : public testkit::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        arrow_ = LoadCursorW(nullptr, IDC_ARROW);
        wait_ = LoadCursorW(nullptr, IDC_WAIT);
        ASSERT_NE(arrow_, nullptr);
        // The tests tell cursors apart by handle alone, so equal handles would make their checks
        // meaningless.
        ASSERT_NE(arrow_, wait_);
        SetCursor(arrow_);
        WaitCursor_Init(&cursor_);
    }
    HCURSOR arrow_ = nullptr, wait_ = nullptr;
    WAITCURSOR cursor_;
};

TEST_F(UiWaitCursorTest, NestedLevelsRestoreTheEarlierCursorOnlyOnTheLastEnd) {
    EXPECT_EQ(cursor_.hWait, wait_);
    EXPECT_NE(cursor_.pVtbl, nullptr);
    WaitCursor_Begin(&cursor_);
    EXPECT_EQ(GetCursor(), wait_);
    // The wait cursor is already showing here. If this inner Begin remembered it as the earlier
    // cursor, the last End would bring back the wait cursor and not the arrow.
    WaitCursor_Begin(&cursor_);
    EXPECT_EQ(GetCursor(), wait_);
    SetCursor(arrow_); // something else showed a cursor meanwhile
    WaitCursor_End(&cursor_);
    EXPECT_EQ(GetCursor(), wait_) << "the middle End shows the wait cursor again";
    EXPECT_EQ(cursor_.nCount, 1);
    WaitCursor_End(&cursor_);
    EXPECT_EQ(GetCursor(), arrow_);
    EXPECT_EQ(cursor_.nCount, 0);
    WaitCursor_Term(&cursor_);
    EXPECT_EQ(GetCursor(), arrow_);
}

TEST_F(UiWaitCursorTest, AStrayEndLeavesTheCursorShowing) {
    // The count has to stay at 0 and not drop to -1, or the next Begin would only bring it back to
    // 0.
    WaitCursor_End(&cursor_);
    EXPECT_EQ(GetCursor(), arrow_) << "the pointer is not hidden";
    EXPECT_EQ(cursor_.nCount, 0);
    // After a finished level, another End does not show the remembered cursor over a newer one either.
    WaitCursor_Begin(&cursor_);
    WaitCursor_End(&cursor_);
    HCURSOR cross = LoadCursorW(nullptr, IDC_CROSS);
    SetCursor(cross);
    WaitCursor_End(&cursor_);
    EXPECT_EQ(GetCursor(), cross);
    // A level left open is closed by the destructor.
    WaitCursor_Begin(&cursor_);
    EXPECT_EQ(GetCursor(), wait_);
    // The cross comes back and not the arrow of the first level, so each outermost Begin remembers
    // the cursor showing at that moment.
    WaitCursor_Term(&cursor_);
    EXPECT_EQ(GetCursor(), cross);
}

TEST_F(UiWaitCursorTest, TheDeletingDestructorFreesOnlyWhenAsked) {
    PWAITCURSOR heap = static_cast<PWAITCURSOR>(HeapAlloc(GetProcessHeap(), 0, sizeof(WAITCURSOR)));
    ASSERT_NE(heap, nullptr);
    WaitCursor_Init(heap);
    WaitCursor_Begin(heap);
    // Flag 1 closes the open level and also gives up the memory, so heap must not be used after
    // this call.
    heap->pVtbl->pfnDeletingDtor(heap, 1);
    EXPECT_EQ(GetCursor(), arrow_);
    WaitCursor_Begin(&cursor_);
    // Flag 0 runs the cleanup only, because the memory belongs to the fixture.
    cursor_.pVtbl->pfnDeletingDtor(&cursor_, 0);
    EXPECT_EQ(GetCursor(), arrow_);
}

// Follows pNext from pFirst, so the result shows the order of insertion as well as the content.
std::vector<LPVOID> Items(const PTRLIST& list) {
    std::vector<LPVOID> v;
    for (PPTRNODE p = list.pFirst; p != nullptr; p = p->pNext)
        v.push_back(p->pItem);
    return v;
}

class UiPtrListTest : public testkit::MachineTest {};

TEST_F(UiPtrListTest, ItemsAreAppendedOnceAndFoundByTheirPointer) {
    int a = 1, b = 2, c = 3;
    PTRLIST list;
    PtrList_Init(&list);
    EXPECT_EQ(PtrList_Find(&list, &a), nullptr);
    PPTRNODE na = PtrList_AddUnique(&list, &a);
    ASSERT_NE(na, nullptr);
    EXPECT_EQ(list.pFirst, na);
    EXPECT_EQ(list.pLast, na);
    PPTRNODE nb = PtrList_AddUnique(&list, &b);
    EXPECT_EQ(PtrList_AddUnique(&list, &a), na);
    PtrList_AddUnique(&list, &c);
    EXPECT_EQ(PtrList_AddUnique(&list, &b), nb);
    EXPECT_EQ(Items(list), (std::vector<LPVOID>{&a, &b, &c}));
    EXPECT_EQ(list.pLast->pItem, &c);
    EXPECT_EQ(PtrList_Find(&list, &b), nb);
    // The node is real and only its pItem is null, so a null return from AddUnique means failure
    // and not a null item.
    EXPECT_EQ(PtrList_AddUnique(&list, nullptr)->pItem, nullptr) << "a null item is an item too";
    PtrList_Clear(&list);
    EXPECT_EQ(list.pFirst, nullptr);
    EXPECT_EQ(list.pLast, nullptr);
    EXPECT_EQ(std::make_tuple(a, b, c), std::make_tuple(1, 2, 3)) << "the items are borrowed";
    // A cleared list takes items again without a second Init.
    EXPECT_EQ(PtrList_AddUnique(&list, &c), list.pFirst);
    list.pVtbl->pfnDeletingDtor(&list, 0);
    EXPECT_EQ(list.pFirst, nullptr);
}

TEST_F(UiPtrListTest, WithoutMemoryNothingIsAddedAndTheListStaysWhole) {
    int a = 1, b = 2;
    PTRLIST list;
    PtrList_Init(&list);
    PtrList_AddUnique(&list, &a);
    {
        testkit::FailNthAllocation fail(1);
        EXPECT_EQ(PtrList_AddUnique(&list, &b), nullptr);
        EXPECT_EQ(PtrList_AddUnique(&list, &a), list.pFirst) << "a known item needs no memory";
    }
    EXPECT_EQ(Items(list), (std::vector<LPVOID>{&a}));
    // A failed add must not move pLast, since the next append is linked behind it.
    EXPECT_EQ(list.pLast, list.pFirst);
    EXPECT_NE(PtrList_AddUnique(&list, &b), nullptr);
    EXPECT_EQ(Items(list), (std::vector<LPVOID>{&a, &b}));
    PtrList_Term(&list);
}

TEST_F(UiPtrListTest, TheProcessWideListIsReadyAtLoad) {
    // No Init is called here, so the table pointer must already have been set before the test
    // began.
    EXPECT_NE(CstRuleFlaggedList.pVtbl, nullptr);
    int a = 0;
    EXPECT_NE(PtrList_AddUnique(&CstRuleFlaggedList, &a), nullptr);
    EXPECT_NE(PtrList_Find(&CstRuleFlaggedList, &a), nullptr);
    // The list outlives this test and holds the address of a local, so it has to be emptied before
    // returning.
    PtrList_Clear(&CstRuleFlaggedList);
    EXPECT_EQ(PtrList_Find(&CstRuleFlaggedList, &a), nullptr);
}

} // namespace
