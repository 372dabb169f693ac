// Opening and closing a description file, and the one raw read that every other read goes through.
#include <xpdfile.h>

#include <string.h>

PXPDFILE XpdOpenFileEx(LPCWSTR pszPath, DWORD dwFlags) {
    UNREFERENCED_PARAMETER(dwFlags);
    if (pszPath == NULL)
        return NULL;

    PXPDFILE pFile = (PXPDFILE)GlobalAlloc(GPTR, sizeof(XPDFILE));
    if (pFile == NULL)
        return NULL;
    for (int i = 0; i < MAX_PATH - 1 && pszPath[i] != 0; i++)
        pFile->szPath[i] = pszPath[i];
    pFile->cbFile = 0xFFFFFFFF;

    pFile->hFile =
        CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (pFile->hFile == INVALID_HANDLE_VALUE) {
        GlobalFree(pFile);
        return NULL;
    }

    // The whole file goes into memory when it can; else every read seeks in the file.
    DWORD dwHigh = 0;
    SetLastError(NO_ERROR);
    DWORD cbSize = GetFileSize(pFile->hFile, &dwHigh);
    if ((cbSize == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || dwHigh != 0)
        return pFile;
    pFile->cbFile = cbSize;

    LPBYTE pData = (LPBYTE)GlobalAlloc(GPTR, cbSize != 0 ? cbSize : 1);
    if (pData == NULL)
        return pFile;
    DWORD cbDone = 0;
    while (cbDone < cbSize) {
        DWORD cbRead = 0;
        if (!ReadFile(pFile->hFile, pData + cbDone, cbSize - cbDone, &cbRead, NULL)) {
            GlobalFree(pData);
            return pFile;
        }
        if (cbRead == 0)
            break; // the file got shorter: its tail reads as zeros
        cbDone += cbRead;
    }
    pFile->pData = pData;
    pFile->cbData = cbSize;
    SetFilePointer(pFile->hFile, 0, NULL, FILE_BEGIN);
    return pFile;
}

PXPDFILE XpdOpenFile(LPCWSTR pszPath) {
    return XpdOpenFileEx(pszPath, XPD_OPEN_DEFAULT);
}

void XpdCloseFile(PXPDFILE pFile) {
    if (pFile == NULL)
        return;
    if (pFile->hFile != NULL && pFile->hFile != INVALID_HANDLE_VALUE)
        CloseHandle(pFile->hFile);
    if (pFile->pData != NULL)
        GlobalFree(pFile->pData);
    GlobalFree(pFile);
}

DWORD XpdReadAt(PXPDFILE pFile, LPVOID pDst, DWORD cb, DWORD dwOffset) {
    if (pFile == NULL || pDst == NULL || cb == 0)
        return 0;

    if (pFile->pData != NULL) {
        if (dwOffset >= pFile->cbData)
            return 0;
        DWORD cbCopy = pFile->cbData - dwOffset;
        if (cbCopy > cb)
            cbCopy = cb;
        memcpy(pDst, pFile->pData + dwOffset, cbCopy);
        return cbCopy;
    }

    // Seek mode: the offset is unsigned, so the high word makes the move a 64-bit one from the start.
    LONG lHigh = 0;
    SetLastError(NO_ERROR);
    DWORD dwPos = SetFilePointer(pFile->hFile, (LONG)dwOffset, &lHigh, FILE_BEGIN);
    if (dwPos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return 0;
    DWORD cbDone = 0;
    while (cbDone < cb) {
        DWORD cbRead = 0;
        if (!ReadFile(pFile->hFile, (LPBYTE)pDst + cbDone, cb - cbDone, &cbRead, NULL))
            return XPD_READ_ERROR;
        if (cbRead == 0)
            break;
        cbDone += cbRead;
    }
    return cbDone;
}

DWORD XpdClampCount(PXPDFILE pFile, DWORD dwCount, DWORD cbEach) {
    if (pFile == NULL)
        return 0;
    DWORD cbSize = pFile->pData != NULL ? pFile->cbData : pFile->cbFile;
    if (cbEach == 0)
        cbEach = 1;
    DWORD dwMost = cbSize / cbEach;
    return dwCount < dwMost ? dwCount : dwMost;
}
