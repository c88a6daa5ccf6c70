// The desktop converter's dialogs driven through their real widgets, on the
// offscreen platform, with a settings store and files of the test's own.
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
#include <cstdlib>

#include "converter-ui/about_dialog.h"
#include "converter-ui/colour_bar_widget.h"
#include "converter-ui/converter_app.h"
#include "converter-ui/info_dialog.h"
#include "converter-ui/language_setting.h"
#include "converter-ui/main_dialog.h"
#include "converter-ui/program_icon.h"
#include "converter-ui/settings.h"
#include "fixture/clip.h"
#include "fixture/riff_builder.h"
#include "platform/storage/output_file.h"
#include "riff/flavour_classifier.h"

using ui::ConverterApp;
using ui::LanguageSetting;
using ui::MainDialog;

// Each private slot below is one test case that QtTest runs in declaration order. initTestCase
// writes the shared fixture files once, and init resets the language before every case. Every case
// builds its own ConverterApp and MainDialog on the stack, so their windows, timers and help
// viewer go away when the case returns.
class ConverterUiTest : public QObject {
  Q_OBJECT

 private:
  // Holds the fixtures, every output and temporary file, and, through the environment set in
  // initTestCase, the settings store. Settings written by one case are therefore still there for
  // the next; modeIsStoredWhenTheDialogCloses relies on this within a case by storing mode 3 and
  // reading it back.
  QTemporaryDir dir_;
  QString board_;  // a clip in the board's flavour
  // Written by initTestCase as a stereo, 44100 Hz, 16-bit WAVE; typingAndLeavingTheFields expects
  // exactly those figures in its summary line.
  QString wave_;
  // Sixty-four 'x' bytes, so neither an AVI nor a WAVE: the information dialog shows nothing for
  // it, the text mode reports it, and a queue marks its row with its name.
  QString broken_;

  // Only builds an absolute name inside the temporary folder; the file need not exist, which the
  // cases use for names such as missing.avi.
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Types `text` into `edit` and leaves it, as a person does.
  static void TypeAndLeave(QLineEdit* edit, const QString& text) {
    // Focus and selectAll first, so that keyClicks replaces the old text rather than appending to
    // it. editingFinished is emitted by hand, so the dialog takes the name at once and does not
    // wait for the focus to move on.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    emit edit->editingFinished();
  }
  // Queues a press and a release of Esc for `widget`, to arrive while the
  // next conversion runs.
  static void QueueEscape(QWidget* widget) {
    // The events are posted, not sent, so they wait in the queue until something processes events.
    // The callers call StartConversion right after this, so the running conversion is the first to
    // let them through.
    QCoreApplication::postEvent(widget,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(widget,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
  }
  // Runs `handle` on the modal dialog that the next call opens, once it is up.
  template <typename Dialog, typename Handler>
  static void WhenModalOpens(Handler handle) {
    // A zero-delay single shot fires on the first pass of an event loop. The next modal call's
    // exec loop is such a loop, so the handler must be armed before that call, never after it.
    QTimer::singleShot(0, [handle] {
      auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      // If no modal dialog or one of another type is up, the case is marked failed. The return
      // leaves only the lambda; the test slot itself goes on.
      if (dialog == nullptr) {
        QFAIL("no modal dialog of the expected kind");
        return;
      }
      // The handler runs while the dialog's exec loop is still on the stack. It must therefore
      // close the dialog itself (accept, reject, done or a button click), or the call that opened
      // it never returns.
      handle(dialog);
    });
  }
  // Closes every message box that opens until the returned timer is
  // deleted, with its `answer` button where it has one, and collects their
  // texts.
  static std::unique_ptr<QTimer> CloseEveryBox(
      QStringList* texts, QMessageBox::StandardButton answer = QMessageBox::Ok) {
    // A repeating zero-interval timer fires on every pass of any event loop, nested modal loops
    // included. So boxes that open one after another are each answered, until the caller drops the
    // returned pointer.
    auto timer = std::make_unique<QTimer>();
    // Captures the list by pointer, so the caller's list must outlive the timer. Callers keep the
    // timer in an inner block or reset it explicitly before they read the list.
    QObject::connect(timer.get(), &QTimer::timeout, [texts, answer] {
      // Only message boxes are answered; any other modal widget is left open.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        *texts << box->text();
        // button() is null when the box lacks the requested standard button, for example Yes asked
        // of an Ok-only error report. The box is then closed with done(Ok), so a plain report
        // never blocks a case that expects a question.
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
  // setCurrentIndex alone does not emit activated, the signal that stands for a user's choice. It
  // is emitted by hand so the dialog reacts as it would to a pick in the list.
  static void ChooseMode(MainDialog* dialog, int mode) {
    dialog->modeList()->setCurrentIndex(mode);
    emit dialog->modeList()->activated(mode);
  }
  // Mode 0 on `input`, converted in place ("use input file").
  static void ChooseInPlace(MainDialog* dialog, const QString& input) {
    // Mode 0 is chosen first because in mode 5 the "use input file" box is disabled (see
    // textModeDisablesUseInputFile).
    ChooseMode(dialog, 0);
    TypeAndLeave(dialog->inputEdit(), input);
    // The click at (5, 5) hits the box's indicator end and toggles it. The helper therefore
    // expects the box to be unchecked on the fresh dialog it is given.
    QTest::mouseClick(dialog->useInputBox(), Qt::LeftButton, {}, QPoint(5, 5));
  }
  // Returns an empty array when the file cannot be opened, so a missing file compares equal to an
  // empty one in the cases that use it.
  static QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Looks for names beginning with either prefix the cases treat as temporary output. QDir::Hidden
  // is needed because on Unix a leading dot hides ".clipmill-" names from a plain listing.
  bool TemporaryFilesLeft() const {
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden)) {
      if (name.startsWith("Clm") || name.startsWith(".clipmill-")) return true;
    }
    return false;
  }

 private slots:
  // Validity is checked first because every Path() below depends on the folder. The two variables
  // are set before any settings are touched, so both settings stores are created inside the
  // temporary folder.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    qputenv("XDG_CONFIG_HOME", Path("user").toUtf8());
    qputenv("KOVO_MACHINE_DIR", Path("machine").toUtf8());
    // The board clip: four frames with audio and the comment "QX62". Later cases expect "4 Frames
    // (320x480)  Vid + Aud" in its summary and AVIQX62 as its flavour in the queue list.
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
    // Sixty-four bytes of 'x': too short and wrong in content to be recognised as AVI or WAVE.
    fixture::WriteFile(broken_.toStdString(), fixture::Bytes(64, 'x'));
  }

  // Runs before every case. Code 9 is the code the window-menu table pairs with the English texts,
  // so each case starts in English whatever language the previous case selected.
  void init() { LanguageSetting::Current().SelectCode(9); }

  // Mode 2 is stored before the dialog is built, so the dialog's initial mode must come from the
  // settings store and not from a built-in default.
  void firstStartWithoutParameters() {
    ui::Settings::Mode().StoreNumber(2);
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QVERIFY(dialog.inputEdit()->text().isEmpty());
    QVERIFY(dialog.summaryLine(1)->text().isEmpty());
    QVERIFY(!dialog.moreButton()->isEnabled());  // nothing to show yet
    QCOMPARE(dialog.modeIndex(), 2);
    // The entry text for mode 2 is compared verbatim, spaces included, as the list shows it.
    QCOMPARE(dialog.modeList()->currentText(), QString("AVI     -> AVIQX62"));
    QVERIFY(dialog.progressBar()->isHidden());
  }

  // Rules the rows pin down: the first two arguments fill input and output by position, and the
  // rest are ignored. A switch beginning with '-' or '/' still uses up a position but leaves that
  // field empty. "--" uses no position, and everything after it is taken as a name. Trace of
  // "switch before --": "-s" takes the input place (empty), "--" is skipped, and "out.avi" becomes
  // the output.
  void commandLinePositions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("two names") << QStringList{"in.avi", "out.avi"} << "in.avi"
                               << "out.avi";
    QTest::newRow("switch first") << QStringList{"-s", "out.avi"} << ""
                                  << "out.avi";
    QTest::newRow("slash switch") << QStringList{"/x", "in.avi", "out.avi"} << ""
                                  << "in.avi";
    QTest::newRow("third ignored") << QStringList{"a", "b", "c"} << "a"
                                   << "b";
    QTest::newRow("names after --") << QStringList{"--", "-in.avi", "/x"} << "-in.avi"
                                    << "/x";
    QTest::newRow("switch before --") << QStringList{"-s", "--", "out.avi"} << ""
                                      << "out.avi";
  }
  void commandLinePositions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(QString, output);
    // Each row builds the app from its own argument list; the dialog reads the fields from it when
    // it is constructed.
    ConverterApp app(arguments);
    MainDialog dialog(&app);
    dialog.show();
    QCOMPARE(dialog.inputEdit()->text(), input);
    QCOMPARE(dialog.outputEdit()->text(), output);
  }

  // Traces one field through three names: an accepted clip, a missing file that clears the summary
  // but keeps the last accepted name, and a WAVE whose summary has a different layout. The output
  // field then takes a relative name as typed, without checks.
  void typingAndLeavingTheFields() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    TypeAndLeave(dialog.inputEdit(), board_);
    QCOMPARE(dialog.summaryLine(0)->text(), QString("Total    4 Frames (320x480)  Vid + Aud"));
    // 4 frames at 25 frames per second give 4 / 25 = 0.16 seconds, the length the line must show.
    QCOMPARE(dialog.summaryLine(1)->text(), QString("Lenght: 0.16 sec  (25.00 [Frames/sec])"));
    TypeAndLeave(dialog.inputEdit(), Path("missing.avi"));
    QCOMPARE(dialog.summaryLine(1)->text(), QString("There is no information"));
    QVERIFY(!dialog.moreButton()->isEnabled());
    QCOMPARE(QString::fromStdString(dialog.inputName()), board_);  // the last accepted name stays
    TypeAndLeave(dialog.inputEdit(), wave_);
    QCOMPARE(dialog.summaryLine(0)->text(), QString("WAVE       Initial 0 Frames"));
    QCOMPARE(dialog.summaryLine(2)->text(), QString("Stereo 44100 Hz 16 [Bits/Sample]"));
    TypeAndLeave(dialog.outputEdit(), "out.avi");
    QCOMPARE(QString::fromStdString(dialog.outputName()), QString("out.avi"));
  }

  // With "use input file" ticked, the output field is disabled because the input is overwritten.
  // Switching to mode 5 must then disable the box itself while the mode index still follows the
  // list.
  void textModeDisablesUseInputFile() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QTest::mouseClick(dialog.useInputBox(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(dialog.useInputFile());
    QVERIFY(!dialog.outputEdit()->isEnabled());
    dialog.modeList()->setCurrentIndex(5);
    emit dialog.modeList()->activated(5);
    QVERIFY(!dialog.useInputBox()->isEnabled());
    QCOMPARE(dialog.modeIndex(), 5);
  }

  // The drop helper sends a drag-enter and then a drop synchronously to the dialog, as the desktop
  // would. A real drop is only delivered after the enter was accepted, hence the check on the
  // enter event.
  void dropsOfOneFileTakeItAndOfSeveralMakeAQueue() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    // Drops as the desktop delivers them: one file, then three at once.
    const auto drop = [&](const QStringList& files) {
      QMimeData data;
      QList<QUrl> urls;
      for (const QString& file : files) urls << QUrl::fromLocalFile(file);
      data.setUrls(urls);
      const QPoint at(20, 20);
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&dialog, &enter);
      // A failing QVERIFY inside the lambda returns from the lambda only; the case then goes on
      // with its next step.
      QVERIFY(enter.isAccepted());
      QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&dialog, &dropped);
    };
    drop({board_});
    QCOMPARE(dialog.inputEdit()->text(), board_);
    QVERIFY(dialog.summaryLine(0)->text().contains("(320x480)"));
    QVERIFY(dialog.queueList()->isHidden());
    // With three files the dialog builds a queue in drop order and clears the single input field.
    // Row 1 is the board clip: name, flavour AVIQX62, 4 frames and the state "Waiting".
    drop({wave_, board_, broken_});
    QVERIFY(dialog.inputEdit()->text().isEmpty());
    QVERIFY(!dialog.queueList()->isHidden());
    QCOMPARE(dialog.queueList()->topLevelItemCount(), 3);
    QCOMPARE(dialog.queueList()->topLevelItem(1)->text(0), QString("board.avi"));
    QCOMPARE(dialog.queueList()->topLevelItem(1)->text(1), QString("AVIQX62"));
    QCOMPARE(dialog.queueList()->topLevelItem(1)->text(2), QString("4"));
    QCOMPARE(dialog.queueList()->topLevelItem(1)->text(3), QString("Waiting"));
    drop({board_});  // one file again: no queue
    QVERIFY(dialog.queueList()->isHidden());
    QCOMPARE(dialog.inputEdit()->text(), board_);
  }

  void startWithoutNamesMovesTheFocus() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    // QWidget::hasFocus reports true only inside the active window, so the dialog is made active
    // before focus is checked.
    QApplication::setActiveWindow(&dialog);
    // Start with an empty input moves the focus to the input field and runs nothing. Once the
    // input is set, the next Start moves it to the empty output field.
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(dialog.inputEdit()->hasFocus());
    TypeAndLeave(dialog.inputEdit(), board_);
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(dialog.outputEdit()->hasFocus());
  }

  void startConvertsInPlaceAndClearsTheFields() {
    const QString clip = Path("inplace.avi");
    // The in-place run rewrites the file, and QFile::copy fails when the target exists, so each
    // run removes the old copy and starts again from the board clip.
    QFile::remove(clip);
    QVERIFY(QFile::copy(board_, clip));
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    TypeAndLeave(dialog.inputEdit(), clip);
    dialog.modeList()->setCurrentIndex(0);
    emit dialog.modeList()->activated(0);
    QTest::mouseClick(dialog.useInputBox(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    riff::FlavourClassifier classifier;
    // Only the flavour bits are compared. Mode 0 turns the QX62 clip into the QX63 flavour, and a
    // completed run clears the input field and its summary.
    QCOMPARE(classifier.Classify(clip.toStdString()) & riff::FlavourClassifier::kFlavourMask,
             static_cast<int>(riff::FlavourClassifier::kFlavourQx63));
    QVERIFY(dialog.inputEdit()->text().isEmpty());
    QCOMPARE(dialog.summaryLine(1)->text(), QString("There is no information"));
    QVERIFY(!TemporaryFilesLeft());
    QVERIFY(dialog.progressBar()->isHidden());
    // After a run the progress bar is hidden again and the colour bar takes its place.
    QVERIFY(!dialog.colourBar()->isHidden());
  }

  void escapeDuringAConversionCancelsIt() {
    const QString clip = Path("keep.avi");
    QFile::remove(clip);
    QVERIFY(QFile::copy(board_, clip));
    // The clip's bytes before the run; the cancelled run must leave them unchanged byte for byte.
    const QByteArray before = [&] {
      QFile file(clip);
      file.open(QIODevice::ReadOnly);
      return file.readAll();
    }();
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    dialog.modeList()->setCurrentIndex(0);
    emit dialog.modeList()->activated(0);
    TypeAndLeave(dialog.inputEdit(), clip);
    QTest::mouseClick(dialog.useInputBox(), Qt::LeftButton, {}, QPoint(5, 5));
    // Esc is pressed and released while the conversion runs: the walk stops,
    // and the press does not close the program afterwards.
    QueueEscape(&dialog);
    // StartConversion returns only when the run has ended. The following processEvents handles
    // whatever is still posted, so the checks after it see the final state rather than one in the
    // middle of the run.
    dialog.StartConversion();
    QCoreApplication::processEvents();
    QFile file(clip);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(dialog.inputEdit()->text(), clip);  // not a completed run: fields stay
    QVERIFY(!TemporaryFilesLeft());
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
  }

  // Regression: during a conversion the close box and the clicks on enabled
  // looking controls were dropped without a sign. The close box asks now:
  // Yes stops the run as Esc does and closes, No lets it finish.
  void theCloseBoxDuringAConversionAsks_data() {
    // One row per answer to the close question: Yes stops the run and closes the dialog, No lets
    // the run finish.
    QTest::addColumn<bool>("stop");
    QTest::newRow("yes: stopped and closed") << true;
    QTest::newRow("no: finished") << false;
  }
  void theCloseBoxDuringAConversionAsks() {
    QFETCH(bool, stop);
    // Each row writes to its own name, so the file that the "no" row expects to exist cannot come
    // from the other row.
    const QString output = Path(stop ? "closed.avi" : "kept-running.avi");
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    TypeAndLeave(dialog.inputEdit(), board_);
    TypeAndLeave(dialog.outputEdit(), output);
    bool controlsDisabled = false;
    // Fires on the first event pass that the running conversion allows. At that moment it records
    // whether all the input controls are disabled, then closes the dialog, which raises the
    // question the box closer answers.
    QTimer::singleShot(0, [&] {
      controlsDisabled = !dialog.startButton()->isEnabled() && !dialog.inputEdit()->isEnabled() &&
                         !dialog.outputEdit()->isEnabled() && !dialog.modeList()->isEnabled() &&
                         !dialog.findChildren<QPushButton*>().at(0)->isEnabled();
      dialog.close();
    });
    QStringList boxes;
    {
      // The closer exists only while the conversion runs and is destroyed right after, so it
      // answers the close question and nothing later.
      auto answer = CloseEveryBox(&boxes, stop ? QMessageBox::Yes : QMessageBox::No);
      dialog.StartConversion();
    }
    QVERIFY(controlsDisabled);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains("Stop it and close?"), qPrintable(boxes.first()));
    // With Yes no output file exists and the dialog is gone with Rejected. With No the output is
    // written, the dialog stays open and its controls are enabled again.
    QCOMPARE(QFile::exists(output), !stop);
    QVERIFY(!TemporaryFilesLeft());
    QCOMPARE(dialog.isVisible(), !stop);
    if (stop) {
      QCOMPARE(dialog.result(), int{QDialog::Rejected});
    } else {
      QVERIFY(dialog.startButton()->isEnabled());
      QVERIFY(dialog.inputEdit()->isEnabled());
    }
  }

  // Regression: the input gate of a running conversion swallowed the clicks
  // meant for the job's own question, so it could never be answered.
  void theJobsQuestionCanBeAnsweredWhileInputIsHeldBack() {
    // The question is answered by a real mouse click on No. If the running conversion's input gate
    // swallowed the click, the box would still be visible; done() then closes it so exec returns,
    // and the case fails. Answering No must leave no output.
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    fixture::ClipSpec spec;
    spec.frames = 2;
    spec.comment = "QX63";
    const QString standard = Path("standard.avi");
    fixture::WriteFile(standard.toStdString(), fixture::Serialize(fixture::MotionJpegClip(spec)));
    dialog.modeList()->setCurrentIndex(0);  // to the standard flavour, which the clip has
    emit dialog.modeList()->activated(0);
    TypeAndLeave(dialog.inputEdit(), standard);
    TypeAndLeave(dialog.outputEdit(), Path("again.avi"));
    QString asked;
    WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
      asked = box->text();
      QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
      if (box->isVisible()) {
        box->done(QMessageBox::No);  // the click did not reach it
        QFAIL("the question could not be answered");
      }
    });
    // The conversion runs within this click; the handler above answers the job's question during
    // it.
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(asked.contains("has not QX62 format"));
    QVERIFY(!QFile::exists(Path("again.avi")));
    QVERIFY(dialog.isVisible());
  }

  void languageSwitchRestartsInTheNewLanguage() {
    // Input and output come from the arguments, so the restart must refill both fields from them.
    ConverterApp app({board_, "out.avi"});
    MainDialog dialog(&app);
    dialog.show();
    // Code 7 is selected before the About dialog is built, so its list starts with the German
    // names and has Deutsch selected.
    LanguageSetting::Current().SelectCode(7);
    {
      ui::AboutDialog about(&dialog);
      QStringList names;
      for (int i = 0; i < about.languageList()->count(); ++i)
        names << about.languageList()->itemText(i);
      QCOMPARE(names, (QStringList{"Englisch", "Deutsch", "Französisch"}));
      QCOMPARE(about.languageList()->currentText(), QString("Deutsch"));
      // Choosing index 2 relabels the list in French at once and stores "FRE" as the language. It
      // also posts a restart, which the processEvents below delivers, ending the dialog with
      // kRestartResult.
      about.LanguageChosen(2);
      names.clear();
      for (int i = 0; i < about.languageList()->count(); ++i)
        names << about.languageList()->itemText(i);
      QCOMPARE(names, (QStringList{"Anglais", "Allemand", "Français"}));
      QCOMPARE(about.languageList()->currentText(), QString("Français"));
    }
    // kLongestLanguageTag bounds the length of the stored text that is read back.
    QCOMPARE(ui::Settings::Language().LoadText(ui::Settings::kLongestLanguageTag),
             std::optional<std::string>("FRE"));
    QCoreApplication::processEvents();  // the posted restart
    QCOMPARE(dialog.result(), MainDialog::kRestartResult);
    // Does by hand what RunApplication does after a restart: reload the texts and show the dialog
    // again. The fields keep their contents, and every text, mode entries included, comes up in
    // French.
    dialog.LoadTexts();
    dialog.show();
    QCOMPARE(dialog.startButton()->text(), QString("&Démarrage"));
    QCOMPARE(dialog.inputEdit()->text(), board_);
    QCOMPARE(dialog.outputEdit()->text(), QString("out.avi"));
    QCOMPARE(dialog.summaryLine(0)->text(), QString("   4 images au total (320x480)  Vid + Aud"));
    QCOMPARE(dialog.modeList()->itemText(1), QString("AVIQX62 -> AVI (images)"));
  }

  // Regression: a change of language brought the window back at its
  // smallest size, centred, whatever the user had made of it.
  void theWindowKeepsItsPlaceThroughARestartAndTheNextRun() {
    // An arbitrary rectangle, unlike the dialog's default size and place, so keeping it cannot
    // happen by chance.
    const QRect chosen(30, 40, 700, 500);
    {
      ConverterApp app({});
      MainDialog dialog(&app);
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      // As the window manager does it: no resize() of the program's own.
      dialog.windowHandle()->setGeometry(chosen);
      // The platform applies the geometry asynchronously, so QTRY polls until it has taken effect.
      QTRY_COMPARE(dialog.geometry(), chosen);
      // Same sequence as a language restart: Restart, reload the texts, show again. The window
      // must come back at the chosen rectangle.
      dialog.Restart();
      dialog.LoadTexts();
      dialog.show();
      QTRY_COMPARE(dialog.geometry(), chosen);
      dialog.reject();
    }
    // A new app and dialog, built after the old ones were destroyed, must also open at the chosen
    // rectangle, so the geometry outlives the dialog object.
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QTRY_COMPARE(dialog.geometry(), chosen);
  }

  void modeIsStoredWhenTheDialogCloses() {
    {
      ConverterApp app({});
      MainDialog dialog(&app);
      dialog.show();
      dialog.modeList()->setCurrentIndex(3);
      emit dialog.modeList()->activated(3);
      // Closing the dialog is what stores the mode; it is read back from the settings store just
      // after.
      dialog.reject();
    }
    QCOMPARE(ui::Settings::Mode().LoadNumber(), std::optional<uint32_t>(3));
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QCOMPARE(dialog.modeIndex(), 3);
  }

  void informationDialog() {
    ConverterApp app({});
    MainDialog owner(&app);
    // The owner is never shown; it only parents the information dialog.
    ui::InfoDialog info(board_.toStdString(), &owner);
    QVERIFY(info.details().shown);
    QVERIFY(info.windowTitle().endsWith("[" + board_ + "]"));
    QVERIFY(info.videoGroup()->isEnabled());
    QVERIFY(info.audioGroup()->isEnabled());
    // For the board clip the first video line starts with the stream's handler code MJPG.
    QCOMPARE(QString::fromStdString(info.details().video[0]),
             QString("MJPG      Initial 0 Frames"));
    // A control byte in a code is shown readably, not as a box glyph.
    fixture::ClipSpec spec;
    spec.frames = 1;
    // The length argument keeps all four bytes, control byte and trailing NUL included, which a
    // plain C string would cut at the NUL. The control byte must appear as the four characters
    // \x01.
    spec.handler = std::string("\x01MJ\0", 4);
    const QString odd = Path("odd-handler.avi");
    fixture::WriteFile(odd.toStdString(), fixture::Serialize(fixture::MotionJpegClip(spec)));
    ui::InfoDialog oddInfo(odd.toStdString(), &owner);
    QCOMPARE(QString::fromStdString(oddInfo.details().video[0]),
             QString("\\x01MJ       Initial 0 Frames"));
    // For a WAVE, a garbage file and a missing file, nothing is shown. Run() must return Rejected
    // without a modal loop, since no handler is armed here to close one.
    for (const QString& other : {wave_, broken_, Path("missing.avi")}) {
      ui::InfoDialog none(other.toStdString(), &owner);
      QVERIFY(!none.details().shown);
      QCOMPARE(none.Run(), int{QDialog::Rejected});
    }
  }

  void windowMenuOpensAboutInEachLanguage() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    // One row per language: its code, the single window-menu entry, the About dialog's list names
    // and the index the list must have selected.
    const struct {
      int code;
      QString entry;
      QStringList names;  // of the About dialog's language list
      int index;          // the current language in that list
    } languages[] = {{9, "Ab&out RUV izadaveve ...", {"English", "German", "French"}, 0},
                     {7, "Inf&o über RUV izadaveve...", {"Englisch", "Deutsch", "Französisch"}, 1},
                     {12, "Inf&ormations sur clipmill...", {"Anglais", "Allemand", "Français"}, 2}};
    for (const auto& language : languages) {
      LanguageSetting::Current().SelectCode(static_cast<uint16_t>(language.code));
      // The menu is returned as an owned pointer and freed at the end of each pass; it must hold
      // exactly one action.
      std::unique_ptr<QMenu> menu = dialog.BuildWindowMenu();
      QCOMPARE(menu->actions().size(), 1);
      QCOMPARE(menu->actions().first()->text(), language.entry);
      bool aboutOpened = false;
      // The dialog is rejected before the comparisons, because a failing QCOMPARE returns from the
      // lambda and would otherwise leave the About dialog's exec waiting for ever.
      WhenModalOpens<ui::AboutDialog>([&](ui::AboutDialog* about) {
        aboutOpened = true;
        QStringList names;
        for (int i = 0; i < about->languageList()->count(); ++i)
          names << about->languageList()->itemText(i);
        about->reject();
        QCOMPARE(names, language.names);
        QCOMPARE(about->languageList()->currentIndex(), language.index);
      });
      // Triggering the action opens the About dialog modally; the call returns once the handler
      // has rejected it.
      menu->actions().first()->trigger();
      QVERIFY(aboutOpened);
    }
  }

  void browseButtonsOfferTheFiltersAndRememberTheFolders() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    WhenModalOpens<QFileDialog>([&](QFileDialog* browse) {
      QCOMPARE(browse->nameFilters(), (QStringList{"AVI Files (*.avi)", "All Files (*.*)"}));
      browse->selectFile(board_);
      // accept is called through the meta-object, as a button would call the slot, so the file
      // dialog completes its own accept handling before it closes.
      QMetaObject::invokeMethod(browse, "accept");
    });
    // The first push button is the input's browse button. Accepting a file fills the field, the
    // accepted name and the summary, and stores the file's folder as the last directory.
    QTest::mouseClick(dialog.findChildren<QPushButton*>().at(0), Qt::LeftButton);
    QCOMPARE(dialog.inputEdit()->text(), board_);
    QCOMPARE(QString::fromStdString(dialog.inputName()), board_);
    QVERIFY(dialog.summaryLine(0)->text().contains("(320x480)"));
    // kLongestFolder bounds the length of the stored folder text that is read back.
    const auto folder = ui::Settings::LastDirectory().LoadText(ui::Settings::kLongestFolder);
    QVERIFY(folder.has_value());
    QCOMPARE(QString::fromStdString(*folder), dir_.path());

    // In mode 5 the output browse becomes a save dialog with text-file filters, and its folder is
    // stored apart from the input's.
    dialog.modeList()->setCurrentIndex(5);
    emit dialog.modeList()->activated(5);
    const QString map = Path("chosen.txt");
    WhenModalOpens<QFileDialog>([&](QFileDialog* browse) {
      QCOMPARE(browse->acceptMode(), QFileDialog::AcceptSave);
      QCOMPARE(browse->nameFilters(), (QStringList{"Text Files (*.txt)", "All Files (*.*)"}));
      browse->selectFile(map);
      QMetaObject::invokeMethod(browse, "accept");
    });
    QPushButton* browseOutput = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      // Finds the browse button that shares a parent with the output field; the last such button
      // wins if there are several.
      if (button->parentWidget() == dialog.outputEdit()->parentWidget()) browseOutput = button;
    }
    QVERIFY(browseOutput != nullptr);
    QTest::mouseClick(browseOutput, Qt::LeftButton);
    QCOMPARE(dialog.outputEdit()->text(), map);
    const auto outputFolder = ui::Settings::LastOutputDir().LoadText(ui::Settings::kLongestFolder);
    QVERIFY(outputFolder.has_value());
    QCOMPARE(QString::fromStdString(*outputFolder), dir_.path());

    // A cancelled browse changes nothing.
    WhenModalOpens<QFileDialog>([](QFileDialog* browse) { browse->reject(); });
    QTest::mouseClick(browseOutput, Qt::LeftButton);
    QCOMPARE(dialog.outputEdit()->text(), map);
  }

  void f1ShowsTheHelpOfTheLanguageAndReportsAMissingFile() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    // Waits until the dialog is really shown before the key events are sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    LanguageSetting::Current().SelectCode(7);
    QTest::keyClick(&dialog, Qt::Key_F1);
    // The help viewer is looked up as a child of the main dialog, which owns it; its title is the
    // German help file's name.
    auto* viewer = dialog.findChild<QTextBrowser*>();
    QVERIFY(viewer != nullptr);
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QString("ClmlGer.hlp"));
    // A non-empty text shows the file was found in one of the places HelpFileName searches.
    QVERIFY(!viewer->toPlainText().isEmpty());

    // After the help folder is pointed at a folder that does not exist, the second F1 must report
    // the full missing path in a message box.
    app.SetHelpFolder(Path("no-help-here"));
    QString reported;
    WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
      reported = box->text();
      box->accept();
    });
    QTest::keyClick(&dialog, Qt::Key_F1);
    QVERIFY(reported.contains(Path("no-help-here/ClmlGer.hlp")));
    dialog.reject();  // closing the program closes its help
    QCoreApplication::processEvents();
    // The check short-circuits when the viewer was deleted, so the raw pointer is only used when
    // the child still exists.
    QVERIFY(dialog.findChild<QTextBrowser*>() == nullptr || !viewer->isVisible());
  }

  // Regression: the help window ignored Esc and Ctrl+W.
  void theHelpWindowClosesWithEscAndCtrlW() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    // Each pass opens the help anew with ShowHelp and closes it with one of the two keys.
    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
      app.ShowHelp();
      // A QPointer becomes null if the viewer is deleted on close, so the wait below accepts
      // either a deleted or a hidden viewer.
      QPointer<QTextBrowser> viewer = dialog.findChild<QTextBrowser*>();
      QVERIFY(viewer != nullptr && viewer->isVisible());
      QApplication::setActiveWindow(viewer);  // as the window manager does
      QTest::keyClick(viewer.data(), key.key(), key.keyboardModifiers());
      QTRY_VERIFY(viewer == nullptr || !viewer->isVisible());
    }
    // Closing the help must not close the main dialog.
    QVERIFY(dialog.isVisible());
  }

  void restoringTheWindowKeepsItsState() {
    // The stored mode 1 is replaced by a choice of mode 4, so the restore must keep the dialog's
    // state rather than reload the stored mode.
    ui::Settings::Mode().StoreNumber(1);
    ConverterApp app({board_});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 4);
    TypeAndLeave(dialog.outputEdit(), "typed.avi");
    // Minimising, hiding and showing normal again must keep the mode, the typed output and the
    // colour bar.
    dialog.showMinimized();
    dialog.hide();
    dialog.showNormal();
    QCOMPARE(dialog.modeIndex(), 4);
    QCOMPARE(dialog.modeList()->currentIndex(), 4);
    QCOMPARE(dialog.outputEdit()->text(), QString("typed.avi"));
    QVERIFY(!dialog.colourBar()->isHidden());
  }

  void textModeKeepsTheOutputUsable() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    // The box is ticked before mode 5 is chosen, and the case checks that it stays ticked.
    QTest::mouseClick(dialog.useInputBox(), Qt::LeftButton, {}, QPoint(5, 5));
    ChooseMode(&dialog, 5);
    // In mode 5 the box keeps its tick, but the output stays enabled, because the text mode writes
    // a separate file.
    QVERIFY(dialog.useInputBox()->isChecked());
    QVERIFY(dialog.outputEdit()->isEnabled());
    const QString map = Path("textmode.txt");
    TypeAndLeave(dialog.inputEdit(), board_);
    TypeAndLeave(dialog.outputEdit(), map);
    const QByteArray before = Contents(board_);
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(QFile::exists(map));
    QCOMPARE(Contents(board_), before);  // the text mode never replaces its input
    QVERIFY(dialog.feedbackLine()->text().contains("textmode.txt"));
    // Back in mode 0 with the box still ticked, the output field is disabled again.
    ChooseMode(&dialog, 0);
    QVERIFY(!dialog.outputEdit()->isEnabled());
  }

  // Regression: Start converted the file accepted earlier while the field
  // named a missing one (and with "use input file" replaced it).
  void startActsOnlyOnTheFileTheFieldNames() {
    const QString clip = Path("accepted.avi");
    QFile::remove(clip);
    QVERIFY(QFile::copy(board_, clip));
    const QByteArray before = Contents(clip);
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseInPlace(&dialog, clip);
    // setText emits no editingFinished, so the dialog never accepted the missing name; Start has
    // to go by the field's current text, not by the name accepted earlier.
    dialog.inputEdit()->setText(Path("missing.avi"));
    QStringList boxes;
    {
      auto closer = CloseEveryBox(&boxes);
      QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    }
    // Exactly one box, naming the missing file and giving the reason. The clip and the field stay
    // as they were, and no temporary is left behind.
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first().contains("missing.avi"));
    QVERIFY(boxes.first().contains("No such file or folder"));
    QCOMPARE(Contents(clip), before);
    QCOMPARE(dialog.inputEdit()->text(), Path("missing.avi"));
    QVERIFY(!TemporaryFilesLeft());

    // Typed back, the accepted name gets its summary again (it once kept
    // "There is no information", the name being the one accepted before).
    TypeAndLeave(dialog.inputEdit(), clip);
    QVERIFY(dialog.moreButton()->isEnabled());
    QVERIFY(dialog.summaryLine(0)->text().contains("Frames"));
  }

  // Regression: an unwritable output showed message 222 and then a second,
  // English box with the C library's reason.
  void oneFailureShowsOneBoxInTheChosenLanguage() {
    // Code 7 makes the single failure box German: its text begins with the German message and
    // carries the German reason for the missing folder.
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    LanguageSetting::Current().SelectCode(7);
    ChooseMode(&dialog, 0);
    TypeAndLeave(dialog.inputEdit(), board_);
    TypeAndLeave(dialog.outputEdit(), Path("no-such-folder/out.avi"));
    QStringList boxes;
    {
      auto closer = CloseEveryBox(&boxes);
      QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    }
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first().startsWith("Kann nicht die Datei:"));
    QVERIFY(boxes.first().contains("Datei oder Ordner nicht gefunden"));
    // The English wording of the C library's reason must not appear anywhere in that one box.
    QVERIFY(!boxes.first().contains("No such file"));
  }

  void theToolkitsOwnTextsFollowTheLanguage() {
    ConverterApp app({});
    const struct {
      int code;
      QString cancel;
    } languages[] = {{7, "Abbrechen"}, {12, "Annuler"}, {9, "Cancel"}};
    // Each pass selects a language and loads the toolkit's translations; a message box built
    // afterwards takes its Cancel text from them.
    for (const auto& language : languages) {
      LanguageSetting::Current().SelectCode(static_cast<uint16_t>(language.code));
      app.LoadToolkitTexts();
      QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Ok | QMessageBox::Cancel);
      // The '&' that marks the shortcut letter is removed before the comparison, so only the
      // visible text counts.
      QCOMPARE(box.button(QMessageBox::Cancel)->text().remove('&'), language.cancel);
    }
  }

  void anOutputThatIsAFolderOrTheInputIsRefusedAtStart() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    TypeAndLeave(dialog.inputEdit(), board_);
    // A folder with an .avi name; the output check must refuse it by what it is, not by its
    // extension.
    QDir().mkpath(Path("folder.avi"));
    TypeAndLeave(dialog.outputEdit(), Path("folder.avi"));
    QStringList boxes;
    {
      auto closer = CloseEveryBox(&boxes);
      QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    }
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first().contains("is a folder"));
    QVERIFY(!TemporaryFilesLeft());
    // The refusal comes before any work: no temporary file is made and the progress bar never
    // shows.
    QVERIFY(dialog.progressBar()->isHidden());

    // The input by another spelling replaced it without "use input file".
    const QByteArray before = Contents(board_);
    // Names the input by another spelling: "<dir>/./board.avi" and "<dir>/board.avi" are one file
    // as two different strings, so the check must compare the files themselves, not the texts.
    const QString dotted = QFileInfo(board_).path() + "/./" + QFileInfo(board_).fileName();
    TypeAndLeave(dialog.outputEdit(), dotted);
    boxes.clear();
    {
      auto closer = CloseEveryBox(&boxes);
      QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    }
    QCOMPARE(boxes.size(), 1);
    // The refusal names the "use input file" option, the input stays byte for byte the same, and
    // the output field keeps the typed name.
    QVERIFY2(boxes.first().contains("use input file"), qPrintable(boxes.first()));
    QCOMPARE(Contents(board_), before);
    QCOMPARE(dialog.outputEdit()->text(), dotted);
  }

  // Regression: the replaced input came back with 0644 and a symbolic link
  // was replaced by a plain file.
  void useInputFileKeepsModeAndFollowsLinks() {
    QDir().mkpath(Path("store"));
    // The clip lives in its own folder, so the listing at the end shows every file the run left
    // beside the link's target.
    const QString real = Path("store/linked.avi");
    const QString link = Path("link.avi");
    QFile::remove(real);
    QFile::remove(link);
    QVERIFY(QFile::copy(board_, real));
    // 0640 differs from the 0644 a newly created file usually gets, so a file recreated with
    // default permissions would show.
    QVERIFY(::chmod(real.toUtf8().constData(), 0640) == 0);
    QVERIFY(::symlink(real.toUtf8().constData(), link.toUtf8().constData()) == 0);
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseInPlace(&dialog, link);
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    // After the in-place run through the link, the link is still a link, the target keeps 0640 and
    // has the QX63 flavour, and the feedback names the link.
    QVERIFY(QFileInfo(link).isSymLink());
    struct stat st {};
    QVERIFY(::stat(real.toUtf8().constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, 0640u);
    riff::FlavourClassifier classifier;
    QCOMPARE(classifier.Classify(real.toStdString()) & riff::FlavourClassifier::kFlavourMask,
             static_cast<int>(riff::FlavourClassifier::kFlavourQx63));
    QVERIFY(dialog.feedbackLine()->text().contains("link.avi"));
    QDir store(Path("store"));
    // Exactly one file remains in the store folder: neither a temporary nor a second copy is left
    // beside the target.
    QCOMPARE(store.entryList(QDir::Files | QDir::Hidden), QStringList{"linked.avi"});
  }

  // A capture still being written lost what was appended while it was
  // converted in place: the dialog renamed its own output over the input,
  // round the job's check that the input is still what it read.
  void useInputFileLeavesAnInputThatGrewDuringTheRun() {
    const QString clip = Path("growing.avi");
    QFile::remove(clip);
    QVERIFY(QFile::copy(board_, clip));
    const QByteArray appended = "frames a capture added";
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseInPlace(&dialog, clip);
    // The first events the running conversion lets through: another program
    // adds to the clip.
    bool grewDuringTheRun = false;
    // Fires on the first event pass of the running conversion. The visible progress bar shows the
    // run is really under way, and the append then plays the capture program writing to the clip.
    QTimer::singleShot(0, [&] {
      grewDuringTheRun = dialog.progressBar()->isVisible();
      QFile file(clip);
      if (file.open(QIODevice::Append)) file.write(appended);
    });
    QStringList boxes;
    // The closer stays alive until after processEvents, so a box raised at the very end of the run
    // is also answered.
    std::unique_ptr<QTimer> closer = CloseEveryBox(&boxes);
    dialog.StartConversion();
    QCoreApplication::processEvents();
    closer.reset();
    QVERIFY(grewDuringTheRun);
    // The clip must hold the original bytes followed by the appended ones. One box names the file
    // and says it changed, and the fields stay because the run did not complete.
    QCOMPARE(Contents(clip), Contents(board_) + appended);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains("changed while it was converted") &&
                 boxes.first().contains("growing.avi"),
             qPrintable(boxes.first()));
    QCOMPARE(dialog.inputEdit()->text(), clip);  // not a completed run: fields stay
    QVERIFY(!TemporaryFilesLeft());
  }

  // A killed in-place run left a temporary file that no later run removed:
  // the dialog named its temporaries unlike every other writer.
  void useInputFileWritesOnlyTemporariesTheNextRunCleansUp() {
    // The child exits at once. After waitpid its process id belongs to no running process, so a
    // temporary named with its prefix looks like the remains of a killed run.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    QVERIFY(child > 0);
    waitpid(child, nullptr, 0);  // a process id that is no longer alive
    // The leftover uses the same prefix every writer uses for that process id, followed by an
    // arbitrary suffix and ".part".
    const QString leftover =
        Path(QString::fromStdString(platform::OutputFile::TemporaryPrefix(child)) + "abc123.part");
    {
      QFile file(leftover);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("left by a killed run");
    }
    const QString clip = Path("cleaned.avi");
    QFile::remove(clip);
    QVERIFY(QFile::copy(board_, clip));
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseInPlace(&dialog, clip);
    QStringList written;  // the temporary files of the running conversion
    // Lists the ".clipmill-" files while the conversion runs, before it renames or removes them.
    QTimer::singleShot(0, [&] {
      written = QDir(dir_.path()).entryList({".clipmill-*"}, QDir::Files | QDir::Hidden);
    });
    dialog.StartConversion();
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(!written.isEmpty());
    // Every temporary of this run must start with this process's own prefix and end in ".part".
    // The leftover of the dead process is gone once the run has ended.
    const QString ours = QString::fromStdString(platform::OutputFile::TemporaryPrefix(getpid()));
    for (const QString& name : written) {
      QVERIFY2(name.startsWith(ours) && name.endsWith(".part"), qPrintable(name));
    }
    QVERIFY(dialog.inputEdit()->text().isEmpty());  // the run completed
    QVERIFY(!TemporaryFilesLeft());
  }

  void theProgressBarIsFullBeforeItGivesWay() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    TypeAndLeave(dialog.inputEdit(), board_);
    TypeAndLeave(dialog.outputEdit(), Path("full.avi"));
    // Records at the moment of hiding whether the bar stands at its maximum. It returns false so
    // the hide event still reaches the bar.
    struct HideWatch : QObject {
      bool wasFull = false;
      bool eventFilter(QObject* watched, QEvent* event) override {
        auto* bar = static_cast<QProgressBar*>(watched);
        if (event->type() == QEvent::Hide) wasFull = bar->value() == bar->maximum();
        return false;
      }
    } watch;
    dialog.progressBar()->installEventFilter(&watch);
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(QFile::exists(Path("full.avi")));
    QVERIFY(watch.wasFull);
  }

  void aRunningConversionShowsItsFiguresAndThePercentInTheMinimisedTitle() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    const QString caption = dialog.windowTitle();
    ChooseMode(&dialog, 0);
    TypeAndLeave(dialog.inputEdit(), board_);
    TypeAndLeave(dialog.outputEdit(), Path("figures.avi"));
    // Minimised, the window title shows the run's percentage in front of the caption.
    dialog.showMinimized();
    QString figures;
    QString title;
    // Reads the figures and the title on the first event pass of the running conversion, while
    // both still show progress.
    QTimer::singleShot(0, [&] {
      if (!dialog.progressFigures()->isHidden()) figures = dialog.progressFigures()->text();
      title = dialog.windowTitle();
    });
    dialog.StartConversion();
    // The total in megabytes with one decimal: a file of 1,234,567 bytes gives 1.234567, shown as
    // "1.2". The pattern accepts a point or a comma before the done part's decimal.
    const QString megabytes =
        QString::number(static_cast<double>(QFileInfo(board_).size()) / 1e6, 'f', 1);
    QVERIFY2(QRegularExpression("^\\d+% \u00b7 \\d[.,]\\d of " + megabytes + " MB$")
                 .match(figures)
                 .hasMatch(),
             qPrintable(figures));
    QVERIFY2(QRegularExpression("^\\d+% - " + caption + "$").match(title).hasMatch(),
             qPrintable(title));
    // After the run the caption is back and the figures label is hidden.
    QCOMPARE(dialog.windowTitle(), caption);
    QVERIFY(dialog.progressFigures()->isHidden());
  }

  // A queue into a folder: each file through its own job, a refused one and
  // one that would overwrite another's output do not stop the others, and a
  // damaged one is converted as far as it goes and counted apart.
  void aQueueConvertsEachFileAndARefusedOneDoesNotStopTheOthers() {
    const QString folder = Path("queue-out");
    QDir().mkpath(folder);
    QDir().mkpath(Path("queue-in"));
    const QString first = Path("queue-in/first.avi");
    // Same file name as first in another folder, so both would write queue-out/first.avi; the
    // second of them must not run.
    const QString again = Path("queue-in2/first.avi");  // the same name elsewhere
    const QString second = Path("queue-in/second.avi");
    QDir().mkpath(Path("queue-in2"));
    for (const QString& copy : {first, again, second}) {
      QFile::remove(copy);
      QVERIFY(QFile::copy(board_, copy));
    }
    const QString cut = Path("queue-in/cut.avi");
    const fixture::Bytes whole = fixture::ReadFile(board_.toStdString());
    // Keeps the first two thirds of the bytes (integer arithmetic, for example 9000 bytes give
    // 6000), so the clip ends in the middle of its data.
    fixture::WriteFile(cut.toStdString(), fixture::Cut(whole, whole.size() * 2 / 3));
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    // The five files in this order give rows 0 to 4. FilesDropped is called directly, as a drop
    // would call it.
    dialog.FilesDropped({first, broken_, again, second, cut});
    TypeAndLeave(dialog.outputEdit(), folder);
    QStringList boxes;
    {
      auto closer = CloseEveryBox(&boxes);
      QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    }
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join("|")));  // the list says it all
    // Column 3 of a queue row holds its state text.
    const auto state = [&](int row) { return dialog.queueList()->topLevelItem(row)->text(3); };
    QCOMPARE(state(0), QString("Done"));
    QVERIFY2(state(1).contains("broken.avi"), qPrintable(state(1)));
    QVERIFY2(
        state(2).startsWith("Not run: written to the same output as") && state(2).contains(first),
        qPrintable(state(2)));
    QCOMPARE(state(3), QString("Done"));
    QVERIFY2(state(4).startsWith("Recovered: recovered "), qPrintable(state(4)));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"cut.avi", "first.avi", "second.avi"}));
    // Of 5 files, 2 end as Done, 1 is recovered and counted apart, and the broken and the
    // duplicate ones are not converted.
    QCOMPARE(dialog.feedbackLine()->text(),
             QString("2 of 5 files converted, 1 recovered (frames lost or pictures damaged)"));
  }

  void browsingSeveralFilesMakesAQueue() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    WhenModalOpens<QFileDialog>([&](QFileDialog* browse) {
      // Browsing for the input allows several existing files; selecting two builds a two-row queue
      // with the WAVE second and clears the single input field.
      QCOMPARE(browse->fileMode(), QFileDialog::ExistingFiles);
      browse->setDirectory(dir_.path());
      // Quoted names separated by spaces are how a multiple selection is written into the file
      // dialog's name field.
      browse->selectFile("\"board.avi\" \"sound.wav\"");
      QMetaObject::invokeMethod(browse, "accept");
    });
    QTest::mouseClick(dialog.findChildren<QPushButton*>().at(0), Qt::LeftButton);
    QCOMPARE(dialog.queueList()->topLevelItemCount(), 2);
    QCOMPARE(dialog.queueList()->topLevelItem(1)->text(1), QString("WAVE"));
    QVERIFY(dialog.inputEdit()->text().isEmpty());
  }

  void escapeStopsTheRunningFileOfAQueueAndLeavesTheRest() {
    const QString folder = Path("queue-stopped");
    QDir().mkpath(folder);
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    const QString second = Path("queue-second.avi");
    QFile::remove(second);
    QVERIFY(QFile::copy(board_, second));
    dialog.FilesDropped({board_, second});
    TypeAndLeave(dialog.outputEdit(), folder);
    // The Esc is queued before the run, so the first file sees it while it is being converted.
    QueueEscape(&dialog);
    dialog.StartConversion();
    QCoreApplication::processEvents();
    // The first file ends as Stopped and the second is never started, so it stays Waiting. Nothing
    // is written to the folder, and the dialog stays open.
    QCOMPARE(dialog.queueList()->topLevelItem(0)->text(3), QString("Stopped"));
    QCOMPARE(dialog.queueList()->topLevelItem(1)->text(3), QString("Waiting"));
    QCOMPARE(dialog.feedbackLine()->text(), QString("0 of 2 files converted"));
    QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(dialog.isVisible());
  }

  void dropsOfFilesOnTheFieldsTakeThePath() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    TypeAndLeave(dialog.outputEdit(), "kept.avi");
    for (QLineEdit* field : {dialog.inputEdit(), dialog.outputEdit()}) {
      // The input is cleared on each pass, so the drop on the output field must be what refills
      // it.
      dialog.inputEdit()->clear();
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(board_)});
      // The data carries both a URL list and text naming another file; the input must take the
      // path from the URL list.
      data.setText(QUrl::fromLocalFile(wave_).toString());
      const QPoint at(5, 5);
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(field, &enter);
      QVERIFY(enter.isAccepted());
      QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(field, &dropped);
      // A file dropped on either field becomes the input, and the output keeps what was typed.
      QCOMPARE(dialog.inputEdit()->text(), board_);
      QCOMPARE(dialog.outputEdit()->text(), QString("kept.avi"));
    }
  }

  void feedbackSaysWhatWasWrittenOrWhyNothingWas() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QVERIFY(dialog.feedbackLine()->text().isEmpty());
    // Mode 2 to the flavour the clip already has: nothing is converted, and the feedback says why.
    ChooseMode(&dialog, 2);  // to the board flavour, which the clip has already
    TypeAndLeave(dialog.inputEdit(), board_);
    TypeAndLeave(dialog.outputEdit(), Path("again.avi"));
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(dialog.feedbackLine()->text().contains("already has the QX62 format"));
    ChooseMode(&dialog, 0);
    // Changing the mode clears the feedback line.
    QVERIFY(dialog.feedbackLine()->text().isEmpty());  // until the next action
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    // The feedback names the written path and its frame count.
    QCOMPARE(dialog.feedbackLine()->text(),
             QString("Written: %1 (4 frames)").arg(Path("again.avi")));
    // The picture of what was written stays with the line.
    QTRY_VERIFY(!dialog.picture().isNull());
    ChooseMode(&dialog, 5);
    // In mode 5 the garbage file is refused: the feedback says it is neither AVI nor WAVE, and
    // more stays disabled.
    TypeAndLeave(dialog.inputEdit(), broken_);
    TypeAndLeave(dialog.outputEdit(), Path("broken.txt"));
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(dialog.feedbackLine()->text().contains("is not an AVI or WAVE file"));
    QVERIFY(!dialog.moreButton()->isEnabled());
  }

  // Regression: the feedback line naming a deeply nested output made the
  // window wider than the screen, and it could not be made narrower again.
  void aLongPathInTheFeedbackLineNeverWidensTheWindow() {
    QString folder = Path("nested");
    // Eight nested levels give an output path far longer than the window is wide.
    for (int level = 0; level < 8; ++level) folder += QString("/capture-folder-%1").arg(level);
    QVERIFY(QDir().mkpath(folder));
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The width is read once the window is shown; after the run the window must keep it, and its
    // minimum size hint must fit within it.
    const int width = dialog.width();
    ChooseMode(&dialog, 0);
    TypeAndLeave(dialog.inputEdit(), board_);
    TypeAndLeave(dialog.outputEdit(), folder + "/out.avi");
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(dialog.feedbackLine()->text().contains(folder + "/out.avi"));
    QCoreApplication::processEvents();
    QCOMPARE(dialog.width(), width);
    QVERIFY(dialog.minimumSizeHint().width() <= width);
  }

  void thePictureShowsTheFirstFrameWovenFromItsFields() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    TypeAndLeave(dialog.inputEdit(), board_);
    // QTRY waits because the picture may be set after the field is left. It must be 320x480 and
    // also set on the label.
    QTRY_VERIFY(!dialog.picture().isNull());
    QCOMPARE(dialog.picture().size(), QSize(320, 480));
    QVERIFY(!dialog.pictureLabel()->pixmap().isNull());
    TypeAndLeave(dialog.inputEdit(), wave_);
    // For a WAVE there is no picture, and the old one is cleared.
    QTRY_VERIFY(dialog.picture().isNull());
  }

  void thePictureGrowsWithTheWindowAndOpensAtFullSize() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    TypeAndLeave(dialog.inputEdit(), board_);
    QTRY_VERIFY(!dialog.pictureLabel()->pixmap().isNull());
    // First the smallest window: the picture's height there is the baseline for the growth check.
    dialog.windowHandle()->setGeometry(QRect(QPoint(0, 0), dialog.minimumSizeHint()));
    QTRY_COMPARE(dialog.size(), dialog.minimumSizeHint());
    const QSizeF small = dialog.pictureLabel()->pixmap().deviceIndependentSize();
    // At 780x580 the picture must be more than one and a half times as tall as at the smallest
    // size.
    dialog.windowHandle()->setGeometry(QRect(0, 0, 780, 580));
    QTRY_VERIFY2(
        dialog.pictureLabel()->pixmap().deviceIndependentSize().height() > small.height() * 1.5,
        qPrintable(QString("%1 then %2")
                       .arg(small.height())
                       .arg(dialog.pictureLabel()->pixmap().deviceIndependentSize().height())));
    const QSizeF large = dialog.pictureLabel()->pixmap().deviceIndependentSize();
    // 320 / 480 is about 0.667; the ratio of width to height may differ from it by less than 0.02,
    // so the picture is not stretched.
    QVERIFY(qAbs(large.width() / large.height() - 320.0 / 480.0) < 0.02);  // not stretched
    // By the keyboard: Tab from "more" reaches the picture, Enter opens it
    // at one pixel per pixel, Esc closes that window; a click opens it too.
    QApplication::setActiveWindow(&dialog);
    dialog.moreButton()->setFocus();
    QTest::keyClick(dialog.moreButton(), Qt::Key_Tab);
    QVERIFY(dialog.pictureLabel()->hasFocus());
    QTest::keyClick(dialog.pictureLabel(), Qt::Key_Return);
    // The full-size view is a scroll area created as a child of the dialog; the QPointer turns
    // null when Esc deletes it.
    QPointer<QScrollArea> full = dialog.findChild<QScrollArea*>();
    QVERIFY(full != nullptr && full->isVisible());
    auto* shown = qobject_cast<QLabel*>(full->widget());
    QVERIFY(shown != nullptr);
    // One image pixel per screen pixel: at a device pixel ratio of 2 the pixmap is 640x960.
    QCOMPARE(shown->pixmap().size(), QSize(320, 480) * full->devicePixelRatio());
    QApplication::setActiveWindow(full);
    QTest::keyClick(full.data(), Qt::Key_Escape);
    QTRY_VERIFY(full == nullptr);
    // A click on the picture opens the full-size view as well.
    QTest::mouseClick(dialog.pictureLabel(), Qt::LeftButton);
    QTRY_VERIFY(dialog.findChild<QScrollArea*>() != nullptr);
  }

  void shiftF10OpensTheWindowMenu() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    dialog.startButton()->setFocus();
    QStringList entries;
    // Fires inside the popup menu's own loop, reads its entries, then closes it so the key click
    // returns.
    QTimer::singleShot(0, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (const QAction* action : menu->actions()) entries << action->text();
        menu->close();
      }
    });
    QTest::keyClick(&dialog, Qt::Key_F10, Qt::ShiftModifier);
    // Since init selected code 9, the one entry is the English About entry.
    QCOMPARE(entries, QStringList{"Ab&out RUV izadaveve ..."});
  }

  void theInformationDialogClosesWithEnterAndOpensTheHelpWithF1() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    TypeAndLeave(dialog.inputEdit(), board_);
    bool helped = false;
    bool closed = false;
    WhenModalOpens<ui::InfoDialog>([&](ui::InfoDialog* info) {
      QApplication::setActiveWindow(info);  // as the window manager does
      // F1 inside the modal information dialog must show the help viewer, which is a child of the
      // main dialog. Return must then close the information dialog.
      QTest::keyClick(info, Qt::Key_F1);
      auto* viewer = dialog.findChild<QTextBrowser*>();
      helped = viewer != nullptr && viewer->isVisible();
      QTest::keyClick(info, Qt::Key_Return);
      closed = !info->isVisible();
      if (!closed) info->reject();
    });
    QTest::mouseClick(dialog.moreButton(), Qt::LeftButton);
    QVERIFY(helped);
    QVERIFY(closed);
    // The help is closed and the events are processed, so the About check below sees the viewer
    // opened anew by its own F1.
    app.QuitHelp();
    QCoreApplication::processEvents();
    helped = false;
    WhenModalOpens<ui::AboutDialog>([&](ui::AboutDialog* about) {
      QApplication::setActiveWindow(about);
      QTest::keyClick(about, Qt::Key_F1);
      auto* viewer = dialog.findChild<QTextBrowser*>();
      helped = viewer != nullptr && viewer->isVisible();
      about->reject();
    });
    dialog.ShowAbout();
    QVERIFY(helped);
  }

  void controlsKeepTogetherWhenTheWindowGrows() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    // A window manager answers the resize in its own time, so the widths are awaited with QTRY
    // below.
    dialog.resize(1000, 900);
    // A window manager answers the resize in its own time.
    QTRY_VERIFY(dialog.inputEdit()->width() > 600);  // the fields take the width
    QWidget* output = dialog.outputEdit()->parentWidget();
    QWidget* input = dialog.inputEdit()->parentWidget();
    // Each gap between the input row, the output row, the Start button and the colour bar stays
    // under 20 pixels: the extra height goes elsewhere, not between the controls.
    QVERIFY(output->geometry().top() - input->geometry().bottom() < 20);
    QVERIFY(dialog.startButton()->geometry().top() - output->geometry().bottom() < 20);
    QVERIFY(dialog.colourBar()->geometry().top() - dialog.startButton()->geometry().bottom() < 20);
  }

  void theIconIsSharpOnScaledScreens() {
    // 32 logical pixels at a ratio of 2.0 give a 64x64 pixmap that carries that ratio.
    const QPixmap icon = ui::ProgramIcon(32, 2.0);
    QCOMPARE(icon.size(), QSize(64, 64));
    QCOMPARE(icon.devicePixelRatio(), 2.0);
    ConverterApp app({});
    MainDialog dialog(&app);
    // The window icon offers at least the 64 and 256 pixel sizes.
    QVERIFY(dialog.windowIcon().availableSizes().contains(QSize(64, 64)));
    QVERIFY(dialog.windowIcon().availableSizes().contains(QSize(256, 256)));
  }

  void helpFileOfTheCurrentLanguage() {
    ConverterApp app({});
    LanguageSetting::Current().SelectCode(7);
    // Codes 7 and 12 select the German and French file names. The leading slash shows that the
    // name comes after a folder.
    QVERIFY(app.HelpFileName().endsWith("/ClmlGer.hlp"));
    LanguageSetting::Current().SelectCode(12);
    QVERIFY(app.HelpFileName().endsWith("/ClmlFre.hlp"));
  }
};

// Supplies main, creating the application object the widgets need, and runs the slots. The
// generated meta-object code is included at the end because the Q_OBJECT class is declared in this
// source file.
QTEST_MAIN(ConverterUiTest)
#include "converter_ui_test.moc"
