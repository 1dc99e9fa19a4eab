/*
 * Joins a configuration manager for one fixed device to a channel window whose dialogs answer from
 * the fixture's own fields. Loading a document writes its bytes below the manager's cache path and
 * then requests that configuration by name, so the window's editors are fed from a file. The
 * window is built on first use and kept, and the row selection works through its table as a user's
 * would.
 */
#include "channels_fixture.h"

#include <QFile>
#include <QTableView>

#include "eventbus/channels/channel_list_model.h"
#include "eventbus/channels/channel_list_widget.h"
#include "support/temp_home.h"

namespace corvexa::eventbus::test {

ChannelsFixture::ChannelsFixture()
    : manager(QJsonObject{{"id", "dev1"}}, nullptr, "eventbus_v1", nullptr) {
  options.select_new_row_delay = std::chrono::milliseconds(0);
  options.expert_mode = [] { return false; };
  // The callbacks capture this and read the fields when called, so a test can change an answer
  // after the window exists.
  options.dialogs.ask_new_channel = [this](QWidget*, const QList<ChannelType>&) {
    return new_channel;
  };
  options.dialogs.confirm = [this](QWidget*, const QString&, const QString& text) {
    last_question = text;
    return confirm_answer;
  };
}

void ChannelsFixture::load(const QString& name, const QByteArray& content) {
  corvexa::test::write_file(manager.local_cache().absolute(name), content);
  manager.get_configuration(name);
}

NotifiersManagementWidget& ChannelsFixture::window() {
  if (!window_)
    window_ = std::make_unique<NotifiersManagementWidget>(nullptr, nullptr, &manager, options);
  return *window_;
}

config::RawConfigParserNotifable& ChannelsFixture::channels() {
  return *manager.get_configuration(CHANNELS_FILE);
}

config::RawConfigParserNotifable& ChannelsFixture::failed() {
  return *manager.get_configuration(FAILED_FILE);
}

QByteArray ChannelsFixture::cache_file(const QString& name) const {
  return corvexa::test::read_file(manager.local_cache().absolute(name));
}

void ChannelsFixture::select(const QString& section) {
  QTableView* table = window().channel_list()->table();
  for (int row = 0; row < table->model()->rowCount(); ++row) {
    const QModelIndex cell = table->model()->index(row, ChannelListModel::TYPE);
    if (cell.data(ChannelListModel::SECTION_ROLE).toString() == section) {
      // Replaces any earlier selection with the whole row. An unknown section never gets here and
      // leaves the selection as it was.
      table->selectionModel()->setCurrentIndex(
          cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      return;
    }
  }
}

}  // namespace corvexa::eventbus::test
