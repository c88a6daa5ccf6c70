// CliJobHost: the conversion job's host on a terminal. Texts come from the
// string table in the chosen language; messages go to standard error; a
// question is answered by --yes or --no, else asked on the terminal when
// there is one, else answered No.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "convert/conversion_job.h"

namespace cli {

// The language base for "ENG", "GER" or "FRE"; none for anything else.
std::optional<int> LanguageBaseFromName(const std::string& name);
// The language base the locale asks for (LC_ALL, LC_MESSAGES, LANG, in that
// order): German and French locales give German and French, all others English.
int LanguageBaseFromLocale();

// A message text made one line: its line breaks (meant for a message box)
// become blanks.
std::string OneLine(const std::string& text);

// Asks `question` on the terminal (standard input and error) and reads one
// line of answer with the terminal in its line mode, whatever mode it was in;
// true when the answer begins with y, j or o (yes, ja, oui). An end of input,
// an ending signal, or `cancelled` turning true (checked every tenth of a
// second; may be empty) answers No.
bool AskOnTerminal(const std::string& question, const std::function<bool()>& cancelled);

class CliJobHost : public convert::JobHost {
 public:
  // `answer`: the answer given on the command line, if any.
  CliJobHost(int languageBase, std::optional<bool> answer)
      : languageBase_(languageBase), answer_(answer) {}

  const char* LoadString(int id) override;
  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;

  bool showedMessage() const { return showedMessage_; }
  int languageBase() const { return languageBase_; }

 private:
  int languageBase_;
  std::optional<bool> answer_;
  bool showedMessage_ = false;
};

}  // namespace cli
