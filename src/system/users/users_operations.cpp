/*
 * Forwards the users tab's requests to the configuration manager's administrator calls and turns
 * the manager's results into the plain structs the tab works with. The operations on a single user
 * share one adapter for their answers, while the reload repacks its three lists itself. No state
 * is kept between calls apart from the manager pointer, which is used unchecked and not owned.
 */
#include "system/users/users_operations.h"

#include "config/configuration_manager.h"

namespace corvexa::system {
namespace {

// The caller's callback moves into the returned lambda, so it lives as long as the manager keeps
// that lambda. A status that is absent in the result stays absent in the answer.
UsersOperations::Callback<api::UserResult> answer_to(UsersOperations::Callback<UserAnswer> done) {
  return [done = std::move(done)](const api::UserResult& result) {
    done(UserAnswer{result.status, result.user});
  };
}

}  // namespace

void ManagerUsersOperations::reload_all_users(Callback<UsersLists> done) {
  manager_->admin_reload_all_users([done = std::move(done)](const api::UsersAll& all) {
    done(UsersLists{all.admins, all.operators, all.viewers});
  });
}

void ManagerUsersOperations::delete_user(Callback<UserAnswer> done, const QString& user,
                                         const QString& role) {
  manager_->admin_users_delete(answer_to(std::move(done)), user, role);
}

void ManagerUsersOperations::add_user(Callback<UserAnswer> done, const QString& user,
                                      const QString& role, const QString& access_key,
                                      bool enabled) {
  manager_->admin_users_add(answer_to(std::move(done)), user, role, access_key, enabled);
}

void ManagerUsersOperations::change_key(Callback<UserAnswer> done, const QString& user,
                                        const QString& role, const QString& access_key) {
  manager_->admin_users_change_key(answer_to(std::move(done)), user, role, access_key);
}

void ManagerUsersOperations::enable_user(Callback<UserAnswer> done, const QString& user,
                                         const QString& role, bool enable) {
  manager_->admin_users_enable(answer_to(std::move(done)), user, role, enable);
}

}  // namespace corvexa::system
