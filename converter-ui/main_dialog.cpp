#include "converter-ui/main_dialog.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "convert/batch_outputs.h"
#include "convert/conversion_mode.h"
#include "convert/frame_picture.h"
#include "converter-ui/about_dialog.h"
#include "converter-ui/colour_bar_widget.h"
#include "converter-ui/converter_app.h"
#include "converter-ui/elided_label.h"
#include "converter-ui/info_dialog.h"
#include "converter-ui/language_setting.h"
#include "converter-ui/picture_view.h"
#include "converter-ui/program_icon.h"
#include "converter-ui/settings.h"
#include "platform/storage/files.h"
#include "riff/avi_header_reader.h"
#include "riff/flavour_classifier.h"
#include "riff/riff_file.h"
#include "texts/file_summary.h"
#include "texts/job_texts.h"
#include "texts/string_table.h"
#include "texts/verdict_texts.h"

namespace ui {
namespace {

QString Text(int layoutId, int control) {
  return QString::fromUtf8(
      texts::DialogText(layoutId + LanguageSetting::Current().languageBase(), control));
}
QString String(int id) {
  const char* text = texts::LoadString(id + LanguageSetting::Current().languageBase());
  return text != nullptr ? QString::fromUtf8(text) : QString();
}

int Base() {
  return LanguageSetting::Current().languageBase();
}

// A path as the user sees it in the fields.
std::string Shown(const std::string& path) {
  return QDir::toNativeSeparators(QString::fromStdString(path)).toStdString();
}

QImage ToImage(const convert::Picture& picture) {
  if (picture.IsNull()) return QImage();
  return QImage(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                QImage::Format_RGB888)
      .copy();
}

// "AVI Files (*.avi)|*.avi|All Files (*.*)|*.*||" as Qt's ";;" list.
QString QtFilter(const QString& filter) {
  const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    if (!description.contains('(')) description += " (" + parts[i + 1] + ")";
    out << description;
  }
  return out.join(";;");
}

// Reads a folder setting and makes it current.
void EnterStoredFolder(const RegistryValue& setting) {
  if (const auto folder = setting.LoadText(Settings::kLongestFolder)) {
    QDir::setCurrent(QString::fromStdString(*folder));
  }
}

}  // namespace

MainDialog::MainDialog(ConverterApp* app) : app_(app) {
  app_->SetMainWindow(this);
  BuildControls();
  LoadTexts();
  setAcceptDrops(true);
  setSizeGripEnabled(true);
  setWindowIcon(ProgramIconSet());
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, &MainDialog::ShowHelp);
  connect(inputEdit_, &QLineEdit::editingFinished, this, &MainDialog::InputNameEdited);
  connect(outputEdit_, &QLineEdit::editingFinished, this, &MainDialog::OutputNameEdited);
  connect(browseInput_, &QPushButton::clicked, this, &MainDialog::BrowseInput);
  connect(browseOutput_, &QPushButton::clicked, this, &MainDialog::BrowseOutput);
  connect(moreButton_, &QPushButton::clicked, this, &MainDialog::ShowFileInfo);
  connect(useInputBox_, &QCheckBox::clicked, this, &MainDialog::ToggleUseInput);
  connect(modeList_, QOverload<int>::of(&QComboBox::activated), this, &MainDialog::ModeChosen);
  connect(startButton_, &QPushButton::clicked, this, &MainDialog::StartConversion);
  connect(progressBar_, &QProgressBar::valueChanged, this, &MainDialog::ShowProgressFigures);
  connect(picture_, &PictureView::activated, this, &MainDialog::ShowPictureAtFullSize);
  // Shift+F10 opens the menu the Menu key opens, where the focus is.
  auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  connect(menuKey, &QShortcut::activated, this, &MainDialog::OpenMenuByKeyboard);
}

MainDialog::~MainDialog() {
  if (app_->mainWindow() == this) app_->SetMainWindow(nullptr);
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void MainDialog::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  inputGroup_ = new QGroupBox(this);
  auto* inputLayout = new QVBoxLayout(inputGroup_);
  auto* inputRow = new QHBoxLayout;
  inputEdit_ = new QLineEdit(inputGroup_);
  browseInput_ = new QPushButton(inputGroup_);
  browseInput_->setAutoDefault(false);
  inputRow->addWidget(inputEdit_, 1);
  inputRow->addWidget(browseInput_);
  inputLayout->addLayout(inputRow);
  auto* summaryRow = new QHBoxLayout;
  auto* lines = new QVBoxLayout;
  for (QLabel*& line : summary_) {
    line = new QLabel(inputGroup_);
    line->setMinimumWidth(340);
    lines->addWidget(line);
  }
  lines->addStretch(1);
  moreButton_ = new QPushButton(inputGroup_);
  moreButton_->setAutoDefault(false);
  lines->addWidget(moreButton_, 0, Qt::AlignLeft);
  picture_ = new PictureView(inputGroup_);
  summaryRow->addLayout(lines, 1);
  summaryRow->addWidget(picture_, 1);
  inputLayout->addLayout(summaryRow, 1);
  // Extra room goes to the picture, so the other controls keep together
  // when the window grows; the fields grow with its width.
  layout->addWidget(inputGroup_, 1);
  queue_ = new QTreeWidget(this);
  queue_->setColumnCount(4);
  queue_->setRootIsDecorated(false);
  queue_->setUniformRowHeights(true);
  queue_->hide();
  layout->addWidget(queue_, 1);

  outputGroup_ = new QGroupBox(this);
  auto* outputLayout = new QVBoxLayout(outputGroup_);
  useInputBox_ = new QCheckBox(outputGroup_);
  outputLayout->addWidget(useInputBox_);
  auto* outputRow = new QHBoxLayout;
  outputEdit_ = new QLineEdit(outputGroup_);
  browseOutput_ = new QPushButton(outputGroup_);
  browseOutput_->setAutoDefault(false);
  outputRow->addWidget(outputEdit_, 1);
  outputRow->addWidget(browseOutput_);
  outputLayout->addLayout(outputRow);
  layout->addWidget(outputGroup_);

  auto* startRow = new QHBoxLayout;
  modeList_ = new QComboBox(this);
  QFont fixed("Monospace");
  fixed.setStyleHint(QFont::TypeWriter);
  modeList_->setFont(fixed);  // the mode texts line up by their blanks
  startButton_ = new QPushButton(this);
  startButton_->setDefault(true);
  icon_ = new QLabel(this);
  icon_->setPixmap(ProgramIcon(32, qApp->devicePixelRatio()));
  icon_->installEventFilter(this);
  startRow->addWidget(modeList_, 1);
  startRow->addWidget(startButton_);
  startRow->addWidget(icon_);
  layout->addLayout(startRow);

  colourBar_ = new ColourBar(this);
  colourBar_->setFixedHeight(8);
  progressBar_ = new QProgressBar(this);
  progressBar_->setTextVisible(false);
  progressBar_->setFixedHeight(8);
  progressBar_->hide();
  progressFigures_ = new QLabel(this);
  progressFigures_->hide();
  layout->addWidget(colourBar_);
  auto* progressRow = new QHBoxLayout;
  progressRow->addWidget(progressBar_, 1);
  progressRow->addWidget(progressFigures_);
  layout->addLayout(progressRow);
  // The line may name a long path: it elides, the window never grows for it.
  feedback_ = new ElidedLabel(this);
  layout->addWidget(feedback_);
  inputEdit_->installEventFilter(this);
  outputEdit_->installEventFilter(this);
  setTabOrder(inputEdit_, browseInput_);
}

void MainDialog::LoadTexts() {
  setWindowTitle(Text(texts::kMainLayout, texts::kCaption));
  inputGroup_->setTitle(Text(texts::kMainLayout, texts::kInputGroup));
  browseInput_->setText(Text(texts::kMainLayout, 1002));
  moreButton_->setText(Text(texts::kMainLayout, 1004));
  outputGroup_->setTitle(Text(texts::kMainLayout, texts::kOutputGroup));
  useInputBox_->setText(Text(texts::kMainLayout, 1008));
  browseOutput_->setText(Text(texts::kMainLayout, 1005));
  startButton_->setText(Text(texts::kMainLayout, 1000));
  queue_->setHeaderLabels({String(texts::kQueueFileColumn), String(texts::kQueueFlavourColumn),
                           String(texts::kQueueFramesColumn), String(texts::kQueueStateColumn)});
  icon_->setToolTip(String(texts::kAboutMenuText).remove('&'));
}

void MainDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A restored window shows again: its state, a running conversion
  // included, stays as it is.
  if (initialised_) return;
  initialised_ = true;
  Initialise();
}

void MainDialog::setVisible(bool visible) {
  if (visible && !initialised_ && !isVisible()) RestorePlacement();
  QDialog::setVisible(visible);
}

void MainDialog::RestorePlacement() {
  const auto text = Settings::Placement().LoadText(Settings::kLongestPlacement);
  const auto place = text ? WindowPlacement::FromText(*text) : std::nullopt;
  if (!place) return;
  QRect rect(place->x, place->y, place->width, place->height);
  const QScreen* screen = QGuiApplication::screenAt(rect.center());
  if (screen == nullptr) return;  // the screen it was on is gone
  rect.setSize(rect.size().boundedTo(screen->availableGeometry().size()));
  setGeometry(rect);
  if (place->maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

void MainDialog::StorePlacement() const {
  if (!isVisible()) return;
  const bool maximised = isMaximized();
  const QRect rect = maximised ? normalGeometry() : geometry();
  Settings::Placement().StoreText(
      WindowPlacement{rect.x(), rect.y(), rect.width(), rect.height(), maximised}.ToText());
}

void MainDialog::ShowHelp() {
  app_->ShowHelp();
}

void MainDialog::Initialise() {
  // The fields are put back into the controls, then taken over afresh.
  inputEdit_->setText(QString::fromStdString(inputName_));
  outputEdit_->setText(QString::fromStdString(outputName_));
  inputName_.clear();
  inputShown_.clear();
  outputName_.clear();
  useInputFile_ = !useInputFile_;
  ToggleUseInput();
  modeIndex_ = static_cast<int>(Settings::Mode().LoadNumber().value_or(0));
  modeList_->clear();
  for (const convert::ModeInfo& entry : convert::kModes) {
    modeList_->addItem(String(texts::kModeText + entry.number()));
  }
  modeList_->setCurrentIndex(convert::ModeByNumber(modeIndex_) != nullptr ? modeIndex_ : -1);
  if (!argumentsTaken_) {
    // Switches ("-x", or "/x" as long as it is no path) are ignored but take a
    // position. Position 0 is the input, 1 the output. Absolute paths start
    // with "/" here, so a "/" parameter that names a path is a file name.
    // "--" takes no position and ends the switches: what follows are names.
    int position = 0;
    bool switchesEnded = false;
    for (const QString& argument : app_->arguments()) {
      if (!switchesEnded && argument == "--") {
        switchesEnded = true;
        continue;
      }
      const bool isSwitch =
          !switchesEnded &&
          (argument.startsWith('-') || (argument.startsWith('/') && argument.indexOf('/', 1) < 0 &&
                                        !QFileInfo::exists(argument)));
      if (!isSwitch && position == 0) inputEdit_->setText(argument);
      if (!isSwitch && position == 1) outputEdit_->setText(argument);
      ++position;
    }
    argumentsTaken_ = true;
  }
  // A fresh layout shows no summary until the input is taken over.
  for (QLabel* line : summary_) line->clear();
  moreButton_->setEnabled(false);
  SetFeedback(QString());
  InputNameEdited();
  OutputNameEdited();
  ModeChosen();
  progressBar_->hide();
  colourBar_->show();
  inputEdit_->setFocus();
}

bool MainDialog::AcceptInputName(const std::string& text) {
  return text.empty() || convert::InputError(text) == 0;
}

void MainDialog::InputNameEdited() {
  // What the summary shows follows the last name typed, which may be a
  // refused one: the accepted name alone would not tell that it changed.
  const std::string text = inputEdit_->text().toStdString();
  if (text == inputShown_) return;
  inputShown_ = text;
  if (!text.empty()) SetQueue({});  // a name of its own replaces the queue
  SetFeedback(QString());
  const bool ok = AcceptInputName(text);
  if (ok) inputName_ = text;
  UpdateSummary(ok);
  ShowPictureOf(ok ? inputName_ : std::string());
}

void MainDialog::UpdateSummary(bool valid) {
  const texts::SummaryLines lines = texts::SummarizeInput(inputName_, valid, Base());
  for (int i = 0; i < 3; ++i) summary_[i]->setText(QString::fromUtf8(lines.line[i].c_str()));
  // "&more ..." only where the information dialog has something to show.
  moreButton_->setEnabled(valid && lines.detailsAvailable);
}

void MainDialog::OutputNameEdited() {
  const std::string text = outputEdit_->text().toStdString();
  if (text == outputName_) return;
  outputName_ = text;
  SetFeedback(QString());
}

void MainDialog::ToggleUseInput() {
  useInputFile_ = !useInputFile_;
  useInputBox_->setChecked(useInputFile_);
  UpdateOutputControls();
  SetFeedback(QString());
}

void MainDialog::ModeChosen() {
  modeIndex_ = modeList_->currentIndex();
  useInputBox_->setEnabled(!convert::ModeWritesText(modeIndex_));
  UpdateOutputControls();
  SetFeedback(QString());
}

void MainDialog::UpdateOutputControls() {
  const bool usable = !useInputFile_ || convert::ModeWritesText(modeIndex_);
  outputEdit_->setEnabled(usable);
  browseOutput_->setEnabled(usable);
}

void MainDialog::SetFeedback(const QString& text) {
  feedback_->SetFullText(text);
  feedback_->setVisible(!text.isEmpty());
}

void MainDialog::ShowPictureOf(const std::string& name) {
  const unsigned request = ++pictureRequest_;
  if (name.empty()) {
    SetPicture(QImage(), QString());
    return;
  }
  const QString fileName = QFileInfo(QString::fromStdString(name)).fileName();
  auto* watcher = new QFutureWatcher<QImage>(this);
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, request, fileName] {
    if (request == pictureRequest_) SetPicture(watcher->result(), fileName);
    watcher->deleteLater();
  });
  watcher->setFuture(
      QtConcurrent::run([name] { return ToImage(convert::FirstFramePicture(name)); }));
}

void MainDialog::SetPicture(const QImage& image, const QString& name) {
  picture_->SetImage(image);
  pictureName_ = name;
}

void MainDialog::ShowPictureAtFullSize() {
  const QImage& image = picture_->image();
  if (image.isNull()) return;
  // One pixel of the frame on one pixel of the screen, so that the lines of
  // the two fields (and a wrong field order's combing) can be seen.
  auto* window = new QScrollArea(this);
  window->setWindowFlag(Qt::Window);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(pictureName_);
  window->setAlignment(Qt::AlignCenter);
  const qreal ratio = window->devicePixelRatioF();
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(ratio);
  auto* view = new QLabel(window);
  view->setPixmap(pixmap);
  window->setWidget(view);
  for (const QKeySequence& key :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* closing = new QShortcut(key, window);
    connect(closing, &QShortcut::activated, window, &QWidget::close);
  }
  const QSize frame(2 * window->frameWidth(), 2 * window->frameWidth());
  QSize size = pixmap.deviceIndependentSize().toSize() + frame;
  if (const QScreen* shown = screen())
    size = size.boundedTo(shown->availableGeometry().size() * 9 / 10);
  window->resize(size);
  window->show();
}

void MainDialog::BrowseInput() {
  EnterStoredFolder(Settings::LastDirectory());
  const QStringList chosenFiles = QFileDialog::getOpenFileNames(
      this, QString(), QString::fromStdString(inputName_), QtFilter(String(texts::kAviFilter)));
  if (chosenFiles.size() > 1) {
    Settings::LastDirectory().StoreText(
        QFileInfo(chosenFiles.first()).absolutePath().toStdString());
    SetQueue(chosenFiles);
    return;
  }
  const QString chosen = chosenFiles.value(0);
  if (!chosen.isEmpty()) {
    inputEdit_->setText(QDir::toNativeSeparators(chosen));
    const QString folder = QFileInfo(chosen).absolutePath();
    QDir::setCurrent(folder);
    Settings::LastDirectory().StoreText(folder.toStdString());
  }
  InputNameEdited();
}

void MainDialog::BrowseOutput() {
  if (useInputFile_ && !convert::ModeWritesText(modeIndex_)) return;
  EnterStoredFolder(Settings::LastOutputDir());
  const bool text = convert::ModeWritesText(modeIndex_);
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QtFilter(String(text ? texts::kTextFilter : texts::kAviFilter)));
  dialog.setDefaultSuffix(text ? "txt" : "avi");
  dialog.setDirectory(QDir::current());
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    const QString chosen = dialog.selectedFiles().first();
    outputEdit_->setText(QDir::toNativeSeparators(chosen));
    const QString folder = QFileInfo(chosen).absolutePath();
    QDir::setCurrent(folder);
    Settings::LastOutputDir().StoreText(folder.toStdString());
  }
  OutputNameEdited();
}

void MainDialog::ShowFileInfo() {
  InfoDialog info(inputName_, this);
  info.Run();
}

std::unique_ptr<QMenu> MainDialog::BuildWindowMenu() {
  auto menu = std::make_unique<QMenu>(this);
  const QString entry = String(texts::kAboutMenuText);
  if (!entry.isEmpty()) menu->addAction(entry, this, &MainDialog::ShowAbout);
  return menu;
}

void MainDialog::OpenMenuByKeyboard() {
  QWidget* target = focusWidget() != nullptr ? focusWidget() : this;
  const QPoint at = target->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
  QCoreApplication::sendEvent(target, &event);
}

void MainDialog::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu = BuildWindowMenu();
  if (!menu->isEmpty()) menu->exec(event->globalPos());
}

void MainDialog::ShowAbout() {
  AboutDialog about(this);
  about.exec();
}

void MainDialog::Restart() {
  done(kRestartResult);
}

void MainDialog::done(int result) {
  initialised_ = false;  // the next opening (a restart) starts afresh
  Settings::Mode().StoreNumber(static_cast<uint32_t>(modeIndex_));
  StorePlacement();
  app_->QuitHelp();
  QDialog::done(result);
}

void MainDialog::StartConversion() {
  SetFeedback(QString());
  InputNameEdited();
  OutputNameEdited();
  if (queue_->topLevelItemCount() > 0) {
    RunQueue();
    return;
  }
  // Start acts on the file the field names now, never on a name accepted
  // earlier: the job judges it, and a refused or vanished file is reported.
  const std::string input = inputEdit_->text().toStdString();
  if (input.empty()) {
    inputEdit_->setFocus();
    return;
  }
  // The text mode never replaces its input, whatever the box says.
  const bool inPlace = useInputFile_ && !convert::ModeWritesText(modeIndex_);
  if (!inPlace && outputName_.empty()) {
    outputEdit_->setFocus();
    return;
  }
  colourBar_->hide();
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->show();
  // In place, the output is the input itself: the job writes beside it and
  // replaces it only with a complete conversion of what is still there.
  const std::string output = inPlace ? input : outputName_;
  runInputBytes_ = QFileInfo(QString::fromStdString(input)).size();
  runClock_.start();
  SetConverting(true);
  const convert::JobResult result = app_->Execute(input, output, modeIndex_, inPlace, progressBar_);
  SetConverting(false);
  if (result.written()) {
    // The bar shows the finished work before it gives way.
    progressBar_->setValue(progressBar_->maximum());
    progressBar_->repaint();
    inputEdit_->clear();
    InputNameEdited();
    outputEdit_->clear();
    OutputNameEdited();
  }
  progressBar_->hide();
  colourBar_->show();
  ReportConversion(result, input, output);
  if (app_->closeRequested()) {
    reject();
    return;
  }
  // A long run ends while the user works elsewhere: the window asks for
  // attention, and its feedback line says how the run ended.
  if (!isActiveWindow()) QApplication::alert(this);
}

namespace {
enum QueueColumn { kFileColumn, kFlavourColumn, kFramesColumn, kStateColumn };

QString FlavourCode(const std::string& name) {
  riff::FlavourClassifier classifier;
  switch (classifier.Classify(name) & riff::FlavourClassifier::kFlavourMask) {
    case riff::FlavourClassifier::kFlavourQx62:
      return "AVIQX62";
    case riff::FlavourClassifier::kFlavourQx63:
      return "AVI";
    case riff::FlavourClassifier::kFlavourWave:
      return "WAVE";
    default:
      return "?";
  }
}
}  // namespace

void MainDialog::SetQueue(const QStringList& names) {
  queue_->clear();
  queue_->setVisible(!names.isEmpty());
  if (names.isEmpty()) return;
  for (const QString& name : names) {
    const std::string path = name.toStdString();
    riff::AviHeaderReader reader;
    const bool read = reader.Read(path);
    auto* item = new QTreeWidgetItem(
        queue_, {QFileInfo(name).fileName(), FlavourCode(path),
                 read ? QString::number(reader.mainHeader.dwTotalFrames) : QString(),
                 String(texts::kQueueWaiting)});
    item->setData(kFileColumn, Qt::UserRole, name);
    item->setToolTip(kFileColumn, QDir::toNativeSeparators(name));
  }
  for (int column = 0; column < queue_->columnCount(); ++column) {
    queue_->resizeColumnToContents(column);
  }
  inputEdit_->clear();
  inputShown_.clear();
  inputName_.clear();
  UpdateSummary(true);
  ShowPictureOf(std::string());
  SetFeedback(QString());
}

void MainDialog::RunQueue() {
  const bool inPlace = useInputFile_ && !convert::ModeWritesText(modeIndex_);
  if (!inPlace && outputName_.empty()) {
    outputEdit_->setFocus();
    return;
  }
  const int base = Base();
  std::vector<std::string> inputs;
  for (int i = 0; i < queue_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = queue_->topLevelItem(i);
    inputs.push_back(item->data(kFileColumn, Qt::UserRole).toString().toStdString());
    item->setText(kStateColumn, String(texts::kQueueWaiting));
  }
  const convert::BatchPlan plan = convert::PlanBatch(inputs, std::nullopt, inPlace, outputName_,
                                                     convert::ModeWritesText(modeIndex_));
  std::vector<bool> runs(inputs.size(), true);
  for (const convert::OutputClash& clash : plan.clashes) {
    runs[clash.second] = false;
    queue_->topLevelItem(static_cast<int>(clash.second))
        ->setText(kStateColumn, QString::fromStdString(texts::MessageText(
                                    texts::kQueueSameOutput, Shown(inputs[clash.first]), base)));
  }
  colourBar_->hide();
  progressBar_->show();
  SetConverting(true);
  texts::VerdictTally tally;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!runs[i]) {
      tally.Add(convert::Verdict::kRefused);
      continue;
    }
    QTreeWidgetItem* item = queue_->topLevelItem(static_cast<int>(i));
    item->setText(kStateColumn, String(texts::kQueueConverting));
    queue_->scrollToItem(item);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    runInputBytes_ = static_cast<int64_t>(plan.sizes[i]);
    runClock_.start();
    const convert::JobResult result =
        app_->Execute(inputs[i], plan.outputs[i], modeIndex_, inPlace, progressBar_);
    tally.Add(result.verdict);
    const QString state = QString::fromStdString(
        texts::QueueStateText(result, Shown(inputs[i]), Shown(plan.outputs[i]), base));
    item->setText(kStateColumn, state);
    item->setToolTip(kStateColumn, state);
    if (result.verdict == convert::Verdict::kCancelled || app_->closeRequested()) {
      // The files after it are not run: counted among the files, not converted.
      for (size_t rest = i + 1; rest < inputs.size(); ++rest)
        tally.Add(convert::Verdict::kCancelled);
      break;
    }
  }
  SetConverting(false);
  progressBar_->hide();
  colourBar_->show();
  queue_->resizeColumnToContents(kStateColumn);
  if (app_->closeRequested()) {
    reject();
    return;
  }
  // The counts, as clipmill-cli's last line says them; the rows name the files.
  const texts::JobKind kind =
      convert::ModeWritesText(modeIndex_) ? texts::JobKind::kMap : texts::JobKind::kConvert;
  SetFeedback(QString::fromStdString(texts::CountsLine(tally, kind, "", base)));
  if (!isActiveWindow()) QApplication::alert(this);
}

void MainDialog::ShowProgressFigures() {
  const QString caption = Text(texts::kMainLayout, texts::kCaption);
  if (!converting_) {
    setWindowTitle(caption);
    return;
  }
  const int maximum = progressBar_->maximum() - progressBar_->minimum();
  const double done =
      maximum > 0 ? double(progressBar_->value() - progressBar_->minimum()) / maximum : 0;
  const auto doneBytes = static_cast<int64_t>(done * static_cast<double>(runInputBytes_));
  // The time left is estimated from the pace so far, once there is one.
  constexpr qint64 kFirstEstimateMs = 1000;
  const qint64 elapsed = runClock_.elapsed();
  const int64_t secondsLeft =
      done > 0 && elapsed >= kFirstEstimateMs
          ? static_cast<int64_t>(static_cast<double>(elapsed) * (1 - done) / done / 1000)
          : -1;
  progressFigures_->setText(QString::fromStdString(
      texts::ProgressFigures(doneBytes, runInputBytes_, secondsLeft, Base())));
  if (isMinimized()) {
    const char* format = texts::LoadString(texts::kProgressCaption + Base());
    setWindowTitle(QString::fromStdString(
        texts::FormatText(format, static_cast<int>(done * 100), caption.toUtf8().constData())));
  } else {
    setWindowTitle(caption);
  }
}

void MainDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && converting_) ShowProgressFigures();
}

void MainDialog::SetConverting(bool converting) {
  converting_ = converting;
  if (converting) focusBeforeConverting_ = focusWidget();
  progressFigures_->setVisible(converting);
  ShowProgressFigures();
  for (QWidget* control : {static_cast<QWidget*>(inputGroup_), static_cast<QWidget*>(outputGroup_),
                           static_cast<QWidget*>(modeList_), static_cast<QWidget*>(startButton_),
                           static_cast<QWidget*>(icon_)}) {
    control->setEnabled(!converting);
  }
  if (!converting && focusBeforeConverting_ != nullptr) focusBeforeConverting_->setFocus();
}

void MainDialog::ShowMessage(const std::string& text, bool warning) {
  QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Critical, app_->title(),
                  QString::fromStdString(text), QMessageBox::Ok, this);
  box.exec();
}

void MainDialog::ReportConversion(const convert::JobResult& result, const std::string& input,
                                  const std::string& output) {
  const int base = Base();
  const std::string box = texts::BoxText(result, Shown(input), Shown(output), base);
  if (result.written()) {
    // A damaged or cut-off input is said in a warning.
    if (!box.empty()) ShowMessage(box, true);
    if (convert::ModeWritesText(modeIndex_)) {
      SetFeedback(
          QString::fromStdString(texts::MessageText(texts::kMapWrittenLine, Shown(output), base)));
      return;
    }
    riff::AviHeaderReader reader;
    reader.Read(output);
    const char* format = texts::LoadString(texts::kWrittenLine + base);
    SetFeedback(QString::fromStdString(
        texts::FormatText(format != nullptr ? format : "%s (%d)", Shown(output).c_str(),
                          static_cast<int>(reader.mainHeader.dwTotalFrames))));
    ShowPictureOf(output);
    return;
  }
  if (result.verdict == convert::Verdict::kCancelled) {
    SetFeedback(String(texts::kStoppedLine));
    return;
  }
  if (result.failure == convert::JobFailure::kNone) return;  // declined: the user said No
  if (box.empty()) {
    // A refusal said in the feedback line.
    SetFeedback(QString::fromStdString(
        texts::JobFailureMessage(result, Shown(input), Shown(output), base)));
    return;
  }
  ShowMessage(box, false);
  switch (result.failure) {
    case convert::JobFailure::kCannotOpenInput:
      UpdateSummary(false);
      inputEdit_->setFocus();
      break;
    case convert::JobFailure::kUnusableDestination:
    case convert::JobFailure::kOutputIsInput:
    case convert::JobFailure::kMapOverInput:
      outputEdit_->setFocus();
      break;
    default:
      break;
  }
}

void MainDialog::FilesDropped(const QStringList& names) {
  if (names.size() > 1) {
    SetQueue(names);
    return;
  }
  if (names.isEmpty() || names.first().isEmpty()) return;
  inputEdit_->setText(QDir::toNativeSeparators(names.first()).left(255));
  InputNameEdited();
}

QStringList MainDialog::DroppedFiles(const QDropEvent* event) {
  QStringList names;
  // File names win over any text the same drop carries.
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) names << url.toLocalFile();
  }
  return names;
}

void MainDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFiles(event).isEmpty()) event->acceptProposedAction();
}

void MainDialog::dropEvent(QDropEvent* event) {
  const QStringList names = DroppedFiles(event);
  if (names.isEmpty()) return;
  event->acceptProposedAction();
  FilesDropped(names);
}

bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
  // Files dropped on a field are the dialog's drop; a field takes only text.
  if (watched == inputEdit_ || watched == outputEdit_) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DroppedFiles(drag).isEmpty()) break;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (DroppedFiles(drop).isEmpty()) break;
        dropEvent(drop);
        return true;
      }
      default:
        break;
    }
  }
  if (watched == icon_ && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    ShowAbout();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace ui
