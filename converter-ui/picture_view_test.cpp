// The picture of the input's first frame in the main dialog and at its full
// size, on the offscreen platform.
#include "converter-ui/ui_test_fixture.h"

class PictureViewTest : public UiTestFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { MakeFixtures(); }

  void init() { LanguageSetting::Current().SelectCode(9); }

  void thePictureShowsTheFirstFrameWovenFromItsFields() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    TypeAndLeave(dialog.inputEdit(), board_);
    QTRY_VERIFY(!dialog.picture().isNull());
    QCOMPARE(dialog.picture().size(), QSize(320, 480));
    QVERIFY(!dialog.pictureLabel()->pixmap().isNull());
    TypeAndLeave(dialog.inputEdit(), wave_);
    QTRY_VERIFY(dialog.picture().isNull());
  }

  void thePictureGrowsWithTheWindowAndOpensAtFullSize() {
    ConverterApp app({});
    MainDialog dialog(&app);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    TypeAndLeave(dialog.inputEdit(), board_);
    QTRY_VERIFY(!dialog.pictureLabel()->pixmap().isNull());
    dialog.windowHandle()->setGeometry(QRect(QPoint(0, 0), dialog.minimumSizeHint()));
    QTRY_COMPARE(dialog.size(), dialog.minimumSizeHint());
    const QSizeF small = dialog.pictureLabel()->pixmap().deviceIndependentSize();
    dialog.windowHandle()->setGeometry(QRect(0, 0, 780, 580));
    QTRY_VERIFY2(
        dialog.pictureLabel()->pixmap().deviceIndependentSize().height() > small.height() * 1.5,
        qPrintable(QString("%1 then %2")
                       .arg(small.height())
                       .arg(dialog.pictureLabel()->pixmap().deviceIndependentSize().height())));
    const QSizeF large = dialog.pictureLabel()->pixmap().deviceIndependentSize();
    QVERIFY(qAbs(large.width() / large.height() - 320.0 / 480.0) < 0.02);  // not stretched
    // By the keyboard: the picture comes after the input's Browse button and
    // before "&more ...", which "use input file" follows; Enter opens it at
    // one pixel per pixel, Esc closes that window; a click opens it too.
    QApplication::setActiveWindow(&dialog);
    QPushButton* browse = dialog.findChildren<QPushButton*>().at(0);
    browse->setFocus();
    QTest::keyClick(browse, Qt::Key_Tab);
    QVERIFY(dialog.pictureLabel()->hasFocus());
    QTest::keyClick(dialog.pictureLabel(), Qt::Key_Tab);
    QVERIFY(dialog.moreButton()->hasFocus());
    QTest::keyClick(dialog.moreButton(), Qt::Key_Tab);
    QVERIFY(dialog.useInputBox()->hasFocus());
    QVERIFY(dialog.findChild<QScrollArea*>() == nullptr);  // Tab opened nothing
    dialog.pictureLabel()->setFocus();
    QTest::keyClick(dialog.pictureLabel(), Qt::Key_Return);
    QPointer<QScrollArea> full = dialog.findChild<QScrollArea*>();
    QVERIFY(full != nullptr && full->isVisible());
    auto* shown = qobject_cast<QLabel*>(full->widget());
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->pixmap().size(), QSize(320, 480) * full->devicePixelRatio());
    QApplication::setActiveWindow(full);
    QTest::keyClick(full.data(), Qt::Key_Escape);
    QTRY_VERIFY(full == nullptr);
    QTest::mouseClick(dialog.pictureLabel(), Qt::LeftButton);
    QTRY_VERIFY(dialog.findChild<QScrollArea*>() != nullptr);
  }
};

QTEST_MAIN(PictureViewTest)
#include "picture_view_test.moc"
