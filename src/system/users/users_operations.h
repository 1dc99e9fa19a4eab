#pragma once
// What the users tab asks of a device: the administrator operations on its
// users. The system window hands in its configuration manager's; tests hand
// in a recording stand-in. Answers arrive on the event-loop thread.

#include <QJsonArray>
#include <QString>
#include <functional>
#include <optional>

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::system {

// The three lists of a reload; a list the device did not give is absent.
struct UsersLists {
  std::optional<QJsonArray> admins;
  std::optional<QJsonArray> operators;
  std::optional<QJsonArray> viewers;
  bool empty() const { return !admins && !operators && !viewers; }
};

// The device's status text (absent when it refused) and the user's name.
struct UserAnswer {
  std::optional<QString> status;
  QString user;
};

class UsersOperations {
public:
  template <class T>
  using Callback = std::function<void(const T&)>;
  virtual ~UsersOperations() = default;
  virtual void reload_all_users(Callback<UsersLists> done) = 0;
  virtual void delete_user(Callback<UserAnswer> done, const QString& user, const QString& role) = 0;
  virtual void add_user(Callback<UserAnswer> done, const QString& user, const QString& role,
                        const QString& access_key, bool enabled) = 0;
  virtual void change_key(Callback<UserAnswer> done, const QString& user, const QString& role,
                          const QString& access_key) = 0;
  virtual void enable_user(Callback<UserAnswer> done, const QString& user, const QString& role,
                           bool enable) = 0;
};

// Through a configuration manager with administrator operations.
class ManagerUsersOperations : public UsersOperations {
public:
  explicit ManagerUsersOperations(config::ConfigurationManager* manager) : manager_(manager) {}
  void reload_all_users(Callback<UsersLists> done) override;
  void delete_user(Callback<UserAnswer> done, const QString& user, const QString& role) override;
  void add_user(Callback<UserAnswer> done, const QString& user, const QString& role,
                const QString& access_key, bool enabled) override;
  void change_key(Callback<UserAnswer> done, const QString& user, const QString& role,
                  const QString& access_key) override;
  void enable_user(Callback<UserAnswer> done, const QString& user, const QString& role,
                   bool enable) override;

private:
  config::ConfigurationManager* manager_;
};

}  // namespace corvexa::system
