// ProgressStrip: the strip under the main dialog's Start button. Between
// runs it shows the colour bar; while a run goes, the progress bar and beside
// it the figures of the whole run: the percent, the MB done of all and the
// time left for all, estimated from the pace so far. A run of several files
// (the queue) counts the bytes of every file in it, so its figures never jump
// back when the next file starts. The strip keeps one height whatever it
// shows, so the controls around it never move.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>

class QLabel;
class QProgressBar;

namespace ui {

class ColourBar;

class ProgressStrip : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressStrip(QWidget* parent = nullptr);

  // A run of `totalBytes` in all starts: the bar and the figures show.
  void StartRun(int64_t totalBytes);
  // `bytes` more join the run (files added to a running queue).
  void AddToRun(int64_t bytes);
  // The next file of the run starts; `fileBytes` of the run's bytes are its.
  // The bar (which the job moves) stands for this file's part of the run.
  void StartFile(int64_t fileBytes);
  // The run ended; a `completed` run shows the full bar before it gives way
  // to the colour bar.
  void FinishRun(bool completed);
  bool running() const { return running_; }
  // The share of the run done, from 0 to 100.
  int percent() const;

  ColourBar* colourBar() const { return colourBar_; }
  QProgressBar* bar() const { return bar_; }
  QLabel* figures() const { return figures_; }

 signals:
  // The figures changed while the run goes.
  void advanced();

 private:
  // The share of the run's bytes done, from 0 to 1.
  double Done() const;
  void ShowFigures();

  ColourBar* colourBar_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* figures_ = nullptr;
  QElapsedTimer clock_;
  int64_t totalBytes_ = 0;
  int64_t bytesBefore_ = 0;  // the bytes of the run's files before the running one
  int64_t fileBytes_ = 0;
  bool running_ = false;
};

}  // namespace ui
