// clipmill: the desktop converter.
//   clipmill [INPUT [OUTPUT]]
//   clipmill --version
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "clipmill_version.h"
#include "converter-ui/converter_app.h"
#include "converter-ui/language_setting.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {  // needs no display
    std::fputs(CLIPMILL_VERSION_LINE("clipmill"), stdout);
    return 0;
  }
  // A file-size limit fails the write that passes it instead of killing the
  // program, so the conversion ends with a message and no temporary file.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication application(argc, argv);
  ui::LanguageSetting::Current().Detect(ui::UserLanguageFromLocale());
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  ui::ConverterApp app(arguments);
  app.RunApplication();
  return 0;
}
