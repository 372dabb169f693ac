#include "overlay_form_fuzz.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include "render/overlay.h"
#include "render/pagestore.h"

int OverlayFormFuzzOne(const uint8_t* data, size_t size, PFN_OVERLAYFEATURE pfnFeature) {
    const char16_t* path = u"C:\\Forms\\fuzz.qfo";
    CreateDirectoryW(u"C:\\Forms", nullptr);
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::abort();
    }
    DWORD n = 0;
    if (size > 0 && (!WriteFile(h, data, static_cast<DWORD>(size), &n, nullptr) || n != size)) {
        std::abort();
    }
    CloseHandle(h);
    QFOHEADER header;
    memset(&header, 0xA5, sizeof(header));
    BOOL bHeader = RdReadFormHeader(path, &header);
    // A header is taken only when the file holds all of a valid one.
    QFOHEADER first{};
    memcpy(&first, data, size < sizeof(first) ? size : sizeof(first));
    BOOL bExpected = size >= 8 && RdIsValidFormHeader(&first) && size >= first.wHeaderSize;
    if (bHeader != bExpected || (bHeader && memcmp(&header, &first, header.wHeaderSize) != 0)) {
        std::abort();
    }
    if (pfnFeature != nullptr) {
        pfnFeature(bHeader ? header.wVersion : 0);
    }
    if (!bHeader) {
        return 0;
    }
    PAGESTORE* pStore = RdCreatePageStore(1, PAGESTORE_MEMORY);
    if (pStore == nullptr) {
        return 0;
    }
    // The body is exactly the bytes behind the header.
    BOOL bBody = RdLoadFormBody(path, header.wHeaderSize, pStore);
    size_t cbBody = size - header.wHeaderSize;
    std::string body(cbBody, '\0');
    DWORD cbRead = 0;
    if (!bBody || RdStoreSize(pStore) != cbBody ||
        (cbBody > 0 && (!RdStoreReadAt(pStore, 0, body.data(), static_cast<DWORD>(cbBody), &cbRead) ||
                        cbRead != cbBody || memcmp(body.data(), data + header.wHeaderSize, cbBody) != 0))) {
        std::abort();
    }
    if (pfnFeature != nullptr) {
        pfnFeature(16 + static_cast<uint32_t>(cbBody / RD_FORM_BLOCK));
    }
    RdDestroyPageStore(pStore);
    return 0;
}
