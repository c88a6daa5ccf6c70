// clipmill: the desktop converter.
//   clipmill [INPUT [OUTPUT]]
//   clipmill --version
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "clipmill_version.h"
#include "converter-ui/converter_app.h"
#include "texts/language_setting.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {  // needs no display
    std::fputs(CLIPMILL_VERSION_LINE("clipmill"), stdout);
    return 0;
  }
  QApplication application(argc, argv);
  ui::LanguageSetting::Current().Detect(ui::UserLanguageFromLocale());
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  ui::ConverterApp app(arguments);
  app.RunApplication();
  return 0;
}
