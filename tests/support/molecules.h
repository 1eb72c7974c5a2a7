// Small molecule files the tests read as the user's files.
#pragma once

namespace testsupport {

// Water in the *.dat form the reader accepts: three atoms, two bonds.
inline constexpr const char* water_dat =
    "chemical_name(water).\r\n"
    "chemical(w,b(1,\"O\",0,0,2)).\r\n"
    "chemical(w,b(1,\"O\",0,0,3)).\r\n"
    "chemical(w,b(2,\"H\",0,0,1)).\r\n"
    "chemical(w,b(3,\"H\",0,0,1)).\r\n"
    "chemical(w,b(0,\"\",0,0,0)).\r\n"
    "a(1,p(0,0,0,0)).\r\n"
    "a(2,p(757,586,0,0)).\r\n"
    "a(3,p(-757,586,0,0)).\r\n"
    "atom_count(4).\r\n";

// Ethyne as Open Babel writes Alchemy: types, kinds not padded.
inline constexpr const char* ethyne_alc =
    "    4 ATOMS,     3 BONDS,     0 CHARGES\n"
    "    1 C1      0.6000   0.0000   0.0000     0.0000\n"
    "    2 C1     -0.6000   0.0000   0.0000     0.0000\n"
    "    3 H       1.6600   0.0000   0.0000     0.0000\n"
    "    4 H      -1.6600   0.0000   0.0000     0.0000\n"
    "    1     1     2  TRIPLE\n"
    "    2     1     3  SINGLE\n"
    "    3     2     4  SINGLE\n";

}  // namespace testsupport
