// The molecule held for display: atom records reached through Patom, the
// bond list, the element table, and the per-page erase records that the
// frame renderer keeps in every atom.
#pragma once

#include <cstdint>

#include "molecule/shortstring.h"

namespace molecule {

constexpr int maxatoms = 1000;
constexpr int maxlines = 1000;
constexpr int maxele = 127;

// Where and how large an atom's ball was last drawn on one page.
struct toldatom_entry {
  int16_t ox, oy, os, osx, osy;
};
using toldatom = toldatom_entry[2];  // indexed by page 0 and 1

struct tatom {
  double xk, yk, zk;
  ShortString<4> element;
  uint8_t color;
  double size;
  toldatom old;
  uint16_t bindpnr[6];  // "bond pointers": numbers in `bind` of the first six bonds here
  int16_t screenx, screeny;
  int16_t anzbind;  // "number of bonds": how many of bindpnr are used
  uint16_t number;  // place in the file (1..atomzahl): the order of atoms at one depth
};
using ptatom = tatom*;

struct tbind {
  ptatom p1 = nullptr;
  ptatom p2 = nullptr;
  bool drawn = false;    // compared with scene::nicht: drawn in this frame already
  uint8_t mehrfach = 7;  // "multiple": the line colour of the bond's kind (not its order)
};

struct telement {
  ShortString<5> bezeich;  // "designation": the atom type as molecule files name it
  int16_t farbe = 0;       // "colour": offset of the element's colour ramp in the palette
  ShortString<2> symbol;
  double groesse = 0;  // "size": size factor; an atom's size is 0.25 times it
};
using teletab = telement[maxele + 1];  // entries 1..127 used
using pteletab = telement*;            // points at a teletab (index 1..127)

// Entries 1..atomzahl / 1..bindzahl are meaningful; index 0 is unused.
extern ptatom Patom[maxatoms + 1];
extern tbind bind[maxlines + 1];
extern uint16_t atomzahl;
extern uint16_t bindzahl;
extern pteletab element;

void make_pointerlist();
void delete_pointerlist();

}  // namespace molecule
