#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace quavermill {

// The names of the hidden parts that a conversion writes beside its destination where no unnamed
// file can be made: ".quavermill-PID-SERIAL.part", the writer's process id in each.

// The hidden name of this process's part with that serial in the directory ("" is the current
// one).
std::string PartPath(const std::string& directory, unsigned serial);
// Whether the name is one of this process's parts.
bool IsOwnPart(std::string_view name);
// The writer's process id in a part's name; nothing for any other name, which is never touched.
std::optional<pid_t> WriterOfPart(std::string_view name);

}  // namespace quavermill
