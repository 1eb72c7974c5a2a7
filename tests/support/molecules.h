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

}  // namespace testsupport
