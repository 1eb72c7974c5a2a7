// The processor check: an 80386 or later is needed.
#pragma once

namespace textui {

bool is386able();
void init_test386();  // ends the program (status 386 mod 256) on an older processor

}  // namespace textui
