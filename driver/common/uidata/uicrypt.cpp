// The string cipher of stored secrets (see uicrypt.h).
#include "uicrypt.h"

#include <cstring>

#include <drvcrypt.h>
#include <drvrecords.h>
#include <winspool.h>

#include "uidata.h"

namespace {

// Enciphers and deciphers stored secrets in place in the caller's buffer, with DES or AES as the
// description's settings say. The outer functions take the settings, choose the key material and
// call the DES or AES routine, which checks the lengths before it runs the cipher. Both directions
// must arrive at the same key id, model id and key material, so a change to the choice on one side
// needs its counterpart on the other. Results are byte counts, and 0 means that nothing was stored
// or recovered. The encipher half is left out of builds that define WDRX7T_CRYPT_DECIPHER_ONLY.
INT TextLength(const CHAR* pText, INT cbBuffer) {
    INT n = 0;
    while (n < cbBuffer && pText[n] != 0) {
        ++n;
    }
    return n;
}

// A text that fills the buffer gets no NUL, so callers must go by the returned length. A length of
// 0 leaves the buffer untouched.
VOID Terminate(CHAR* pText, INT n, INT cbBuffer) {
    if (n > 0 && n < cbBuffer) {
        pText[n] = 0;
    }
}

// The settings with the key id that the ciphers use: the description's, else the key file's default key id.
UICRYPTSETTINGS Settings() {
    UICRYPTSETTINGS settings;
    UiCrypt_GetSettings(&settings);
    if (!settings.fOwnKeyId) {
        INT32 nKeyId = CryptKeysPjlDefaultKeyId();
        // Without a positive default in the key file, the key id from UiCrypt_GetSettings stays in
        // force.
        if (nKeyId > 0) {
            settings.nKeyId = nKeyId;
        }
    }
    return settings;
}

// The caller's 20 bytes of key material, or the fallback key text where key id 0 needs one. FALSE when key id
// 0 has neither.
BOOL CallerKeyMaterial(const BYTE* pbKey, INT nKeyId, BYTE abKey[UICRYPT_KEY_MATERIAL]) {
    if (pbKey != nullptr) {
        memcpy(abKey, pbKey, UICRYPT_KEY_MATERIAL);
        return TRUE;
    }
    // For a key id other than 0 this succeeds without writing abKey, which is why the callers zero
    // it first.
    return nKeyId != 0 || CryptKeysGetFallbackKey(abKey);
}

// A stored length that describes whole cipher blocks inside the buffer.
BOOL IsCipherLength(INT cbCipher, INT cbBuffer, INT cbBlock) {
    // 72 bytes pass for DES with its 8-byte blocks but fail for AES, where 72 % 16 leaves 8.
    return cbCipher > 0 && cbCipher <= cbBuffer && cbCipher % cbBlock == 0;
}

} // namespace

#ifndef WDRX7T_CRYPT_DECIPHER_ONLY
INT UiCrypt_EncryptDes(CHAR* pText, INT cbBuffer, INT nKeyId, INT nModelId) {
    if (pText == nullptr || cbBuffer < UICRYPT_DES_CIPHER) {
        return 0;
    }
    INT n = TextLength(pText, cbBuffer);
    if (n > UICRYPT_DES_TEXT) {
        return 0;
    }
    // The work is done in a copy, so the caller's text is still intact when the cipher fails or
    // reports an unexpected length.
    CHAR abWork[UICRYPT_DES_CIPHER];
    memcpy(abWork, pText, n);
    // A 5-byte text gets 59 '+' here, a 64-byte text none. UiCrypt_DecryptDes strips them again.
    memset(abWork + n, '+', UICRYPT_DES_TEXT - n);
    memset(abWork + UICRYPT_DES_TEXT, 0, UICRYPT_DES_CIPHER - UICRYPT_DES_TEXT);
    INT32 cbOut = 0;
    BOOL ok = CryptDesEncrypt(reinterpret_cast<BYTE*>(abWork), UICRYPT_DES_TEXT, 1, &cbOut, nKeyId, nModelId);
    if (ok && cbOut == UICRYPT_DES_CIPHER) {
        memcpy(pText, abWork, UICRYPT_DES_CIPHER);
    }
    SecureZeroMemory(abWork, sizeof(abWork));
    return ok && cbOut == UICRYPT_DES_CIPHER ? UICRYPT_DES_CIPHER : 0;
}

INT UiCrypt_EncryptAes(CHAR* pText, INT cbBuffer, const BYTE* pbKey, INT nKeyId, INT nModelId) {
    if (pText == nullptr || cbBuffer <= 0) {
        return 0;
    }
    INT n = TextLength(pText, cbBuffer);
    // The padding adds at least one byte: 15 bytes become 16, but 16 become 32. The room is
    // checked beforehand because the cipher text replaces the text in the same buffer.
    INT cbPadded = (n / 16 + 1) * 16;
    if (cbBuffer < cbPadded) {
        return 0;
    }
    BYTE abKey[UICRYPT_KEY_MATERIAL] = {};
    if (!CallerKeyMaterial(pbKey, nKeyId, abKey)) {
        return 0;
    }
    INT32 cbOut = 0;
    BOOL ok = CryptAesEncrypt(reinterpret_cast<BYTE*>(pText), n, 0, abKey, &cbOut, nKeyId, nModelId);
    SecureZeroMemory(abKey, sizeof(abKey));
    return ok ? cbOut : 0;
}
#endif

INT UiCrypt_DecryptDes(CHAR* pText, INT cbCipher, INT cbBuffer, INT nKeyId, INT nModelId) {
    if (pText == nullptr || !IsCipherLength(cbCipher, cbBuffer, 8)) {
        return 0;
    }
    if (!CryptDesDecrypt(reinterpret_cast<BYTE*>(pText), cbCipher, 1, nKeyId, nModelId)) {
        return 0;
    }
    // The text ends at its padding NUL; the run of '+' before it is the padding of the 64-byte field.
    INT n = TextLength(pText, cbBuffer < cbCipher ? cbBuffer : cbCipher);
    while (n > 0 && pText[n - 1] == '+') {
        --n;
    }
    // This clears the whole rest of the buffer, not just the deciphered part, so cbBuffer must be
    // its true size.
    memset(pText + n, 0, cbBuffer - n);
    return n;
}

INT UiCrypt_DecryptAes(CHAR* pText, INT cbCipher, INT cbBuffer, const BYTE* pbKey, INT nKeyId, INT nModelId) {
    if (pText == nullptr || !IsCipherLength(cbCipher, cbBuffer, 16)) {
        return 0;
    }
    BYTE abKey[UICRYPT_KEY_MATERIAL] = {};
    if (!CallerKeyMaterial(pbKey, nKeyId, abKey)) {
        return 0;
    }
    INT32 cbOut = 0;
    BOOL ok = CryptAesDecrypt(reinterpret_cast<BYTE*>(pText), cbCipher, abKey, &cbOut, nKeyId, nModelId);
    SecureZeroMemory(abKey, sizeof(abKey));
    if (!ok || cbOut <= 0) {
        // Whatever a failed run left behind is cleared, so that it cannot be taken for text.
        memset(pText, 0, cbCipher);
        return 0;
    }
    Terminate(pText, cbOut, cbBuffer);
    return cbOut;
}

BOOL UiCrypt_GetDerivedKey(HANDLE hPrinter, BYTE abKey[UICRYPT_KEY_MATERIAL]) {
    UICRYPTSETTINGS settings;
    UiCrypt_GetSettings(&settings);
    if (settings.nKeyId != 0 || hPrinter == nullptr) {
        return FALSE;
    }
    BYTE abData[256] = {};
    DWORD dwType = 0;
    DWORD cbData = 0;
    // A value larger than abData makes the call fail, so from here on cbData lies between 42 and
    // 256. The FALSE paths leave abKey unwritten, and callers then fill it with the fallback key
    // text.
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(TEXT("InitDataBackup")), &dwType, abData, sizeof(abData),
                        &cbData) != ERROR_SUCCESS ||
        cbData < 42) {
        SecureZeroMemory(abData, sizeof(abData));
        return FALSE;
    }
    static const CHAR kHex[] = "0123456789ABCDEF";
    for (DWORD i = 0; i < 10; ++i) {
        // Byte i is added to the byte i places before the end, and the sum is cut to 8 bits. With
        // 42 bytes, i = 0 pairs bytes 0 and 41, and i = 9 pairs 9 and 32. 0xF0 + 0x25 = 0x115 is
        // cut to 0x15 and gives the digits "15". Ten sums fill the 20 bytes, with no NUL. Another
        // value or length of the printer data generally gives another key, under which secrets
        // stored earlier no longer decipher.
        BYTE b = static_cast<BYTE>(abData[i] + abData[cbData - 1 - i]);
        abKey[2 * i] = static_cast<BYTE>(kHex[b >> 4]);
        abKey[2 * i + 1] = static_cast<BYTE>(kHex[b & 15]);
    }
    SecureZeroMemory(abData, sizeof(abData));
    return TRUE;
}

namespace {

// AES under the printer's derived key text, else the key file's fallback key text (read for key id 0 only).
INT DecryptAesWithPrinterKey(HANDLE hPrinter, CHAR* pText, INT cbCipher, INT cbBuffer, INT nKeyId,
                             INT nModelId) {
    BYTE abKey[UICRYPT_KEY_MATERIAL];
    // The derived key comes before the fallback, the same order as in UiCrypt_EncryptStored; a
    // different order would pick the wrong key.
    BOOL fKey = UiCrypt_GetDerivedKey(hPrinter, abKey) || CryptKeysGetFallbackKey(abKey);
    // Without key text, key id 0 cannot go on. Other key ids can, and pass null.
    INT n = fKey || nKeyId != 0
                ? UiCrypt_DecryptAes(pText, cbCipher, cbBuffer, fKey ? abKey : nullptr, nKeyId, nModelId)
                : 0;
    SecureZeroMemory(abKey, sizeof(abKey));
    return n;
}

} // namespace

#ifndef WDRX7T_CRYPT_DECIPHER_ONLY
namespace {

constexpr INT kMaxSecret = UICRYPT_DES_TEXT; // bytes of the longest secret in any mode
constexpr UINT kCodePage = 1252;

// Must agree with the length computed in UiCrypt_EncryptAes. A secret of 64 bytes needs a field of
// 80, one of 63 bytes a field of 64.
INT AesPaddedLength(INT n) {
    return (n / 16 + 1) * 16;
}

// Why the ANSI text of n bytes cannot be stored in a field of cb bytes by the settings; 0 when it can.
INT Refusal(const UICRYPTSETTINGS& settings, const BYTE* pText, INT n, INT cbField) {
    if (settings.nMode == UICRYPT_MODE_DES) {
        // The field must hold 72 bytes however short the text is, because DES values have one
        // fixed length.
        if (n > kMaxSecret || cbField < UICRYPT_DES_CIPHER) {
            return UICRYPT_REFUSED_LENGTH;
        }
        return n > 0 && pText != nullptr && pText[n - 1] == '+' ? UICRYPT_REFUSED_PLUS : 0;
    }
    if (settings.nMode == UICRYPT_MODE_AES) {
        return n > kMaxSecret || AesPaddedLength(n) > cbField ? UICRYPT_REFUSED_LENGTH : 0;
    }
    return UICRYPT_REFUSED_NOCIPHER;
}

} // namespace

INT UiCrypt_EncryptStored(HANDLE hPrinter, BYTE* pText, INT cbBuffer) {
    if (pText == nullptr || cbBuffer <= 0) {
        return 0;
    }
    CHAR* psz = reinterpret_cast<CHAR*>(pText);
    INT n = TextLength(psz, cbBuffer);
    UICRYPTSETTINGS settings = Settings();
    INT cb = 0;
    // Requiring n below cbBuffer means that the NUL must lie inside the buffer; an unterminated
    // text is refused and wiped.
    if (n > 0 && n < cbBuffer && Refusal(settings, pText, n, cbBuffer) == 0) {
        if (settings.nMode == UICRYPT_MODE_DES) {
            cb = UiCrypt_EncryptDes(psz, cbBuffer, settings.nKeyId, settings.nModelId);
        } else {
            BYTE abKey[UICRYPT_KEY_MATERIAL];
            BOOL fKey = UiCrypt_GetDerivedKey(hPrinter, abKey) || CryptKeysGetFallbackKey(abKey);
            if (fKey || settings.nKeyId != 0) {
                cb = UiCrypt_EncryptAes(psz, cbBuffer, fKey ? abKey : nullptr, settings.nKeyId,
                                        settings.nModelId);
            }
            SecureZeroMemory(abKey, sizeof(abKey));
        }
    }
    if (cb <= 0) {
        // Nothing clear is left where the caller might store it.
        SecureZeroMemory(pText, static_cast<SIZE_T>(cbBuffer));
        return 0;
    }
    if (cb < cbBuffer) {
        // The bytes after the cipher text are zeroed, which also gives the NUL that follows a
        // shorter result.
        SecureZeroMemory(pText + cb, static_cast<SIZE_T>(cbBuffer - cb));
    }
    return cb;
}

INT UiCrypt_EncryptValueAes(HANDLE hPrinter, BYTE* pText, INT cbBuffer) {
    if (pText == nullptr || cbBuffer <= 0) {
        return 0;
    }
    CHAR* psz = reinterpret_cast<CHAR*>(pText);
    INT n = TextLength(psz, cbBuffer);
    UICRYPTSETTINGS settings = Settings();
    INT cb = 0;
    // The 64-byte limit of stored secrets does not apply here: 100 bytes are accepted when the
    // buffer holds their padded 112.
    if (n > 0 && n < cbBuffer && AesPaddedLength(n) <= cbBuffer) {
        if (settings.nMode == UICRYPT_MODE_AES) {
            BYTE abKey[UICRYPT_KEY_MATERIAL];
            BOOL fKey = UiCrypt_GetDerivedKey(hPrinter, abKey) || CryptKeysGetFallbackKey(abKey);
            if (fKey) {
                // Key id and model id are 0 whatever the settings say, as
                // UiCrypt_DecryptPasswordAes expects.
                cb = UiCrypt_EncryptAes(psz, cbBuffer, abKey, 0, 0);
            }
            SecureZeroMemory(abKey, sizeof(abKey));
        } else if (settings.nMode == UICRYPT_MODE_DES) {
            // In DES mode these values still use AES, under the key id of the settings and without
            // key text.
            cb = UiCrypt_EncryptAes(psz, cbBuffer, nullptr, settings.nKeyId, 0);
        }
    }
    if (cb <= 0) {
        SecureZeroMemory(pText, static_cast<SIZE_T>(cbBuffer));
        return 0;
    }
    if (cb < cbBuffer) {
        SecureZeroMemory(pText + cb, static_cast<SIZE_T>(cbBuffer - cb));
    }
    return cb;
}

INT UiCrypt_CheckPassword(LPCWSTR pszText, INT cbField) {
    // An empty text is no refusal although nothing can be stored for it, so
    // UiCrypt_EncryptPasswordW tests for it separately.
    if (pszText == nullptr || pszText[0] == 0) {
        return 0;
    }
    CHAR szAnsi[4 * (kMaxSecret + 1)] = {};
    BOOL fDefault = FALSE;
    INT cch = lstrlenW(pszText);
    // One character beyond the limit is enough to convert. A foreign character among the first 65
    // is reported as a charset refusal even when the text is also too long.
    INT n = cch > kMaxSecret + 1 ? kMaxSecret + 1 : cch;
    // Without best-fit mapping, a character missing from the code page sets fDefault instead of
    // turning into a similar one, which would store a different password.
    INT cb = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, pszText, n, szAnsi, sizeof(szAnsi) - 1,
                                 nullptr, &fDefault);
    INT nResult = 0;
    if (cb <= 0 || fDefault) {
        nResult = UICRYPT_REFUSED_CHARSET;
    } else if (cch > kMaxSecret) {
        nResult = UICRYPT_REFUSED_LENGTH;
    } else {
        nResult = Refusal(Settings(), reinterpret_cast<const BYTE*>(szAnsi), cb, cbField);
    }
    SecureZeroMemory(szAnsi, sizeof(szAnsi));
    return nResult;
}

INT UiCrypt_EncryptPasswordW(HANDLE hPrinter, LPCWSTR pszText, BYTE* pField, INT cbField) {
    if (pField == nullptr || cbField <= 0) {
        return 0;
    }
    SecureZeroMemory(pField, static_cast<SIZE_T>(cbField));
    if (pszText == nullptr || pszText[0] == 0 || UiCrypt_CheckPassword(pszText, cbField) != 0) {
        return 0;
    }
    // The text is at most 64 characters of code page 1252, one byte each.
    CHAR szWork[UICRYPT_DES_CIPHER + 16] = {};
    // The length -1 converts the NUL too, so 64 characters give cb = 65. UiCrypt_EncryptStored
    // needs that NUL to find the end of the text.
    INT cb = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, pszText, -1, szWork, sizeof(szWork),
                                 nullptr, nullptr);
    INT nResult = 0;
    if (cb > 0 && cb <= cbField) {
        memcpy(pField, szWork, static_cast<SIZE_T>(cb));
        nResult = UiCrypt_EncryptStored(hPrinter, pField, cbField);
    }
    SecureZeroMemory(szWork, sizeof(szWork));
    return nResult;
}

BOOL UiCrypt_StoreEncryptionKey(HANDLE hPrinter, DEVOPTION* pDevOption, LPCSTR pszPhrase, INT nKeyType) {
    if (pDevOption == nullptr) {
        return FALSE;
    }
    // The old pass phrase, length and key flag go first, so a FALSE result leaves none of them
    // behind.
    SecureZeroMemory(pDevOption->byDevicePassword, sizeof(pDevOption->byDevicePassword));
    pDevOption->nDevicePasswordLen = 0;
    pDevOption->nEncryptionKey = 0;
    if (pszPhrase == nullptr) {
        return FALSE;
    }
    BYTE abWork[sizeof(pDevOption->byDevicePassword)] = {};
    INT n = 0;
    while (n < static_cast<INT>(sizeof(abWork)) && pszPhrase[n] != 0) {
        ++n;
    }
    INT cb = 0;
    // A phrase without a NUL within the size of the field is not cut but refused.
    if (n < static_cast<INT>(sizeof(abWork))) {
        memcpy(abWork, pszPhrase, static_cast<SIZE_T>(n));
        cb = UiCrypt_EncryptStored(hPrinter, abWork, sizeof(abWork));
    }
    if (cb > 0) {
        memcpy(pDevOption->byDevicePassword, abWork, static_cast<SIZE_T>(cb));
        pDevOption->nDevicePasswordLen = static_cast<SHORT>(cb);
        pDevOption->nEncryptionKey = nKeyType == 2 ? 1 : 0;
    }
    SecureZeroMemory(abWork, sizeof(abWork));
    return cb > 0;
}
#endif

INT UiCrypt_DecryptPassword(HANDLE hPrinter, CHAR* pText, INT cbCipher, INT cbBuffer) {
    if (pText == nullptr) {
        return 0;
    }
    UICRYPTSETTINGS settings = Settings();
    INT n = 0;
    if (settings.nMode == UICRYPT_MODE_DES) {
        n = UiCrypt_DecryptDes(pText, cbCipher, cbBuffer, settings.nKeyId, settings.nModelId);
    } else if (settings.nMode == UICRYPT_MODE_AES) {
        n = DecryptAesWithPrinterKey(hPrinter, pText, cbCipher, cbBuffer, settings.nKeyId, settings.nModelId);
    } else {
        // Plain text is measured up to its NUL; cbCipher plays no part.
        n = TextLength(pText, cbBuffer);
    }
    Terminate(pText, n, cbBuffer);
    return n;
}

INT UiCrypt_DecryptPasswordAes(HANDLE hPrinter, CHAR* pText, INT cbCipher, INT cbBuffer) {
    if (pText == nullptr) {
        return 0;
    }
    UICRYPTSETTINGS settings = Settings();
    INT n = 0;
    if (settings.nMode == UICRYPT_MODE_AES) {
        // The counterpart of UiCrypt_EncryptValueAes: key id 0 and model id 0 here, the key id of
        // the settings in DES mode. UiCrypt_DecryptPassword passes other ids and, in DES mode,
        // runs another cipher, so the two are not interchangeable.
        n = DecryptAesWithPrinterKey(hPrinter, pText, cbCipher, cbBuffer, 0, 0);
    } else if (settings.nMode == UICRYPT_MODE_DES) {
        n = UiCrypt_DecryptAes(pText, cbCipher, cbBuffer, nullptr, settings.nKeyId, 0);
    } else {
        n = TextLength(pText, cbBuffer);
    }
    Terminate(pText, n, cbBuffer);
    return n;
}
