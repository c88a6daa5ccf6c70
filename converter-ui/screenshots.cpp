// clipmill-screenshots: writes PNG pictures of the converter's dialogs in the
// three languages, as a person would see them: the main dialog with a clip's
// summary and the picture of its first frame (main-TAG.png), the main dialog
// with a queue of three files while it runs, with the whole queue's figures
// (queue-running-TAG.png), and after it, one file recovered
// (queue-TAG.png), the first frame's picture in
// its own window at one pixel per screen pixel (picture-TAG.png), the
// information dialog of that clip (info-TAG.png) and the About dialog
// (about-TAG.png); TAG is eng, ger or fre.
//   clipmill-screenshots OUTDIR CLIP.avi
// The queue is CLIP.avi, a copy of it, and a copy with a block of zeros in
// its middle (as a lost block of a card leaves it), made in a temporary
// folder under other names and converted into a folder there. Runs on the
// offscreen platform when there is no display.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "converter-ui/about_dialog.h"
#include "converter-ui/converter_app.h"
#include "converter-ui/info_dialog.h"
#include "converter-ui/language_setting.h"
#include "converter-ui/main_dialog.h"

namespace {

bool SaveGrab(QWidget* widget, const QString& path) {
  const bool saved = widget->grab().save(path);
  if (!saved) std::fprintf(stderr, "clipmill-screenshots: cannot write %s\n", qPrintable(path));
  return saved;
}

bool Save(QWidget* widget, const QString& path) {
  widget->adjustSize();
  widget->show();
  QApplication::processEvents();
  const bool saved = SaveGrab(widget, path);
  widget->hide();
  return saved;
}

// The first frame is decoded on a worker thread; the picture belongs in the
// screenshots.
bool WaitForPicture(const ui::MainDialog& main) {
  QElapsedTimer waited;
  waited.start();
  while (main.picture().isNull() && waited.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return !main.picture().isNull();
}

// The window PictureView::ShowAtFullSize opens: a top-level scroll area owned
// by the picture.
QScrollArea* PictureWindow(const ui::MainDialog& main) {
  for (QScrollArea* area :
       main.pictureLabel()->findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly)) {
    if (area->isWindow() && area->isVisible()) return area;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: clipmill-screenshots OUTDIR CLIP.avi\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString clip = QString::fromLocal8Bit(argv[2]);
  if (!QFileInfo(clip).isFile()) {
    std::fprintf(stderr, "clipmill-screenshots: no such file: %s\n", qPrintable(clip));
    return 1;
  }
  // The queue's other two files: copies of the clip under other names, the
  // last one with a block of zeros in its middle.
  QTemporaryDir copies;
  QStringList queue{clip};
  const QString base = QFileInfo(clip).completeBaseName();
  for (const QString& suffix : {QStringLiteral("-2"), QStringLiteral("-3")}) {
    const QString copy = copies.filePath(base + suffix + QStringLiteral(".avi"));
    if (!copies.isValid() || !QFile::copy(clip, copy)) {
      std::fprintf(stderr, "clipmill-screenshots: cannot copy %s to %s\n", qPrintable(clip),
                   qPrintable(copy));
      return 1;
    }
    queue << copy;
  }
  {
    QFile damaged(queue.last());
    const qint64 size = damaged.size();
    const qint64 block = std::min<qint64>(65536, size / 8);
    if (!damaged.open(QIODevice::ReadWrite) || !damaged.seek(size / 2) ||
        damaged.write(QByteArray(block, '\0')) != block) {
      std::fprintf(stderr, "clipmill-screenshots: cannot damage %s\n", qPrintable(queue.last()));
      return 1;
    }
  }
  QDir().mkpath(folder);
  bool ok = true;
  for (const texts::LanguageEntry& language : texts::kLanguages) {
    ui::LanguageSetting::Current().SelectCode(language.code);
    const QString tag = QString::fromLatin1(language.tag).toLower();
    const auto path = [&](const char* name) {
      return folder + QStringLiteral("/%1-%2.png").arg(QLatin1String(name), tag);
    };
    ui::ConverterApp app({clip});
    app.LoadToolkitTexts();
    ui::MainDialog main(&app);
    main.resize(560, 10);
    main.show();
    if (!WaitForPicture(main)) {
      std::fprintf(stderr, "clipmill-screenshots: no picture of %s\n", qPrintable(clip));
      ok = false;
    }
    ok = Save(&main, path("main")) && ok;

    main.pictureLabel()->ShowAtFullSize();
    QApplication::processEvents();
    if (QScrollArea* window = PictureWindow(main)) {
      ok = SaveGrab(window, path("picture")) && ok;
      window->close();
    } else {
      std::fprintf(stderr, "clipmill-screenshots: no picture window for %s\n",
                   qPrintable(path("picture")));
      ok = false;
    }

    ui::InfoDialog info(clip.toStdString(), &main);
    ok = Save(&info, path("info")) && ok;
    ui::AboutDialog about(&main);
    ok = Save(&about, path("about")) && ok;
    main.hide();

    ui::ConverterApp queueApp({});
    ui::MainDialog queued(&queueApp);
    queued.resize(560, 10);
    queued.show();
    QApplication::processEvents();
    queued.FilesDropped(queue);
    const QString outputs = copies.filePath(QStringLiteral("out-") + tag);
    QDir().mkpath(outputs);
    queued.outputEdit()->setText(outputs);
    emit queued.outputEdit()->editingFinished();
    // Halfway through the queue, its figures beside the bar.
    bool grabbed = false;
    QObject::connect(queued.progressBar(), &QProgressBar::valueChanged, &queued, [&] {
      if (grabbed || queued.progressStrip()->percent() < 50) return;
      grabbed = true;
      ok = SaveGrab(&queued, path("queue-running")) && ok;
    });
    queued.StartConversion();
    if (!grabbed) {
      std::fprintf(stderr, "clipmill-screenshots: the queue ran too short for %s\n",
                   qPrintable(path("queue-running")));
      ok = false;
    }
    queued.queueList()->setCurrentItem(nullptr);
    ok = SaveGrab(&queued, path("queue")) && ok;
  }
  return ok ? 0 : 1;
}
