// The desktop queue driven through the main dialog's real widgets, on the
// offscreen platform: files listed, converted one after another, stopped.
#include "converter-ui/ui_test_fixture.h"

class ConversionQueueTest : public UiTestFixture {
  Q_OBJECT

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
    drop({board_});  // one file again: no queue
    QVERIFY(dialog.queueList()->isHidden());
    QCOMPARE(dialog.inputEdit()->text(), board_);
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
    QueueEscape(&dialog);
    dialog.StartConversion();
    QCoreApplication::processEvents();
    QCOMPARE(dialog.queueList()->topLevelItem(0)->text(3), QString("Stopped"));
    QCOMPARE(dialog.queueList()->topLevelItem(1)->text(3), QString("Waiting"));
    QCOMPARE(dialog.feedbackLine()->text(), QString("0 of 2 files converted"));
    QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(dialog.isVisible());
  }
};

QTEST_MAIN(ConversionQueueTest)
#include "conversion_queue_test.moc"
