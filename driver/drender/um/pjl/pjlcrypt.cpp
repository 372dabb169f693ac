// Encipherment of the password fields of the job header: the key pair from the PJL key defaults, the
// printer's controller family and the key file's controller tables; the stored device pass phrase as AES
// key material; DES or AES by the device description's mode. Nothing here is logged, and every clear copy
// of a secret is wiped after use.
#include <cstring>

#include <drvcrypt.h>
#include <uicrypt.h>

#include "pjl/pjlcmd.h"
#include "render/description.h"

namespace {

VOID SelectKey(BOOL fDes, const DEVOPTION* pDevOption, const DEVOPTITEM* pOptions, INT* pnKeyId,
               INT* pnModelId) {
    PjlGetKeyDefaults(pnKeyId, pnModelId);
    if (pDevOption == nullptr || pOptions == nullptr) {
        return;
    }
    // The machine: the value of the installable option "OpMachine" that the job's options select.
    const CHAR* pszMachine = nullptr;
    for (DWORD i = 0; pOptions[i].szKey[0] != 0; ++i) {
        if (!XpdKeyEquals(pOptions[i].szKey, "OpMachine")) {
            continue;
        }
        if (i >= DEVOPTION_MAX_OPTIONS || pOptions[i].pValues == nullptr) {
            return;
        }
        LONG nIndex = pDevOption->nOptionIndex[i];
        for (LONG v = 0; v <= nIndex; ++v) {
            if (pOptions[i].pValues[v].szKey[0] == 0) {
                return;
            }
        }
        if (nIndex < 0) {
            return;
        }
        pszMachine = pOptions[i].pValues[nIndex].szKey;
        break;
    }
    if (pszMachine == nullptr) {
        return;
    }
    // The controller family: the machine's MachineInfo item "EncryptionKey*", else the machine name.
    CHAR szMachine[33] = {};
    strncpy(szMachine, pszMachine, 32);
    const CHAR* pszController = szMachine;
    PCMNDCDATA pCmnDc = RdGetCmnDevCap();
    if (pCmnDc != nullptr && pCmnDc->pMachineInfo != nullptr) {
        BOOL fFound = FALSE;
        for (DWORD g = 0; !fFound && g < pCmnDc->nMachineInfoCount && pCmnDc->pMachineInfo[g].szName[0] != 0;
             ++g) {
            const CMNDCMACHINEINFO& group = pCmnDc->pMachineInfo[g];
            if (!CryptNamesMatchOverShorter(group.szName, szMachine) || group.pItems == nullptr) {
                continue;
            }
            for (DWORD k = 0; k < group.nItems && group.pItems[k].szName[0] != 0; ++k) {
                if (strncmp(group.pItems[k].szName, "EncryptionKey", 13) == 0) {
                    pszController = group.pItems[k].szValue;
                    fFound = TRUE;
                    break;
                }
            }
        }
    }
    INT32 nKeyId = 0;
    INT32 nModelId = 0;
    if (CryptKeysFindPjlController(fDes, pszController, &nKeyId, &nModelId)) {
        *pnKeyId = nKeyId;
        *pnModelId = nModelId;
    }
}

} // namespace

VOID PjlSelectAesKey(const DEVOPTION* pDevOption, const DEVOPTITEM* pOptions, INT* pnKeyId, INT* pnModelId) {
    SelectKey(FALSE, pDevOption, pOptions, pnKeyId, pnModelId);
}

VOID PjlSelectDesKey(const DEVOPTION* pDevOption, const DEVOPTITEM* pOptions, INT* pnKeyId, INT* pnModelId) {
    SelectKey(TRUE, pDevOption, pOptions, pnKeyId, pnModelId);
}

INT PjlEncryptFieldValue(HANDLE hPrinter, const DEVOPTION* pDevOption, const DEVOPTITEM* pOptions,
                         CHAR* pValue, INT cbValue) {
    if (pValue == nullptr || cbValue <= 0 || !CryptKeysPjlEnabled()) {
        return 0;
    }
    PCMNDCDATA pCmnDc = RdGetCmnDevCap();
    INT nMode = pCmnDc != nullptr ? pCmnDc->byDevInfo_MachineEncryption : PJL_CRYPT_NONE;
    INT nKeyId = 0;
    INT nModelId = 0;
    INT cb = 0;
    if (nMode == PJL_CRYPT_DES) {
        PjlSelectDesKey(pDevOption, pOptions, &nKeyId, &nModelId);
        if (nKeyId <= 0) {
            return 0;
        }
        cb = UiCrypt_EncryptDes(pValue, cbValue, nKeyId, nModelId);
    } else if (nMode == PJL_CRYPT_AES) {
        PjlSelectAesKey(pDevOption, pOptions, &nKeyId, &nModelId);
        BYTE abPhrase[73] = {};
        BOOL fPhrase = FALSE;
        if (pCmnDc->Feature.fgEncryptionKey != 0 && pDevOption != nullptr &&
            pDevOption->nEncryptionKey != 0 && pDevOption->nDevicePasswordLen > 0) {
            memcpy(abPhrase, pDevOption->byDevicePassword, sizeof(abPhrase));
            INT n = UiCrypt_DecryptPassword(hPrinter, reinterpret_cast<CHAR*>(abPhrase),
                                            pDevOption->nDevicePasswordLen, sizeof(abPhrase));
            fPhrase = n > 0 && abPhrase[0] != 0;
        }
        if (fPhrase) {
            cb = UiCrypt_EncryptAes(pValue, cbValue, abPhrase, 0, 0);
        } else if (nKeyId > 0) {
            cb = UiCrypt_EncryptAes(pValue, cbValue, nullptr, nKeyId, nModelId);
        }
        SecureZeroMemory(abPhrase, sizeof(abPhrase));
    } else {
        return 0; // a field asked to be enciphered never goes out plain
    }
    if (cb >= 1 && cb <= cbValue - 1) {
        pValue[cb] = 0;
    }
    return cb;
}
