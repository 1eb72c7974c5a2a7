// Open Babel made ready once in the converter's own process, before the
// readers are forked: what each reader would otherwise load or parse again.
#pragma once

namespace molconv {

// Loads the library's plugins (formats, force fields, operations) and fills
// the tables it builds on first use. Once; later calls do nothing.
void prepare_library();

}  // namespace molconv
