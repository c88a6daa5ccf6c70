/*
 * Shows a run's progress over one or more files. StartRun sets the total, StartFile moves the
 * finished file's bytes into bytesBefore_, and the job drives the 0 to 100 bar for the current
 * file. Done combines these into the run's share, and ShowFigures, called on every change of the
 * bar, turns that share into the figures' text and emits advanced.
 */
#include "converter-ui/progress_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "converter-ui/colour_bar_widget.h"
#include "converter-ui/language_setting.h"
#include "texts/job_texts.h"

namespace ui {

ProgressStrip::ProgressStrip(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  colourBar_ = new ColourBar(this);
  colourBar_->setFixedHeight(8);
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(false);
  bar_->setFixedHeight(8);
  bar_->hide();
  figures_ = new QLabel(this);
  figures_->hide();
  layout->addWidget(colourBar_, 1);
  layout->addWidget(bar_, 1);
  layout->addWidget(figures_);
  // The figures' line sets the height, shown or not.
  setFixedHeight(std::max(figures_->sizeHint().height(), colourBar_->height()));
  connect(bar_, &QProgressBar::valueChanged, this, &ProgressStrip::ShowFigures);
}

void ProgressStrip::StartRun(int64_t totalBytes) {
  totalBytes_ = totalBytes;
  bytesBefore_ = 0;
  fileBytes_ = 0;
  running_ = true;
  clock_.start();
  colourBar_->hide();
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->show();
  figures_->show();
  ShowFigures();
}

void ProgressStrip::AddToRun(int64_t bytes) {
  totalBytes_ += bytes;
  ShowFigures();
}

void ProgressStrip::StartFile(int64_t fileBytes) {
  // The file that just ended counts in full here, whatever its bar last showed.
  bytesBefore_ += fileBytes_;
  fileBytes_ = fileBytes;
  bar_->setRange(0, 100);
  bar_->setValue(0);
  ShowFigures();
}

void ProgressStrip::FinishRun(bool completed) {
  if (completed) {
    // The bar shows the finished work before it gives way.
    bar_->setValue(bar_->maximum());
    // repaint paints at once, since the bar is hidden straight after and a queued update would
    // never show.
    bar_->repaint();
  }
  running_ = false;
  bar_->hide();
  figures_->hide();
  colourBar_->show();
  emit advanced();
}

double ProgressStrip::Done() const {
  const int range = bar_->maximum() - bar_->minimum();
  const double file = range > 0 ? double(bar_->value() - bar_->minimum()) / range : 0;
  if (totalBytes_ <= 0) return file;
  // E.g. 100 bytes before, a 50-byte file at 40% of its bar and 200 in all give (100 + 20) / 200 =
  // 0.6; with no total the file's own share is returned.
  const double done = (static_cast<double>(bytesBefore_) + file * static_cast<double>(fileBytes_)) /
                      static_cast<double>(totalBytes_);
  return std::clamp(done, 0.0, 1.0);
}

int ProgressStrip::percent() const {
  // Truncates: 0.999 gives 99, so 100 shows only when all is done.
  return static_cast<int>(Done() * 100);
}

void ProgressStrip::ShowFigures() {
  // Changes of the bar outside a run update nothing.
  if (!running_) return;
  const double done = Done();
  const auto doneBytes = static_cast<int64_t>(done * static_cast<double>(totalBytes_));
  // The time left is estimated from the pace so far, once there is one.
  constexpr qint64 kFirstEstimateMs = 1000;
  const qint64 elapsed = clock_.elapsed();
  const int64_t secondsLeft =
      done > 0 && elapsed >= kFirstEstimateMs
          ? static_cast<int64_t>(static_cast<double>(elapsed) * (1 - done) / done / 1000)
          : -1;
  figures_->setText(QString::fromStdString(texts::ProgressFigures(
      doneBytes, totalBytes_, secondsLeft, LanguageSetting::Current().languageBase())));
  emit advanced();
}

}  // namespace ui
