// Jpeg_EncodeStart: parameter checks, measure and encode modes.
#include "jpegint.h"

namespace jpeg {

namespace {

// Checks the record in the fixed order; builds the settings of a valid call.
BOOL CheckParameters(const JPEGENCPARAM* p, WORD* pwStatus, JPEGSETTINGS* set) {
    // Sizes above 65,535 cannot be told in the frame header: refused like a size of 0.
    if (p->dwWidth == 0 || p->dwHeight == 0 || p->dwWidth > JPEGENC_MAX_DIMENSION ||
        p->dwHeight > JPEGENC_MAX_DIMENSION) {
        *pwStatus |= JPEG_CAUSE_SIZE;
        return FALSE;
    }
    if (p->bQuality == 0 || p->bQuality > 100) {
        *pwStatus |= JPEG_CAUSE_PARAM;
        return FALSE;
    }
    if (p->bSampling > JPEG_SAMPLING_444) {
        *pwStatus |= JPEG_CAUSE_PARAM;
        return FALSE;
    }
    const BOOL fBlueFirst = p->bChannelOrder == JPEG_ORDER_BGR;
    switch (p->wBitCount) {
    case 8:
        set->eFetch = JPEG_FETCH_GREY8;
        break;
    case 16:
        set->eFetch = fBlueFirst ? JPEG_FETCH_BGR16 : JPEG_FETCH_RGB16;
        break;
    case 24:
        set->eFetch = fBlueFirst ? JPEG_FETCH_BGR24 : JPEG_FETCH_RGB24;
        break;
    case 32:
        set->eFetch = fBlueFirst ? JPEG_FETCH_BGR32 : JPEG_FETCH_RGB32;
        break;
    default:
        *pwStatus |= JPEG_CAUSE_BITCOUNT;
        return FALSE;
    }
    set->wVersion = JPEG_SETTINGS_VERSION;
    set->wVariant = JPEG_SETTINGS_VARIANT;
    set->bQuality = p->bQuality;
    set->bSampling = p->bSampling;
    set->wRestart = 0;
    set->wWriteFlags = 0;
    return TRUE;
}

BOOL RunEncoder(const JPEGSETTINGS* set, PJPEGENCPARAM p, JPEGSTREAM* pDst, BOOL fSimd, WORD* pwStatus) {
    JPEGSTREAM src;
    JpegStreamInitMemory(&src, p->pbSrc, p->cbSrc, pwStatus);
    JPEGSTATE st{};
    st.pwStatus = pwStatus;
    st.fSimd = fSimd && JpegCpuHasAvx2();
    if (!JpegSetupState(&st, set, p, &src, pDst)) {
        return FALSE;
    }
    return JpegEncodeImage(&st);
}

} // namespace

WORD JpegEncodeCall(PJPEGENCPARAM pParam, DWORD dwMode, BOOL fSimd) {
    // Each call has its own status word, so concurrent calls never see each other's causes.
    WORD wStatus = JPEG_STATUS_FAIL;
    JPEGSETTINGS set{};
    if (!CheckParameters(pParam, &wStatus, &set)) {
        return wStatus;
    }
    JPEGSTREAM dst;
    switch (LOBYTE(dwMode)) {
    case JPEG_MODE_MEASURE:
        JpegStreamInitCounter(&dst, &wStatus);
        break;
    case JPEG_MODE_ENCODE:
        set.wWriteFlags = JPEG_WRITE_OUTPUT;
        JpegStreamInitMemory(&dst, pParam->pbDst, pParam->cbDst, &wStatus);
        break;
    default:
        wStatus |= JPEG_CAUSE_PARAM;
        return wStatus;
    }
    const BOOL fOk = RunEncoder(&set, pParam, &dst, fSimd, &wStatus);
    pParam->cbDst = fOk ? JpegStreamResultSize(&dst) : 0;
    return pParam->cbDst != 0 ? JPEG_STATUS_OK : wStatus;
}

} // namespace jpeg

extern "C" __declspec(dllexport) WORD WINAPI Jpeg_EncodeStart(PJPEGENCPARAM pParam, DWORD dwMode) {
    return jpeg::JpegEncodeCall(pParam, dwMode, TRUE);
}
