// ConversionQueue: the main dialog's list of files to convert one after
// another, and its run. Each row names a file, its flavour, its frames (the
// whole file's, all RIFF forms of an OpenDML clip counted) and its state:
// waiting, converting, or how its run ended, worded from the job's verdict
// (texts/verdict_texts.h) as clipmill-cli's batches word it. The outputs go
// into one folder (or each in place) by the rules clipmill-cli's batches
// follow (convert/batch_outputs.h): a file whose output another file of the
// queue would write is not run.
#pragma once

#include <QTreeWidget>
#include <string>

#include "texts/verdict_texts.h"

namespace ui {

class ConverterApp;
class ProgressStrip;

class ConversionQueue : public QTreeWidget {
  Q_OBJECT

 public:
  enum Column { kFileColumn, kFlavourColumn, kFramesColumn, kStateColumn };

  // Where a run of the queue writes, and how.
  struct RunSettings {
    int mode = 0;
    bool inPlace = false;      // each file replaced by its conversion
    std::string outputFolder;  // else each output goes here under the input's name
  };

  explicit ConversionQueue(QWidget* parent = nullptr);

  // Loads the column titles of the current language.
  void LoadTexts();
  // Lists `names` as the queue, in place of any before; the queue shows
  // only while it holds files.
  void SetFiles(const QStringList& names);
  bool empty() const { return topLevelItemCount() == 0; }
  // The path of row `row`'s file.
  QString FileOf(int row) const;
  // Converts the files one after another through `app`, with `strip`
  // showing the run; a refused or failed file does not stop the others.
  // Esc stops the running file and the queue. Returns the verdicts of all
  // files of the queue (the ones not run counted as stopped).
  texts::VerdictTally Run(ConverterApp* app, const RunSettings& settings, ProgressStrip* strip);
};

}  // namespace ui
