#!/usr/bin/env python3
"""What the test display shows, read from the X server itself (used by the end-to-end scripts).

  x11screen.py pixel X Y     the colour at screen point X,Y as RRGGBB
  x11screen.py row X Y W     the colours of W points from X,Y rightwards, space-separated
  x11screen.py digest ID     a digest of the pixels of window ID (to tell two windows apart)
"""
import ctypes
import hashlib
import sys

x11 = ctypes.cdll.LoadLibrary('libX11.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]


class Attributes(ctypes.Structure):
    # The leading fields of XWindowAttributes; the rest is room for what follows them.
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int), ('height', ctypes.c_int),
                ('rest', ctypes.c_char * 256)]


x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Attributes)]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit('cannot open the display')


def image_of(window, x, y, width, height):
    image = x11.XGetImage(display, window, x, y, width, height, 0xFFFFFFFF, 2)  # all planes, ZPixmap
    if not image:
        sys.exit('cannot read the screen')
    return image


if sys.argv[1] == 'pixel':
    image = image_of(x11.XDefaultRootWindow(display), int(sys.argv[2]), int(sys.argv[3]), 1, 1)
    print('%06x' % (x11.XGetPixel(image, 0, 0) & 0xFFFFFF))
elif sys.argv[1] == 'row':
    width = int(sys.argv[4])
    image = image_of(x11.XDefaultRootWindow(display), int(sys.argv[2]), int(sys.argv[3]), width, 1)
    print(' '.join('%06x' % (x11.XGetPixel(image, x, 0) & 0xFFFFFF) for x in range(width)))
elif sys.argv[1] == 'digest':
    window = int(sys.argv[2])
    a = Attributes()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(a)):
        sys.exit('no such window')
    image = image_of(window, 0, 0, a.width, a.height)
    h = hashlib.sha256(b'%dx%d' % (a.width, a.height))
    for y in range(a.height):
        h.update(bytes(x11.XGetPixel(image, x, y) & 0xFF for x in range(a.width)))
    print(h.hexdigest())
else:
    sys.exit('usage: x11screen.py pixel X Y | row X Y W | digest ID')
