// Engine brushes: the colour of a solid brush and the driver's realisation (BRUSHOBJ_pvGetRbrush calls
// the realise function the printer DC gave the brush; BRUSHOBJ_pvAllocRbrush gives it engine memory).
#include <cstdlib>
#include <vector>

#include "registry.hpp"
#include <winplat/engine.hpp>

namespace winplat::engine {
namespace {

// Keeps engine brushes in a registry that leads from the BRUSHOBJ a driver holds to the full
// record. CreateBrush fills the record. The first BRUSHOBJ_pvGetRbrush runs the realise function,
// which calls back into BRUSHOBJ_pvAllocRbrush for memory, and the block it obtained is stored in
// pvRbrush for later calls. The realizing and realized fields carry that block from the inner call
// to the outer one.
struct Brush {
    BRUSHOBJ pub{};
    COLORREF rgb = CLR_INVALID;
    RealizeBrushFunction realize;
    std::shared_ptr<const BrushPattern> pattern;
    std::vector<void*> blocks; // every BRUSHOBJ_pvAllocRbrush block, freed with the brush
    bool realizing = false;
    void* realized = nullptr; // the block allocated during the running realisation
    ~Brush() {
        for (void* block : blocks) {
            std::free(block);
        }
    }
};

Registry<BRUSHOBJ, Brush>& Brushes() {
    static Registry<BRUSHOBJ, Brush> registry;
    return registry;
}

Brush* Find(BRUSHOBJ* pbo) {
    Brush* brush = Brushes().Find(pbo);
    if (brush == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    return brush;
}

} // namespace

BRUSHOBJ* CreateBrush(BrushDesc desc) {
    auto brush = std::make_unique<Brush>();
    brush->pub.iSolidColor = desc.iSolidColor;
    brush->pub.flColorType = desc.flColorType;
    // An all-ones index marks a brush without a solid colour, which reports CLR_INVALID. Otherwise
    // the top byte is masked off: 0x02112233 becomes 0x00112233.
    brush->rgb = desc.iSolidColor == 0xFFFFFFFF ? CLR_INVALID : (desc.rgb & 0x00FFFFFF);
    brush->realize = std::move(desc.realize);
    brush->pattern = std::move(desc.pattern);
    return Brushes().Add(std::move(brush));
}

// True with a null pattern means the brush exists but has none; false means the brush is unknown.
bool GetBrushPattern(const BRUSHOBJ* pbo, std::shared_ptr<const BrushPattern>& pattern) {
    Brush* brush = Brushes().Find(pbo);
    pattern = brush == nullptr ? nullptr : brush->pattern;
    return brush != nullptr;
}

void DeleteBrush(BRUSHOBJ* pbo) {
    if (pbo != nullptr && !Brushes().Remove(pbo)) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
}

} // namespace winplat::engine

using namespace winplat::engine;

extern "C" {

ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
    Brush* brush = Find(pbo);
    return brush == nullptr ? 0xFFFFFFFF : brush->rgb;
}

PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    Brush* brush = Find(pbo);
    if (brush == nullptr) {
        return nullptr;
    }
    if (cj == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* block = std::calloc(1, cj);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    brush->blocks.push_back(block);
    // If one realisation allocates several blocks, the last one counts as the result.
    if (brush->realizing) {
        brush->realized = block;
    }
    return block;
}

PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    Brush* brush = Find(pbo);
    if (brush == nullptr) {
        return nullptr;
    }
    if (pbo->pvRbrush != nullptr) {
        return pbo->pvRbrush;
    }
    // The realizing test keeps a realise function that asks for its own brush from recursing; it
    // gets null instead.
    if (!brush->realize || brush->realizing) {
        return nullptr;
    }
    brush->realizing = true;
    brush->realized = nullptr;
    const BOOL ok = brush->realize(pbo);
    brush->realizing = false;
    // A failed run stores nothing, so the next call realises again; its blocks still stay until
    // the brush is destroyed.
    if (ok && brush->realized != nullptr) {
        pbo->pvRbrush = brush->realized;
    }
    brush->realized = nullptr;
    return pbo->pvRbrush;
}

HANDLE APIENTRY BRUSHOBJ_hGetColorTransform(BRUSHOBJ* pbo) {
    (void)Find(pbo);
    return nullptr; // no colour management in the engine
}

} // extern "C"
