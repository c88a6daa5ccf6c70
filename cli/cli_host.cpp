#include "cli/cli_host.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "texts/languages.h"
#include "texts/string_table.h"

namespace cli {
namespace {

constexpr int kAnswerPollMilliseconds = 100;

}  // namespace

std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  return line;
}

bool AskOnTerminal(const std::string& question, const std::function<bool()>& cancelled) {
  std::fprintf(stderr, "clipmill-cli: %s [y/N] ", question.c_str());
  std::fflush(stderr);
  // The progress puts the terminal into key-by-key mode without echo; an
  // answer is typed, seen and ended with Enter.
  termios saved{};
  const bool restore = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (restore) {
    termios lineMode = saved;
    lineMode.c_lflag |= ICANON | ECHO;
    tcsetattr(STDIN_FILENO, TCSANOW, &lineMode);
  }
  std::string reply;
  bool answered = false;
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
  if (restore) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (!answered) {
    std::fputs("\n", stderr);
    return false;
  }
  const char first = reply[0];
  return first == 'y' || first == 'Y' || first == 'j' || first == 'J' || first == 'o' ||
         first == 'O';
}

std::optional<int> LanguageBaseFromName(const std::string& name) {
  const ui::LanguageEntry* language = ui::FindLanguageTag(name);
  if (language == nullptr) return std::nullopt;
  return language->base;
}

int LanguageBaseFromLocale() {
  return ui::LanguageFromLocale().base;
}

const char* CliJobHost::LoadString(int id) {
  return ui::LoadString(id + languageBase_);
}

void CliJobHost::ShowError(const std::string& text) {
  showedMessage_ = true;
  std::fprintf(stderr, "clipmill-cli: %s\n", OneLine(text).c_str());
}

bool CliJobHost::AskYesNo(const std::string& text) {
  showedMessage_ = true;
  const std::string question = OneLine(text);
  if (answer_) {
    std::fprintf(stderr, "clipmill-cli: %s %s\n", question.c_str(), *answer_ ? "yes" : "no");
    return *answer_;
  }
  if (isatty(STDIN_FILENO) == 0) {
    std::fprintf(stderr, "clipmill-cli: %s no (no terminal to ask; --yes answers yes)\n",
                 question.c_str());
    return false;
  }
  return AskOnTerminal(question, nullptr);
}

}  // namespace cli
