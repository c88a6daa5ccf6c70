// The desktop converter's dialogs driven through their real widgets, on the
// offscreen platform, with a settings store and files of the test's own.
#include "converter-ui/ui_test_fixture.h"

// Each private slot is one test case: Qt Test runs initTestCase once before the first slot, then
// init before every slot, each slot building its own ConverterApp and MainDialog so no state
// carries over through the widgets.
class MainDialogTest : public UiTestFixture {
  Q_OBJECT

 private slots:
  // Runs a single time, so whatever it prepares is shared by every slot below and must not be
  // changed by one of them in a way another relies on.
  void initTestCase() { MakeFixtures(); }

  // Resets the language before every slot, so a slot that switches to code 7 or 12 does not leak
  // it into the next; every English text expected below relies on this reset.
  void init() { LanguageSetting::Current().SelectCode(9); }

  void firstStartWithoutParameters() {
    // The stored mode is read when the dialog is built, so the list must open on index 2 and not
    // on its first entry.
    ui::Settings::Mode().StoreNumber(2);
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QVERIFY(dialog.inputEdit()->text().isEmpty());
    QVERIFY(dialog.summaryLine(1)->text().isEmpty());
    QVERIFY(!dialog.moreButton()->isEnabled());  // nothing to show yet
    QCOMPARE(dialog.modeIndex(), 2);
    // The entry text is compared exactly, spaces included, so a change of its padding fails here.
    QCOMPARE(dialog.modeList()->currentText(), QString("AVI     -> AVIQX62"));
    QVERIFY(dialog.progressBar()->isHidden());
  }

  // Each row gives the arguments and the texts expected in the two fields. A leading switch, "-s"
  // or "/x", takes up the first position and leaves the input empty, a third name is dropped, and
  // after "--" a name starting with "-" or "/" counts as a name. For "/x in.avi out.avi" the
  // switch uses position one, so in.avi lands in the output field.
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
    // The list holds no program name: its first element is already the first position, as the "two
    // names" row shows.
    ConverterApp app(arguments);
    MainDialog dialog(&app);
    dialog.show();
    QCOMPARE(dialog.inputEdit()->text(), input);
    QCOMPARE(dialog.outputEdit()->text(), output);
  }

  void typingAndLeavingTheFields() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    TypeAndLeave(dialog.inputEdit(), board_);
    // The four-frame fixture at 25.00 frames per second gives the 0.16 seconds of the next line: 4
    // / 25 = 0.16.
    QCOMPARE(dialog.summaryLine(0)->text(), QString("Total    4 Frames (320x480)  Vid + Aud"));
    QCOMPARE(dialog.summaryLine(1)->text(), QString("Lenght: 0.16 sec  (25.00 [Frames/sec])"));
    // A name that cannot be read replaces the summary and disables More, but inputName() does not
    // change.
    TypeAndLeave(dialog.inputEdit(), Path("missing.avi"));
    QCOMPARE(dialog.summaryLine(1)->text(), QString("There is no information"));
    QVERIFY(!dialog.moreButton()->isEnabled());
    QCOMPARE(QString::fromStdString(dialog.inputName()), board_);  // the last accepted name stays
    TypeAndLeave(dialog.inputEdit(), wave_);
    // For the WAVE fixture the first line shows 0 frames and the third line carries the audio
    // format.
    QCOMPARE(dialog.summaryLine(0)->text(), QString("WAVE       Initial 0 Frames"));
    QCOMPARE(dialog.summaryLine(2)->text(), QString("Stereo 44100 Hz 16 [Bits/Sample]"));
    // A relative output name that does not exist is kept exactly as typed.
    TypeAndLeave(dialog.outputEdit(), "out.avi");
    QCOMPARE(QString::fromStdString(dialog.outputName()), QString("out.avi"));
  }

  void textModeDisablesUseInputFile() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QTest::mouseClick(dialog.useInputBox(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(dialog.useInputFile());
    // With "use input file" checked the output field is disabled, since the input is then written
    // in place.
    QVERIFY(!dialog.outputEdit()->isEnabled());
    // setCurrentIndex alone never emits activated, which Qt sends only for a user's choice; the
    // test emits it by hand so the dialog's handler runs as it does for a pick from the list.
    dialog.modeList()->setCurrentIndex(5);
    emit dialog.modeList()->activated(5);
    // In text mode the box is disabled; textModeKeepsTheOutputUsable shows it stays checked all
    // the same.
    QVERIFY(!dialog.useInputBox()->isEnabled());
    QCOMPARE(dialog.modeIndex(), 5);
  }

  void languageSwitchRestartsInTheNewLanguage() {
    ConverterApp app({board_, "out.avi"});
    MainDialog dialog(&app);
    dialog.show();
    // The switch comes after the main dialog is built, so only the About dialog constructed next
    // shows the new language at first.
    LanguageSetting::Current().SelectCode(7);
    {
      // The block destroys the About dialog before the stored setting and the restart are checked.
      ui::AboutDialog about(&dialog);
      QStringList names;
      for (int i = 0; i < about.languageList()->count(); ++i)
        names << about.languageList()->itemText(i);
      QCOMPARE(names, (QStringList{"Englisch", "Deutsch", "Französisch"}));
      QCOMPARE(about.languageList()->currentText(), QString("Deutsch"));
      // Choosing index 2 relabels the list in place and stores the tag; the restart is posted, not
      // run at once, so the processEvents call below is what delivers it.
      about.LanguageChosen(2);
      names.clear();
      for (int i = 0; i < about.languageList()->count(); ++i)
        names << about.languageList()->itemText(i);
      QCOMPARE(names, (QStringList{"Anglais", "Allemand", "Français"}));
      QCOMPARE(about.languageList()->currentText(), QString("Français"));
    }
    QCOMPARE(ui::Settings::Language().LoadText(ui::Settings::kLongestLanguageTag),
             std::optional<std::string>("FRE"));
    QCoreApplication::processEvents();  // the posted restart
    // The posted restart ends the dialog with kRestartResult; LoadTexts and show then act as the
    // next round, and both names and the summary must come back in French.
    QCOMPARE(dialog.result(), MainDialog::kRestartResult);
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
    const QRect chosen(30, 40, 700, 500);
    {
      ConverterApp app({});
      MainDialog dialog(&app);
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      // As the window manager does it: no resize() of the program's own.
      dialog.windowHandle()->setGeometry(chosen);
      // QTRY_COMPARE polls until the geometry set through the window handle has reached the
      // widget.
      QTRY_COMPARE(dialog.geometry(), chosen);
      // Restart, LoadTexts and show are the steps a language switch goes through, run here
      // directly.
      dialog.Restart();
      dialog.LoadTexts();
      dialog.show();
      QTRY_COMPARE(dialog.geometry(), chosen);
      // The dialog is closed and then destroyed with the block; the new one built after it must
      // still open at the chosen geometry, so the geometry outlives the object.
      dialog.reject();
    }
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
      // The mode is expected in the settings after this close, read back once the dialog no longer
      // exists.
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
    // The info dialog is built straight from a file name and never shown; details() already holds
    // what it read.
    ui::InfoDialog info(board_.toStdString(), &owner);
    QVERIFY(info.details().shown);
    QVERIFY(info.windowTitle().endsWith("[" + board_ + "]"));
    QVERIFY(info.videoGroup()->isEnabled());
    QVERIFY(info.audioGroup()->isEnabled());
    QCOMPARE(QString::fromStdString(info.details().video[0]),
             QString("MJPG      Initial 0 Frames"));
    // A control byte in a code is shown readably, not as a box glyph.
    fixture::ClipSpec spec;
    spec.frames = 1;
    // Four bytes: a control byte, "MJ" and a zero byte. The expected line shows the control byte
    // escaped as \x01, and the zero byte adds no escape to it.
    spec.handler = std::string("\x01MJ\0", 4);
    const QString odd = Path("odd-handler.avi");
    fixture::WriteFile(odd.toStdString(), fixture::Serialize(fixture::MotionJpegClip(spec)));
    ui::InfoDialog oddInfo(odd.toStdString(), &owner);
    QCOMPARE(QString::fromStdString(oddInfo.details().video[0]),
             QString("\\x01MJ       Initial 0 Frames"));
    // A WAVE file, an unreadable file and a missing one each leave nothing shown, and Run()
    // returns Rejected.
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
    // One row per language; the loop reselects the code and rebuilds the menu for each row.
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
      // The menu is built after the code is selected, so its one entry carries that language's
      // text.
      std::unique_ptr<QMenu> menu = dialog.BuildWindowMenu();
      QCOMPARE(menu->actions().size(), 1);
      QCOMPARE(menu->actions().first()->text(), language.entry);
      bool aboutOpened = false;
      // The handler is armed before trigger because the About dialog runs modally and trigger
      // returns only once it closes. reject comes before the checks, since a failing QCOMPARE
      // returns from the lambda and would otherwise leave the dialog open.
      WhenModalOpens<ui::AboutDialog>([&](ui::AboutDialog* about) {
        aboutOpened = true;
        QStringList names;
        for (int i = 0; i < about->languageList()->count(); ++i)
          names << about->languageList()->itemText(i);
        about->reject();
        QCOMPARE(names, language.names);
        QCOMPARE(about->languageList()->currentIndex(), language.index);
      });
      menu->actions().first()->trigger();
      QVERIFY(aboutOpened);
    }
  }

  void browseButtonsOfferTheFiltersAndRememberTheFolders() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    // Armed before the click, since the file dialog blocks; accept is called by name through the
    // meta-object.
    WhenModalOpens<QFileDialog>([&](QFileDialog* browse) {
      QCOMPARE(browse->nameFilters(), (QStringList{"AVI Files (*.avi)", "All Files (*.*)"}));
      browse->selectFile(board_);
      QMetaObject::invokeMethod(browse, "accept");
    });
    // The first QPushButton child is taken to be the input's browse button, which holds only while
    // that button is created first.
    QTest::mouseClick(dialog.findChildren<QPushButton*>().at(0), Qt::LeftButton);
    QCOMPARE(dialog.inputEdit()->text(), board_);
    QCOMPARE(QString::fromStdString(dialog.inputName()), board_);
    QVERIFY(dialog.summaryLine(0)->text().contains("(320x480)"));
    // The chosen file lies in dir_, so dir_ is the folder expected under LastDirectory.
    const auto folder = ui::Settings::LastDirectory().LoadText(ui::Settings::kLongestFolder);
    QVERIFY(folder.has_value());
    QCOMPARE(QString::fromStdString(*folder), dir_.path());

    // In mode 5 the output browse becomes a save dialog with text filters, and its folder goes to
    // LastOutputDir, apart from the input's.
    dialog.modeList()->setCurrentIndex(5);
    emit dialog.modeList()->activated(5);
    const QString map = Path("chosen.txt");
    WhenModalOpens<QFileDialog>([&](QFileDialog* browse) {
      QCOMPARE(browse->acceptMode(), QFileDialog::AcceptSave);
      QCOMPARE(browse->nameFilters(), (QStringList{"Text Files (*.txt)", "All Files (*.*)"}));
      browse->selectFile(map);
      QMetaObject::invokeMethod(browse, "accept");
    });
    // The output's browse button is the push button sharing the output field's parent; with
    // several matches, the last one wins.
    QPushButton* browseOutput = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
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
    // The rejected dialog leaves the earlier choice in the field.
    QCOMPARE(dialog.outputEdit()->text(), map);
  }

  void f1ShowsTheHelpOfTheLanguageAndReportsAMissingFile() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The language changes after the dialog is up; F1 must still open the help file of the
    // language current at the key press.
    LanguageSetting::Current().SelectCode(7);
    QTest::keyClick(&dialog, Qt::Key_F1);
    auto* viewer = dialog.findChild<QTextBrowser*>();
    QVERIFY(viewer != nullptr);
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QString("ClmlGer.hlp"));
    QVERIFY(!viewer->toPlainText().isEmpty());

    // With the help folder set to a missing directory, the same key reports the full path it
    // tried, in a box the handler accepts.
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
    // The viewer gone or hidden: either result counts as closed.
    QVERIFY(dialog.findChild<QTextBrowser*>() == nullptr || !viewer->isVisible());
  }

  // Regression: the help window ignored Esc and Ctrl+W.
  void theHelpWindowClosesWithEscAndCtrlW() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    // One pass per key; ShowHelp reopens the viewer each time because the previous key closed it.
    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
      app.ShowHelp();
      // QPointer becomes null if the viewer is deleted, so the check below holds whether the key
      // hides the viewer or deletes it.
      QPointer<QTextBrowser> viewer = dialog.findChild<QTextBrowser*>();
      QVERIFY(viewer != nullptr && viewer->isVisible());
      QApplication::setActiveWindow(viewer);  // as the window manager does
      QTest::keyClick(viewer.data(), key.key(), key.keyboardModifiers());
      QTRY_VERIFY(viewer == nullptr || !viewer->isVisible());
    }
    // Closing the help with either key must not close the main dialog.
    QVERIFY(dialog.isVisible());
  }

  void restoringTheWindowKeepsItsState() {
    // A stored mode 1 is overridden by choosing 4, and that choice must outlast minimise, hide and
    // showNormal.
    ui::Settings::Mode().StoreNumber(1);
    ConverterApp app({board_});
    MainDialog dialog(&app);
    dialog.show();
    ChooseMode(&dialog, 4);
    TypeAndLeave(dialog.outputEdit(), "typed.avi");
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
    QTest::mouseClick(dialog.useInputBox(), Qt::LeftButton, {}, QPoint(5, 5));
    ChooseMode(&dialog, 5);
    // The box stays checked in text mode, yet the output field is enabled and is the file actually
    // written.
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
    ChooseMode(&dialog, 0);
    // Back in mode 0 the still-checked box disables the output again.
    QVERIFY(!dialog.outputEdit()->isEnabled());
  }

  void theToolkitsOwnTextsFollowTheLanguage() {
    ConverterApp app({});
    const struct {
      int code;
      QString cancel;
    } languages[] = {{7, "Abbrechen"}, {12, "Annuler"}, {9, "Cancel"}};
    for (const auto& language : languages) {
      LanguageSetting::Current().SelectCode(static_cast<uint16_t>(language.code));
      // LoadToolkitTexts must follow each SelectCode; the box built after it takes the toolkit's
      // button texts.
      app.LoadToolkitTexts();
      QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Ok | QMessageBox::Cancel);
      // The "&" markers are removed, so only the visible words are compared.
      QCOMPARE(box.button(QMessageBox::Cancel)->text().remove('&'), language.cancel);
    }
  }

  void dropsOfFilesOnTheFieldsTakeThePath() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    TypeAndLeave(dialog.outputEdit(), "kept.avi");
    // The drop goes to each field in turn, yet the input always gets board_ and the output keeps
    // "kept.avi": a drop on either field fills the input. The data carries board_ as a URL and
    // wave_ as text, and the expected input shows the URL is the one taken.
    for (QLineEdit* field : {dialog.inputEdit(), dialog.outputEdit()}) {
      // Cleared each round, so the second drop has to fill the input anew.
      dialog.inputEdit()->clear();
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(board_)});
      data.setText(QUrl::fromLocalFile(wave_).toString());
      const QPoint at(5, 5);
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(field, &enter);
      // The drag-enter has to be accepted, or a real drop would never be delivered to the field.
      QVERIFY(enter.isAccepted());
      QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(field, &dropped);
      QCOMPARE(dialog.inputEdit()->text(), board_);
      QCOMPARE(dialog.outputEdit()->text(), QString("kept.avi"));
    }
  }

  // Regression: the feedback line naming a deeply nested output made the
  // window wider than the screen, and it could not be made narrower again.
  void aLongPathInTheFeedbackLineNeverWidensTheWindow() {
    QString folder = Path("nested");
    // Eight levels of "capture-folder-N", each 16 characters plus a slash, add 136 characters to
    // the path.
    for (int level = 0; level < 8; ++level) folder += QString("/capture-folder-%1").arg(level);
    QVERIFY(QDir().mkpath(folder));
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int width = dialog.width();
    ChooseMode(&dialog, 0);
    TypeAndLeave(dialog.inputEdit(), board_);
    TypeAndLeave(dialog.outputEdit(), folder + "/out.avi");
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(dialog.feedbackLine()->text().contains(folder + "/out.avi"));
    QCoreApplication::processEvents();
    // The width must stay as it was, and the minimum size hint must not exceed it, so the window
    // can still be made that narrow.
    QCOMPARE(dialog.width(), width);
    QVERIFY(dialog.minimumSizeHint().width() <= width);
  }

  void shiftF10OpensTheWindowMenu() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    dialog.startButton()->setFocus();
    QStringList entries;
    // The zero timer, queued before the key, runs on an event pass while the menu is open; it
    // records the entries and closes the menu so the key click can return.
    QTimer::singleShot(0, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (const QAction* action : menu->actions()) entries << action->text();
        menu->close();
      }
    });
    QTest::keyClick(&dialog, Qt::Key_F10, Qt::ShiftModifier);
    // init selected code 9, so the one entry is the English About item.
    QCOMPARE(entries, QStringList{"Ab&out RUV izadaveve ..."});
  }

  void theInformationDialogClosesWithEnterAndOpensTheHelpWithF1() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    TypeAndLeave(dialog.inputEdit(), board_);
    bool helped = false;
    bool closed = false;
    // Inside the modal info dialog, F1 must open help parented to it, so the help shows in front
    // of it, and Return must close the dialog; reject covers the case where Return did not.
    WhenModalOpens<ui::InfoDialog>([&](ui::InfoDialog* info) {
      QApplication::setActiveWindow(info);  // as the window manager does
      QTest::keyClick(info, Qt::Key_F1);
      auto* viewer = dialog.findChild<QTextBrowser*>();
      // In front of the modal dialog: a window of its own.
      helped = viewer != nullptr && viewer->isVisible() && viewer->parentWidget() == info;
      QTest::keyClick(info, Qt::Key_Return);
      closed = !info->isVisible();
      if (!closed) info->reject();
    });
    // More opens the info dialog modally, so the click returns only after the handler has run.
    QTest::mouseClick(dialog.moreButton(), Qt::LeftButton);
    QVERIFY(helped);
    QVERIFY(closed);
    // The help stays open when the dialog it was asked from closes.
    auto* stayed = dialog.findChild<QTextBrowser*>();
    QVERIFY(stayed != nullptr && stayed->isVisible() && stayed->parentWidget() == &dialog);
    // The first viewer is quit and its events are handled, so the About check below finds a fresh
    // viewer and not the one kept open.
    app.QuitHelp();
    QCoreApplication::processEvents();
    helped = false;
    WhenModalOpens<ui::AboutDialog>([&](ui::AboutDialog* about) {
      QApplication::setActiveWindow(about);
      QTest::keyClick(about, Qt::Key_F1);
      auto* viewer = dialog.findChild<QTextBrowser*>();
      helped = viewer != nullptr && viewer->isVisible() && viewer->parentWidget() == about;
      about->reject();
    });
    dialog.ShowAbout();
    QVERIFY(helped);
  }

  void controlsKeepTogetherWhenTheWindowGrows() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    // The height and width are well above the dialog's own size, so any extra room has to go
    // somewhere.
    dialog.resize(1000, 900);
    // A window manager answers the resize in its own time.
    QTRY_VERIFY(dialog.inputEdit()->width() > 600);  // the fields take the width
    QWidget* output = dialog.outputEdit()->parentWidget();
    QWidget* input = dialog.inputEdit()->parentWidget();
    // Gaps under 20 pixels between the input, the output, Start and the colour bar: the rows stay
    // together as the window grows.
    QVERIFY(output->geometry().top() - input->geometry().bottom() < 20);
    QVERIFY(dialog.startButton()->geometry().top() - output->geometry().bottom() < 20);
    QVERIFY(dialog.colourBar()->geometry().top() - dialog.startButton()->geometry().bottom() < 20);
  }

  void theIconIsSharpOnScaledScreens() {
    // A logical size of 32 at ratio 2.0 yields a 64 by 64 pixmap that still draws as 32 logical
    // pixels.
    const QPixmap icon = ui::ProgramIcon(32, 2.0);
    QCOMPARE(icon.size(), QSize(64, 64));
    QCOMPARE(icon.devicePixelRatio(), 2.0);
    ConverterApp app({});
    MainDialog dialog(&app);
    // The window icon offers 64 and 256 pixel sizes.
    QVERIFY(dialog.windowIcon().availableSizes().contains(QSize(64, 64)));
    QVERIFY(dialog.windowIcon().availableSizes().contains(QSize(256, 256)));
  }

  void helpFileOfTheCurrentLanguage() {
    ConverterApp app({});
    LanguageSetting::Current().SelectCode(7);
    // The name follows the language current at the call, not at the app's construction, as both
    // codes are selected after it.
    QVERIFY(app.HelpFileName().endsWith("/ClmlGer.hlp"));
    LanguageSetting::Current().SelectCode(12);
    QVERIFY(app.HelpFileName().endsWith("/ClmlFre.hlp"));
  }
};

QTEST_MAIN(MainDialogTest)
#include "main_dialog_test.moc"
