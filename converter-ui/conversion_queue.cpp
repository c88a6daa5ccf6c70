/*
 * Holds the batch queue as a tree list of QueueRow items. Each row reads its file's flavour and
 * frame count when it is created, and it re-words its state column from its own state every time
 * Word runs. ConversionQueue plans the outputs of all rows through convert::PlanBatch. Run then
 * converts the rows that Takes chooses, one at a time, through ConverterApp::Execute between
 * BeginQueue and EndQueue, and feeds byte sizes to the ProgressStrip. running_ blocks removing and
 * moving rows; rowsAdded_ makes a running Run replan after AddFiles.
 */
#include "converter-ui/conversion_queue.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <vector>

#include "convert/batch_outputs.h"
#include "convert/conversion_mode.h"
#include "converter-ui/converter_app.h"
#include "converter-ui/progress_strip.h"
#include "converter-ui/ui_texts.h"
#include "riff/avi_header_reader.h"
#include "riff/flavour_classifier.h"
#include "texts/job_texts.h"
#include "texts/string_table.h"

namespace ui {
namespace {

// The classifier's result is masked to its flavour bits; any flavour outside the three named ones
// shows as "?".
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

// The frames of the whole clip (every RIFF form), or empty for a file whose
// headers cannot be read.
QString FramesOf(const std::string& name) {
  riff::AviHeaderReader reader;
  return reader.Read(name) ? QString::number(reader.TotalFrames()) : QString();
}

}  // namespace

// One file of the queue and what became of it; it words its state in the
// current language whenever asked, so a language switch re-words it.
class QueueRow : public QTreeWidgetItem {
 public:
  // kClash marks a row that was not run because an earlier row of the queue would write the same
  // output.
  enum class State { kWaiting, kConverting, kEnded, kClash };

  QueueRow(QTreeWidget* list, const QString& path)
      : QTreeWidgetItem(list), path_(path.toStdString()) {
    setText(ConversionQueue::kFileColumn, QFileInfo(path).fileName());
    setToolTip(ConversionQueue::kFileColumn, QDir::toNativeSeparators(path));
    setData(ConversionQueue::kFileColumn, Qt::UserRole, path);
    setText(ConversionQueue::kFlavourColumn, FlavourCode(path_));
    setText(ConversionQueue::kFramesColumn, FramesOf(path_));
    Word();
  }

  const std::string& path() const { return path_; }
  State state() const { return state_; }
  const convert::JobResult& result() const { return result_; }
  // A row is done only when it ended and either wrote an output or was skipped because the output
  // existed. Stopped, declined, refused and failed rows are not done, so Takes picks them up
  // again.
  bool done() const {
    return state_ == State::kEnded &&
           (result_.written() || result_.verdict == convert::Verdict::kSkipped);
  }
  // Run sets this from Takes, and AddFiles sets it for rows added during a run. It is cleared
  // after each row runs and for every row when the run ends.
  bool toRun = false;  // the running run takes it

  void SetWaiting() { SetState(State::kWaiting); }
  void SetConverting() { SetState(State::kConverting); }
  void SetClash(const std::string& earlier) {
    clashWith_ = earlier;
    SetState(State::kClash);
  }
  void SetEnded(const convert::JobResult& result, const std::string& output, bool textMode) {
    result_ = result;
    output_ = output;
    // What was written holds the frames really found.
    if (result.written() && !textMode) setText(ConversionQueue::kFramesColumn, FramesOf(output));
    SetState(State::kEnded);
  }
  // The verdict the queue's counts take.
  convert::Verdict verdict() const {
    // Rows still waiting or converting when the run ends count as cancelled, and clash rows count
    // as refused.
    switch (state_) {
      case State::kEnded:
        return result_.verdict;
      case State::kClash:
        return convert::Verdict::kRefused;
      default:
        return convert::Verdict::kCancelled;
    }
  }

  // LanguageBase and the string tables are read on every call, so LoadTexts re-words each row
  // after a language switch.
  void Word() {
    QString text;
    switch (state_) {
      case State::kWaiting:
        text = UiString(texts::kQueueWaiting);
        break;
      case State::kConverting:
        text = UiString(texts::kQueueConverting);
        break;
      case State::kClash:
        text = QString::fromStdString(
            texts::MessageText(texts::kQueueSameOutput, ShownPath(clashWith_), LanguageBase()));
        break;
      case State::kEnded:
        text = QString::fromStdString(
            texts::QueueStateText(result_, ShownPath(path_), ShownPath(output_), LanguageBase()));
        break;
    }
    setText(ConversionQueue::kStateColumn, text);
    setToolTip(ConversionQueue::kStateColumn, text);
  }

 private:
  void SetState(State state) {
    state_ = state;
    Word();
  }

  std::string path_;
  State state_ = State::kWaiting;
  convert::JobResult result_;
  std::string output_;
  std::string clashWith_;
};

ConversionQueue::ConversionQueue(QWidget* parent) : QTreeWidget(parent) {
  // Four columns, in the order of the Column enum.
  setColumnCount(4);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The list stays hidden until AddFiles gives it rows.
  hide();
  LoadTexts();
}

QSize ConversionQueue::minimumSizeHint() const {
  // Six rows under the titles at the least.
  constexpr int kRowsShown = 6;
  // With no rows to measure, a row is taken as the font height plus 4. For example, a 16-pixel
  // font gives 6 × 20 = 120, plus the header and the frame on both sides.
  const int row = empty() ? fontMetrics().height() + 4 : sizeHintForRow(0);
  const int height = header()->sizeHint().height() + kRowsShown * row + 2 * frameWidth();
  return {QTreeWidget::minimumSizeHint().width(), height};
}

QueueRow* ConversionQueue::Row(int row) const {
  return static_cast<QueueRow*>(topLevelItem(row));
}

void ConversionQueue::LoadTexts() {
  setHeaderLabels({UiString(texts::kQueueFileColumn), UiString(texts::kQueueFlavourColumn),
                   UiString(texts::kQueueFramesColumn), UiString(texts::kQueueStateColumn)});
  for (int i = 0; i < topLevelItemCount(); ++i) Row(i)->Word();
  if (!empty()) resizeColumnToContents(kStateColumn);
}

void ConversionQueue::AddFiles(const QStringList& names) {
  for (const QString& name : names) {
    auto* row = new QueueRow(this, name);
    // Each pass of Run's loop reads topLevelItemCount again, so rows marked here are reached.
    // rowsAdded_ makes the loop replan before its next row, which gives the new rows outputs,
    // clash checks and bytes.
    if (running_) {
      row->toRun = true;
      rowsAdded_ = true;
    }
  }
  setVisible(!empty());
  for (int column = 0; column < columnCount(); ++column) resizeColumnToContents(column);
}

void ConversionQueue::Clear() {
  clear();
  hide();
}

QString ConversionQueue::FileOf(int row) const {
  return QString::fromStdString(Row(row)->path());
}

// Done rows are never taken. With selectedOnly set, an unselected row is not taken either.
bool ConversionQueue::Takes(int row, const RunSettings& settings) const {
  return !Row(row)->done() && (!settings.selectedOnly || Row(row)->isSelected());
}

namespace {
// The inputs list every row in row order, whether or not it runs, so plan.outputs, plan.sizes and
// the clash indices all line up with row numbers.
convert::BatchPlan Plan(const ConversionQueue& queue, const ConversionQueue::RunSettings& settings,
                        std::vector<std::string>* inputs) {
  inputs->clear();
  for (int i = 0; i < queue.topLevelItemCount(); ++i) {
    inputs->push_back(queue.FileOf(i).toStdString());
  }
  return convert::PlanBatch(*inputs, std::nullopt, settings.inPlace, settings.outputFolder,
                            convert::ModeWritesText(settings.mode));
}
}  // namespace

int ConversionQueue::ExistingOutputs(const RunSettings& settings) const {
  // In place, each output replaces its own input, so none is counted as already existing.
  if (settings.inPlace) return 0;
  std::vector<std::string> inputs;
  const convert::BatchPlan plan = Plan(*this, settings, &inputs);
  int count = 0;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    // A row with an empty planned output is not counted.
    const std::string& output = plan.outputs[static_cast<size_t>(i)];
    if (Takes(i, settings) && !output.empty() && QFileInfo::exists(QString::fromStdString(output)))
      ++count;
  }
  return count;
}

texts::VerdictTally ConversionQueue::Run(ConverterApp* app, const RunSettings& settings,
                                         ProgressStrip* strip) {
  const bool textMode = convert::ModeWritesText(settings.mode);
  // toRun is recomputed for every row, which drops any marks left from an earlier run.
  for (int i = 0; i < topLevelItemCount(); ++i) Row(i)->toRun = Takes(i, settings);
  // In place, the outputs are where the inputs are: the first one's folder.
  outputFolder_ = settings.inPlace
                      ? QFileInfo(FileOf(0)).absolutePath()
                      : QFileInfo(QString::fromStdString(settings.outputFolder)).absoluteFilePath();
  running_ = true;
  rowsAdded_ = true;  // plans at the first row
  std::vector<std::string> inputs;
  convert::BatchPlan plan;
  std::vector<bool> clashes;
  size_t plannedRows = 0;
  // The run starts at zero bytes; AddToRun in the loop adds the planned sizes, all of them on the
  // first pass and later only those of rows added since.
  strip->StartRun(0);
  app->BeginQueue(settings.keepExisting);
  bool stoppedOne = false;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    if (rowsAdded_) {
      // The plan covers every row; the bytes of the new rows to run join the run's.
      rowsAdded_ = false;
      plan = Plan(*this, settings, &inputs);
      clashes.assign(inputs.size(), false);
      // Each clash pairs an earlier row (first) with the later row (second) that would write the
      // same output; only the later one is marked.
      for (const convert::OutputClash& clash : plan.clashes) clashes[clash.second] = true;
      int64_t added = 0;
      // Only rows past plannedRows are added, so no byte is counted twice. For example, with two
      // rows planned and a third dropped in, the replan adds only plan.sizes[2], and only if that
      // row is to run.
      for (size_t r = plannedRows; r < inputs.size(); ++r) {
        if (Row(static_cast<int>(r))->toRun) added += static_cast<int64_t>(plan.sizes[r]);
      }
      plannedRows = inputs.size();
      strip->AddToRun(added);
    }
    QueueRow* row = Row(i);
    if (!row->toRun) continue;
    const auto index = static_cast<size_t>(i);
    // A clash row is not converted; it names the earlier row's input. If several clashes list this
    // row, the last one is the one shown.
    if (clashes[index]) {
      for (const convert::OutputClash& clash : plan.clashes) {
        if (clash.second == index) row->SetClash(inputs[clash.first]);
      }
      continue;
    }
    row->SetConverting();
    scrollToItem(row);
    strip->StartFile(static_cast<int64_t>(plan.sizes[index]));
    const convert::JobResult result = app->Execute(inputs[index], plan.outputs[index],
                                                   settings.mode, settings.inPlace, strip->bar());
    row->SetEnded(result, plan.outputs[index], textMode);
    row->toRun = false;
    // A close request ends the loop. Rows not yet reached keep toRun until the cleanup below and
    // are counted as cancelled.
    if (app->closeRequested()) break;
    if (result.verdict == convert::Verdict::kCancelled) {
      // Esc stops the running file; Esc again stops the queue.
      if (stoppedOne) break;
      stoppedOne = true;
      // The signal fires only for the first stop of a run; a second stop breaks the loop before
      // reaching here.
      emit fileStopped();
    }
  }
  app->EndQueue();
  running_ = false;
  strip->FinishRun(false);
  texts::VerdictTally tally;
  // Every row is tallied, rows that this run did not take included, so a row done in an earlier
  // run still counts as converted.
  for (int i = 0; i < topLevelItemCount(); ++i) {
    Row(i)->toRun = false;
    tally.Add(Row(i)->verdict());
  }
  // SetEnded may have replaced frame counts and state texts, so both columns are fitted again.
  resizeColumnToContents(kFramesColumn);
  resizeColumnToContents(kStateColumn);
  return tally;
}

void ConversionQueue::RemoveSelected() {
  if (running_) return;
  // Deleting an item takes it out of the tree.
  for (QTreeWidgetItem* item : selectedItems()) delete item;
  setVisible(!empty());
}

void ConversionQueue::MoveSelected(int by) {
  if (running_) return;
  std::vector<int> rows;
  for (QTreeWidgetItem* item : selectedItems()) rows.push_back(indexOfTopLevelItem(item));
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  // A block at the edge stays where it is.
  if ((by < 0 && rows.front() == 0) || (by > 0 && rows.back() == topLevelItemCount() - 1)) return;
  // Moving down works from the bottom row up, so a row never passes another selected row. For
  // example, rows 1 and 2 moving down: row 2 goes to 3 first, then row 1 goes to 2, and the order
  // is kept.
  if (by > 0) std::reverse(rows.begin(), rows.end());
  for (const int from : rows) {
    QTreeWidgetItem* item = takeTopLevelItem(from);
    insertTopLevelItem(from + by, item);
    // Taking an item out of the tree drops its selection, so it is selected again.
    item->setSelected(true);
  }
  // rows.back() is the lowest selected row when moving up and the highest when moving down after
  // the reverse. Its new place becomes the current item without changing the selection.
  setCurrentItem(topLevelItem(rows.back() + by), kFileColumn, QItemSelectionModel::NoUpdate);
}

QMenu* ConversionQueue::BuildMenu() {
  // The menu is a child of the queue and deletes itself when closed.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const bool selected = !selectedItems().isEmpty() && !running_;
  bool failed = false;
  // "Run again" needs at least one selected row that is not done.
  for (QTreeWidgetItem* item : selectedItems()) failed |= !static_cast<QueueRow*>(item)->done();
  QAction* remove =
      menu->addAction(UiString(texts::kQueueRemove), this, &ConversionQueue::RemoveSelected);
  remove->setShortcut(QKeySequence::Delete);
  remove->setEnabled(selected);
  menu->addAction(UiString(texts::kQueueMoveUp), this, [this] { MoveSelected(-1); })
      ->setEnabled(selected);
  menu->addAction(UiString(texts::kQueueMoveDown), this, [this] { MoveSelected(1); })
      ->setEnabled(selected);
  menu->addSeparator();
  menu->addAction(UiString(texts::kQueueRunAgain), this, &ConversionQueue::runSelectedAsked)
      ->setEnabled(selected && failed);
  menu->addAction(UiString(texts::kQueueOpenOutputFolder), this,
                  [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(outputFolder_)); })
      ->setEnabled(!outputFolder_.isEmpty() && !running_);
  return menu;
}

void ConversionQueue::keyPressEvent(QKeyEvent* event) {
  // Delete is handled here only when rows are selected; otherwise the key goes on to the tree
  // widget.
  if (event->matches(QKeySequence::Delete) && !selectedItems().isEmpty()) {
    RemoveSelected();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void ConversionQueue::contextMenuEvent(QContextMenuEvent* event) {
  BuildMenu()->popup(event->globalPos());
}

}  // namespace ui
