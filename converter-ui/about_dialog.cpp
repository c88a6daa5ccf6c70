/*
 * Builds the about dialog from the string table in the current language: an icon, three text
 * lines, the language list and an OK button. Picking a language in the list changes and stores the
 * setting at once and refills the list with names in that language. The code in force when the
 * dialog opened is recorded after the first Fill, and the destructor compares it with the current
 * one. F1 calls the owner's ShowHelp, and a changed language queues the owner's Restart; both
 * happen only when an owner was given.
 */
#include "converter-ui/about_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "converter-ui/language_setting.h"
#include "converter-ui/program_icon.h"
#include "texts/string_table.h"

namespace ui {
namespace {
// The control's text is looked up in the about layout, shifted by the current language's base, so
// the same control id gives each language's wording.
QString Text(int control) {
  return QString::fromUtf8(
      texts::DialogText(texts::kAboutLayout + LanguageSetting::Current().languageBase(), control));
}
}  // namespace

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner), owner_(owner) {
  setWindowTitle(Text(texts::kCaption));
  auto* layout = new QHBoxLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon(32, qApp->devicePixelRatio()));
  layout->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  for (int control : {texts::kAboutName, texts::kAboutFor, texts::kAboutVersion})
    texts->addWidget(new QLabel(Text(control), this));
  languageList_ = new QComboBox(this);
  texts->addWidget(languageList_);
  layout->addLayout(texts, 1);
  auto* ok = new QPushButton(Text(1), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignTop);
  if (owner_ != nullptr) {
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [this] { QMetaObject::invokeMethod(owner_, "ShowHelp"); });
  }
  Fill();
  codeAtOpen_ = LanguageSetting::Current().languageCode();
  connect(languageList_, QOverload<int>::of(&QComboBox::activated), this,
          &AboutDialog::LanguageChosen);
}

AboutDialog::~AboutDialog() {
  // Closing in another language restarts the main dialog in it, once this
  // dialog is gone.
  if (LanguageSetting::Current().languageCode() != codeAtOpen_ && owner_ != nullptr) {
    QMetaObject::invokeMethod(owner_, "Restart", Qt::QueuedConnection);
  }
}

void AboutDialog::Fill() {
  languageList_->clear();
  const LanguageSetting& language = LanguageSetting::Current();
  for (const texts::LanguageEntry& entry : texts::kLanguages) {
    const char* name = texts::LoadString(entry.nameId + language.languageBase());
    // A language whose name has no string in the current language gets no item, so the list can be
    // shorter than kLanguages.
    if (name != nullptr) languageList_->addItem(QString::fromUtf8(name), entry.code);
  }
  // findData gives -1 when the current code has no item, which leaves the list with no selection.
  languageList_->setCurrentIndex(languageList_->findData(language.languageCode()));
}

void AboutDialog::LanguageChosen(int index) {
  // The item's data is the entry's code stored by Fill, narrowed back to 16 bits.
  const auto code = static_cast<uint16_t>(languageList_->itemData(index).toUInt());
  LanguageSetting::Current().SelectCode(code);
  LanguageSetting::Current().StoreChoice();
  // Refilling re-words every name in the language just chosen.
  Fill();
}

}  // namespace ui
