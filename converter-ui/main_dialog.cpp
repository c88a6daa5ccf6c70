/*
 * The converter's main window. It collects an input name (typed, browsed or dropped), an output
 * name, a mode and a queue of files, and shows a summary and first-frame picture of the input. The
 * constructor builds the controls and texts and wires the signals. The first showEvent runs
 * Initialise, which puts the name fields back into the edits, reads the stored mode and, once, the
 * command line, then replays the edit handlers so all derived state comes from the controls. done
 * stores mode and placement and clears initialised_, so the next showing starts afresh. The
 * handlers compare each name with the last text seen, so a repeated editingFinished changes
 * nothing.
 */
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
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "convert/conversion_mode.h"
#include "converter-ui/about_dialog.h"
#include "converter-ui/command_line.h"
#include "converter-ui/conversion_queue.h"
#include "converter-ui/converter_app.h"
#include "converter-ui/elided_label.h"
#include "converter-ui/info_dialog.h"
#include "converter-ui/language_setting.h"
#include "converter-ui/picture_view.h"
#include "converter-ui/program_icon.h"
#include "converter-ui/progress_strip.h"
#include "converter-ui/settings.h"
#include "converter-ui/ui_texts.h"
#include "platform/storage/files.h"
#include "riff/avi_header_reader.h"
#include "riff/riff_file.h"
#include "texts/file_summary.h"
#include "texts/job_texts.h"
#include "texts/string_table.h"
#include "texts/verdict_texts.h"

namespace ui {
namespace {

// "AVI Files (*.avi)|*.avi|All Files (*.*)|*.*||" as Qt's ";;" list.
QString QtFilter(const QString& filter) {
  // SkipEmptyParts drops the empties from the trailing "||", leaving description and pattern
  // pairs. The list above gives "AVI Files (*.avi);;All Files (*.*)". A description without "("
  // gets its pattern appended, and an unpaired last part is dropped.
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
  // With no stored folder, the current directory stays as it is.
  if (const auto folder = setting.LoadText(Settings::kLongestFolder)) {
    QDir::setCurrent(QString::fromStdString(*folder));
  }
}

}  // namespace

MainDialog::MainDialog(ConverterApp* app) : app_(app) {
  // Registered before any child exists; the destructor unregisters only if app_ still points here.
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
  // activated, unlike currentIndexChanged, fires only on a user choice, so Initialise calls
  // ModeChosen itself after setCurrentIndex.
  connect(modeList_, QOverload<int>::of(&QComboBox::activated), this, &MainDialog::ModeChosen);
  connect(startButton_, &QPushButton::clicked, this, &MainDialog::StartConversion);
  connect(progress_, &ProgressStrip::advanced, this, &MainDialog::ShowProgressTitle);
  connect(picture_, &PictureView::activated, picture_, &PictureView::ShowAtFullSize);
  // Shift+F10 opens the menu the Menu key opens, where the focus is.
  auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  connect(menuKey, &QShortcut::activated, this, &MainDialog::OpenMenuByKeyboard);
}

MainDialog::~MainDialog() {
  if (app_->mainWindow() == this) app_->SetMainWindow(nullptr);
  // Cuts every child's connections to this dialog, so no signal sent while the children are torn
  // down reaches a half-destroyed MainDialog.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void MainDialog::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  inputGroup_ = new QGroupBox(this);
  auto* inputLayout = new QVBoxLayout(inputGroup_);
  auto* inputRow = new QHBoxLayout;
  inputEdit_ = new QLineEdit(inputGroup_);
  browseInput_ = new QPushButton(inputGroup_);
  // Without autoDefault a focused Browse button does not take over Enter, so Enter stays with the
  // default Start button.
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
  queue_ = new ConversionQueue(this);
  connect(queue_, &QTreeWidget::currentItemChanged, this, &MainDialog::ShowQueueRow);
  // Choosing a queue row shows that file's summary, and the queue's run request calls RunQueue
  // with true.
  connect(queue_, &ConversionQueue::runSelectedAsked, this, [this] { RunQueue(true); });
  connect(queue_, &ConversionQueue::fileStopped, this,
          [this] { SetFeedback(UiString(texts::kQueueEscAgain)); });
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
  // As the default button, Start is pressed by Enter in either line edit.
  startButton_->setDefault(true);
  icon_ = new QLabel(this);
  icon_->setPixmap(ProgramIcon(32, qApp->devicePixelRatio()));
  // eventFilter turns a left click on this icon into the About dialog.
  icon_->installEventFilter(this);
  startRow->addWidget(modeList_, 1);
  startRow->addWidget(startButton_);
  startRow->addWidget(icon_);
  layout->addLayout(startRow);

  progress_ = new ProgressStrip(this);
  layout->addWidget(progress_);
  // The line may name a long path: it elides, the window never grows for it.
  feedback_ = new ElidedLabel(this);
  // Its room stays when it is empty, so Start and the fields above never
  // move when it comes and goes.
  QSizePolicy keepRoom = feedback_->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  feedback_->setSizePolicy(keepRoom);
  layout->addWidget(feedback_);
  // With these filters, file drops on the fields reach the dialog's own drop handling, as
  // eventFilter shows.
  inputEdit_->installEventFilter(this);
  outputEdit_->installEventFilter(this);
  // The picture belongs to the input: after its Browse button, before
  // "&more ...", which "use input file" follows.
  setTabOrder(inputEdit_, browseInput_);
  setTabOrder(browseInput_, picture_);
  setTabOrder(picture_, moreButton_);
  setTabOrder(moreButton_, useInputBox_);
}

void MainDialog::LoadTexts() {
  setWindowTitle(LayoutText(texts::kMainLayout, texts::kCaption));
  inputGroup_->setTitle(LayoutText(texts::kMainLayout, texts::kInputGroup));
  browseInput_->setText(LayoutText(texts::kMainLayout, 1002));
  moreButton_->setText(LayoutText(texts::kMainLayout, 1004));
  outputGroup_->setTitle(LayoutText(texts::kMainLayout, texts::kOutputGroup));
  useInputBox_->setText(LayoutText(texts::kMainLayout, 1008));
  browseOutput_->setText(LayoutText(texts::kMainLayout, 1005));
  startButton_->setText(LayoutText(texts::kMainLayout, 1000));
  queue_->LoadTexts();
  // The menu text carries an "&" mnemonic, which a tool tip would show literally, so it is
  // removed.
  icon_->setToolTip(UiString(texts::kAboutMenuText).remove('&'));
}

void MainDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A restored window shows again: its state, a running conversion
  // included, stays as it is.
  if (initialised_) return;
  // Set before Initialise, so a show event raised during it returns at once.
  initialised_ = true;
  Initialise();
}

void MainDialog::setVisible(bool visible) {
  // Runs before the window appears, and only for a fresh layout (first show or after done). A
  // window shown again keeps its place.
  if (visible && !initialised_ && !isVisible()) RestorePlacement();
  QDialog::setVisible(visible);
}

void MainDialog::RestorePlacement() {
  const auto text = Settings::Placement().LoadText(Settings::kLongestPlacement);
  // A missing or unreadable text leaves the placement to the toolkit.
  const auto place = text ? WindowPlacement::FromText(*text) : std::nullopt;
  if (!place) return;
  QRect rect(place->x, place->y, place->width, place->height);
  const QScreen* screen = QGuiApplication::screenAt(rect.center());
  if (screen == nullptr) return;  // the screen it was on is gone
  // The position is kept and the size is cut to the screen's free area, so a 2000x1200 rect on a
  // 1920x1040 area becomes 1920x1040.
  rect.setSize(rect.size().boundedTo(screen->availableGeometry().size()));
  setGeometry(rect);
  if (place->maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

void MainDialog::StorePlacement() const {
  // A hidden window stores nothing, so the last stored placement stays.
  if (!isVisible()) return;
  const bool maximised = isMaximized();
  // A maximised window stores its normal geometry plus the flag, so RestorePlacement can restore
  // both.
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
  // Inverted here because ToggleUseInput inverts it again. That leaves the kept value and syncs
  // the check box and output controls to it.
  useInputFile_ = !useInputFile_;
  ToggleUseInput();
  // A missing stored mode gives 0.
  modeIndex_ = static_cast<int>(Settings::Mode().LoadNumber().value_or(0));
  modeList_->clear();
  for (const convert::ModeInfo& entry : convert::kModes) {
    // Each mode's text id is kModeText plus the mode's number.
    modeList_->addItem(UiString(texts::kModeText + entry.number()));
  }
  // A number with no ModeByNumber entry leaves the list unselected (-1), and ModeChosen below
  // reads that -1 back into modeIndex_.
  modeList_->setCurrentIndex(convert::ModeByNumber(modeIndex_) != nullptr ? modeIndex_ : -1);
  // Read only on this dialog's first Initialise, not on later ones. PlaceDialogNames decides which
  // arguments are input and output, with a file-exists test.
  if (!argumentsTaken_) {
    std::vector<std::string> arguments;
    for (const QString& argument : app_->arguments()) arguments.push_back(argument.toStdString());
    const DialogNames names = PlaceDialogNames(arguments, [](const std::string& name) {
      return QFileInfo::exists(QString::fromStdString(name));
    });
    if (names.input) inputEdit_->setText(QString::fromStdString(*names.input));
    if (names.output) outputEdit_->setText(QString::fromStdString(*names.output));
    argumentsTaken_ = true;
  }
  // A fresh layout shows no summary until the input is taken over.
  for (QLabel* line : summary_) line->clear();
  moreButton_->setEnabled(false);
  SetFeedback(QString());
  // inputShown_ was cleared, so a non-empty edit is taken over afresh, while an empty edit matches
  // it and leaves the summary blank.
  InputNameEdited();
  OutputNameEdited();
  ModeChosen();
  inputEdit_->setFocus();
}

bool MainDialog::AcceptInputName(const std::string& text) {
  // Empty counts as accepted, so a cleared field is a valid state; any other name needs InputError
  // to return 0.
  return text.empty() || convert::InputError(text) == 0;
}

void MainDialog::InputNameEdited() {
  // What the summary shows follows the last name typed, which may be a
  // refused one: the accepted name alone would not tell that it changed.
  const std::string text = inputEdit_->text().toStdString();
  if (text == inputShown_) return;
  inputShown_ = text;
  if (!text.empty()) queue_->Clear();  // a name of its own replaces the queue
  SetFeedback(QString());
  const bool ok = AcceptInputName(text);
  // A refused name keeps the previous accepted inputName_. The summary then shows that name marked
  // invalid, and the picture is cleared.
  if (ok) inputName_ = text;
  UpdateSummary(inputName_, ok);
  picture_->ShowFirstFrameOf(ok ? inputName_ : std::string());
}

void MainDialog::UpdateSummary(const std::string& name, bool valid) {
  // summaryName_ is what ShowFileInfo opens, which may be a queue row's file rather than the input
  // field's.
  summaryName_ = name;
  const texts::SummaryLines lines = texts::SummarizeInput(name, valid, LanguageBase());
  for (int i = 0; i < 3; ++i) summary_[i]->setText(QString::fromUtf8(lines.line[i].c_str()));
  // "&more ..." only where the information dialog has something to show.
  moreButton_->setEnabled(valid && lines.detailsAvailable);
}

void MainDialog::OutputNameEdited() {
  const std::string text = outputEdit_->text().toStdString();
  // An unchanged text returns early, so feedback survives a repeated editingFinished.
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
  // Modes that write text ignore "use input file": the box is disabled and the output stays
  // editable.
  useInputBox_->setEnabled(!convert::ModeWritesText(modeIndex_));
  UpdateOutputControls();
  SetFeedback(QString());
}

void MainDialog::UpdateOutputControls() {
  // The output can be edited when it is not the input file, or when the mode writes text whatever
  // the box says.
  const bool usable = !useInputFile_ || convert::ModeWritesText(modeIndex_);
  outputEdit_->setEnabled(usable);
  browseOutput_->setEnabled(usable);
}

void MainDialog::SetFeedback(const QString& text) {
  feedback_->SetFullText(text);
  // Hidden when empty, while its size policy keeps its room in the layout.
  feedback_->setVisible(!text.isEmpty());
}

void MainDialog::BrowseInput() {
  // The file dialog opens in the stored folder, now current, with the input name as starting
  // selection.
  EnterStoredFolder(Settings::LastDirectory());
  const QStringList chosenFiles = QFileDialog::getOpenFileNames(
      this, QString(), QString::fromStdString(inputName_), QtFilter(UiString(texts::kAviFilter)));
  // Several files, or any file while a queue exists, go to the queue, and the first file's folder
  // is stored.
  if (chosenFiles.size() > 1 || (!queue_->empty() && !chosenFiles.isEmpty())) {
    Settings::LastDirectory().StoreText(
        QFileInfo(chosenFiles.first()).absolutePath().toStdString());
    AddToQueue(chosenFiles);
    return;
  }
  // value(0) is empty on cancel, which skips storing. InputNameEdited runs anyway, because setText
  // does not emit editingFinished.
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
  // Same test as UpdateOutputControls: there is nothing to browse while the output is the input
  // file.
  if (useInputFile_ && !convert::ModeWritesText(modeIndex_)) return;
  EnterStoredFolder(Settings::LastOutputDir());
  const bool text = convert::ModeWritesText(modeIndex_);
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QtFilter(UiString(text ? texts::kTextFilter : texts::kAviFilter)));
  // The suffix is added only when the chosen name has none.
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
  // Opens summaryName_, so with a queue row selected it shows that file. Run returns at once when
  // the file cannot be shown.
  InfoDialog info(summaryName_, this);
  info.Run();
}

std::unique_ptr<QMenu> MainDialog::BuildWindowMenu() {
  auto menu = std::make_unique<QMenu>(this);
  const QString entry = UiString(texts::kAboutMenuText);
  // An empty menu text adds no entry, and contextMenuEvent then shows no menu.
  if (!entry.isEmpty()) menu->addAction(entry, this, &MainDialog::ShowAbout);
  return menu;
}

void MainDialog::OpenMenuByKeyboard() {
  // The keyboard menu event goes to the focused widget at its centre, so a line edit opens its own
  // menu there.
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
  // kRestartResult lets the caller of exec tell a restart from a close.
  done(kRestartResult);
}

void MainDialog::done(int result) {
  initialised_ = false;  // the next opening (a restart) starts afresh
  Settings::Mode().StoreNumber(static_cast<uint32_t>(modeIndex_));
  StorePlacement();
  // Mode and placement are stored before QDialog::done hides the window, since StorePlacement does
  // nothing once the window is hidden.
  app_->QuitHelp();
  QDialog::done(result);
}

void MainDialog::AddToQueue(const QStringList& names) {
  if (names.isEmpty()) return;
  queue_->AddFiles(names);
  // A running queue leaves the fields alone. Otherwise the input is emptied and the summary shows
  // the empty name as valid.
  if (queue_->running()) return;
  inputEdit_->clear();
  inputShown_.clear();
  inputName_.clear();
  UpdateSummary(inputName_, true);
  picture_->ShowFirstFrameOf(std::string());
  SetFeedback(QString());
}

void MainDialog::ShowQueueRow(QTreeWidgetItem* item) {
  // While the queue runs, the summary does not follow the selected row.
  if (item == nullptr || queue_->running()) return;
  // The selected file's summary and picture, as a file named alone shows them.
  const std::string name = queue_->FileOf(queue_->indexOfTopLevelItem(item)).toStdString();
  UpdateSummary(name, AcceptInputName(name));
  picture_->ShowFirstFrameOf(name);
}

bool MainDialog::TakesDrops() const {
  // Drops are refused only during a single conversion; a running queue takes more files.
  return !converting_ || queue_->running();
}

void MainDialog::FilesDropped(const QStringList& names) {
  // During a run, only a queue takes files: they join it at its end.
  if (!TakesDrops()) return;
  if (names.size() > 1 || !queue_->empty()) {
    AddToQueue(names);
    return;
  }
  if (names.isEmpty() || names.first().isEmpty()) return;
  // At most the first 255 characters of the name are kept.
  inputEdit_->setText(QDir::toNativeSeparators(names.first()).left(255));
  InputNameEdited();
}

QStringList MainDialog::DroppedFiles(const QDropEvent* event) {
  QStringList names;
  // File names win over any text the same drop carries.
  for (const QUrl& url : event->mimeData()->urls()) {
    // Non-local URLs are skipped, so a drop of web links alone gives no names and is not accepted.
    if (url.isLocalFile()) names << url.toLocalFile();
  }
  return names;
}

void MainDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (TakesDrops() && !DroppedFiles(event).isEmpty()) event->acceptProposedAction();
}

void MainDialog::dropEvent(QDropEvent* event) {
  const QStringList names = DroppedFiles(event);
  if (names.isEmpty() || !TakesDrops()) return;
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
        // A drag with no local files falls through to the field's own text handling.
        if (DroppedFiles(drag).isEmpty()) break;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (DroppedFiles(drop).isEmpty()) break;
        // dropEvent checks TakesDrops again. Returning true in either case keeps the field from
        // inserting the file's URL as text.
        dropEvent(drop);
        return true;
      }
      default:
        break;
    }
  }
  // A left press on the program icon opens About and is consumed.
  if (watched == icon_ && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    ShowAbout();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace ui
