/*
 * Runs ReadCommandLine over a table of argument lists and checks the action it chooses. For kRun
 * cases it also checks the toolkit count: "--" ends the counting, an option's value is skipped
 * unread, and unknown dashes and "/x" switches are counted as toolkit arguments.
 */
#include "converter-ui/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

using Action = CommandLine::Action;

// Options of its own are answered; the toolkit's options, names and "/x"
// and "-x" switches pass on to the dialog.
TEST(CommandLineTest, ReadsWhatTheProgramAndTheToolkitTake) {
  const struct {
    std::vector<std::string> args;
    Action action;
    size_t toolkitCount;
  } cases[] = {
      {{}, Action::kRun, 0},
      {{"in.avi", "out.avi"}, Action::kRun, 2},
      {{"/x", "-", "in.avi"}, Action::kRun, 3},
      {{"-platform", "offscreen", "-style=fusion", "--reverse", "in.avi"}, Action::kRun, 5},
      {{"-title", "--help"}, Action::kRun, 2},
      {{"in.avi", "--", "--help", "-x.avi"}, Action::kRun, 1},
      {{"--help"}, Action::kHelp, 0},
      {{"in.avi", "-h"}, Action::kHelp, 0},
      {{"--version"}, Action::kVersion, 0},
      {{"-x", "out.avi"}, Action::kRun, 2},
      {{"in.avi", "--bogus", "--help"}, Action::kHelp, 0},
  };
  for (const auto& c : cases) {
    const CommandLine line = ReadCommandLine(c.args);
    // Each failure is labelled with the case's first argument, or "(none)" for the empty list.
    const std::string shown = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(line.action, c.action) << shown;
    // The count is checked only for kRun, since help and version always report 0.
    if (c.action == Action::kRun) {
      EXPECT_EQ(line.toolkitCount, c.toolkitCount) << shown;
    }
  }
}

}  // namespace
}  // namespace ui
