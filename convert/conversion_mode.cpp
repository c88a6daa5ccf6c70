/*
 * Finds the modes of the kModes table by number, command-line name or one-digit text, and adds the
 * repair for the job; the compile-time check keeps each entry at the index of its number, which
 * ModeByNumber relies on.
 */
#include "convert/conversion_mode.h"

namespace convert {

static_assert(
    [] {
      for (int i = 0; i < kModeCount; ++i) {
        if (kModes[i].number() != i) return false;
      }
      return true;
    }(),
    "kModes is in the order of the mode numbers");

const ModeInfo* ModeByNumber(int number) {
  return number >= 0 && number < kModeCount ? &kModes[number] : nullptr;
}

const ModeInfo* JobModeByNumber(int number) {
  return number == kRepairMode.number() ? &kRepairMode : ModeByNumber(number);
}

const ModeInfo* FindMode(std::string_view numberOrName) {
  for (const ModeInfo& mode : kModes) {
    // A number matches only as one digit, so "05" finds nothing; the repair is not in kModes, so
    // it is never found here.
    if (numberOrName == mode.name ||
        (numberOrName.size() == 1 && numberOrName[0] == '0' + mode.number())) {
      return &mode;
    }
  }
  return nullptr;
}

bool ModeWritesText(int number) {
  const ModeInfo* mode = ModeByNumber(number);
  return mode != nullptr && mode->writesText;
}

const ModeInfo& TextMode() {
  return kModes[static_cast<int>(ConversionMode::kAviToText)];
}

}  // namespace convert
