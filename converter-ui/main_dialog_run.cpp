// The main dialog's runs: Start converts the file the input field names, or
// the queue, with the progress strip showing the run; the result is said in
// a box or the feedback line, and the window asks for attention when a run
// ends behind other windows.
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "convert/conversion_mode.h"
#include "converter-ui/main_dialog.h"
#include "converter-ui/ui_texts.h"
#include "riff/avi_header_reader.h"
#include "texts/file_summary.h"
#include "texts/job_texts.h"
#include "texts/string_table.h"
#include "texts/verdict_texts.h"

namespace ui {

void MainDialog::StartConversion() {
  SetFeedback(QString());
  InputNameEdited();
  OutputNameEdited();
  if (!queue_->empty()) {
    RunQueue(false);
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
  // In place, the output is the input itself: the job writes beside it and
  // replaces it only with a complete conversion of what is still there.
  const std::string output = inPlace ? input : outputName_;
  const int64_t bytes = QFileInfo(QString::fromStdString(input)).size();
  SetConverting(true);
  progress_->StartRun(bytes);
  progress_->StartFile(bytes);
  const convert::JobResult result =
      app_->Execute(input, output, modeIndex_, inPlace, progress_->bar());
  SetConverting(false);
  progress_->FinishRun(result.written());
  if (result.written()) {
    inputEdit_->clear();
    InputNameEdited();
    outputEdit_->clear();
    OutputNameEdited();
  }
  ReportConversion(result, input, output);
  if (app_->closeRequested()) {
    reject();
    return;
  }
  // A long run ends while the user works elsewhere: the window asks for
  // attention, and its feedback line says how the run ended.
  if (!isActiveWindow()) QApplication::alert(this);
}

void MainDialog::RunQueue(bool selectedOnly) {
  const bool inPlace = useInputFile_ && !convert::ModeWritesText(modeIndex_);
  if (!inPlace && outputName_.empty()) {
    outputEdit_->setFocus();
    return;
  }
  ConversionQueue::RunSettings settings{modeIndex_, inPlace, outputName_, false, selectedOnly};
  // Outputs that exist are kept unless the person says to replace them.
  if (const int existing = queue_->ExistingOutputs(settings); existing > 0) {
    const std::string text =
        texts::FillNumbers(texts::kQueueReplaceOutputs, LanguageBase(), "", {existing});
    settings.keepExisting = QMessageBox::question(this, app_->title(), QString::fromStdString(text),
                                                  QMessageBox::Yes | QMessageBox::No,
                                                  QMessageBox::No) != QMessageBox::Yes;
  }
  SetConverting(true);
  const texts::VerdictTally tally = queue_->Run(app_, settings, progress_);
  SetConverting(false);
  if (app_->closeRequested()) {
    reject();
    return;
  }
  // The counts, as clipmill-cli's last line says them; the rows name the files.
  const texts::JobKind kind =
      convert::ModeWritesText(modeIndex_) ? texts::JobKind::kMap : texts::JobKind::kConvert;
  SetFeedback(QString::fromStdString(texts::CountsLine(tally, kind, "", LanguageBase())));
  if (!isActiveWindow()) QApplication::alert(this);
}

void MainDialog::ShowProgressTitle() {
  const QString caption = LayoutText(texts::kMainLayout, texts::kCaption);
  if (!progress_->running() || !isMinimized()) {
    setWindowTitle(caption);
    return;
  }
  const char* format = texts::LoadString(texts::kProgressCaption + LanguageBase());
  setWindowTitle(QString::fromStdString(
      texts::FormatText(format, progress_->percent(), caption.toUtf8().constData())));
}

void MainDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && converting_) ShowProgressTitle();
}

void MainDialog::SetConverting(bool converting) {
  converting_ = converting;
  if (converting) focusBeforeConverting_ = focusWidget();
  ShowProgressTitle();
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
  const int base = LanguageBase();
  const std::string box = texts::BoxText(result, ShownPath(input), ShownPath(output), base);
  if (result.written()) {
    // A damaged or cut-off input is said in a warning.
    if (!box.empty()) ShowMessage(box, true);
    if (convert::ModeWritesText(modeIndex_)) {
      SetFeedback(QString::fromStdString(
          texts::MessageText(texts::kMapWrittenLine, ShownPath(output), base)));
      return;
    }
    riff::AviHeaderReader reader;
    reader.Read(output);
    const char* format = texts::LoadString(texts::kWrittenLine + base);
    SetFeedback(QString::fromStdString(
        texts::FormatText(format != nullptr ? format : "%s (%d)", ShownPath(output).c_str(),
                          static_cast<int>(reader.mainHeader.dwTotalFrames))));
    picture_->ShowFirstFrameOf(output);
    return;
  }
  if (result.verdict == convert::Verdict::kCancelled) {
    SetFeedback(UiString(texts::kStoppedLine));
    return;
  }
  if (result.failure == convert::JobFailure::kNone) return;  // declined: the user said No
  if (box.empty()) {
    // A refusal said in the feedback line.
    SetFeedback(QString::fromStdString(
        texts::JobFailureMessage(result, ShownPath(input), ShownPath(output), base)));
    return;
  }
  ShowMessage(box, false);
  switch (result.failure) {
    case convert::JobFailure::kCannotOpenInput:
      UpdateSummary(inputName_, false);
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

}  // namespace ui
