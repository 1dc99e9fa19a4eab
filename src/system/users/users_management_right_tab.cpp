/*
 * Edits one user in a form with two modes, decided by record_: set by select_user() for an
 * existing user, empty after new_user(). Apply reads the form, checks it and sends either one add
 * request or, for an existing user, separate requests for the key and the enabled state. The key
 * comes from whichever page key_action_ shows, through access_key(). Requests are answered by
 * callbacks that write the journal, release the button and emit users_changed so that the owner
 * can reload its list.
 */
#include "system/users/users_management_right_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "system/users/access_key_files.h"
#include "system/users/key_generation_page.h"
#include "widgets/stylable.h"

namespace corvexa::system {
namespace {

// Compared with the role box's text to pick out the cases that need administrator checks, so it is
// also used to fill that box and is not translated.
const QString ADMIN_ROLE = QStringLiteral("admin");

// Must be called in pairs: true when a request is sent, false in its answer. The property lets the
// style sheet show the state.
void set_busy(QPushButton* button, bool busy) {
  button->setEnabled(!busy);
  set_stylable_element_property(button, "busy", busy ? "true" : "false");
}

// Measures the key without surrounding white space, the same form in which it is sent, so blank
// lines cannot make up the length.
bool is_usable_key(const QString& key) {
  return key.trimmed().size() >= UsersManagementRightTab::MIN_ACCESS_KEY;
}

}  // namespace

UsersManagementRightTab::UsersManagementRightTab(UsersOperations* operations,
                                                 const UsersOptions& options,
                                                 std::function<int()> administrators,
                                                 QWidget* parent)
    : QWidget(parent),
      operations_(operations),
      options_(completed(options)),
      administrators_(std::move(administrators)),
      key_folder_(QDir::homePath()) {
  auto* outer = new QVBoxLayout(this);
  auto* box = new QGroupBox(this);
  auto* layout = new QVBoxLayout(box);
  enabled_ = new QCheckBox(tr("Enabled"), box);
  layout->addWidget(enabled_);
  layout->addWidget(new QLabel(tr("User name"), box));
  name_ = new QLineEdit(box);
  // Restricts typing only: it accepts an empty field, and setText() bypasses it, so a name from
  // the device appears unchanged. apply_new_user() therefore checks the name again.
  name_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(
          QStringLiteral("^[a-zA-Z0-9.@ ]{0,%1}$").arg(AccessKeyFiles::MAX_USERNAME)),
      name_));
  layout->addWidget(name_);
  layout->addWidget(new QLabel(tr("User role"), box));
  role_ = new QComboBox(box);
  role_->addItems({QStringLiteral("viewer"), QStringLiteral("operator"), ADMIN_ROLE});
  layout->addWidget(role_);
  layout->addWidget(new QLabel(tr("Access key"), box));
  key_action_ = new QComboBox(box);
  // The order must match the pages added in build_key_pages() and the constants used in
  // access_key(), because the box's index is used directly as the page's index: the third entry,
  // the key file, shows page 2.
  key_action_->addItems({tr("I don't want to change the key"), tr("I want to paste public key"),
                         tr("I have my own public key file"),
                         tr("I want to generate new public and private key")});
  layout->addWidget(key_action_);
  layout->addWidget(build_key_pages(), 1);
  auto* buttons = new QHBoxLayout;
  delete_ = new QPushButton(tr("Delete"), box);
  apply_ = new QPushButton(tr("Apply"), box);
  buttons->addWidget(delete_);
  buttons->addStretch(1);
  buttons->addWidget(apply_);
  layout->addLayout(buttons);
  outer->addWidget(box);
  // Connected after build_key_pages() has created key_pages_, and before new_user() below changes
  // the index, so that the first page shown matches the box.
  connect(key_action_, &QComboBox::currentIndexChanged, key_pages_,
          &QStackedWidget::setCurrentIndex);
  connect(delete_, &QPushButton::clicked, this, &UsersManagementRightTab::delete_user);
  connect(apply_, &QPushButton::clicked, this, &UsersManagementRightTab::apply_user);
  // Comes last because it touches nearly all the widgets made above.
  new_user(QStringLiteral("viewer"));
}

// Adds the pages in the order of the key_action_ entries; a page inserted elsewhere would shift
// the ones after it.
QWidget* UsersManagementRightTab::build_key_pages() {
  key_pages_ = new QStackedWidget(this);
  key_pages_->addWidget(new QWidget(key_pages_));  // the key stays as it is

  auto* paste = new QWidget(key_pages_);
  auto* paste_layout = new QVBoxLayout(paste);
  paste_layout->addWidget(new QLabel(tr("Please paste your public key here"), paste));
  pasted_key_ = new QPlainTextEdit(paste);
  paste_layout->addWidget(pasted_key_);
  key_pages_->addWidget(paste);

  auto* file = new QWidget(key_pages_);
  auto* file_layout = new QVBoxLayout(file);
  file_key_ = new QPlainTextEdit(file);
  file_key_->setReadOnly(true);
  file_layout->addWidget(file_key_);
  auto* browse_row = new QHBoxLayout;
  browse_row->addWidget(new QLabel(tr("Please select your public key"), file), 1);
  auto* browse = new QPushButton(tr("Browse"), file);
  browse_row->addWidget(browse);
  file_layout->addLayout(browse_row);
  connect(browse, &QPushButton::clicked, this, &UsersManagementRightTab::browse_key_file);
  key_pages_->addWidget(file);

  // The page asks for the name through this function when it needs it, so it sees what the field
  // holds then and not what it held at construction.
  generation_ = new KeyGenerationPage(
      options_, [this] { return name_->text(); }, key_pages_);
  key_pages_->addWidget(generation_);
  return key_pages_;
}

void UsersManagementRightTab::browse_key_file() {
  const QString path = options_.dialogs.open_file(
      this, tr("Key file"), key_folder_,
      QStringLiteral("Pub files (*.pub);;PEM files (*.pem);;All files (*.*)"));
  // The dialog was cancelled; the key loaded before stays.
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    warn(tr("%1 cannot be read: %2").arg(path, file.errorString()));
    return;
  }
  file_key_->setPlainText(QString::fromUtf8(file.readAll()));
  // Remembered only after the file was opened, so the next dialog starts where a key was last
  // found.
  key_folder_ = QFileInfo(path).absolutePath();
}

// Switches the form to an existing user. Name and role are locked because later requests use them
// to tell the device which user is meant.
void UsersManagementRightTab::select_user(const QJsonObject& record) {
  record_ = record;
  name_->setText(record.value(QLatin1String("alias")).toString());
  name_->setEnabled(false);
  enabled_->setChecked(record.value(QLatin1String("enabled")).toBool());
  role_->setCurrentText(record.value(QLatin1String("role")).toString());
  role_->setEnabled(false);
  // Applying then leaves the key alone unless the user picks another action.
  key_action_->setCurrentIndex(KEEP_KEY);
  delete_->setEnabled(true);
}

void UsersManagementRightTab::new_user(const QString& role) {
  // An empty record_ is what makes apply_user() add a user and delete_user() do nothing.
  record_.reset();
  name_->clear();
  name_->setEnabled(true);
  enabled_->setChecked(true);
  role_->setCurrentText(role);
  role_->setEnabled(true);
  // A new user needs a key, so the form starts on a page that can supply one instead of on "don't
  // change".
  key_action_->setCurrentIndex(KEY_FILE);
  delete_->setEnabled(false);
}

// Returns the text untrimmed; callers trim it before sending. With the key left as it is, the
// result is empty.
QString UsersManagementRightTab::access_key() const {
  switch (key_action_->currentIndex()) {
    case PASTE_KEY: return pasted_key_->toPlainText();
    case KEY_FILE: return file_key_->toPlainText();
    case GENERATE_KEY: return generation_->public_key();
    default: return {};
  }
}

void UsersManagementRightTab::warn(const QString& text) {
  options_.dialogs.warning(this, QString::fromLatin1(USERS_WARNING_TITLE), text);
}

// Marks the button busy at once, not when the callback runs, so call it only while sending a
// request. The callback then releases the button and emits users_changed whatever the status was.
UsersOperations::Callback<UserAnswer> UsersManagementRightTab::answer(const QString& what,
                                                                      QPushButton* busy) {
  set_busy(busy, true);
  // The name is copied now because the form may show another user by the time the answer arrives.
  return [this, what, busy, name = name_->text()](const UserAnswer& answer) {
    options_.journal(
        QStringLiteral("%1 user %2 %3").arg(answer.status.value_or(QString()), name, what));
    set_busy(busy, false);
    Q_EMIT users_changed();
  };
}

void UsersManagementRightTab::delete_user() {
  if (!record_) return;
  const QString name = name_->text();
  const QString role = role_->currentText();
  // Checked before the confirmation, so the user is not asked about a deletion that will be
  // refused. The count covers enabled administrators only.
  if (role == ADMIN_ROLE && administrators_() == 1) {
    warn(tr("Last administrator user %1 cannot be deleted").arg(name));
    return;
  }
  if (!options_.dialogs.question(this, tr("Delete confirmation"),
                                 tr("Really delete user %1?").arg(name)))
    return;
  set_busy(delete_, true);
  // Has its own callback instead of answer(), since a successful deletion must also reset the
  // form.
  operations_->delete_user(
      [this, name, role](const UserAnswer& answer) {
        const QString status = answer.status.value_or(QString());
        options_.journal(QStringLiteral("%1 user %2 deleted").arg(status, name));
        // The deleted user must not stay in the form, so it becomes an empty form for the same
        // role. With another status the record stays and the deletion can be repeated.
        if (status.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0) new_user(role);
        set_busy(delete_, false);
        Q_EMIT users_changed();
      },
      name, role);
}

// For an existing user, a key that is too short or a declined confirmation stops everything,
// including a changed "Enabled" box. If the key is kept and the box is unchanged, no request is
// sent.
void UsersManagementRightTab::apply_user() {
  if (!record_) {
    apply_new_user();
    return;
  }
  const QString name = name_->text();
  const QString role = role_->currentText();
  if (key_action_->currentIndex() != KEEP_KEY) {
    if (!is_usable_key(access_key())) {
      warn(tr("Access key must be defined for user"));
      return;
    }
    // Asked for administrators only, as a wrong key could lock them out of the device.
    if (role == ADMIN_ROLE &&
        !options_.dialogs.question(
            this, tr("Access key confirmation"),
            tr("Really change access key of administrator user %1?").arg(name) + '\n' +
                tr("If the key is not correct, user will not be able to connect to device "
                   "anymore !")))
      return;
    apply_key(name, role);
  }
  // Also reached after a key change, so one click can send two requests, the key first.
  apply_enabled(name, role);
}

// The key is checked before the name, so when both are unusable only the key warning appears.
void UsersManagementRightTab::apply_new_user() {
  const QString key = access_key();
  if (!is_usable_key(key)) {
    warn(tr("Access key must be defined for new user"));
    return;
  }
  const QString name = name_->text();
  if (!AccessKeyFiles::is_acceptable_user_name(name)) {
    warn(tr("User name must be well defined for new user"));
    return;
  }
  // Trimming removes the line break that usually ends a public key file.
  operations_->add_user(answer(QStringLiteral("add request done"), apply_), name,
                        role_->currentText(), key.trimmed(), enabled_->isChecked());
}

void UsersManagementRightTab::apply_key(const QString& name, const QString& role) {
  operations_->change_key(answer(QStringLiteral("add request done"), apply_), name, role,
                          access_key().trimmed());
}

// Needs record_ to be set, which apply_user() has checked.
void UsersManagementRightTab::apply_enabled(const QString& name, const QString& role) {
  const bool enable = enabled_->isChecked();
  // Sends only a real change: a record with enabled true and a ticked box ends here, while an
  // unticked one goes on with enable false.
  if (enable == record_->value(QLatin1String("enabled")).toBool()) return;
  // Enabling is always allowed; only switching off the one enabled administrator is refused. A key
  // change sent just before is not undone by this.
  if (!enable && role == ADMIN_ROLE && administrators_() == 1) {
    warn(tr("Last administrator user %1 cannot be disabled").arg(name));
    return;
  }
  operations_->enable_user(answer(QStringLiteral("enable status change"), apply_), name, role,
                           enable);
}

}  // namespace corvexa::system
