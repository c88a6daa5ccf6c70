// What the desktop program's offscreen tests share: a folder of their own
// with a settings store and small clips in it, and the steps a person takes
// (typing, Esc during a run, answering a box).
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "converter-ui/about_dialog.h"
#include "converter-ui/colour_bar_widget.h"
#include "converter-ui/conversion_queue.h"
#include "converter-ui/converter_app.h"
#include "converter-ui/info_dialog.h"
#include "converter-ui/language_setting.h"
#include "converter-ui/main_dialog.h"
#include "converter-ui/program_icon.h"
#include "converter-ui/settings.h"
#include "fixture/clip.h"
#include "fixture/riff_builder.h"
#include "platform/storage/output_file.h"
#include "riff/avi_header_reader.h"
#include "riff/flavour_classifier.h"

using ui::ConverterApp;
using ui::LanguageSetting;
using ui::MainDialog;

class UiTestFixture : public QObject {
 protected:
  QTemporaryDir dir_;
  QString board_;  // a clip in the board's flavour
  QString wave_;
  QString broken_;

  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Types `text` into `edit` and leaves it, as a person does.
  static void TypeAndLeave(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    emit edit->editingFinished();
  }
  // Queues a press and a release of Esc for `widget`, to arrive while the
  // next conversion runs.
  static void QueueEscape(QWidget* widget) {
    QCoreApplication::postEvent(widget,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(widget,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
  }
  // Runs `handle` on the modal dialog that the next call opens, once it is up.
  template <typename Dialog, typename Handler>
  static void WhenModalOpens(Handler handle) {
    QTimer::singleShot(0, [handle] {
      auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) {
        QFAIL("no modal dialog of the expected kind");
        return;
      }
      handle(dialog);
    });
  }
  // Closes every message box that opens until the returned timer is
  // deleted, with its `answer` button where it has one, and collects their
  // texts.
  static std::unique_ptr<QTimer> CloseEveryBox(
      QStringList* texts, QMessageBox::StandardButton answer = QMessageBox::Ok) {
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [texts, answer] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        *texts << box->text();
        if (QAbstractButton* button = box->button(answer)) {
          button->click();
        } else {
          box->done(QMessageBox::Ok);
        }
      }
    });
    timer->start(0);
    return timer;
  }
  static void ChooseMode(MainDialog* dialog, int mode) {
    dialog->modeList()->setCurrentIndex(mode);
    emit dialog->modeList()->activated(mode);
  }
  // Mode 0 on `input`, converted in place ("use input file").
  static void ChooseInPlace(MainDialog* dialog, const QString& input) {
    ChooseMode(dialog, 0);
    TypeAndLeave(dialog->inputEdit(), input);
    QTest::mouseClick(dialog->useInputBox(), Qt::LeftButton, {}, QPoint(5, 5));
  }
  static QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  bool TemporaryFilesLeft() const {
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden)) {
      if (name.startsWith("Clm") || name.startsWith(".clipmill-")) return true;
    }
    return false;
  }

  // The folder, its settings store, and the clips: a clip in the board's
  // flavour, a sound file and a file that is no clip.
  void MakeFixtures() {
    QVERIFY(dir_.isValid());
    qputenv("XDG_CONFIG_HOME", Path("user").toUtf8());
    qputenv("KOVO_MACHINE_DIR", Path("machine").toUtf8());
    fixture::ClipSpec spec;
    spec.frames = 4;
    spec.comment = "QX62";
    spec.audio = true;
    spec.distinctFrames = 2;
    board_ = Path("board.avi");
    fixture::WriteFile(board_.toStdString(), fixture::Serialize(fixture::MotionJpegClip(spec)));
    wave_ = Path("sound.wav");
    fixture::WriteFile(wave_.toStdString(),
                       fixture::Serialize(fixture::WaveFile(2, 44100, 16, 0.5)));
    broken_ = Path("broken.avi");
    fixture::WriteFile(broken_.toStdString(), fixture::Bytes(64, 'x'));
  }
};
