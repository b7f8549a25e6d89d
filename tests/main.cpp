#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv) {
  // A test of a full disk lowers the file-size limit; the write must fail, not kill the process.
  std::signal(SIGXFSZ, SIG_IGN);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
