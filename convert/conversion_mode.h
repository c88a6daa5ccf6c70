// The six conversion modes in one table: their numbers (the desktop's list
// order and the stored "Mode" setting), their command-line names, what the
// walker does for each and what each expects of its input. Every front end
// and the job read the modes from here; the string table holds their texts
// under kModeText + number.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

#include "convert/conversion_walker.h"

namespace convert {

enum class ConversionMode : int {
  kQx62ToAvi = 0,
  kQx62ToAviStill = 1,
  kAviToQx62 = 2,
  kAviToQx62Still = 3,
  kAviToAviStill = 4,
  kAviToText = 5,
  kRepair = 6,  // not in the mode list: clipmill-cli's repair
};

// What a mode asks of its input before it runs.
enum class InputCheck {
  kBoardFlavour,     // Motion-JPEG, asked about when it seems to have the standard flavour
  kStandardFlavour,  // Motion-JPEG, refused when it has the board's flavour
  kMotionJpeg,       // any Motion-JPEG AVI file
  kRiffFile,         // any AVI or WAVE file that can be read
};

struct ModeInfo {
  ConversionMode mode;
  const char* name;         // the command line's name
  FieldMode fieldMode;      // conversions only
  const char* flavourName;  // the flavour written (comment segment); none for the map
  bool writesText;          // the text map: never replaces its input
  InputCheck inputCheck;
  constexpr int number() const { return static_cast<int>(mode); }
};

inline constexpr ModeInfo kModes[] = {
    {ConversionMode::kQx62ToAvi, "qx62-to-avi", FieldMode::kToStandard, "QX63", false,
     InputCheck::kBoardFlavour},
    {ConversionMode::kQx62ToAviStill, "qx62-to-avi-still", FieldMode::kStill, "QX63", false,
     InputCheck::kBoardFlavour},
    {ConversionMode::kAviToQx62, "avi-to-qx62", FieldMode::kToBoard, "QX62", false,
     InputCheck::kStandardFlavour},
    {ConversionMode::kAviToQx62Still, "avi-to-qx62-still", FieldMode::kStill, "QX62", false,
     InputCheck::kStandardFlavour},
    {ConversionMode::kAviToAviStill, "avi-to-avi-still", FieldMode::kFirstTwice, "QX63", false,
     InputCheck::kMotionJpeg},
    {ConversionMode::kAviToText, "avi-to-txt", FieldMode::kStill, nullptr, true,
     InputCheck::kRiffFile},
};
inline constexpr int kModeCount = static_cast<int>(std::size(kModes));
// The repair of a damaged clip: its flavour and every byte of every frame
// stay; the chunk tree, its sizes, the header counts and the indexes are
// rebuilt. The job runs it like a mode; it is not in the mode list.
inline constexpr ModeInfo kRepairMode = {
    ConversionMode::kRepair, "repair", FieldMode::kKeep, "", false, InputCheck::kMotionJpeg};

// The mode of `number`, or none outside 0 to kModeCount - 1.
const ModeInfo* ModeByNumber(int number);
// What the job runs for `number`: a mode, or the repair; none otherwise.
const ModeInfo* JobModeByNumber(int number);
// The mode named by its number ("2") or its command-line name ("avi-to-qx62").
const ModeInfo* FindMode(std::string_view numberOrName);
// Whether mode `number` writes the text map (false for an unknown number).
bool ModeWritesText(int number);
// The text map's mode.
const ModeInfo& TextMode();

}  // namespace convert
