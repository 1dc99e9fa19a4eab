/*
 * Shows key generation as numbered steps and carries it out when "Generate" is pressed. The press
 * runs in a fixed order: check the inputs, ask about overwriting, make the pair, write it, show
 * the public key, convert the private one. public_key() reads the text field, which stays empty
 * until a pair has been written. All of it runs inside the click handler, so the window does not
 * respond until the converter has ended.
 */
#include "system/users/key_generation_page.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "system/system_logging.h"
#include "system/users/access_key_files.h"

namespace corvexa::system {
namespace {

// The label belongs to the parent, so callers only place it in a layout.
QLabel* wrapped(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// The user name comes as a function and is asked for at each use, so a name edited after the page
// was built still counts.
KeyGenerationPage::KeyGenerationPage(const UsersOptions& options,
                                     std::function<QString()> user_name, QWidget* parent)
    : QWidget(parent), options_(options), user_name_(std::move(user_name)) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(wrapped(
      tr("NOTE: New public and private keys will be generated with puttygen utility"), this));
  layout->addWidget(wrapped(
      tr("1. Please select directory where public and private keys will be generated"), this));
  auto* folder_row = new QHBoxLayout;
  folder_label_ = new QLabel(this);
  folder_label_->setWordWrap(true);
  browse_ = new QPushButton(tr("Browse"), this);
  folder_row->addWidget(folder_label_, 1);
  folder_row->addWidget(browse_);
  layout->addLayout(folder_row);
  layout->addWidget(wrapped(tr("2. Name of your keys, will be same as User name"), this));
  auto* generate_row = new QHBoxLayout;
  generate_row->addWidget(wrapped(tr("3. Press Generate button, to create new keys"), this), 1);
  generate_ = new QPushButton(tr("Generate"), this);
  generate_row->addWidget(generate_);
  layout->addLayout(generate_row);
  layout->addWidget(wrapped(tr("4. This is a public key, it will be sent to the device"), this));
  public_key_ = new QPlainTextEdit(this);
  // public_key() returns this text as it stands, so the user must not be able to edit it.
  public_key_->setReadOnly(true);
  layout->addWidget(public_key_, 1);
  layout->addWidget(
      wrapped(tr("5. Please send the generated private key to the user in a safe way"), this));
  layout->addWidget(
      wrapped(tr("NOTE: On Windows - user will use *.ppk key file to connect to device"), this));
  layout->addWidget(
      wrapped(tr("NOTE: On Linux - user will use *.id key file to connect to device"), this));
  // Needs folder_label_ to exist. Starting from the home folder means there is a choice before
  // "Browse" is used.
  set_folder(QDir::homePath());
  connect(browse_, &QPushButton::clicked, this, [this] {
    const QString chosen = options_.dialogs.folder(
        this, tr("Open a folder where public and private keys will be generated"), folder_);
    // An empty answer means no folder was chosen, and the former one stays.
    if (!chosen.isEmpty()) set_folder(chosen);
  });
  connect(generate_, &QPushButton::clicked, this, &KeyGenerationPage::generate);
}

// Changes the folder and its label together, so the page shows the folder the files will go to.
void KeyGenerationPage::set_folder(const QString& folder) {
  folder_ = folder;
  folder_label_->setText(folder);
}

QString KeyGenerationPage::public_key() const { return public_key_->toPlainText(); }

// Gathers every problem, so one warning can list them all; an empty list lets generate() go on.
// The numbers in the texts are those of the steps on the page.
QStringList KeyGenerationPage::problems() const {
  QStringList found;
  if (folder_.isEmpty())
    found << tr("1. Folder where public and private keys will be generated must be selected.");
  // The same rule as in the AccessKeyFiles constructor, applied here first so that the user gets a
  // readable hint instead of its exception.
  if (!AccessKeyFiles::is_acceptable_user_name(user_name_()))
    found << tr("2. Name for your keys must be well defined.");
  return found;
}

void KeyGenerationPage::generate() {
  if (const QStringList found = problems(); !found.isEmpty()) {
    options_.dialogs.warning(this, QString::fromLatin1(USERS_WARNING_TITLE), found.join('\n'));
    return;
  }
  try {
    const AccessKeyFiles files(folder_, user_name_());
    // The question appears only when the private key file exists. It is asked before a pair is
    // made, so a "no" leaves the files and the shown key as they were.
    if (QFile::exists(files.private_key_path()) &&
        !options_.dialogs.question(
            this, tr("Overwrite confirmation"),
            tr("Private keyfile %1 already exists. Overwrite?").arg(files.private_key_path())))
      return;
    // The pair exists only in memory until write(), so an exception here touches no file.
    const RsaKeyPair pair = generate_rsa_keypair_pem(2048);
    files.write(pair);
    // Shown only after write() has returned; if that throws, the field keeps its former text.
    public_key_->setPlainText(QString::fromLatin1(pair.public_openssh));
    // A failed conversion is a warning and no more: the pair stays on disk and the public key
    // stays shown, so the page's result can still be used.
    if (const auto problem = files.convert_to_ppk(options_.key_converter))
      options_.dialogs.warning(this, QString::fromLatin1(USERS_WARNING_TITLE),
                               tr("Failed to convert to ppk %1!").arg(*problem));
  } catch (const std::exception& error) {
    // Exceptions must not leave a slot and pass through Qt's event loop, so the failure ends here,
    // in the log and in a dialog.
    qCWarning(LOG_SYSTEM).noquote() << "Access keys not generated:" << error.what();
    // KeyFileError texts built with toStdString() are UTF-8, so fromUtf8() brings back a path with
    // accented letters unharmed.
    options_.dialogs.warning(this, QString::fromLatin1(USERS_WARNING_TITLE),
                             QString::fromUtf8(error.what()));
  }
}

}  // namespace corvexa::system
