// Pictures and masks from the resource archives, decoded by libjpeg and libpng straight
// into the display's pixel layout, already turned for the surface's rotation.
#pragma once

class CApplication;
class CSurface;
class CStream;

// Largest side a picture may have; anything bigger is refused before allocating.
constexpr int kMaxImageSide = 4096;

// Paths without extension: path + ".jpg" with path + "_a.jpg" as its alpha plane, else
// path + ".png". With a null surface a new one is made; with a given one its buffers are
// replaced and it is answered. Null on failure (a surface made here is deleted then).
CSurface* LoadImageFile(CApplication* app, const char* path, CSurface* surface);
// path + ".jpg" as an alpha plane, else the alpha channel of path + ".png".
CSurface* LoadMaskFile(CApplication* app, const char* path, CSurface* surface);

// The four decoders, with the full member name.
CSurface* LoadJpegImage(CApplication* app, const char* path, CSurface* surface);
CSurface* LoadJpegMask(CApplication* app, const char* path, CSurface* surface);
CSurface* LoadPngImage(CApplication* app, const char* path, CSurface* surface);
CSurface* LoadPngMask(CApplication* app, const char* path, CSurface* surface);
