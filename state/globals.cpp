/*
 * Holds the state the program shares, initially empty, zero or false.
 */
#include "state/globals.h"

namespace state {

uint8_t taste = 0;
bool news = false;
std::string fname;
std::string mypath;
fastgraf::PBitMap blob[maxblob + 1] = {};
fastgraf::TPalette palette = {};

}  // namespace state
