/*
 * Supplies the conversion job's texts and yes/no questions on the command line, and turns --lang
 * values and the locale into a language base. AskYesNo takes the answer from --yes or --no first,
 * answers No when standard input is no terminal, and otherwise holds the batch console's lock
 * while AskOnTerminal asks. The question and its answer are either printed at once or kept in
 * exchange_ for the file's line, as sayNow_ decides.
 */
#include "cli/cli_host.h"

#include <poll.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "cli/batch_progress.h"
#include "cli/command.h"
#include "cli/terminal_text.h"
#include "texts/job_texts.h"
#include "texts/languages.h"
#include "texts/string_table.h"

namespace cli {
namespace {

// This bounds how long a cancellation can go unnoticed while a question waits for its answer.
constexpr int kAnswerPollMilliseconds = 100;

}  // namespace

bool AskOnTerminal(const std::string& question, const std::function<bool()>& cancelled) {
  std::fputs(ForTerminal(std::string(kProgramName) + ": " + question + " [y/N] ").c_str(), stderr);
  std::fflush(stderr);
  // The progress puts the terminal into key-by-key mode without echo; an
  // answer is typed, seen and ended with Enter.
  termios saved{};
  // tcgetattr fails when standard input is no terminal; the mode is then neither changed nor
  // restored.
  const bool restore = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (restore) {
    termios lineMode = saved;
    lineMode.c_lflag |= ICANON | ECHO;
    tcsetattr(STDIN_FILENO, TCSANOW, &lineMode);
  }
  std::string reply;
  bool answered = false;
  // A line may arrive over several reads, so reply gathers bytes until a newline is seen.
  while (!(cancelled && cancelled())) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, kAnswerPollMilliseconds);
    if (ready == 0) continue;
    if (ready < 0) break;  // EINTR: a signal ends the run
    char bytes[256];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n <= 0) break;
    reply.append(bytes, static_cast<size_t>(n));
    if (reply.find('\n') != std::string::npos) {
      answered = true;
      break;
    }
  }
  // The saved mode is restored on every way out of the loop, so the progress gets its key-by-key
  // mode back.
  if (restore) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (!answered) {
    std::fputs("\n", stderr);
    return false;
  }
  // reply holds a newline here, so it is never empty; an empty line gives '\n', which answers No.
  const char first = reply[0];
  return first == 'y' || first == 'Y' || first == 'j' || first == 'J' || first == 'o' ||
         first == 'O';
}

// Matches the tag or the locale code of each entry, ignoring case; the first match wins.
std::optional<int> LanguageBaseFromName(const std::string& name) {
  for (const texts::LanguageEntry& language : texts::kLanguages) {
    if (strcasecmp(name.c_str(), language.tag) == 0 ||
        strcasecmp(name.c_str(), language.locale) == 0) {
      return language.base;
    }
  }
  return std::nullopt;
}

int LanguageBaseFromLocale() {
  return texts::LanguageFromLocale().base;
}

const char* CliJobHost::LoadString(int id) {
  // The same id gives the text in the chosen language, offset by that language's base.
  return texts::LoadString(id + languageBase_);
}

bool CliJobHost::AskYesNo(const std::string& text) {
  const std::string question = texts::OneLine(text);
  bool yes = false;
  std::string said;
  // A command-line answer asks nothing, but the exchange is still reported like any other.
  if (answer_) {
    yes = *answer_;
    said = question + (yes ? " yes" : " no");
  } else if (isatty(STDIN_FILENO) == 0) {
    said = question + " no (no terminal to ask; --yes answers yes)";
  } else {
    // One question at a time; the batch line waits meanwhile. The answer
    // typed on the terminal is seen there.
    const std::unique_lock<std::mutex> console = console_->LockConsole();
    yes = AskOnTerminal(question, [this] { return console_->cancelled(); });
    // With sayNow_ the typed answer is already on the terminal, so nothing is printed; returning
    // here keeps it from being printed a second time.
    if (!sayNow_) exchange_ = question + (yes ? " yes" : " no");
    return yes;
  }
  if (sayNow_) {
    console_->PrintLine(std::string(kProgramName) + ": " + said);
  } else {
    exchange_ = said;
  }
  return yes;
}

}  // namespace cli
