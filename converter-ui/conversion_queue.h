// ConversionQueue: the main dialog's list of files to convert one after
// another, and its run. Each row names a file, its flavour, its frames (the
// whole file's, every RIFF form of an OpenDML clip counted; after a run that
// wrote it, the output's) and its state: waiting, converting, or how its run
// ended, worded from the job's verdict (texts/verdict_texts.h) as
// clipmill-cli's batches word it. The outputs go into one folder (or each in
// place) by the rules clipmill-cli's batches follow
// (convert/batch_outputs.h): a file whose output an earlier file of the queue
// would write is not run.
//
// A run takes the rows that hold no output yet (waiting, stopped, declined,
// refused or failed ones); rows that are done keep their outputs. Esc stops
// the running file, which goes back as stopped, and the queue goes on; Esc
// again in the same run stops the queue. Files added during a run join it at
// its end. The rows can be removed and moved between runs; Delete removes
// the selected ones, and the queue's menu offers the same, a run of the
// selected rows alone and the output folder.
#pragma once

#include <QTreeWidget>
#include <string>

#include "texts/verdict_texts.h"

namespace ui {

class ConverterApp;
class ProgressStrip;
class QueueRow;

class ConversionQueue : public QTreeWidget {
  Q_OBJECT

 public:
  enum Column { kFileColumn, kFlavourColumn, kFramesColumn, kStateColumn };

  // Where a run of the queue writes, and how.
  struct RunSettings {
    int mode = 0;
    bool inPlace = false;       // each file replaced by its conversion
    std::string outputFolder;   // else each output goes here under the input's name
    bool keepExisting = false;  // an output that exists is left as it is
    bool selectedOnly = false;  // only the selected rows run
  };

  explicit ConversionQueue(QWidget* parent = nullptr);

  // Loads the column titles and words every row in the current language.
  void LoadTexts();
  // Adds `names` at the end of the queue (during a run, they join it); the
  // queue shows while it holds files.
  void AddFiles(const QStringList& names);
  // Empties the queue and hides it.
  void Clear();
  bool empty() const { return topLevelItemCount() == 0; }
  bool running() const { return running_; }
  // The path of row `row`'s file.
  QString FileOf(int row) const;
  // How many of the rows a run with `settings` would take have an output
  // that exists already.
  int ExistingOutputs(const RunSettings& settings) const;
  // Converts the rows a run takes one after another through `app`, with
  // `strip` showing the whole run; a refused or failed file does not stop
  // the others. Returns the verdicts of all rows of the queue: a row that
  // never ran counts as stopped, one not run for a clash as refused.
  texts::VerdictTally Run(ConverterApp* app, const RunSettings& settings, ProgressStrip* strip);
  // The folder the last run wrote into (in place: the first file's), or
  // empty before a run.
  const QString& outputFolder() const { return outputFolder_; }

  // Between runs: removes the selected rows, or moves them one place up
  // (`by` -1) or down (1).
  void RemoveSelected();
  void MoveSelected(int by);
  // Room for six rows at the least.
  QSize minimumSizeHint() const override;
  // The queue's menu for the selected rows.
  QMenu* BuildMenu();

 signals:
  // The menu asked for a run of the selected rows alone.
  void runSelectedAsked();
  // A file was stopped by Esc and the queue goes on.
  void fileStopped();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QueueRow* Row(int row) const;
  // True when a run with `settings` takes row `row`: it holds no output of
  // an earlier run (nor one found there and kept), and is selected when
  // the run takes the selected rows only.
  bool Takes(int row, const RunSettings& settings) const;

  bool running_ = false;
  bool rowsAdded_ = false;  // files joined the running queue since it was planned
  QString outputFolder_;
};

}  // namespace ui
