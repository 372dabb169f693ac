// Engine surfaces: bitmap layouts of EngCreateBitmap, device surfaces, association with a device, banding
// marks, locking and deleting, wrapped layer bitmaps and EngEraseSurface.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <winddi.h>
#include <winplat/engine.hpp>
#include <winplat/gdi.hpp>

namespace {

namespace engine = winplat::engine;

// EngCreateBitmap returns an HBITMAP, while locking and deleting take an HSURF. The same handle
// value serves as both, so a cast is enough.
HSURF Handle(HBITMAP h) {
    return reinterpret_cast<HSURF>(h);
}

// The expected strides are the row's bits rounded up to 32-bit units. Ten pixels at 24 bpp are 240
// bits, or 30 bytes, which become 32; 33 pixels at 1 bpp need 5 bytes and get 8; 9 pixels at 4 bpp
// also need 5 and get 8.
TEST(EngineSurface, BitmapLayouts) {
    struct Case {
        const char* name;
        ULONG format;
        LONG cx, cy;
        FLONG fl;
        LONG lDelta;       // expected
        // Zero for a top-down bitmap. Bottom-up, scan 0 lies behind all the other rows, at (cy -
        // 1) * stride: with 3 rows of 32 bytes that is 64.
        ptrdiff_t scan0At; // expected pvScan0 - pvBits
        USHORT fjBitmap;
    };
    const Case cases[] = {
        {"24 bpp bottom-up: scan 0 is the last row", BMF_24BPP, 10, 3, 0, -32, 64, 0},
        {"24 bpp top-down, not zeroed", BMF_24BPP, 10, 3, BMF_TOPDOWN | BMF_NOZEROINIT, 32, 0, BMF_TOPDOWN},
        {"1 bpp rows are DWORD aligned", BMF_1BPP, 33, 2, BMF_TOPDOWN, 8, 0, BMF_TOPDOWN},
        {"4 bpp", BMF_4BPP, 9, 2, 0, -8, 8, 0},
        {"8 bpp", BMF_8BPP, 5, 4, BMF_TOPDOWN, 8, 0, BMF_TOPDOWN},
        {"16 bpp", BMF_16BPP, 3, 2, 0, -8, 8, 0},
        {"32 bpp", BMF_32BPP, 3, 2, BMF_TOPDOWN, 12, 0, BMF_TOPDOWN},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // A width of 0 with no caller memory leaves both the stride and the allocation to the
        // engine.
        HBITMAP hbm = EngCreateBitmap(SIZEL{t.cx, t.cy}, 0, t.format, t.fl, nullptr);
        ASSERT_NE(hbm, nullptr);
        SURFOBJ* so = EngLockSurface(Handle(hbm));
        ASSERT_NE(so, nullptr);
        EXPECT_EQ(so->hsurf, Handle(hbm));
        EXPECT_EQ(so->iType, STYPE_BITMAP);
        EXPECT_EQ(so->iBitmapFormat, t.format);
        EXPECT_EQ(so->sizlBitmap.cx, t.cx);
        EXPECT_EQ(so->sizlBitmap.cy, t.cy);
        EXPECT_EQ(so->lDelta, t.lDelta);
        // Casting to BYTE* gives the distance in bytes, the unit of lDelta.
        EXPECT_EQ(static_cast<BYTE*>(so->pvScan0) - static_cast<BYTE*>(so->pvBits), t.scan0At);
        // lDelta is negative for bottom-up bitmaps, so its magnitude is used for the size: 32 * 3
        // = 96 bytes in the first case.
        EXPECT_EQ(so->cjBits, static_cast<ULONG>((t.lDelta < 0 ? -t.lDelta : t.lDelta) * t.cy));
        // Only the orientation is expected back. The second case also passes BMF_NOZEROINIT, yet
        // its fjBitmap is BMF_TOPDOWN alone.
        EXPECT_EQ(so->fjBitmap, t.fjBitmap);
        EXPECT_NE(so->iUniq, 0u);
        const BYTE* bits = static_cast<const BYTE*>(so->pvBits);
        // Counting zeros over cjBits covers the padding at the end of the rows as well as the
        // pixels. Every case must pass this, including the one created with BMF_NOZEROINIT.
        EXPECT_EQ(std::count(bits, bits + so->cjBits, 0), static_cast<ptrdiff_t>(so->cjBits));
        EngUnlockSurface(so);
        EXPECT_TRUE(EngDeleteSurface(Handle(hbm)));
    }
}

TEST(EngineSurface, CallerBitsKeepTheirStride) {
    // Rows of 5 bytes (not DWORD aligned), bottom-up: row 0 of the picture is the last row in memory.
    std::vector<BYTE> memory(10, 0xEE);
    // The second argument is the stride in bytes, not pixels: 3 pixels at 8 bpp use 3 bytes of
    // each row and leave 2 as padding. Two such rows fill the 10 bytes of the vector exactly.
    HBITMAP hbm = EngCreateBitmap(SIZEL{3, 2}, 5, BMF_8BPP, 0, memory.data());
    ASSERT_NE(hbm, nullptr);
    SURFOBJ* so = EngLockSurface(Handle(hbm));
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->pvBits, memory.data());
    // With 2 rows bottom-up, the top row starts at (2 - 1) * 5 = 5, and a step of -5 leads to the
    // bottom row at offset 0.
    EXPECT_EQ(so->pvScan0, memory.data() + 5);
    EXPECT_EQ(so->lDelta, -5);
    // The right and bottom edges are exclusive, so this is the top row alone, columns 0 to 2.
    RECTL top{0, 0, 3, 1};
    ASSERT_TRUE(EngEraseSurface(so, &top, 0x42));
    // Bytes 5 to 7 are the top row's pixels. Bytes 8 and 9 are its padding and keep 0xEE, as does
    // the whole bottom row.
    EXPECT_EQ(memory, (std::vector<BYTE>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x42, 0x42, 0x42, 0xEE, 0xEE}));
    EngUnlockSurface(so);
    ASSERT_TRUE(EngDeleteSurface(Handle(hbm)));
    EXPECT_EQ(memory[5], 0x42); // the caller's memory outlives the surface
}

TEST(EngineSurface, RefusesBadBitmaps) {
    // Gives two of the cases a real pointer, so that their refusal comes from the stride and not
    // from missing memory.
    BYTE memory[64] = {};
    struct Case {
        const char* name;
        SIZEL size;
        // Bytes per caller row, which must hold a full row of pixels. Eight pixels at 8 bpp need 8
        // bytes, so 7 is refused; one pixel at 24 bpp needs 3, so 0 is refused although 0 is
        // accepted when the engine allocates.
        LONG lWidth;
        ULONG format;
        PVOID bits;
    };
    // In the last case a row takes 0x40000 * 4 bytes = 1 MiB, and 0x40000 rows make 256 GiB, far
    // more than the 32-bit cjBits can express.
    const Case cases[] = {
        {"format 0", {4, 4}, 0, 0, nullptr},
        {"run-length format", {4, 4}, 0, BMF_8RLE, nullptr},
        {"JPEG format", {4, 4}, 0, BMF_JPEG, nullptr},
        {"unknown format", {4, 4}, 0, 42, nullptr},
        {"no width", {0, 4}, 0, BMF_8BPP, nullptr},
        {"negative height", {4, -1}, 0, BMF_8BPP, nullptr},
        {"caller rows shorter than a row", {8, 2}, 7, BMF_8BPP, memory},
        {"caller rows of 0 bytes", {1, 2}, 0, BMF_24BPP, memory},
        {"far too large", {0x40000, 0x40000}, 0, BMF_32BPP, nullptr},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(EngCreateBitmap(t.size, t.lWidth, t.format, 0, t.bits), nullptr);
    }
    // Device surfaces have no bits, but their format and size are checked all the same.
    EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{4, 4}, 0), nullptr);
    EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{0, 4}, BMF_24BPP), nullptr);
}

TEST(EngineSurface, DeviceSurfacesHaveNoBits) {
    // Its address stands in as the driver's handle. The test only compares it, so the type behind
    // it does not matter.
    int context = 0;
    HSURF hs = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&context), SIZEL{4961, 7016}, BMF_24BPP);
    ASSERT_NE(hs, nullptr);
    SURFOBJ* so = EngLockSurface(hs);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->iType, STYPE_DEVICE);
    EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(&context));
    EXPECT_EQ(so->sizlBitmap.cx, 4961);
    EXPECT_EQ(so->iBitmapFormat, BMF_24BPP);
    EXPECT_EQ(so->pvBits, nullptr);
    EXPECT_EQ(engine::SurfaceBitmap(so), nullptr);
    RECTL all{0, 0, 10, 10};
    // Cleared first so that a code left over from an earlier call cannot satisfy the check after
    // the failure.
    SetLastError(0);
    // The rectangle and the surface are both valid here. The erase fails because there is no
    // memory to fill, and the error code says so, unlike the ERROR_INVALID_PARAMETER given for a
    // bad argument.
    EXPECT_FALSE(EngEraseSurface(so, &all, 0xFFFFFF));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(hs));
}

TEST(EngineSurface, AssociationRecordsDeviceAndHooks) {
    int pdev = 0;
    HDEV hdev = engine::CreateDevice();
    ASSERT_NE(hdev, nullptr);
    // The device gets its PDEV before the association, and the surface is expected to show that
    // value as dhpdev afterwards.
    engine::SetDevicePdev(hdev, reinterpret_cast<DHPDEV>(&pdev));
    HSURF hs = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP);
    ASSERT_NE(hs, nullptr);

    SetLastError(0);
    // Each of the three refused calls has exactly one bad argument: first the device, then the
    // hook flags, then the surface handle.
    EXPECT_FALSE(EngAssociateSurface(hs, reinterpret_cast<HDEV>(&pdev), 0x225FB)); // not a device
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(EngAssociateSurface(hs, hdev, 0x80000000)); // not a hook
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(EngAssociateSurface(reinterpret_cast<HSURF>(&pdev), hdev, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    engine::SurfaceInfo info;
    // A refused association must leave no trace, so the surface still counts as unassociated
    // before the valid call.
    ASSERT_TRUE(engine::GetSurfaceInfo(hs, info));
    EXPECT_FALSE(info.associated);

    ASSERT_TRUE(EngAssociateSurface(hs, hdev, 0x225FB));
    ASSERT_TRUE(EngMarkBandingSurface(hs));
    SURFOBJ* so = EngLockSurface(hs);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->hdev, hdev);
    EXPECT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(&pdev));
    ASSERT_TRUE(engine::GetSurfaceInfo(so, info));
    EXPECT_TRUE(info.associated);
    EXPECT_EQ(info.hdev, hdev);
    EXPECT_EQ(info.dhpdev, reinterpret_cast<DHPDEV>(&pdev));
    // The literal 0x225FB passed above is the OR of these eleven flags, written out so that a
    // changed bit can be traced to a hook.
    EXPECT_EQ(info.hooks,
              static_cast<FLONG>(HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
                                 HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS |
                                 HOOK_STRETCHBLTROP | HOOK_GRADIENTFILL));
    EXPECT_TRUE(info.banding);
    EXPECT_EQ(info.iType, STYPE_DEVICE);
    // The one lock is the EngLockSurface above. Asking for the info through the SURFOBJ does not
    // add another.
    EXPECT_EQ(info.locks, 1);
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(hs));
    engine::DeleteDevice(hdev);
    // The handle died with EngDeleteSurface, so marking it must fail cleanly instead of reaching
    // the old surface.
    EXPECT_FALSE(EngMarkBandingSurface(hs));
}

TEST(EngineSurface, LocksAndDeletes) {
    HBITMAP hbm = EngCreateBitmap(SIZEL{2, 2}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
    ASSERT_NE(hbm, nullptr);
    SURFOBJ* first = EngLockSurface(Handle(hbm));
    SURFOBJ* second = EngLockSurface(Handle(hbm));
    EXPECT_EQ(first, second); // one SURFOBJ per surface
    engine::SurfaceInfo info;
    ASSERT_TRUE(engine::GetSurfaceInfo(first, info));
    // Locks are counted: two calls return the same pointer but need two unlocks.
    EXPECT_EQ(info.locks, 2);
    EngUnlockSurface(first);
    EngUnlockSurface(second);
    // Dropping the last lock does not destroy the surface. Its SURFOBJ can still be queried until
    // EngDeleteSurface.
    ASSERT_TRUE(engine::GetSurfaceInfo(first, info));
    EXPECT_EQ(info.locks, 0);
    ASSERT_TRUE(EngDeleteSurface(Handle(hbm)));

    SetLastError(0);
    EXPECT_FALSE(EngDeleteSurface(Handle(hbm)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(EngLockSurface(Handle(hbm)), nullptr);
    EXPECT_EQ(EngLockSurface(nullptr), nullptr);
    // Asked by handle, since the SURFOBJ in first went away with the surface.
    EXPECT_FALSE(engine::GetSurfaceInfo(Handle(hbm), info));
}

TEST(EngineSurface, WrapsLayerBitmaps) {
    auto bitmap = winplat::gdi::MakeBitmap(3, 2, 24, false);
    ASSERT_NE(bitmap, nullptr);
    SURFOBJ* so = engine::WrapBitmap(bitmap);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(engine::SurfaceBitmap(so), bitmap);
    // The wrapped surface has a regular handle, and locking it leads back to the SURFOBJ that
    // WrapBitmap returned.
    EXPECT_EQ(EngLockSurface(so->hsurf), so);
    EngUnlockSurface(so);
    EXPECT_EQ(so->iBitmapFormat, BMF_24BPP);
    // Three pixels at 24 bpp take 9 bytes, padded to 12. The sign is negative because the rows are
    // stored bottom-up, while Row(0) is still the top row.
    EXPECT_EQ(so->lDelta, -12);
    EXPECT_EQ(so->pvScan0, bitmap->Row(0));
    // Drawing through the engine shows in the layer's bitmap.
    RECTL pixel{1, 1, 2, 2};
    ASSERT_TRUE(EngEraseSurface(so, &pixel, 0x123456));
    EXPECT_EQ(bitmap->Get(1, 1), 0x123456u);
    EXPECT_EQ(bitmap->Get(0, 1), 0u);
    ASSERT_TRUE(EngDeleteSurface(so->hsurf));
    EXPECT_EQ(bitmap->Get(1, 1), 0x123456u); // the bitmap stays with its owner

    EXPECT_EQ(engine::WrapBitmap(nullptr), nullptr);
    EXPECT_EQ(engine::SurfaceBitmap(nullptr), nullptr);
}

TEST(EngineSurface, EraseFillsTheRectangleInsideTheSurface) {
    HBITMAP hbm = EngCreateBitmap(SIZEL{3, 2}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* so = EngLockSurface(Handle(hbm));
    ASSERT_NE(so, nullptr);
    // Cut to the 3 by 2 surface this becomes {1, 0, 3, 1}, pixels 1 and 2 of the top row.
    RECTL beyond{1, -5, 10, 1}; // cut to the surface
    ASSERT_TRUE(EngEraseSurface(so, &beyond, 0xFFFFFFFF));
    const BYTE* row0 = static_cast<const BYTE*>(so->pvScan0);
    const BYTE* row1 = row0 + so->lDelta;
    // At 4 bytes a pixel, the first 4 bytes are pixel 0, left of the rectangle, and the other 8
    // are the two filled pixels.
    EXPECT_EQ(std::vector<BYTE>(row0, row0 + 12),
              (std::vector<BYTE>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(std::count(row1, row1 + 12, 0), 12);

    SetLastError(0);
    // A null rectangle is an error and does not mean the whole surface.
    EXPECT_FALSE(EngEraseSurface(so, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The copy carries the same hsurf and bits pointer as the real object, so matching fields are
    // not enough for the engine to accept it.
    SURFOBJ stranger = *so; // a copy the engine never handed out
    SetLastError(0);
    EXPECT_FALSE(EngEraseSurface(&stranger, &beyond, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(EngEraseSurface(nullptr, &beyond, 0));
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(Handle(hbm)));
}

} // namespace
