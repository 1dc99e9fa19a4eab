// The system window's lists at size: a users answer of 1,000 users loaded
// into the users tab (its three groups of tiles), and a services answer of
// 500 services loaded into the services table, sorted by state and
// filtered to one state. Both against the target of 100 ms of console time
// (median of 9), drawn in the dark theme. Also times making an access key pair and its PuTTY form.

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "shell/theme.h"
#include "system/services/services_table_model.h"
#include "system/users/access_key_files.h"
#include "system/users/users_list_container.h"
#include "system/users/users_management_editor_widget.h"

namespace {

using namespace corvexa::system;

constexpr int ROUNDS = 9;
constexpr int USERS = 1000;
constexpr int SERVICES = 500;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Answers a reload with the lists it was given, at once.
class ListsOperations : public UsersOperations {
public:
  UsersLists lists;
  void reload_all_users(Callback<UsersLists> done) override { done(lists); }
  void delete_user(Callback<UserAnswer>, const QString&, const QString&) override {}
  void add_user(Callback<UserAnswer>, const QString&, const QString&, const QString&,
                bool) override {}
  void change_key(Callback<UserAnswer>, const QString&, const QString&, const QString&) override {}
  void enable_user(Callback<UserAnswer>, const QString&, const QString&, bool) override {}
};

UsersLists users_answer() {
  QJsonArray roles[3];
  const char* names[] = {"admin", "operator", "viewer"};
  for (int i = 0; i < USERS; ++i) {
    const int role = i % 3;
    roles[role].append(QJsonObject{{"alias", QStringLiteral("user%1").arg(i, 4, 10, QChar('0'))},
                                   {"role", names[role]},
                                   {"enabled", i % 7 != 0}});
  }
  return {roles[0], roles[1], roles[2]};
}

QJsonObject services_answer() {
  const char* states[] = {"running", "exited", "failed", "dead", "mounted", "waiting"};
  QJsonObject answer;
  for (int i = 0; i < SERVICES; ++i)
    answer.insert(QStringLiteral("service-%1.service").arg(i * 7919 % 1000, 3, 10, QChar('0')),
                  states[i % 6]);
  return answer;
}

void bench_users(const QString& shot) {
  ListsOperations operations;
  operations.lists = users_answer();
  std::vector<double> times;
  for (int round = 0; round < ROUNDS; ++round) {
    UsersManagementEditorWidget editor(&operations, {});
    editor.resize(1400, 900);
    editor.show();
    QElapsedTimer timer;
    timer.start();
    editor.refresh();
    QCoreApplication::processEvents();  // laid out and painted once
    times.push_back(double(timer.nsecsElapsed()) / 1e6);
    if (round == 0 && !shot.isEmpty()) editor.grab().save(shot);
  }
  std::printf("Users tab, %d users loaded into their groups: %.1f ms (target < 100) %s\n", USERS,
              median(times), median(times) < 100 ? "OK" : "MISSED");
}

void bench_services() {
  const QJsonObject answer = services_answer();
  std::vector<double> times;
  for (int round = 0; round < ROUNDS; ++round) {
    ServicesTableModel model;
    ServicesFilterModel view;
    view.setSourceModel(&model);
    QElapsedTimer timer;
    timer.start();
    model.set_services(answer);
    view.sort(ServicesTableModel::STATUS, Qt::AscendingOrder);
    view.set_state_filter(QStringLiteral("failed"));
    const int shown = view.rowCount();
    times.push_back(double(timer.nsecsElapsed()) / 1e6);
    if (shown != SERVICES / 6 + 1 && shown != SERVICES / 6) std::printf("  (%d shown)\n", shown);
  }
  std::printf(
      "Services table, %d services loaded, sorted by state, filtered: %.2f ms "
      "(target < 100) %s\n",
      SERVICES, median(times), median(times) < 100 ? "OK" : "MISSED");
}

void bench_keys() {
  QTemporaryDir dir;
  std::vector<double> generate, convert;
  for (int round = 0; round < ROUNDS; ++round) {
    QElapsedTimer timer;
    timer.start();
    const RsaKeyPair pair = generate_rsa_keypair_pem(2048);
    generate.push_back(double(timer.nsecsElapsed()) / 1e6);
    const AccessKeyFiles files(dir.path(), QStringLiteral("bench%1").arg(round));
    files.write(pair);
    timer.restart();
    const auto problem = files.convert_to_ppk();
    convert.push_back(double(timer.nsecsElapsed()) / 1e6);
    if (problem) std::printf("  puttygen: %s\n", qPrintable(*problem));
  }
  std::printf("Access keys: RSA 2048 pair %.0f ms, PuTTY form through puttygen %.0f ms\n",
              median(generate), median(convert));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QLoggingCategory::setFilterRules(QStringLiteral("app.*.debug=false\napp.*.info=false"));
  // The console's own style sheets, as the tiles are drawn in the program.
  corvexa::shell::set_app_theme(corvexa::shell::THEME_DARK);
  std::printf("Median of %d rounds:\n", ROUNDS);
  // "--shot <file.png>": a picture of the loaded users tab, to look at.
  const QStringList arguments = app.arguments();
  const qsizetype shot = arguments.indexOf(QStringLiteral("--shot"));
  bench_users(shot > 0 ? arguments.value(shot + 1) : QString());
  bench_services();
  bench_keys();
  return 0;
}
