// ConverterApp: the desktop converter's application object. It runs the main
// dialog for the program's whole life (again, in the new language, after the
// About dialog changed it), shows the help of the current language, and runs
// conversions for the main dialog with its progress bar, keeping the window
// painted and hearing Esc while no other input is acted on.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <string>

#include "convert/conversion_job.h"

class QProgressBar;
class QTranslator;
class QTextBrowser;
class QWidget;

namespace ui {

class MainDialog;

class ConverterApp : public QObject {
  Q_OBJECT

 public:
  // `arguments`: the program's parameters after its name.
  explicit ConverterApp(QStringList arguments);
  ~ConverterApp() override;

  // Runs the main dialog until the user closes it; restarts it after a
  // language change. Returns the last result of the dialog.
  int RunApplication();
  // Shows the help file of the current language (ClmlEng/ClmlGer/ClmlFre.hlp
  // beside the program) in the help viewer, which Esc and Ctrl+W close; a
  // missing file is reported. Asked from a modal dialog, the help opens in
  // front of it and stays when the dialog closes.
  void ShowHelp();
  // Closes the help viewer.
  void QuitHelp();
  // Runs conversion mode `mode` (see ConversionJob) from `input` to
  // `output`, or in place when `inPlace`, with `progress` as its bar, and
  // returns how it ended; the main dialog reports it. Questions of the job
  // are asked in message boxes. The main window's close box during the run
  // asks whether to stop it; Yes stops it as Esc does.
  convert::JobResult Execute(const std::string& input, const std::string& output, int mode,
                             bool inPlace, QProgressBar* progress);
  // True when the user agreed, during the last Execute, to stop it and close.
  bool closeRequested() const { return closeRequested_; }
  // Between these two calls the runs are a queue's: a question of a job
  // offers Yes, No, Yes to all and No to all, and an answer to all stands
  // for every later question of the queue; files dropped on the main window
  // reach it (else a drop during a run is refused). With `keepExisting`, an
  // output that exists already is left as it is (the job's verdict: skipped).
  void BeginQueue(bool keepExisting);
  void EndQueue();
  // Loads the toolkit's own texts (standard buttons, file dialogs) in the
  // current language.
  void LoadToolkitTexts();

  MainDialog* mainWindow() const { return mainWindow_; }
  // The main dialog registers itself here for its lifetime: it owns the help
  // viewer and the message boxes of conversions.
  void SetMainWindow(MainDialog* window) { mainWindow_ = window; }
  // The folder of the help files; the program's own folder unless set.
  void SetHelpFolder(const QString& folder) { helpFolder_ = folder; }
  const QStringList& arguments() const { return arguments_; }
  // The program file's name without its extension.
  QString title() const;
  // The help file for the current language: in the help folder when one is
  // set, else beside the program, else in the installed share/clipmill/help.
  QString HelpFileName() const;

 private:
  // Makes the help viewer a window of `owner`, keeping its place.
  void MoveHelpTo(QWidget* owner);

  QStringList arguments_;
  MainDialog* mainWindow_ = nullptr;
  QString helpFolder_;
  QPointer<QTextBrowser> helpViewer_;
  QTranslator* toolkitTexts_ = nullptr;
  bool closeRequested_ = false;
  // The queue that runs, if one does.
  struct QueueSession {
    bool active = false;
    bool keepExisting = false;
    int answerToAll = 0;  // 1 Yes to all, -1 No to all, 0 none yet
  } queue_;
};

}  // namespace ui
