"""The printer picture request as a ctypes structure, written from its published layout: prints each
field's name, offset and size, and the whole size."""
import ctypes


class PrnViewInfo(ctypes.LittleEndianStructure):
    _pack_ = 1
    _fields_ = [
        ("mode", ctypes.c_uint8),
        ("items", ctypes.c_void_p),
        ("devoption", ctypes.c_void_p),
        ("intray", ctypes.c_char * 32),
    ] + [("bin%d" % b, ctypes.c_int32) for b in (258, 271, 272, 274, 276, 273, 275, 277, 278, 279, 280, 281)] + [
        ("centrestaplefold", ctypes.c_int32),
        ("reserved", ctypes.c_uint8 * 8),
    ] + [("fold%d" % m, ctypes.c_int32) for m in (3, 4, 5, 6)] + [
        ("trim", ctypes.c_int32),
    ] + [("fold%d" % m, ctypes.c_int32) for m in (15, 13, 14, 1, 2, 7, 8, 9, 10, 11, 12)] + [
        ("folding", ctypes.c_int32),
    ]


for name, _ in PrnViewInfo._fields_:
    f = getattr(PrnViewInfo, name)
    print(name, f.offset, f.size)
print("size", ctypes.sizeof(PrnViewInfo))
