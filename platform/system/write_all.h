#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "failure.h"

namespace quavermill {

// Writes every byte to the descriptor, however many calls it takes; the failure names `path`.
Outcome WriteAll(int fd, std::span<const std::byte> bytes, const std::string& path);

}  // namespace quavermill
