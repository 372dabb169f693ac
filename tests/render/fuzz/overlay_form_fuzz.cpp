#include "overlay_form_fuzz.hpp"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "render/overlay.h"
#include "render/pagestore.h"
#include "render/sink.h"
#include "xldecoder.h"

namespace {

RDPDEV* g_pdev = nullptr;
PAGESTORE* g_pOut = nullptr;
const char16_t* g_pszFormKey = nullptr;

std::vector<uint8_t> StoreBytes(PAGESTORE* pStore) {
    std::vector<uint8_t> bytes(RdStoreSize(pStore));
    DWORD cbRead = 0;
    if (!bytes.empty() &&
        (!RdStoreReadAt(pStore, 0, bytes.data(), static_cast<DWORD>(bytes.size()), &cbRead) ||
         cbRead != bytes.size())) {
        std::abort();
    }
    return bytes;
}

// The file as the printer's first registered form: loaded through its registration, defined as the overlay
// stream and the written operators decoded. The definition is whole whatever the body holds; a body that is
// no stream of operators is the printer's to refuse when it executes the stream.
void DefineAsOverlay(const char16_t* path, const uint8_t* body, size_t cbBody,
                     PFN_OVERLAYFEATURE pfnFeature) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, g_pszFormKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        std::abort();
    }
    std::u16string value(path);
    RegSetValueExW(key, u"Form1", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    PAGESTORE* pLoad = RdCreatePageStore(1, PAGESTORE_MEMORY);
    if (pLoad == nullptr) {
        return;
    }
    if (!RdLoadOverlayForm(g_pdev, pLoad, 0) ||
        StoreBytes(pLoad) != std::vector<uint8_t>(body, body + cbBody)) {
        std::abort();
    }
    RdResetPageStore(g_pOut, TRUE);
    PAGEREC record;
    RdInitPageRecord(&record, 0, pLoad, nullptr);
    BYTE buffer[4096];
    if (!RdDefineStream(g_pdev, &record, "O0", buffer, sizeof(buffer))) {
        std::abort();
    }
    RdDestroyPageStore(pLoad);
    xldec::Result r = xldec::Decode(StoreBytes(g_pOut), {false, false});
    RdResetPageStore(g_pOut, TRUE);
    if (r.ok) {
        // BeginStream, its ReadStream blocks and EndStream, holding the stream header and the body.
        if (r.streams.size() != 1 || r.streams[0].name != "O0" || r.streams[0].bytes.size() < cbBody ||
            std::memcmp(r.streams[0].bytes.data() + r.streams[0].bytes.size() - cbBody, body, cbBody) != 0) {
            std::abort();
        }
        if (pfnFeature != nullptr) {
            pfnFeature(4096 + static_cast<uint32_t>(r.streams[0].ops.size() % 1024));
            for (const auto& op : r.streams[0].ops) {
                pfnFeature(2048 + op.tag);
            }
        }
    } else if (r.error.find("user stream O0: ") == std::string::npos) {
        // Only the body may fail to decode, never the definition around it.
        std::abort();
    }
}

} // namespace

void OverlayFormFuzzSetContext(RDPDEV* pdev, PAGESTORE* pOut, const char16_t* pszFormKey) {
    g_pdev = pdev;
    g_pOut = pOut;
    g_pszFormKey = pszFormKey;
}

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
    if (g_pdev != nullptr) {
        DefineAsOverlay(path, data + header.wHeaderSize, cbBody, pfnFeature);
    }
    return 0;
}
