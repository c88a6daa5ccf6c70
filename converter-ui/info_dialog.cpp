/*
 * Builds a modal details dialog for one file. The constructor reads the file once through
 * texts::DescribeFile with the current language's base. It lays out a parameter group beside the
 * program icon and colour bar, then video and audio groups, each a column of mouse-selectable
 * lines. Run shows the dialog only when details_.shown is set and otherwise returns Rejected
 * without a window. Enter with no modifier accepts, and F1 reaches the owner's ShowHelp slot when
 * the owner has one.
 */
#include "converter-ui/info_dialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

#include "converter-ui/colour_bar_widget.h"
#include "converter-ui/language_setting.h"
#include "converter-ui/program_icon.h"
#include "texts/string_table.h"

namespace ui {
namespace {

QString Text(int control) {
  return QString::fromUtf8(texts::DialogText(texts::kInfoLayout, control));
}

// Makes one selectable label per entry, reading lines[0] to lines[count-1] by index, so count must
// not exceed the array. Each line keeps at least 300 pixels of width.
QGroupBox* Group(const QString& title, const std::string* lines, int count, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(group);
  for (int i = 0; i < count; ++i) {
    auto* line = new QLabel(QString::fromUtf8(lines[i].c_str()), group);
    line->setMinimumWidth(300);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(line);
  }
  return group;
}

}  // namespace

InfoDialog::InfoDialog(const std::string& fileName, QWidget* owner) : QDialog(owner) {
  details_ = texts::DescribeFile(fileName, LanguageSetting::Current().languageBase());
  // Captions are built as text of any length: a long name is never cut into
  // a fixed buffer.
  setWindowTitle(Text(texts::kCaption) + QString::fromStdString(details_.captionSuffix));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  const std::string parameters[] = {details_.frames, details_.length, details_.size,
                                    details_.fileBuffer};
  // Stretch 1 gives the parameter group the row's spare width, while the icon column keeps its own
  // size.
  top->addWidget(Group(Text(texts::kParameterGroup), parameters, 4, this), 1);
  auto* iconColumn = new QVBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon(32, qApp->devicePixelRatio()));
  auto* bar = new ColourBar(this);
  bar->setFixedSize(32, 6);
  iconColumn->addWidget(icon, 0, Qt::AlignHCenter);
  iconColumn->addWidget(bar, 0, Qt::AlignHCenter);
  iconColumn->addStretch();
  top->addLayout(iconColumn);
  layout->addLayout(top);
  videoGroup_ = Group(Text(1023) + QString::fromStdString(details_.videoCaptionSuffix),
                      details_.video, 4, this);
  // A missing stream leaves its group shown but disabled, so every file gets the same layout.
  videoGroup_->setEnabled(details_.hasVideo);
  audioGroup_ = Group(Text(1022) + QString::fromStdString(details_.audioCaptionSuffix),
                      details_.audio, 4, this);
  audioGroup_->setEnabled(details_.hasAudio);
  layout->addWidget(videoGroup_);
  layout->addWidget(audioGroup_);
  layout->addStretch(1);
  // An owner that shows the help (the main dialog) does so on F1 here too.
  if (owner != nullptr && owner->metaObject()->indexOfMethod("ShowHelp()") >= 0) {
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, owner,
            [owner] { QMetaObject::invokeMethod(owner, "ShowHelp"); });
  }
}

void InfoDialog::keyPressEvent(QKeyEvent* event) {
  // Without buttons there is no default button for Enter to press.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      accept();
      return;
    }
  }
  // Other keys, Esc included, go to QDialog, which rejects on Esc.
  QDialog::keyPressEvent(event);
}

int InfoDialog::Run() {
  // The file was read in the constructor, so a failed read is refused here before any window
  // appears.
  if (!details_.shown) return QDialog::Rejected;
  return exec();
}

}  // namespace ui
