#pragma once

namespace quavermill {

// How a raw source's sample bytes are to be taken. A WAVE file stores 8-bit samples unsigned, so
// signed ones, as many older machines dumped them, have each byte's top bit flipped on the way
// through. A header-bearing source is a WAVE file already: its samples are taken as they are.
enum class SampleEncoding { Unsigned, Signed };

}  // namespace quavermill
