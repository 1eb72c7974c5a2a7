// What the adapter shows: the text screen through the 8x16 font, or a
// 256-colour mode from the display start through the colour table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/host.h"

namespace pc::vga {

enum class ScreenKind : uint8_t { text, graphics };

struct ScreenInfo {
  ScreenKind kind = ScreenKind::text;
  int width = 640;  // pixels (640x400 in text mode)
  int height = 400;
  uint16_t bios_mode = 3;
};

ScreenInfo screen();

// What the display shows, copied out of the adapter: cheap to take (the
// visible bytes, the colour table, the cursor), turned into RGB later by
// render(), on any thread. Two pictures are equal exactly when they render
// the same, so a host can tell an unchanged screen without scanning it out.
struct Picture {
  ScreenKind kind = ScreenKind::text;
  int width = 0, height = 0;  // pixels
  // Graphics: one colour index a pixel, row by row from the display start.
  // Text: character and attribute of each cell, row by row.
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 256 * 3> rgb{};  // the colour table, 8 bits a component
  // Text only: the cursor where it is drawn (col, row from 1; scan lines),
  // and whether blinking text is shown (always true when none blinks).
  bool cursor = false;
  int cursor_x = 0, cursor_y = 0, cursor_first = 0, cursor_last = 0;
  bool blink_on = true;

  bool operator==(const Picture&) const = default;
};

// The visible screen as it stands; `blink_on`: the blink phase of the text
// cursor and blinking text (see blink_on() of the retrace).
void take_picture(Picture& picture, bool blink_on);

// Where a row of a graphics picture differs from the same row of another:
// columns lo to hi - 1 (lo == hi: nowhere).
struct RowChange {
  int lo = 0, hi = 0;
  bool operator==(const RowChange&) const = default;
};
// take_picture of a graphics screen of `last`'s size (`last` a graphics
// picture), and in the same pass each row's change from `last` into
// `changes`, one a row. False, taking nothing, for any other screen.
bool take_changes(Picture& picture, const Picture& last, std::vector<RowChange>& changes);
// Where rows p and q of n bytes differ: from byte lo to hi - 1 (lo == hi:
// nowhere).
void differing(const uint8_t* p, const uint8_t* q, size_t n, size_t& lo, size_t& hi);
// True when take_picture would take exactly `picture` now. Copies nothing,
// so an unchanged screen costs one comparison.
bool picture_is(const Picture& picture, bool blink_on);
// The picture into `frame` (resized to the picture's size).
void render(const Picture& picture, Frame& frame);
// take_picture and render in one.
void scanout(Frame& frame, bool blink_on = true);

// Direct looks into the adapter (tests, front ends).
const uint8_t* video_memory();
uint32_t video_memory_size();
uint32_t display_start();                        // byte address of the top left pixel
void dac_entry(uint8_t index, uint8_t rgb6[3]);  // 6-bit values

}  // namespace pc::vga
