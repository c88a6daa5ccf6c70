#include "converter-ui/conversion_queue.h"

#include <QFileInfo>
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

ConversionQueue::ConversionQueue(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(4);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  hide();
  LoadTexts();
}

void ConversionQueue::LoadTexts() {
  setHeaderLabels({UiString(texts::kQueueFileColumn), UiString(texts::kQueueFlavourColumn),
                   UiString(texts::kQueueFramesColumn), UiString(texts::kQueueStateColumn)});
}

QString ConversionQueue::FileOf(int row) const {
  return topLevelItem(row)->data(kFileColumn, Qt::UserRole).toString();
}

void ConversionQueue::SetFiles(const QStringList& names) {
  clear();
  setVisible(!names.isEmpty());
  for (const QString& name : names) {
    const std::string path = name.toStdString();
    riff::AviHeaderReader reader;
    const bool read = reader.Read(path);
    auto* item = new QTreeWidgetItem(
        this, {QFileInfo(name).fileName(), FlavourCode(path),
               read ? QString::number(reader.mainHeader.dwTotalFrames) : QString(),
               UiString(texts::kQueueWaiting)});
    item->setData(kFileColumn, Qt::UserRole, name);
    item->setToolTip(kFileColumn, QDir::toNativeSeparators(name));
  }
  for (int column = 0; column < columnCount(); ++column) resizeColumnToContents(column);
}

texts::VerdictTally ConversionQueue::Run(ConverterApp* app, const RunSettings& settings,
                                         ProgressStrip* strip) {
  const int base = LanguageBase();
  const bool textMode = convert::ModeWritesText(settings.mode);
  std::vector<std::string> inputs;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    inputs.push_back(FileOf(i).toStdString());
    topLevelItem(i)->setText(kStateColumn, UiString(texts::kQueueWaiting));
  }
  const convert::BatchPlan plan =
      convert::PlanBatch(inputs, std::nullopt, settings.inPlace, settings.outputFolder, textMode);
  std::vector<bool> runs(inputs.size(), true);
  for (const convert::OutputClash& clash : plan.clashes) {
    runs[clash.second] = false;
    topLevelItem(static_cast<int>(clash.second))
        ->setText(kStateColumn,
                  QString::fromStdString(texts::MessageText(texts::kQueueSameOutput,
                                                            ShownPath(inputs[clash.first]), base)));
  }
  int64_t totalBytes = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (runs[i]) totalBytes += static_cast<int64_t>(plan.sizes[i]);
  }
  strip->StartRun(totalBytes);
  texts::VerdictTally tally;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!runs[i]) {
      tally.Add(convert::Verdict::kRefused);
      continue;
    }
    QTreeWidgetItem* item = topLevelItem(static_cast<int>(i));
    item->setText(kStateColumn, UiString(texts::kQueueConverting));
    scrollToItem(item);
    strip->StartFile(static_cast<int64_t>(plan.sizes[i]));
    const convert::JobResult result =
        app->Execute(inputs[i], plan.outputs[i], settings.mode, settings.inPlace, strip->bar());
    tally.Add(result.verdict);
    const QString state = QString::fromStdString(
        texts::QueueStateText(result, ShownPath(inputs[i]), ShownPath(plan.outputs[i]), base));
    item->setText(kStateColumn, state);
    item->setToolTip(kStateColumn, state);
    if (result.verdict == convert::Verdict::kCancelled || app->closeRequested()) {
      // The files after it are not run: counted among the files, not converted.
      for (size_t rest = i + 1; rest < inputs.size(); ++rest)
        tally.Add(convert::Verdict::kCancelled);
      break;
    }
  }
  strip->FinishRun(false);
  resizeColumnToContents(kStateColumn);
  return tally;
}

}  // namespace ui
