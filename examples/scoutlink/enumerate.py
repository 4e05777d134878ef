#!/usr/bin/python3
"""Lists the video capture devices and registered media filters through
Scoutlink, the way a Visual Basic program calls it: plain functions taking
32-bit integers and caller-owned 8-bit text buffers.

    enumerate.py [LIBDIR]

LIBDIR holds libkvcom.so and libScoutlink.so (default: ../lib next to this
script's build tree, or $SCOUTLINK_LIBDIR). Like a Visual Basic program's
thread, this one initialises COM before calling the library.
"""
import ctypes
import os
import sys

NAME_BUFFER_SIZE = 256  # the library's documented minimum for name buffers
COINIT_APARTMENTTHREADED = 0x2


def main():
    libdir = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("SCOUTLINK_LIBDIR", ".")
    kvcom = ctypes.CDLL(os.path.join(libdir, "libkvcom.so"))
    scoutlink = ctypes.CDLL(os.path.join(libdir, "libScoutlink.so"))

    kvcom.CoInitializeEx.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
    kvcom.CoInitializeEx.restype = ctypes.c_int32
    for name in ("GetCaptureDeviceCount", "GetFilterCount"):
        getattr(scoutlink, name).restype = ctypes.c_int32
    for name in ("GetCaptureDeviceName", "GetFilterName"):
        getattr(scoutlink, name).argtypes = [ctypes.c_int32, ctypes.c_char_p]
        getattr(scoutlink, name).restype = ctypes.c_int32
    scoutlink.FillString.argtypes = [ctypes.c_char_p, ctypes.c_uint32]
    scoutlink.FillString.restype = None

    status = kvcom.CoInitializeEx(None, COINIT_APARTMENTTHREADED)
    if status < 0:
        print("CoInitializeEx failed: 0x%08x" % (status & 0xFFFFFFFF))
        return 1

    buffer = ctypes.create_string_buffer(NAME_BUFFER_SIZE)
    devices = scoutlink.GetCaptureDeviceCount()
    print("capture devices: %d" % devices)
    for index in range(1, max(devices, 0) + 1):
        scoutlink.GetCaptureDeviceName(index, buffer)
        print("  device %d: %s" % (index, buffer.value.decode(errors="replace")))

    filters = scoutlink.GetFilterCount()
    print("filters: %d" % filters)
    for index in range(1, max(filters, 0) + 1):
        scoutlink.GetFilterName(index, buffer)
        print("  filter %d: %s" % (index, buffer.value.decode(errors="replace")))

    scoutlink.GetFilterName(filters + 1, buffer)
    print("past the end: %s" % buffer.value.decode())
    scoutlink.FillString(buffer, 22)
    print("FillString: %s" % buffer.value.decode())
    kvcom.CoUninitialize()
    return 0 if devices >= 0 and filters >= 0 else 1


if __name__ == "__main__":
    sys.exit(main())
