// Tables the render library builds once and shares read-only between render contexts: the current table and
// those given up while contexts still share them. Plain words, so nothing of it is torn down while the
// process exits. T has `LONG cUsers` (contexts sharing it), `BOOL bCurrent` and `T* pNext`; Free gives one
// back.
#pragma once

#include <windows.h>

#include <mutex>

template <class T, VOID (*Free)(T*)> struct KeptList {
    std::mutex mutex;
    T* pCurrent = nullptr;
    T* pList = nullptr;

    // Frees the tables that are given up and shared by no context (the lock held).
    VOID FreeUnused() {
        for (T** pp = &pList; *pp != nullptr;) {
            T* pKept = *pp;
            if (!pKept->bCurrent && pKept->cUsers == 0) {
                *pp = pKept->pNext;
                Free(pKept);
            } else {
                pp = &pKept->pNext;
            }
        }
    }

    // Gives up the current table (the lock held).
    VOID RetireCurrent() {
        if (pCurrent != nullptr) {
            pCurrent->bCurrent = FALSE;
            pCurrent = nullptr;
        }
        FreeUnused();
    }

    // A table just built becomes the current one (the lock held).
    VOID MakeCurrent(T* pKept) {
        RetireCurrent();
        pKept->bCurrent = TRUE;
        pKept->pNext = pList;
        pList = pKept;
        pCurrent = pKept;
    }

    // Lets go of the share of the table `holds` finds; FALSE when no shared table is found (the lock held).
    template <class Holds> BOOL Leave(Holds holds) {
        for (T* pKept = pList; pKept != nullptr; pKept = pKept->pNext) {
            if (pKept->cUsers > 0 && holds(*pKept)) {
                --pKept->cUsers;
                FreeUnused();
                return TRUE;
            }
        }
        return FALSE;
    }
};
