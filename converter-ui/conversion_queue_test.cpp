// The desktop queue driven through the main dialog's real widgets, on the
// offscreen platform: files listed, converted one after another, stopped.
#include "converter-ui/ui_test_fixture.h"

class ConversionQueueTest : public UiTestFixture {
  Q_OBJECT

 private:
  // A folder of its own, empty.
  QString FreshFolder(const QString& name) const {
    const QString folder = Path(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
  }
  // Copies of `source` under `names` in the test's folder.
  QStringList Copies(const QString& source, const QStringList& names) const {
    QStringList paths;
    for (const QString& name : names) {
      const QString path = Path(name);
      QFile::remove(path);
      if (!QFile::copy(source, path)) qFatal("cannot copy %s", qPrintable(path));
      paths << path;
    }
    return paths;
  }
  static void WriteMarker(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write("marker");
  }
  static QStringList States(const MainDialog& dialog) {
    QStringList states;
    for (int i = 0; i < dialog.queueList()->topLevelItemCount(); ++i)
      states << dialog.queueList()->topLevelItem(i)->text(3);
    return states;
  }
  static QStringList Files(const MainDialog& dialog) {
    QStringList files;
    for (int i = 0; i < dialog.queueList()->topLevelItemCount(); ++i)
      files << dialog.queueList()->topLevelItem(i)->text(0);
    return files;
  }
  // Drops `files` on `dialog` as the desktop delivers them; true when the
  // drag was accepted.
  static bool Drop(MainDialog* dialog, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog, &dropped);
    return enter.isAccepted();
  }

 private slots:
  void initTestCase() { MakeFixtures(); }

  void init() { LanguageSetting::Current().SelectCode(9); }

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
      QVERIFY(enter.isAccepted());
      QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&dialog, &dropped);
    };
    drop({board_});
    QCOMPARE(dialog.inputEdit()->text(), board_);
    QVERIFY(dialog.summaryLine(0)->text().contains("(320x480)"));
    QVERIFY(dialog.queueList()->isHidden());
    drop({wave_, board_, broken_});
    QVERIFY(dialog.inputEdit()->text().isEmpty());
    QVERIFY(!dialog.queueList()->isHidden());
    QCOMPARE(dialog.queueList()->topLevelItemCount(), 3);
    QCOMPARE(dialog.queueList()->topLevelItem(1)->text(0), QString("board.avi"));
    QCOMPARE(dialog.queueList()->topLevelItem(1)->text(1), QString("AVIQX62"));
    QCOMPARE(dialog.queueList()->topLevelItem(1)->text(2), QString("4"));
    QCOMPARE(dialog.queueList()->topLevelItem(1)->text(3), QString("Waiting"));
    drop({board_, wave_});  // more files join the queue
    drop({board_});
    QCOMPARE(dialog.queueList()->topLevelItemCount(), 6);
    QVERIFY(dialog.inputEdit()->text().isEmpty());
    TypeAndLeave(dialog.inputEdit(), board_);  // a name of its own ends the queue
    QVERIFY(dialog.queueList()->isHidden());
    QVERIFY(dialog.queueList()->empty());
  }

  // A queue into a folder: each file through its own job, a refused one and
  // one that would overwrite another's output do not stop the others, and a
  // damaged one is converted as far as it goes and counted apart.
  void aQueueConvertsEachFileAndARefusedOneDoesNotStopTheOthers() {
    const QString folder = Path("queue-out");
    QDir().mkpath(folder);
    QDir().mkpath(Path("queue-in"));
    const QString first = Path("queue-in/first.avi");
    const QString again = Path("queue-in2/first.avi");  // the same name elsewhere
    const QString second = Path("queue-in/second.avi");
    QDir().mkpath(Path("queue-in2"));
    for (const QString& copy : {first, again, second}) {
      QFile::remove(copy);
      QVERIFY(QFile::copy(board_, copy));
    }
    const QString cut = Path("queue-in/cut.avi");
    const fixture::Bytes whole = fixture::ReadFile(board_.toStdString());
    fixture::WriteFile(cut.toStdString(), fixture::Cut(whole, whole.size() * 2 / 3));
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    dialog.FilesDropped({first, broken_, again, second, cut});
    TypeAndLeave(dialog.outputEdit(), folder);
    QStringList boxes;
    {
      auto closer = CloseEveryBox(&boxes);
      QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    }
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join("|")));  // the list says it all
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
    QCOMPARE(dialog.feedbackLine()->text(),
             QString("2 of 5 files converted, 1 recovered (frames lost or pictures damaged)"));
  }

  void browsingSeveralFilesMakesAQueue() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    WhenModalOpens<QFileDialog>([&](QFileDialog* browse) {
      QCOMPARE(browse->fileMode(), QFileDialog::ExistingFiles);
      browse->setDirectory(dir_.path());
      browse->selectFile("\"board.avi\" \"sound.wav\"");
      QMetaObject::invokeMethod(browse, "accept");
    });
    QTest::mouseClick(dialog.findChildren<QPushButton*>().at(0), Qt::LeftButton);
    QCOMPARE(dialog.queueList()->topLevelItemCount(), 2);
    QCOMPARE(dialog.queueList()->topLevelItem(1)->text(1), QString("WAVE"));
    QVERIFY(dialog.inputEdit()->text().isEmpty());
  }

  // Esc stops the running file only, which goes back as stopped; Esc again
  // in the same run stops the queue.
  void escapeStopsTheRunningFileAndEscAgainTheQueue_data() {
    QTest::addColumn<int>("escapes");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QString>("counts");
    QTest::newRow("once") << 1 << QStringList{"Stopped", "Done", "Done"}
                          << "2 of 3 files converted";
    QTest::newRow("twice") << 2 << QStringList{"Stopped", "Stopped", "Waiting"}
                           << "0 of 3 files converted";
  }
  void escapeStopsTheRunningFileAndEscAgainTheQueue() {
    QFETCH(int, escapes);
    QFETCH(QStringList, states);
    QFETCH(QString, counts);
    const QString folder = FreshFolder(QString("queue-stopped-%1").arg(escapes));
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    dialog.FilesDropped(Copies(board_, {"esc-a.avi", "esc-b.avi", "esc-c.avi"}));
    TypeAndLeave(dialog.outputEdit(), folder);
    int more = escapes - 1;
    QString said;
    connect(dialog.queueList(), &ui::ConversionQueue::fileStopped, &dialog, [&] {
      said = dialog.feedbackLine()->text();
      if (more-- > 0) QueueEscape(&dialog);  // arrives while the next file runs
    });
    QueueEscape(&dialog);
    dialog.StartConversion();
    QCoreApplication::processEvents();
    QCOMPARE(States(dialog), states);
    QCOMPARE(said, QString("Stopped; Esc again stops the queue"));
    QCOMPARE(dialog.feedbackLine()->text(), counts);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(),
             static_cast<int>(states.count("Done")));
    QVERIFY(dialog.isVisible());
  }

  // The figures beside the bar are the whole queue's: the MB of all its
  // files, a percent that never falls back as the next file starts, and
  // the same percent in the minimised window's title.
  void theFiguresAreTheWholeQueues() {
    const QString folder = FreshFolder("queue-figures");
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    dialog.FilesDropped(Copies(board_, {"figures-a.avi", "figures-b.avi"}));
    TypeAndLeave(dialog.outputEdit(), folder);
    dialog.showMinimized();
    QList<int> percents;
    QString secondStarts;
    QString title;
    connect(dialog.progressBar(), &QProgressBar::valueChanged, &dialog, [&] {
      percents << dialog.progressStrip()->percent();
      title = dialog.windowTitle();
      if (secondStarts.isEmpty() && dialog.queueList()->topLevelItem(1)->text(3) == "Converting")
        secondStarts = dialog.progressFigures()->text();
    });
    dialog.StartConversion();
    const QString all =
        QString::number(2 * static_cast<double>(QFileInfo(board_).size()) / 1e6, 'f', 1);
    const QRegularExpressionMatch match =
        QRegularExpression("^(\\d+)% \u00b7 \\d[.,]\\d of " + all + " MB").match(secondStarts);
    QVERIFY2(match.hasMatch(), qPrintable(secondStarts));
    QVERIFY2(match.captured(1).toInt() >= 49, qPrintable(secondStarts));
    QVERIFY(!percents.isEmpty());
    QStringList shown;
    for (const int percent : percents) shown << QString::number(percent);
    QVERIFY2(std::is_sorted(percents.begin(), percents.end()), qPrintable(shown.join(" ")));
    QVERIFY2(title.startsWith(QString::number(percents.last()) + "% - "), qPrintable(title));
  }

  // A question of the job (the input has the target flavour already) in a
  // queue: one box, whose answer to all stands for the other files.
  void aQuestionIsAnsweredForTheWholeQueue_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("written");
    QTest::newRow("yes to all") << int(QMessageBox::YesToAll) << "Done" << 3;
    QTest::newRow("no to all") << int(QMessageBox::NoToAll) << "Declined" << 0;
  }
  void aQuestionIsAnsweredForTheWholeQueue() {
    QFETCH(int, answer);
    QFETCH(QString, state);
    QFETCH(int, written);
    fixture::ClipSpec spec;
    spec.frames = 2;
    spec.comment = "QX63";
    const QString standard = Path("standard-flavour.avi");
    fixture::WriteFile(standard.toStdString(), fixture::Serialize(fixture::MotionJpegClip(spec)));
    const QString folder = FreshFolder(QString("queue-asked-%1").arg(answer));
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);  // to the standard flavour, which the clips have
    dialog.FilesDropped(Copies(standard, {"ask-a.avi", "ask-b.avi", "ask-c.avi"}));
    TypeAndLeave(dialog.outputEdit(), folder);
    QStringList boxes;
    {
      auto closer = CloseEveryBox(&boxes, static_cast<QMessageBox::StandardButton>(answer));
      dialog.StartConversion();
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(States(dialog), QStringList(3, state));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), written);
  }

  // Start again runs only the rows that hold no output; outputs that exist
  // are kept unless the person says to replace them.
  void startAgainSkipsWhatIsDoneAndKeepsOutputsUnlessAsked_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("keep") << int(QMessageBox::No) << false;
    QTest::newRow("replace") << int(QMessageBox::Yes) << true;
  }
  void startAgainSkipsWhatIsDoneAndKeepsOutputsUnlessAsked() {
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    const QString folder = FreshFolder(QString("queue-again-%1").arg(answer));
    const QStringList files = Copies(board_, {"again-a.avi", "again-b.avi"});
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    dialog.FilesDropped({files[0], broken_});
    TypeAndLeave(dialog.outputEdit(), folder);
    QStringList boxes;
    {
      auto closer = CloseEveryBox(&boxes, static_cast<QMessageBox::StandardButton>(answer));
      dialog.StartConversion();
      QCOMPARE(boxes.size(), 0);  // no output existed
      const QString first = folder + "/again-a.avi";
      WriteMarker(first);
      dialog.StartConversion();  // the done row is not run again; the failed one is
      QCOMPARE(boxes.size(), 0);
      QCOMPARE(Contents(first), QByteArray("marker"));
      QCOMPARE(dialog.queueList()->topLevelItem(0)->text(3), QString("Done"));
      QVERIFY(dialog.queueList()->topLevelItem(1)->text(3).contains("broken.avi"));
      // A queue of its own: one output is there already.
      TypeAndLeave(dialog.inputEdit(), board_);
      TypeAndLeave(dialog.inputEdit(), "");
      dialog.FilesDropped(files);
      dialog.StartConversion();
      QCOMPARE(boxes.size(), 1);
      QVERIFY2(boxes[0].startsWith("1 files of the queue have outputs already"),
               qPrintable(boxes[0]));
      QCOMPARE(Contents(first) == "marker", !replaced);
    }
    const QString state = dialog.queueList()->topLevelItem(0)->text(3);
    QVERIFY2(replaced ? state == "Done" : state.contains("exists; left alone"), qPrintable(state));
    QCOMPARE(dialog.queueList()->topLevelItem(1)->text(3), QString("Done"));
    QCOMPARE(dialog.feedbackLine()->text(),
             QString(replaced ? "2 of 2 files converted"
                              : "1 of 2 files converted, 1 skipped (the output exists)"));
  }

  // Files dropped on a running queue join it at its end; a drop during the
  // run of a file named alone is refused, so the drag source is not told
  // that it was taken.
  void filesDroppedDuringARunJoinAQueueOnly() {
    const QString folder = FreshFolder("queue-joined");
    const QStringList files = Copies(board_, {"join-a.avi", "join-b.avi", "join-c.avi"});
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    dialog.FilesDropped({files[0], files[1]});
    TypeAndLeave(dialog.outputEdit(), folder);
    bool accepted = false;
    bool dropped = false;
    auto dropOnce = connect(dialog.progressBar(), &QProgressBar::valueChanged, &dialog, [&] {
      if (std::exchange(dropped, true)) return;
      accepted = Drop(&dialog, {files[2]});
    });
    dialog.StartConversion();
    disconnect(dropOnce);
    QVERIFY(accepted);
    QCOMPARE(States(dialog), QStringList(3, "Done"));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
    QCOMPARE(dialog.feedbackLine()->text(), QString("3 of 3 files converted"));

    // One file named alone: the drop is refused and changes nothing.
    TypeAndLeave(dialog.inputEdit(), board_);
    TypeAndLeave(dialog.outputEdit(), Path("alone.avi"));
    dropped = false;
    connect(dialog.progressBar(), &QProgressBar::valueChanged, &dialog, [&] {
      if (std::exchange(dropped, true)) return;
      accepted = Drop(&dialog, {files[2]});
    });
    dialog.StartConversion();
    QVERIFY(dropped);
    QVERIFY(!accepted);
    QVERIFY(dialog.queueList()->empty());
  }

  // The frames column counts the whole clip, every RIFF form of an OpenDML
  // clip; after a run, what was written: a cut clip's frames really found.
  void theFramesAreTheWholeClipsAndAfterARunTheOutputs() {
    fixture::ClipSpec spec;
    spec.frames = 12;
    spec.comment = "QX62";
    const QString odml = Path("odml.avi");
    fixture::WriteFile(odml.toStdString(), fixture::OpenDmlClip(spec, 4096));
    riff::AviHeaderReader first;
    QVERIFY(first.Read(odml.toStdString()));
    QVERIFY2(first.mainHeader.dwTotalFrames < 12, "the clip needs more than one RIFF form");
    const fixture::Bytes whole = fixture::ReadFile(board_.toStdString());
    const QString cut = Path("frames-cut.avi");
    fixture::WriteFile(cut.toStdString(), fixture::Cut(whole, whole.size() * 2 / 3));
    const QString folder = FreshFolder("queue-frames");
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    dialog.FilesDropped({odml, cut});
    QCOMPARE(dialog.queueList()->topLevelItem(0)->text(2), QString("12"));
    TypeAndLeave(dialog.outputEdit(), folder);
    QStringList boxes;
    {
      auto closer = CloseEveryBox(&boxes);
      dialog.StartConversion();
    }
    riff::AviHeaderReader written;
    QVERIFY(written.Read((folder + "/frames-cut.avi").toStdString()));
    QVERIFY(written.TotalFrames() < 4);
    QCOMPARE(dialog.queueList()->topLevelItem(1)->text(2), QString::number(written.TotalFrames()));
    QVERIFY2(dialog.queueList()->topLevelItem(1)->text(3).startsWith("Recovered: "),
             qPrintable(dialog.queueList()->topLevelItem(1)->text(3)));
  }

  // After a language switch, every row is worded in the new language.
  void aLanguageSwitchRewordsEveryRow_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("done");
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<QString>("stateColumn");
    QTest::newRow("German") << 7 << "Fertig"
                            << "Wartet"
                            << "Zustand";
    QTest::newRow("French") << 12 << "Terminé"
                            << "En attente"
                            << "État";
  }
  void aLanguageSwitchRewordsEveryRow() {
    QFETCH(int, code);
    QFETCH(QString, done);
    QFETCH(QString, waiting);
    QFETCH(QString, stateColumn);
    const QString folder = FreshFolder(QString("queue-language-%1").arg(code));
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    dialog.FilesDropped(Copies(board_, {"language-a.avi"}) << broken_);
    TypeAndLeave(dialog.outputEdit(), folder);
    dialog.StartConversion();
    dialog.FilesDropped({board_});
    const QString refused = dialog.queueList()->topLevelItem(1)->text(3);
    LanguageSetting::Current().SelectCode(static_cast<uint16_t>(code));
    dialog.LoadTexts();
    QCOMPARE(dialog.queueList()->headerItem()->text(3), stateColumn);
    QCOMPARE(dialog.queueList()->topLevelItem(0)->text(3), done);
    const QString reworded = dialog.queueList()->topLevelItem(1)->text(3);
    QVERIFY2(reworded != refused && reworded.contains("broken.avi"), qPrintable(reworded));
    QCOMPARE(dialog.queueList()->topLevelItem(2)->text(3), waiting);
  }

  // Between runs, rows are removed (Delete, or the menu) and moved; the
  // menu runs the selected rows that hold no output alone; a selected row
  // shows its summary and picture; the queue shows at least six rows.
  void rowsAreRemovedMovedRunAloneAndDetailed() {
    const QString folder = FreshFolder("queue-edited");
    const QStringList files = Copies(board_, {"edit-a.avi", "edit-b.avi"});
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 0);
    ui::ConversionQueue* queue = dialog.queueList();
    dialog.FilesDropped({files[0], wave_, broken_, files[1]});
    const int row = queue->sizeHintForRow(0);
    QVERIFY2(queue->viewport()->height() >= 6 * row,
             qPrintable(QString("%1 < 6 x %2").arg(queue->viewport()->height()).arg(row)));
    queue->setCurrentItem(queue->topLevelItem(1));  // the sound file
    QTest::keyClick(queue, Qt::Key_Delete);
    QCOMPARE(Files(dialog), (QStringList{"edit-a.avi", "broken.avi", "edit-b.avi"}));
    queue->setCurrentItem(queue->topLevelItem(2));
    queue->MoveSelected(-1);
    QCOMPARE(Files(dialog), (QStringList{"edit-a.avi", "edit-b.avi", "broken.avi"}));
    QCOMPARE(queue->currentItem()->text(0), QString("edit-b.avi"));
    QVERIFY(dialog.summaryLine(0)->text().contains("(320x480)"));
    QTRY_VERIFY(!dialog.picture().isNull());
    queue->MoveSelected(-1);
    queue->MoveSelected(-1);  // at the top it stays
    QCOMPARE(Files(dialog), (QStringList{"edit-b.avi", "edit-a.avi", "broken.avi"}));
    // Run the selected row alone.
    TypeAndLeave(dialog.outputEdit(), folder);
    std::unique_ptr<QMenu> menu(queue->BuildMenu());
    const QStringList entries = [&] {
      QStringList texts;
      for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) texts << action->text() + (action->isEnabled() ? "" : " -");
      }
      return texts;
    }();
    QCOMPARE(entries, (QStringList{"&Remove", "Move &up", "Move &down", "Run &again",
                                   "&Open the output folder -"}));
    menu->actions().at(4)->trigger();  // "Run again"
    QCOMPARE(States(dialog), (QStringList{"Done", "Waiting", "Waiting"}));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"edit-b.avi"});
    menu.reset(queue->BuildMenu());
    QVERIFY(!menu->actions().at(4)->isEnabled());  // a done row does not run again
    QVERIFY(menu->actions().at(5)->isEnabled());   // the folder the run wrote into
    QCOMPARE(queue->outputFolder(), QFileInfo(folder).absoluteFilePath());
  }
};

QTEST_MAIN(ConversionQueueTest)
#include "conversion_queue_test.moc"
