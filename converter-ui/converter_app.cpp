#include "converter-ui/converter_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QTranslator>
#include <QWindow>
#include <cerrno>
#include <utility>

#include "clipmill_version.h"
#include "convert/conversion_job.h"
#include "converter-ui/language_setting.h"
#include "converter-ui/main_dialog.h"
#include "riff/walk_progress.h"
#include "texts/string_table.h"

namespace ui {
namespace {

constexpr qint64 kRepaintMs = 30;

// While a conversion runs: the window keeps painting, but no input reaches
// it. Releasing Esc is remembered for the walk; its press is swallowed too,
// so it does not close the program afterwards. Closing `window` (its close
// box) is remembered for the walk to ask about, even while a box of the job
// is up.
class InputGate : public QObject {
 public:
  InputGate(QWidget* window, bool takesDrops) : window_(window), takesDrops_(takesDrops) {
    qApp->installEventFilter(this);
  }
  ~InputGate() override { qApp->removeEventFilter(this); }
  // While the gate is open (a question or an error box of the job is up),
  // input passes, so the box can be answered.
  class Opening {
   public:
    explicit Opening(InputGate* gate) : gate_(gate), wasOpen_(gate->open_) { gate_->open_ = true; }
    ~Opening() { gate_->open_ = wasOpen_; }
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;

   private:
    InputGate* gate_;
    bool wasOpen_;
  };

  bool TakeEscape() { return std::exchange(escapeReleased_, false); }
  bool TakeCloseRequest() { return std::exchange(closeRequested_, false); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && window_ != nullptr &&
        (watched == window_ || watched == static_cast<QObject*>(window_->windowHandle()))) {
      closeRequested_ = true;
      return true;
    }
    if (open_) return false;
    switch (event->type()) {
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) escapeReleased_ = true;
        return true;
      }
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::Close:
        return true;
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        // Files dropped on a running queue join it; any other drop is
        // refused, so its source is not told that it was taken.
        if (takesDrops_) return false;
        if (event->type() != QEvent::Drop) static_cast<QDropEvent*>(event)->ignore();
        return true;
      default:
        return false;
    }
  }

 private:
  QWidget* window_;
  bool takesDrops_;
  bool escapeReleased_ = false;
  bool closeRequested_ = false;
  bool open_ = false;
};

class DialogHost : public convert::JobHost {
 public:
  // `answerToAll`: a queue's answer to all its questions (1 Yes, -1 No, 0
  // none yet), or null outside a queue.
  DialogHost(QWidget* owner, QString title, InputGate* gate, int* answerToAll)
      : owner_(owner), title_(std::move(title)), gate_(gate), answerToAll_(answerToAll) {}
  const char* LoadString(int id) override {
    return texts::LoadString(id + LanguageSetting::Current().languageBase());
  }
  bool AskYesNo(const std::string& text) override {
    if (answerToAll_ != nullptr && *answerToAll_ != 0) return *answerToAll_ > 0;
    InputGate::Opening open(gate_);
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (answerToAll_ != nullptr) buttons |= QMessageBox::YesToAll | QMessageBox::NoToAll;
    const auto answer =
        QMessageBox::critical(owner_, title_, QString::fromStdString(text), buttons);
    if (answerToAll_ != nullptr && answer == QMessageBox::YesToAll) *answerToAll_ = 1;
    if (answerToAll_ != nullptr && answer == QMessageBox::NoToAll) *answerToAll_ = -1;
    return answer == QMessageBox::Yes || answer == QMessageBox::YesToAll;
  }
  // The close box was pressed during the walk: true when the user agrees
  // to stop it and close.
  bool AskToStopAndClose() {
    InputGate::Opening open(gate_);
    const QString text = QString::fromUtf8(LoadString(texts::kStopAndCloseBox));
    return QMessageBox::question(owner_, title_, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  }
  void SetWaitCursor(bool on) override {
    if (on) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  }

 private:
  QWidget* owner_;
  QString title_;
  InputGate* gate_;
  int* answerToAll_;
};

// The bar of the main dialog, Esc, and the close box as a request to stop.
class BarProgress : public riff::WalkProgress {
 public:
  BarProgress(QProgressBar* bar, InputGate* gate, DialogHost* host)
      : bar_(bar), gate_(gate), host_(host) {}
  void SetRange(uint32_t maximum) override {
    if (bar_ != nullptr) bar_->setRange(0, static_cast<int>(maximum));
  }
  void SetPosition(uint32_t position) override {
    if (bar_ != nullptr) bar_->setValue(static_cast<int>(position));
  }
  bool TakeKeyUp(int* key) override {
    // Events are handled at the first chunk and then every few milliseconds:
    // often enough to repaint, seldom enough not to slow the walk.
    if (!clock_.isValid() || clock_.elapsed() >= kRepaintMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      clock_.start();
    }
    if (gate_->TakeCloseRequest() && host_->AskToStopAndClose()) closeAgreed_ = true;
    if (!gate_->TakeEscape() && !closeAgreed_) return false;
    *key = riff::kVkEscape;
    return true;
  }
  bool closeAgreed() const { return closeAgreed_; }

 private:
  QProgressBar* bar_;
  InputGate* gate_;
  DialogHost* host_;
  QElapsedTimer clock_;
  bool closeAgreed_ = false;
};

}  // namespace

ConverterApp::ConverterApp(QStringList arguments) : arguments_(std::move(arguments)) {}

ConverterApp::~ConverterApp() {
  QuitHelp();
  if (toolkitTexts_ != nullptr) QCoreApplication::removeTranslator(toolkitTexts_);
  delete toolkitTexts_;
}

void ConverterApp::LoadToolkitTexts() {
  if (toolkitTexts_ == nullptr) {
    toolkitTexts_ = new QTranslator;
  } else {
    QCoreApplication::removeTranslator(toolkitTexts_);
  }
  const texts::LanguageEntry& language = LanguageSetting::Current().entry();
  // English needs none: the toolkit's texts are English.
  if (language.base != texts::kEnglishBase &&
      toolkitTexts_->load(QStringLiteral("qtbase_") + language.locale,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(toolkitTexts_);
  }
}

QString ConverterApp::title() const {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

int ConverterApp::RunApplication() {
  MainDialog dialog(this);
  int result = 0;
  for (;;) {
    LoadToolkitTexts();
    result = dialog.exec();
    if (result != MainDialog::kRestartResult) break;
    dialog.LoadTexts();
  }
  return result;
}

QString ConverterApp::HelpFileName() const {
  const QString stem = LanguageSetting::Current().entry().helpStem;
  if (!helpFolder_.isEmpty()) return helpFolder_ + "/" + stem + ".hlp";
  // Beside the program (the build tree), else in the installed data folder.
  const QString beside = QCoreApplication::applicationDirPath() + "/" + stem + ".hlp";
  if (QFileInfo::exists(beside)) return beside;
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" CLIPMILL_BIN_TO_HELPDIR "/" +
                         stem + ".hlp");
}

void ConverterApp::ShowHelp() {
  const QString name = HelpFileName();
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) {
    const int base = LanguageSetting::Current().languageBase();
    const std::string text =
        texts::MessageText(texts::kNoHelpFile, QDir::toNativeSeparators(name).toStdString(), base) +
        "\n\n" + texts::ReasonText(ENOENT, base);
    QMessageBox::warning(mainWindow_, title(), QString::fromStdString(text));
    return;
  }
  // In front of a modal dialog, which would otherwise keep the help behind
  // it and take its input; when that dialog closes, the help stays open.
  QWidget* modal = QApplication::activeModalWidget();
  QWidget* owner = modal != nullptr ? modal : mainWindow_;
  if (helpViewer_ != nullptr && helpViewer_->parentWidget() != owner) {
    MoveHelpTo(owner);
  }
  if (auto* dialog = qobject_cast<QDialog*>(modal)) {
    connect(
        dialog, &QDialog::finished, this, [this] { MoveHelpTo(mainWindow_); },
        Qt::SingleShotConnection);
  }
  if (helpViewer_ == nullptr) {
    helpViewer_ = new QTextBrowser(owner);
    helpViewer_->setWindowFlag(Qt::Window);
    helpViewer_->resize(560, 480);
    helpViewer_->setAttribute(Qt::WA_DeleteOnClose);
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
      auto* closing = new QShortcut(key, helpViewer_);
      connect(closing, &QShortcut::activated, helpViewer_, &QWidget::close);
    }
  }
  helpViewer_->setWindowTitle(QFileInfo(name).fileName());
  helpViewer_->setHtml(QString::fromUtf8(file.readAll()));
  helpViewer_->show();
  helpViewer_->raise();
}

void ConverterApp::MoveHelpTo(QWidget* owner) {
  if (helpViewer_ == nullptr || helpViewer_->parentWidget() == owner) return;
  const bool shown = helpViewer_->isVisible();
  const QRect place = helpViewer_->geometry();
  helpViewer_->setParent(owner, helpViewer_->windowFlags());
  helpViewer_->setGeometry(place);
  if (shown) helpViewer_->show();
}

void ConverterApp::QuitHelp() {
  if (helpViewer_ != nullptr) helpViewer_->close();
}

convert::JobResult ConverterApp::Execute(const std::string& input, const std::string& output,
                                         int mode, bool inPlace, QProgressBar* progress) {
  InputGate gate(mainWindow_, queue_.active);
  DialogHost host(mainWindow_, title(), &gate, queue_.active ? &queue_.answerToAll : nullptr);
  BarProgress bar(progress, &gate, &host);
  convert::ConversionJob job(&host, &bar);
  if (queue_.keepExisting) job.KeepExistingOutput();
  const convert::JobResult result =
      inPlace ? job.ExecuteInPlace(input, mode) : job.Execute(input, output, mode);
  // A close box pressed while a question of the job was up, with no walk
  // after it to ask about: the run is over, the window closes.
  closeRequested_ = bar.closeAgreed() || gate.TakeCloseRequest();
  return result;
}

void ConverterApp::BeginQueue(bool keepExisting) {
  queue_ = QueueSession{true, keepExisting, 0};
}

void ConverterApp::EndQueue() {
  queue_ = QueueSession{};
}

}  // namespace ui
