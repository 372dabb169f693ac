// The stored password of the device's web-service user: printer data "VexilinkDrvUserPass", a 76-byte record
// of the cipher bytes (74) and their i16 length, deciphered by the description's cipher settings.
#include <windows.h>

#include <uicrypt.h>

#include "udcmodule.h"
#include "udcprinter.h"

namespace {

constexpr DWORD kRecordSize = 76;
constexpr INT kTextField = 74;
constexpr INT kTextRoom = 73;

} // namespace

INT Udc_ReadDevicePassword(HANDLE hPrinter, BYTE abRecord[76], LPWSTR pszPassword, DWORD cchPassword) {
    if (!abRecord) {
        return 0;
    }
    if (pszPassword && cchPassword) {
        ZeroMemory(pszPassword, cchPassword * sizeof(WCHAR));
    }
    DWORD cb = 0;
    ZeroMemory(abRecord, kRecordSize);
    if (!Udc_GetPrinterDataValue(hPrinter, nullptr, TEXT("VexilinkDrvUserPass"), abRecord, kRecordSize,
                                 &cb) ||
        cb > kRecordSize) {
        ZeroMemory(abRecord, kRecordSize);
        return 0;
    }
    SHORT nStored = 0;
    CopyMemory(&nStored, abRecord + kTextField, sizeof(nStored));
    // A length outside the text field describes no cipher text of this record: no password.
    if (nStored < 0 || nStored > kTextField) {
        ZeroMemory(abRecord, kRecordSize);
        return 0;
    }
    CHAR* pText = reinterpret_cast<CHAR*>(abRecord);
    INT n = UiCrypt_DecryptPassword(hPrinter, pText, nStored, kTextRoom);
    if (n <= 0 || n >= kTextRoom) {
        ZeroMemory(abRecord, kRecordSize);
        return 0;
    }
    if (pszPassword && cchPassword) {
        int cch = MultiByteToWideChar(1252, 0, pText, n, pszPassword, static_cast<int>(cchPassword) - 1);
        pszPassword[cch > 0 ? cch : 0] = 0;
    }
    return n;
}
