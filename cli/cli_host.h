// CliJobHost: the conversion job's host on a terminal. Texts come from the
// string table in the chosen language; a question is answered by --yes or
// --no, else asked on the terminal when there is one, else answered No.
// Also the language choices of the command line.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "convert/conversion_job.h"

namespace cli {

class BatchProgress;

// The language base for a --lang value: ENG, GER or FRE in any case, or the
// locale codes en, de, fr; none for anything else.
std::optional<int> LanguageBaseFromName(const std::string& name);
// The language base the environment asks for (texts::LanguageFromLocale).
int LanguageBaseFromLocale();

// Asks `question` on the terminal (standard input and error) and reads one
// line of answer with the terminal in its line mode, whatever mode it was in;
// true when the answer begins with y, j or o (yes, ja, oui). An end of input,
// an ending signal, or `cancelled` turning true (checked every tenth of a
// second; may be empty) answers No.
bool AskOnTerminal(const std::string& question, const std::function<bool()>& cancelled);

class CliJobHost : public convert::JobHost {
 public:
  // `answer`: the answer given on the command line, if any. `console`: the
  // batch whose console a question holds while it is asked on the terminal
  // (borrowed). `sayNow`: a question and its answer are printed when asked
  // (a file named alone); otherwise they are kept for the file's line.
  CliJobHost(int languageBase, std::optional<bool> answer, BatchProgress* console, bool sayNow)
      : languageBase_(languageBase), answer_(answer), console_(console), sayNow_(sayNow) {}

  const char* LoadString(int id) override;
  bool AskYesNo(const std::string& text) override;

  // The question asked and its answer, when kept for the file's line.
  const std::string& exchange() const { return exchange_; }

 private:
  int languageBase_;
  std::optional<bool> answer_;
  BatchProgress* console_;
  bool sayNow_;
  std::string exchange_;
};

}  // namespace cli
