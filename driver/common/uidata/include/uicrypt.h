// The string cipher of the secrets that the user interface stores (passwords, the device pass phrase,
// middle-server input), over the ciphers of driver/common/crypt. One source in three builds: the UI core
// carries only the decipher side (WDRX7T_CRYPT_DECIPHER_ONLY).
//
// DES values are padded with '+' to 64 bytes before they are enciphered, as the printer expects. The
// decipher side ends the text before the run of '+' at its end, so that a '+' inside a secret is kept; a
// secret that itself ends in '+' cannot be told from its padding. Stored lengths that do not describe a
// cipher text inside the buffer (negative, beyond the buffer, not whole blocks) decipher to nothing.
#pragma once

#include <windows.h>

#include <drvrecords.h>

#define UICRYPT_DES_TEXT 64   // bytes of text a DES value carries
#define UICRYPT_DES_CIPHER 72 // its cipher length
#define UICRYPT_KEY_MATERIAL 20

#ifndef WDRX7T_CRYPT_DECIPHER_ONLY
// Pads the text with '+' to 64 bytes, zeroes the bytes to 72 and enciphers them: 72. 0 (text unchanged)
// when the buffer holds fewer than 72 bytes, the text is longer than 64 bytes, or the key is not available.
INT UiCrypt_EncryptDes(CHAR* pText, INT cbBuffer, INT nKeyId, INT nModelId);
// Enciphers the text with AES-256-CBC and its padding: the padded length. Key material: the caller's 20
// bytes, or the key file's fallback key text when pbKey is null; only read for key id 0. 0 (text unchanged)
// when the buffer is smaller than the padded length or the key is not available.
INT UiCrypt_EncryptAes(CHAR* pText, INT cbBuffer, const BYTE* pbKey, INT nKeyId, INT nModelId);

// The stored form of a secret that the user typed: enciphers the NUL-terminated ANSI text in place by the UI
// cipher settings and gives the cipher length, which the caller stores with the bytes; a NUL follows a
// result below the buffer size. DES: the '+'-padded 64 bytes, 72 out (at least 72 bytes of buffer). AES:
// the padded length, under the printer's derived key when it has one (else the fallback key text) for key
// id 0, the key table's key otherwise. Secrets are never stored in the clear: 0, and the whole buffer
// wiped, when there is no cipher (mode 0), the text is empty, does not fit its cipher into the buffer, is
// longer than 64 bytes, or (DES) ends in '+', which the decipher side cannot tell from the padding.
INT UiCrypt_EncryptStored(HANDLE hPrinter, BYTE* pText, INT cbBuffer);
// Why a typed secret cannot be stored (UICRYPT_REFUSED_*), 0 when UiCrypt_EncryptStored will store it in a
// field of cbField bytes. Dialogs check it where the secret is typed.
#define UICRYPT_REFUSED_NOCIPHER 1 // the description names no cipher: nothing is kept
#define UICRYPT_REFUSED_LENGTH 2   // too long for its field
#define UICRYPT_REFUSED_PLUS 3     // DES: ends in '+'
#define UICRYPT_REFUSED_CHARSET 4  // a character outside code page 1252
INT UiCrypt_CheckPassword(LPCWSTR pszText, INT cbField);
// UiCrypt_CheckPassword, then the text in code page 1252 enciphered into the field (zeroed first): the
// cipher length, 0 when refused. The plain copy is wiped.
INT UiCrypt_EncryptPasswordW(HANDLE hPrinter, LPCWSTR pszText, BYTE* pField, INT cbField);
// The AES form of a middle-server input value, the one UiCrypt_DecryptPasswordAes deciphers: UI mode 2
// under the printer's derived key (else the fallback key text) with key id 0, mode 1 under the default key
// id. The padded length; 0, and the whole buffer wiped, when the text is empty, its cipher does not fit the
// buffer, or the description names no cipher (mode 0: nothing is kept in the clear).
INT UiCrypt_EncryptValueAes(HANDLE hPrinter, BYTE* pText, INT cbBuffer);
// The device's pass phrase into the device options: at most 73 bytes of it enciphered into byDevicePassword
// with their count in nDevicePasswordLen (both zeroed first); nEncryptionKey 1 only for a user-defined key
// (key type 2) with a stored cipher, else 0. TRUE when something was stored.
BOOL UiCrypt_StoreEncryptionKey(HANDLE hPrinter, PDEVOPTION pDevOption, LPCSTR pszPhrase, INT nKeyType);
#endif

// Deciphers a stored secret in place by the UI cipher settings (UiCrypt_GetSettings): the plain length;
// a NUL follows a length between 1 and cbBuffer - 1. Mode 0 gives the text's own length.
INT UiCrypt_DecryptPassword(HANDLE hPrinter, CHAR* pText, INT cbCipher, INT cbBuffer);
INT UiCrypt_DecryptDes(CHAR* pText, INT cbCipher, INT cbBuffer, INT nKeyId, INT nModelId);
INT UiCrypt_DecryptAes(CHAR* pText, INT cbCipher, INT cbBuffer, const BYTE* pbKey, INT nKeyId, INT nModelId);
// The per-printer key text (20 upper-case hexadecimal digits) built from printer data "InitDataBackup";
// FALSE when the UI key id is not 0 or the value is shorter than 42 bytes.
BOOL UiCrypt_GetDerivedKey(HANDLE hPrinter, BYTE abKey[UICRYPT_KEY_MATERIAL]);
// Deciphers a value that the user interface stored with its AES string cipher: UI mode 2 with the derived
// per-printer key (the fallback key text without one) under key id 0, mode 1 under the default key id, mode
// 0 plain text. The plain length.
INT UiCrypt_DecryptPasswordAes(HANDLE hPrinter, CHAR* pText, INT cbCipher, INT cbBuffer);
