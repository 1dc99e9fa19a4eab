#pragma once
// Saved window layouts (<settings folder>/layouts/<name>.ini, QSettings INI
// encoding): lists and deletes them and rebuilds the main area from one.
// Layout files are only read here, never written.
// Event-loop thread only.

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <memory>

namespace corvexa::shell {

class MainArea;

class WindowPersistence : public QObject {
  Q_OBJECT
public:
  // Without a main area the restore uses the main window's.
  explicit WindowPersistence(MainArea* main_area = nullptr, QObject* parent = nullptr);
  ~WindowPersistence() override;

  // Opens the layout file of that name (which need not exist yet).
  void set_persistance_type(const QString& name);
  QString persistance_type() const { return name_; }
  // Closes every main-area window and opens the layout's windows instead.
  // Stops at the first bad entry (logged); false when anything was left out.
  bool restore();
  // Layout names: the file names in the layouts folder up to their first dot.
  QStringList get_layouts() const;
  void delete_layout(const QString& name);

  static QString layout_path(const QString& name);
  // "LiveStreamFiltered-3" gives "LiveStreamFiltered".
  static QString window_class_of_group(const QString& group);

Q_SIGNALS:
  // The list of layouts changed.
  void reload();

private:
  MainArea* target_area() const;
  void restore_window(MainArea& area, const QString& group);
  void restore_main_window(MainArea& area);

  QPointer<MainArea> main_area_;
  QString name_;
  std::unique_ptr<QSettings> settings_;
};

}  // namespace corvexa::shell
