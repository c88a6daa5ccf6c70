// The main dialog's runs of one file driven through its real widgets, on the
// offscreen platform: Start, Esc, the close box, questions, in place, progress
// and what the dialog says afterwards.
#include "converter-ui/ui_test_fixture.h"

class MainDialogRunTest : public UiTestFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { MakeFixtures(); }

  void init() { LanguageSetting::Current().SelectCode(9); }

  void startWithoutNamesMovesTheFocus() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(dialog.inputEdit()->hasFocus());
    TypeAndLeave(dialog.inputEdit(), board_);
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(dialog.outputEdit()->hasFocus());
  }

  void startConvertsInPlaceAndClearsTheFields() {
    const QString clip = Path("inplace.avi");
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
    QCOMPARE(classifier.Classify(clip.toStdString()) & riff::FlavourClassifier::kFlavourMask,
             static_cast<int>(riff::FlavourClassifier::kFlavourQx63));
    QVERIFY(dialog.inputEdit()->text().isEmpty());
    QCOMPARE(dialog.summaryLine(1)->text(), QString("There is no information"));
    QVERIFY(!TemporaryFilesLeft());
    QVERIFY(dialog.progressBar()->isHidden());
    QVERIFY(!dialog.colourBar()->isHidden());
  }

  void escapeDuringAConversionCancelsIt() {
    const QString clip = Path("keep.avi");
    QFile::remove(clip);
    QVERIFY(QFile::copy(board_, clip));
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
    QTest::addColumn<bool>("stop");
    QTest::newRow("yes: stopped and closed") << true;
    QTest::newRow("no: finished") << false;
  }

  void theCloseBoxDuringAConversionAsks() {
    QFETCH(bool, stop);
    const QString output = Path(stop ? "closed.avi" : "kept-running.avi");
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    TypeAndLeave(dialog.inputEdit(), board_);
    TypeAndLeave(dialog.outputEdit(), output);
    bool controlsDisabled = false;
    QTimer::singleShot(0, [&] {
      controlsDisabled = !dialog.startButton()->isEnabled() && !dialog.inputEdit()->isEnabled() &&
                         !dialog.outputEdit()->isEnabled() && !dialog.modeList()->isEnabled() &&
                         !dialog.findChildren<QPushButton*>().at(0)->isEnabled();
      dialog.close();
    });
    QStringList boxes;
    {
      auto answer = CloseEveryBox(&boxes, stop ? QMessageBox::Yes : QMessageBox::No);
      dialog.StartConversion();
    }
    QVERIFY(controlsDisabled);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains("Stop it and close?"), qPrintable(boxes.first()));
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
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(asked.contains("has not QX62 format"));
    QVERIFY(!QFile::exists(Path("again.avi")));
    QVERIFY(dialog.isVisible());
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
    dialog.inputEdit()->setText(Path("missing.avi"));
    QStringList boxes;
    {
      auto closer = CloseEveryBox(&boxes);
      QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    }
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
    QVERIFY(!boxes.first().contains("No such file"));
  }

  void anOutputThatIsAFolderOrTheInputIsRefusedAtStart() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    TypeAndLeave(dialog.inputEdit(), board_);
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
    QVERIFY(dialog.progressBar()->isHidden());

    // The input by another spelling replaced it without "use input file".
    const QByteArray before = Contents(board_);
    const QString dotted = QFileInfo(board_).path() + "/./" + QFileInfo(board_).fileName();
    TypeAndLeave(dialog.outputEdit(), dotted);
    boxes.clear();
    {
      auto closer = CloseEveryBox(&boxes);
      QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    }
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains("use input file"), qPrintable(boxes.first()));
    QCOMPARE(Contents(board_), before);
    QCOMPARE(dialog.outputEdit()->text(), dotted);
  }

  // Regression: the replaced input came back with 0644 and a symbolic link
  // was replaced by a plain file.
  void useInputFileKeepsModeAndFollowsLinks() {
    QDir().mkpath(Path("store"));
    const QString real = Path("store/linked.avi");
    const QString link = Path("link.avi");
    QFile::remove(real);
    QFile::remove(link);
    QVERIFY(QFile::copy(board_, real));
    QVERIFY(::chmod(real.toUtf8().constData(), 0640) == 0);
    QVERIFY(::symlink(real.toUtf8().constData(), link.toUtf8().constData()) == 0);
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseInPlace(&dialog, link);
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(QFileInfo(link).isSymLink());
    struct stat st {};
    QVERIFY(::stat(real.toUtf8().constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, 0640u);
    riff::FlavourClassifier classifier;
    QCOMPARE(classifier.Classify(real.toStdString()) & riff::FlavourClassifier::kFlavourMask,
             static_cast<int>(riff::FlavourClassifier::kFlavourQx63));
    QVERIFY(dialog.feedbackLine()->text().contains("link.avi"));
    QDir store(Path("store"));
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
    QTimer::singleShot(0, [&] {
      grewDuringTheRun = dialog.progressBar()->isVisible();
      QFile file(clip);
      if (file.open(QIODevice::Append)) file.write(appended);
    });
    QStringList boxes;
    std::unique_ptr<QTimer> closer = CloseEveryBox(&boxes);
    dialog.StartConversion();
    QCoreApplication::processEvents();
    closer.reset();
    QVERIFY(grewDuringTheRun);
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
    const pid_t child = fork();
    if (child == 0) _exit(0);
    QVERIFY(child > 0);
    waitpid(child, nullptr, 0);  // a process id that is no longer alive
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
    QTimer::singleShot(0, [&] {
      written = QDir(dir_.path()).entryList({".clipmill-*"}, QDir::Files | QDir::Hidden);
    });
    dialog.StartConversion();
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(!written.isEmpty());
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
    dialog.showMinimized();
    QString figures;
    QString title;
    QTimer::singleShot(0, [&] {
      if (!dialog.progressFigures()->isHidden()) figures = dialog.progressFigures()->text();
      title = dialog.windowTitle();
    });
    dialog.StartConversion();
    const QString megabytes =
        QString::number(static_cast<double>(QFileInfo(board_).size()) / 1e6, 'f', 1);
    QVERIFY2(QRegularExpression("^\\d+% \u00b7 \\d[.,]\\d of " + megabytes + " MB$")
                 .match(figures)
                 .hasMatch(),
             qPrintable(figures));
    QVERIFY2(QRegularExpression("^\\d+% - " + caption + "$").match(title).hasMatch(),
             qPrintable(title));
    QCOMPARE(dialog.windowTitle(), caption);
    QVERIFY(dialog.progressFigures()->isHidden());
  }

  void feedbackSaysWhatWasWrittenOrWhyNothingWas() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QVERIFY(dialog.feedbackLine()->text().isEmpty());
    ChooseMode(&dialog, 2);  // to the board flavour, which the clip has already
    TypeAndLeave(dialog.inputEdit(), board_);
    TypeAndLeave(dialog.outputEdit(), Path("again.avi"));
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(dialog.feedbackLine()->text().contains("already has the QX62 format"));
    ChooseMode(&dialog, 0);
    QVERIFY(dialog.feedbackLine()->text().isEmpty());  // until the next action
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QCOMPARE(dialog.feedbackLine()->text(),
             QString("Written: %1 (4 frames)").arg(Path("again.avi")));
    // The picture of what was written stays with the line.
    QTRY_VERIFY(!dialog.picture().isNull());
    ChooseMode(&dialog, 5);
    TypeAndLeave(dialog.inputEdit(), broken_);
    TypeAndLeave(dialog.outputEdit(), Path("broken.txt"));
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(dialog.feedbackLine()->text().contains("is not an AVI or WAVE file"));
    QVERIFY(!dialog.moreButton()->isEnabled());
  }

  // The strip under Start and the line under it keep their room whether
  // they show anything or not: Start and the output field never move
  // during a run or after it.
  void theControlsKeepTheirPlaceThroughARun() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ChooseMode(&dialog, 0);
    TypeAndLeave(dialog.inputEdit(), board_);
    TypeAndLeave(dialog.outputEdit(), Path("kept-in-place.avi"));
    const auto places = [&] {
      return QList<QRect>{
          QRect(dialog.startButton()->mapTo(&dialog, QPoint()), dialog.startButton()->size()),
          QRect(dialog.outputEdit()->mapTo(&dialog, QPoint()), dialog.outputEdit()->size())};
    };
    QCoreApplication::processEvents();
    const QList<QRect> before = places();
    QList<QRect> moved;
    auto watch = connect(dialog.progressBar(), &QProgressBar::valueChanged, &dialog, [&] {
      if (places() != before) moved = places();
    });
    dialog.StartConversion();
    disconnect(watch);
    QCoreApplication::processEvents();
    QVERIFY(!dialog.feedbackLine()->isHidden());
    QVERIFY(moved.isEmpty());
    QCOMPARE(places(), before);
  }
};

QTEST_MAIN(MainDialogRunTest)
#include "main_dialog_run_test.moc"
