// kovoreg: reads and writes the suite's settings store, for people and
// installers (see command.h).
#include <cstdio>
#include <string>
#include <vector>

#include "kovoreg/command.h"

int main(int argc, char** argv) {
  return kovoreg::RunCommand(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
