// tmpsweep: run after an installation (see sweep.h). It ignores its command
// line, shows nothing and always exits with 0.
#include "tmpsweep/sweep.h"

int main() {
  tmpsweep::Sweep();
  return 0;
}
