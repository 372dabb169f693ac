// Jpeg_EncodeStart: parameter checks, measure and encode modes.
#include <cstring>
#include <memory>
#include <mutex>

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

// pbSrcCopy: where the scan copies the source as it codes it, or null.
BOOL RunEncoder(const JPEGSETTINGS* set, PJPEGENCPARAM p, JPEGSTREAM* pDst, BOOL fSimd, WORD* pwStatus,
                LPBYTE pbSrcCopy = nullptr) {
    JPEGSTREAM src;
    JpegStreamInitMemory(&src, p->pbSrc, p->cbSrc, pwStatus);
    JPEGSTATE st{};
    st.pwStatus = pwStatus;
    st.pbSrcCopy = pbSrcCopy;
    st.fSimd = fSimd && JpegCpuHasAvx2();
    if (!JpegSetupState(&st, set, p, &src, pDst)) {
        return FALSE;
    }
    return JpegEncodeImage(&st);
}

// The stream of the last image measured, kept for the encode call of the same image that follows: the
// same settings and the same source bytes (compared with a copy taken by the measure) give the same
// stream, so that call copies it instead of coding the image again. One image is kept at a time, and it is
// let go when it is handed back or another image is measured; a source above kMaxKeptSource, or a stream
// longer than its source, is measured by counting alone.
class KeptStream {
public:
    static constexpr DWORD kMaxKeptSource = 256u << 20;

    // Runs the measure; on success stores the size in pParam->cbDst and returns TRUE.
    BOOL Measure(const JPEGSETTINGS* set, PJPEGENCPARAM p, BOOL fSimd, WORD* pwStatus) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Clear();
        }
        if (p->pbSrc != nullptr && p->cbSrc <= kMaxKeptSource) {
            const DWORD cbCapacity = p->cbSrc + 4096;
            std::unique_ptr<BYTE[]> stream(new (std::nothrow) BYTE[cbCapacity]);
            std::unique_ptr<BYTE[]> source(new (std::nothrow) BYTE[p->cbSrc == 0 ? 1 : p->cbSrc]);
            if (stream != nullptr && source != nullptr) {
                JPEGSETTINGS written = *set;
                written.wWriteFlags = JPEG_WRITE_OUTPUT;
                JPEGSTREAM dst;
                WORD wStatus = JPEG_STATUS_FAIL;
                JpegStreamInitMemory(&dst, stream.get(), cbCapacity, &wStatus);
                if (RunEncoder(&written, p, &dst, fSimd, &wStatus, source.get()) &&
                    JpegStreamResultSize(&dst) != 0) {
                    p->cbDst = JpegStreamResultSize(&dst);
                    std::lock_guard<std::mutex> lock(mutex_);
                    key_ = *p;
                    fSimd_ = fSimd;
                    stream_ = std::move(stream);
                    cbStream_ = p->cbDst;
                    source_ = std::move(source);
                    return TRUE;
                }
            }
        }
        // Counting alone: too large to keep, or the stream did not fit its room.
        JPEGSTREAM dst;
        JpegStreamInitCounter(&dst, pwStatus);
        const BOOL fOk = RunEncoder(set, p, &dst, fSimd, pwStatus);
        p->cbDst = fOk ? JpegStreamResultSize(&dst) : 0;
        return p->cbDst != 0;
    }

    // Hands back the kept stream when p asks for the image measured last and has room for it.
    BOOL TakeFor(PJPEGENCPARAM p, BOOL fSimd) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stream_ == nullptr || p->pbDst == nullptr || p->cbDst < cbStream_ || fSimd != fSimd_ ||
            p->pbSrc == nullptr || p->cbSrc != key_.cbSrc || p->dwWidth != key_.dwWidth ||
            p->dwHeight != key_.dwHeight || p->wBitCount != key_.wBitCount || p->bQuality != key_.bQuality ||
            p->bSampling != key_.bSampling ||
            (p->bChannelOrder == JPEG_ORDER_BGR) != (key_.bChannelOrder == JPEG_ORDER_BGR) ||
            std::memcmp(p->pbSrc, source_.get(), p->cbSrc) != 0) {
            return FALSE;
        }
        std::memcpy(p->pbDst, stream_.get(), cbStream_);
        p->cbDst = cbStream_;
        Clear();
        return TRUE;
    }

private:
    void Clear() {
        stream_.reset();
        source_.reset();
        cbStream_ = 0;
    }

    std::mutex mutex_;
    JPEGENCPARAM key_{};
    BOOL fSimd_ = FALSE;
    std::unique_ptr<BYTE[]> stream_;
    DWORD cbStream_ = 0;
    std::unique_ptr<BYTE[]> source_;
};

KeptStream& Kept() {
    static KeptStream kept;
    return kept;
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
        return Kept().Measure(&set, pParam, fSimd, &wStatus) ? JPEG_STATUS_OK : wStatus;
    case JPEG_MODE_ENCODE:
        if (Kept().TakeFor(pParam, fSimd)) {
            return JPEG_STATUS_OK;
        }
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
