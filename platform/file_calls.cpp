#include "file_calls.h"

#include <unistd.h>

FileCalls& ActiveFileCalls() {
  static FileCalls calls{&::read, &::write};
  return calls;
}
