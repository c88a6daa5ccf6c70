// MainDialog: the converter's main window. The user names an input file
// (typed, browsed, dropped or given on the command line), an output file or
// "use input file", picks one of six modes and presses Start; the dialog shows
// a three-line summary of the input, opens the information and About dialogs
// and runs the conversion with its progress bar. Its texts come from the
// string tables by layout 102 + language base; the names and the "use input
// file" state survive a restart in another language.
//
// The start-up steps run once per opening of the dialog (the first one and
// each restart), never again when the window is restored after being
// minimised. Each opening puts the window where the last one closed it (in
// this run or an earlier one; the settings store keeps the place). Beside the
// summary, the picture of the input's first frame (PictureView); under the
// Start button, the progress of a run (ProgressStrip).
//
// Two or more files dropped or browsed at once make a queue
// (ConversionQueue), which Start converts one after another into the output
// folder or each in place.
//
// The dialog borrows the application object, which must outlive it.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <memory>
#include <string>

#include "converter-ui/conversion_queue.h"
#include "converter-ui/converter_app.h"
#include "converter-ui/elided_label.h"
#include "converter-ui/picture_view.h"
#include "converter-ui/progress_strip.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTreeWidgetItem;
class QPushButton;
class QDropEvent;

namespace ui {

class ColourBar;

class MainDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kRestartResult = 4;

  explicit MainDialog(ConverterApp* app);
  // Disconnects the controls first: a field losing the focus while the
  // children are destroyed must not call back into a half-destroyed dialog.
  ~MainDialog() override;

  // Loads every text of layout 102 + the current language base.
  void LoadTexts();

  // The operations of the dialog, as the controls run them.
  void InputNameEdited();
  void OutputNameEdited();
  void ToggleUseInput();
  void ModeChosen();
  void StartConversion();
  void BrowseInput();
  void BrowseOutput();
  void ShowFileInfo();
  void ShowAbout();
  // The menu of the control with the focus, as the Menu key opens it.
  void OpenMenuByKeyboard();
  // The window's own menu: the About entry (text 101 + base) when that text
  // is not empty. The desktops this runs on give a program no place in the
  // title bar's menu, so the menu opens on a right click in the window,
  // with the Menu key or with Shift+F10.
  std::unique_ptr<QMenu> BuildWindowMenu();
  void FilesDropped(const QStringList& names);
  Q_INVOKABLE void Restart();
  // Shows the help of the current language (F1 here and in the dialogs this
  // one opens).
  Q_INVOKABLE void ShowHelp();

  // Opens at the stored place before the window shows (QDialog otherwise
  // centres it at its smallest size on each opening).
  void setVisible(bool visible) override;

  const std::string& inputName() const { return inputName_; }
  const std::string& outputName() const { return outputName_; }
  bool useInputFile() const { return useInputFile_; }
  int modeIndex() const { return modeIndex_; }

  // Controls, by their numbers (for tests and screenshots).
  QLineEdit* inputEdit() const { return inputEdit_; }              // 1001
  QLineEdit* outputEdit() const { return outputEdit_; }            // 1003
  QPushButton* moreButton() const { return moreButton_; }          // 1004
  QCheckBox* useInputBox() const { return useInputBox_; }          // 1008
  QComboBox* modeList() const { return modeList_; }                // 1006
  QPushButton* startButton() const { return startButton_; }        // 1000
  QLabel* summaryLine(int i) const { return summary_[i]; }         // 1010-1012
  QProgressBar* progressBar() const { return progress_->bar(); }   // 1009
  ColourBar* colourBar() const { return progress_->colourBar(); }  // 1007
  QLabel* iconLabel() const { return icon_; }                      // 100
  // The line that says what the last action did or why it did nothing.
  QLabel* feedbackLine() const { return feedback_; }
  // Beside the progress bar while a conversion runs.
  QLabel* progressFigures() const { return progress_->figures(); }
  ProgressStrip* progressStrip() const { return progress_; }
  // The queue: hidden and empty unless two or more files were given at once.
  ConversionQueue* queueList() const { return queue_; }
  // The first frame of the input (or of what a conversion wrote).
  PictureView* pictureLabel() const { return picture_; }
  const QImage& picture() const { return picture_->image(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildControls();
  void Initialise();
  // The window's place in the settings store: read at each opening, written
  // at each closing. A place on no screen is not used.
  void RestorePlacement();
  void StorePlacement() const;
  // True when `text` names a file the job can read as its input, or is empty.
  static bool AcceptInputName(const std::string& text);
  // The summary lines of `name` (the input, or the queue's selected file),
  // which "&more ..." details.
  void UpdateSummary(const std::string& name, bool valid);
  // The output controls work unless "use input file" replaces the input,
  // which the text mode never does.
  void UpdateOutputControls();
  // While a conversion runs, only Esc and the close box act: the controls
  // are disabled, and enabled again (with the focus back) afterwards.
  void SetConverting(bool converting);
  // While a run goes and the window is minimised, its title starts with the
  // percent done.
  void ShowProgressTitle();
  // A message box with an OK button: a warning, or a stop message.
  void ShowMessage(const std::string& text, bool warning);
  void SetFeedback(const QString& text);
  // Says how a conversion from `input` to `output` ended: a box for a
  // failure or a damaged input, and the feedback line.
  void ReportConversion(const convert::JobResult& result, const std::string& input,
                        const std::string& output);
  // Adds `names` to the queue; between runs, empties the input field.
  void AddToQueue(const QStringList& names);
  // The summary and the picture of the queue's selected row.
  void ShowQueueRow(QTreeWidgetItem* item);
  // Files may be dropped: between runs, and on a running queue.
  bool TakesDrops() const;
  // Converts the queue's files that hold no output yet (`selectedOnly`: of
  // the selected rows) one after another, and counts the queue in the
  // feedback line.
  void RunQueue(bool selectedOnly);
  // A drop of local files: the first file's path goes to the input field.
  static QStringList DroppedFiles(const QDropEvent* event);

  ConverterApp* app_;
  std::string inputName_;
  std::string inputShown_;   // the input field's text the summary was made for
  std::string summaryName_;  // the file the summary shows
  std::string outputName_;
  bool useInputFile_ = false;
  int modeIndex_ = 0;

  QGroupBox* inputGroup_ = nullptr;
  QLineEdit* inputEdit_ = nullptr;
  QPushButton* browseInput_ = nullptr;
  QLabel* summary_[3] = {};
  QPushButton* moreButton_ = nullptr;
  QGroupBox* outputGroup_ = nullptr;
  QCheckBox* useInputBox_ = nullptr;
  QLineEdit* outputEdit_ = nullptr;
  QPushButton* browseOutput_ = nullptr;
  QComboBox* modeList_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QLabel* icon_ = nullptr;
  ProgressStrip* progress_ = nullptr;
  ElidedLabel* feedback_ = nullptr;
  PictureView* picture_ = nullptr;
  ConversionQueue* queue_ = nullptr;
  bool converting_ = false;
  QPointer<QWidget> focusBeforeConverting_;
  bool argumentsTaken_ = false;
  bool initialised_ = false;  // this opening has run its start-up steps
};

}  // namespace ui
