// clipmill: the desktop converter.
//   clipmill [--] [INPUT [OUTPUT]]
//   clipmill --help | --version
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "clipmill_version.h"
#include "converter-ui/command_line.h"
#include "converter-ui/converter_app.h"
#include "converter-ui/language_setting.h"

int main(int argc, char** argv) {
  // Answered before the toolkit starts: they need no display.
  const ui::CommandLine line = ui::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case ui::CommandLine::Action::kHelp:
      std::fputs(ui::kCommandLineUsage, stdout);
      return 0;
    case ui::CommandLine::Action::kVersion:
      std::fputs(CLIPMILL_VERSION_LINE("clipmill"), stdout);
      return 0;
    case ui::CommandLine::Action::kRun:
      break;
  }
  // A file-size limit fails the write that passes it instead of killing the
  // program, so the conversion ends with a message and no temporary file.
  std::signal(SIGXFSZ, SIG_IGN);
  // The toolkit sees the arguments before "--" and takes its own options out
  // of them; "--" and what follows go to the dialog alone.
  int toolkitArgc = 1 + static_cast<int>(line.toolkitCount);
  QApplication application(toolkitArgc, argv);
  ui::LanguageSetting::Current().Detect(ui::UserLanguageFromLocale());
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  for (int i = 1 + static_cast<int>(line.toolkitCount); i < argc; ++i)
    arguments.append(QString::fromLocal8Bit(argv[i]));
  ui::ConverterApp app(arguments);
  app.RunApplication();
  return 0;
}
