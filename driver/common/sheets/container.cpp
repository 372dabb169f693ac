// Copies between settings containers, part by part.
#include <windows.h>

#include <sheetmodel.h>

namespace {

// Copies byte ranges between two settings containers of the same layout and does nothing when
// either pointer is null. The partial copies leave the rest of the destination as it was, so parts
// from different sources can be put together in one container.
BYTE* Bytes(PSELFDMODE p) {
    return reinterpret_cast<BYTE*>(p);
}
const BYTE* Bytes(const SELFDMODE* p) {
    return reinterpret_cast<const BYTE*>(p);
}

// Both offsets count bytes from the container's start, hence the byte pointers; adding them to a
// typed pointer would step by whole containers.
constexpr DWORD kOemDevOffset = DRVDEVMODE_OEMDEV_OFFSET;
constexpr DWORD kTrailerOffset = offsetof(DRVDEVMODE, dwDrvSignature);

} // namespace

VOID Udc_CopyPublicDMode(PSELFDMODE pDst, const SELFDMODE* pSrc) {
    if (pDst && pSrc) {
        CopyMemory(pDst, pSrc, sizeof(DEVMODEW));
    }
}

VOID Udc_CopyOemDev(PSELFDMODE pDst, const SELFDMODE* pSrc) {
    if (pDst && pSrc) {
        CopyMemory(Bytes(pDst) + kOemDevOffset, Bytes(pSrc) + kOemDevOffset, OEMDEV_SIZE);
    }
}

VOID Udc_CopyDModeTrailer(PSELFDMODE pDst, const SELFDMODE* pSrc) {
    if (pDst && pSrc) {
        CopyMemory(Bytes(pDst) + kTrailerOffset, Bytes(pSrc) + kTrailerOffset, DRVDEVMODE_TRAILER_SIZE);
    }
}

VOID Udc_CopyDModeContainer(PSELFDMODE pDst, const SELFDMODE* pSrc) {
    if (pDst && pSrc) {
        CopyMemory(pDst, pSrc, SELFDMODE_SIZE);
    }
}

VOID Udc_SetDModeSignature(PSELFDMODE pSelf) {
    if (pSelf) {
        pSelf->DrvDevMode.dwDrvSignature = DRVDEVMODE_SIGNATURE;
    }
}
