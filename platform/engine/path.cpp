// Engine paths: building (PATHOBJ_bMoveTo, bPolyLineTo, bPolyBezierTo, bCloseFigure), enumeration as
// PATHDATA records, bounds, and EngCreatePath/EngDeletePath.
#include <algorithm>
#include <vector>

#include "registry.hpp"
#include <winplat/engine.hpp>

namespace winplat::engine {
namespace {

struct Record {
    FLONG flags = 0;
    std::vector<POINTFIX> points;
};

struct Path {
    PATHOBJ pub{};
    std::vector<Record> records;
    bool figureOpen = false; // the last record belongs to a sub-path that has not been closed
    bool havePoint = false;  // there is a current point
    POINTFIX current{0, 0};
    POINTFIX figureStart{0, 0};
    size_t lonePoint = SIZE_MAX; // index of a record that holds only a move point, not yet drawn from
    size_t enumNext = 0;
};

Registry<PATHOBJ, Path>& Paths() {
    static Registry<PATHOBJ, Path> registry;
    return registry;
}

Path* Find(PATHOBJ* ppo) {
    Path* path = Paths().Find(ppo);
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    return path;
}

void UpdateFlags(Path& path) {
    bool integers = true;
    bool beziers = false;
    for (const Record& r : path.records) {
        beziers = beziers || (r.flags & PD_BEZIERS) != 0;
        for (const POINTFIX& p : r.points) {
            integers = integers && (p.x & 0xF) == 0 && (p.y & 0xF) == 0;
        }
    }
    path.pub.fl = (path.pub.fl & ~(PO_BEZIERS | PO_ALL_INTEGERS)) | (beziers ? PO_BEZIERS : 0) |
                  (integers ? PO_ALL_INTEGERS : 0);
}

void BeginFigure(Path& path, POINTFIX at) {
    if (path.figureOpen && !path.records.empty()) {
        path.records.back().flags |= PD_ENDSUBPATH;
    }
    path.records.push_back(Record{PD_BEGINSUBPATH | PD_RESETSTYLE, {at}});
    path.lonePoint = path.records.size() - 1;
    path.figureOpen = true;
    path.havePoint = true;
    path.current = at;
    path.figureStart = at;
}

// The record that receives points of the given kind, starting a figure at the current point when the
// previous one was closed.
Record* RecordFor(Path& path, bool bezier) {
    if (!path.havePoint) {
        return nullptr;
    }
    if (!path.figureOpen) {
        BeginFigure(path, path.current);
    }
    Record& last = path.records.back();
    bool lastIsBezier = (last.flags & PD_BEZIERS) != 0;
    if (path.lonePoint == path.records.size() - 1) {
        // The move point alone: the record takes the kind of what follows it.
        last.flags = (last.flags & ~PD_BEZIERS) | (bezier ? PD_BEZIERS : 0);
        path.lonePoint = SIZE_MAX;
        return &last;
    }
    if (lastIsBezier == bezier) {
        return &last;
    }
    path.records.push_back(Record{bezier ? static_cast<FLONG>(PD_BEZIERS) : 0, {}});
    return &path.records.back();
}

bool AddPoints(PATHOBJ* ppo, const POINTFIX* points, ULONG count, bool bezier) {
    Path* path = Find(ppo);
    if (path == nullptr) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    if (points == nullptr || (bezier && count % 3 != 0) || !path->havePoint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    Record* record = RecordFor(*path, bezier);
    record->points.insert(record->points.end(), points, points + count);
    path->current = points[count - 1];
    path->pub.cCurves += bezier ? count / 3 : count;
    UpdateFlags(*path);
    return true;
}

} // namespace

PATHOBJ* CreatePath() {
    return Paths().Add(std::make_unique<Path>());
}

bool IsPath(const PATHOBJ* ppo) {
    return Paths().Find(ppo) != nullptr;
}

void DeletePath(PATHOBJ* ppo) {
    if (ppo != nullptr && !Paths().Remove(ppo)) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
}

} // namespace winplat::engine

using namespace winplat::engine;

extern "C" {

PATHOBJ* APIENTRY EngCreatePath(void) {
    return CreatePath();
}

VOID APIENTRY EngDeletePath(PATHOBJ* ppo) {
    DeletePath(ppo);
}

BOOL APIENTRY PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx) {
    Path* path = Find(ppo);
    if (path == nullptr) {
        return FALSE;
    }
    if (path->lonePoint != SIZE_MAX && path->lonePoint == path->records.size() - 1) {
        // A move after a move: the new point replaces the one nothing was drawn from.
        path->records.back().points[0] = ptfx;
        path->current = ptfx;
        path->figureStart = ptfx;
    } else {
        BeginFigure(*path, ptfx);
    }
    UpdateFlags(*path);
    return TRUE;
}

BOOL APIENTRY PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
    return AddPoints(ppo, pptfx, cptfx, false) ? TRUE : FALSE;
}

BOOL APIENTRY PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
    return AddPoints(ppo, pptfx, cptfx, true) ? TRUE : FALSE;
}

BOOL APIENTRY PATHOBJ_bCloseFigure(PATHOBJ* ppo) {
    Path* path = Find(ppo);
    if (path == nullptr) {
        return FALSE;
    }
    if (!path->figureOpen || path->lonePoint == path->records.size() - 1) {
        return TRUE; // nothing drawn since the last move or close: nothing to close
    }
    path->records.back().flags |= PD_ENDSUBPATH | PD_CLOSEFIGURE;
    path->figureOpen = false;
    path->current = path->figureStart; // a closed figure leaves the pen at its start
    return TRUE;
}

VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    if (Path* path = Find(ppo)) {
        path->enumNext = 0;
    }
}

// Records in the order they were built; a trailing move point that nothing was drawn from is no
// sub-path and is not enumerated. TRUE while more records follow the one returned.
BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    Path* path = Find(ppo);
    if (path == nullptr || ppd == nullptr) {
        if (path != nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
        }
        return FALSE;
    }
    size_t total = path->records.size();
    if (path->lonePoint != SIZE_MAX && path->lonePoint == total - 1) {
        --total;
    }
    if (path->enumNext >= total) {
        ppd->flags = 0;
        ppd->count = 0;
        ppd->pptfx = nullptr;
        return FALSE;
    }
    const size_t index = path->enumNext++;
    Record& record = path->records[index];
    ppd->flags = record.flags;
    if (index + 1 == total && path->figureOpen) {
        ppd->flags |= PD_ENDSUBPATH; // the open figure ends with the path
    } else if (index + 1 < total && (path->records[index + 1].flags & PD_BEGINSUBPATH) != 0) {
        ppd->flags |= PD_ENDSUBPATH;
    }
    ppd->count = static_cast<ULONG>(record.points.size());
    ppd->pptfx = record.points.data();
    return path->enumNext < total ? TRUE : FALSE;
}

VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
    Path* path = Find(ppo);
    if (prectfx == nullptr) {
        return;
    }
    *prectfx = RECTFX{0, 0, 0, 0};
    if (path == nullptr) {
        return;
    }
    bool any = false;
    for (size_t i = 0; i < path->records.size(); ++i) {
        if (i == path->lonePoint) {
            continue; // a move point nothing was drawn from is not part of the figure
        }
        for (const POINTFIX& p : path->records[i].points) {
            if (!any) {
                *prectfx = RECTFX{p.x, p.y, p.x, p.y};
                any = true;
            }
            prectfx->xLeft = std::min(prectfx->xLeft, p.x);
            prectfx->yTop = std::min(prectfx->yTop, p.y);
            prectfx->xRight = std::max(prectfx->xRight, p.x);
            prectfx->yBottom = std::max(prectfx->yBottom, p.y);
        }
    }
    if (any) {
        // The right and bottom edges are exclusive.
        prectfx->xRight += 1;
        prectfx->yBottom += 1;
    }
}

} // extern "C"
