// The graphics driver: adapter detection, five 256-colour resolutions, pages
// of whole 64 KB banks, palette and bitmap files, clipped primitives.
// This header gathers the driver's public interface.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/dos/files.h"

namespace fastgraf {

// ---- bitmaps and palettes (bitmap.cpp) ----
struct TBitMap {
  uint16_t b;
  uint16_t h;
  uint8_t map[64001];  // only BitmapSize(b, h) - 4 bytes are allocated
};
using PBitMap = TBitMap*;
using TPalette = uint8_t[768];  // 256 x (red, green, blue), 6-bit values
using PPalette = uint8_t*;

uint16_t BitmapSize(uint16_t b, uint16_t h);
PBitMap AllocateBitmap(uint16_t b, uint16_t h);
void FreeBitmap(PBitMap bitmap);  // releases what AllocateBitmap gave
// `coded`: width, height, run-length stream; `coded_size`: bytes in `coded`
// (the decoder never reads past it). False when the record breaks the format.
bool decompressBitmap(const uint8_t* coded, uint32_t coded_size, PBitMap bitmap);
bool LoadPalette(TPalette& pal, std::string_view name);
void SetAllPalette(const TPalette& pal);
bool OpenBTM(pc::dos::File& f, std::string_view name);
PBitMap LoadBitmapBTM(pc::dos::File& f);
void CloseBTM(pc::dos::File& f);

// ---- detection (detect.cpp) ----
// The adapter kinds detection tells apart. The kind also picks the bank and
// display-start sequences and the column of the mode table.
constexpr uint8_t chipset_vesa = 0, chipset_cirrus = 1, chipset_trident8800 = 2,
                  chipset_trident8900 = 3, chipset_et3000 = 4, chipset_et4000 = 5, chipset_oak = 6,
                  chipset_s3 = 7, chipset_paradise = 8, chipset_none = 9;
extern uint8_t chipset;  // one of the kinds above
extern uint16_t crtcport;
extern uint16_t videomemory;  // KB
void init_driver();           // module start-up: detect, report, install
void DetectAdapter();

// ---- modes (modes.cpp) ----
constexpr uint16_t g320x200 = 0, g640x400 = 1, g640x480 = 2, g800x600 = 3, g1024x768 = 4;
extern uint16_t numpages;
extern uint16_t curmode;
bool InitGraph(uint16_t mode);
void CloseGraph();
bool VesaModeInfo(uint16_t number, uint8_t* buffer256);
bool VesaSetMode(uint16_t number);
void InstallChipset(uint8_t kind);

// ---- surface: pages, banks, primitives (surface.cpp) ----
extern uint16_t activepage;
extern int16_t left, right, up, down;  // clip window, inclusive
void SetActivePage(uint8_t page);
void SetVisualPage(uint8_t page);
void SetVStart(uint32_t address);
uint16_t GetMaxX();
uint16_t GetMaxY();
void SetClip(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void ClearScreen();
void SetBank(uint16_t bank);
void WaitForRetrace();
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour);
void Rect(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t colour);
void PutShapeAdd(int16_t x, int16_t y, uint16_t add, PBitMap bitmap);

// ---- further primitives (extra.cpp) ----
void PutPixel(int16_t x, int16_t y, uint16_t colour);
void PutXOR(int16_t x, int16_t y, uint16_t colour);
uint8_t GetPixel(int16_t x, int16_t y);
void PutBitmap(int16_t x, int16_t y, PBitMap bitmap);
void PutShape(int16_t x, int16_t y, PBitMap bitmap);
void PutSprite(int16_t x, int16_t y, uint16_t add, uint32_t mask, PBitMap bitmap,
               const uint8_t* classes);
void GetBitmap(int16_t x, int16_t y, int16_t w, int16_t h, PBitMap bitmap);
void SetRGBPalette(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void GetRGBPalette(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
void GetAllPalette(TPalette& pal);
void AllBlack();
void WaitForDisplay();
struct TPoint {
  int16_t x, y;
};
using TPolygon = TPoint[8];
using PPolygon = TPoint*;
constexpr int MaxPolyPunkte = 6;
void set_pfill_window(int16_t x1, int16_t x2, int16_t y1, int16_t y2);
void init_pfill(uint16_t width, uint16_t height);

}  // namespace fastgraf
