// Dragging a corner of a region over a 1080p background in the analytics
// editor: the time from each mouse move to the repainted view (what the
// operator waits for at every move), and the release, which stores the rule
// and replicates it to the device section. The region has eight corners, the
// stream seven more regions and four counting lines. Prints the median and
// the 95th percentile of a move against the 16 ms of a 60 fps frame. Runs
// offscreen; no device.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "config/configuration_manager.h"
#include "pipelines/analytics/abstract_active_manipulator.h"
#include "pipelines/analytics/analytics_host.h"
#include "pipelines/analytics/analytics_kind_page.h"
#include "pipelines/analytics/analytics_management.h"
#include "pipelines/analytics/analytics_shape.h"
#include "pipelines/analytics/graphics_widget.h"
#include "pipelines/analytics/shape_handle.h"

namespace {

using namespace corvexa::pipelines;

constexpr int MOVES = 400;
constexpr double FRAME_MS = 16;

// Stands in for the console around the editor: a help page is an empty label owned by the parent
// it is given, and the dialogs are a value-initialised AnalyticsDialogs.
class QuietHost : public AnalyticsHost {
public:
  QWidget* create_help_page(const QString&, QWidget* parent) override { return new QLabel(parent); }
  AnalyticsDialogs analytics_dialogs() override { return {}; }
};

// Spaces the corners evenly on a circle, starting to the right of the centre, and rounds them to
// whole pixels as x;y pairs. polygon(240, 540, 90, 8) begins 330;540;304;604.
QString polygon(double cx, double cy, double radius, int corners) {
  QStringList numbers;
  for (int i = 0; i < corners; ++i) {
    const double angle = 2 * M_PI * i / corners;
    numbers << QString::number(qRound(cx + radius * std::cos(angle)))
            << QString::number(qRound(cy + radius * std::sin(angle)));
  }
  return numbers.join(';');
}

QString analytics_file() {
  QString text =
      "[property]\nenable = 1\nconfig-width = 1920\nconfig-height = 1080\n"
      "[EDITOR_roi-filtering-stream-stream1]\nenable = 1\n";
  // Centres 200 px apart with a radius of 90 leave 20 px between neighbours, and the row spans x
  // 150 to 1730, inside the configured 1920.
  for (int i = 0; i < 8; ++i)
    text += QStringLiteral("roi-area%1 = %2\n").arg(i).arg(polygon(240 + 200 * i, 540, 90, 8));
  text += "[EDITOR_line-crossing-stream-stream1]\nenable = 1\n";
  // The four-argument arg() fills every marker in one pass, and %2 is used twice. For i = 0 the
  // value is 300;100;300;200;250;150;350;150.
  for (int i = 0; i < 4; ++i)
    text += QStringLiteral("line-crossing-line%1 = %2;100;%2;200;%3;150;%4;150\n")
                .arg(QString::number(i), QString::number(300 + 400 * i),
                     QString::number(250 + 400 * i), QString::number(350 + 400 * i));
  return text;
}

QImage background() {
  QImage picture(1920, 1080, QImage::Format_RGB32);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 1920, 1080);
  gradient.setColorAt(0, QColor(40, 60, 90));
  gradient.setColorAt(1, QColor(180, 160, 120));
  painter.fillRect(picture.rect(), gradient);
  // The multipliers and remainders scatter the rectangles without a random source, so each run
  // paints over the same picture.
  for (int i = 0; i < 400; ++i)
    painter.fillRect((i * 97) % 1920, (i * 61) % 1080, 40, 20, QColor((i * 53) % 255, 90, 120));
  return picture;
}

// Nanoseconds keep the fractions of a millisecond that elapsed() would drop.
double ms(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform while QApplication is constructed, so this has to come first. A platform
  // already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  QApplication app(argc, argv);
  QLoggingCategory::setFilterRules(QStringLiteral("app.*.debug=false\napp.*.info=false"));
  corvexa::config::ConfigurationManager manager(QJsonObject{{"id", "dev1"}, {"pipeline", "p1"}},
                                                nullptr, "analytics_bench", nullptr);
  // The stream name has to agree in three places: this source list, the section names in
  // analytics_file() and the editor's last argument.
  manager.load_configuration_from_str("etc/ai/deepstream_multi/p1/pipeline.ini",
                                      "[source]\nsources = stream1\n");
  manager.load_configuration_from_str("etc/ai/deepstream_multi/p1/analytics.ini", analytics_file());
  QuietHost host;
  // The editor gets pointers to the host and the manager, so both are declared before it and are
  // destroyed after it.
  AnalyticsManagement editor(nullptr, &host, &manager, "stream1");
  editor.resize(1600, 900);
  editor.show();
  if (!QTest::qWaitForWindowExposed(&editor)) return 1;
  editor.set_background_img(background());
  QCoreApplication::processEvents();

  const auto& records = editor.page(AnalyticsKind::ROI)->manipulator()->records();
  // Eight matches the loop in analytics_file(). The check also guards the indexing of the first
  // record and its first shape below.
  if (records.size() != 8 || records[0].shapes.isEmpty()) {
    std::fprintf(stderr, "the regions were not drawn\n");
    return 1;
  }
  GraphicsWidget* view = editor.view();
  QWidget* viewport = view->viewport();
  const QPointF corner = records[0].shapes[0]->handle(0)->scene_corner();
  QTest::mousePress(viewport, Qt::LeftButton, {}, view->mapFromScene(corner));
  std::vector<double> times;
  for (int move = 1; move <= MOVES; ++move) {
    const double angle = 2 * M_PI * move / 100.0;
    // Targets run round a circle of radius 120 through the starting corner, 100 moves a lap. Move
    // 25 is offset by (-120, 120), move 50 by (-240, 0), and move 100 is back at the start. Each
    // is computed from the fixed corner, so errors do not add up.
    const QPointF to = corner + QPointF(120 * std::cos(angle) - 120, 120 * std::sin(angle));
    QElapsedTimer timer;
    timer.start();
    QTest::mouseMove(viewport, view->mapFromScene(to));
    viewport->repaint();  // the paint the move caused, now instead of at the next frame
    times.push_back(ms(timer));
  }
  QElapsedTimer release;
  release.start();
  // 400 moves are four whole laps, so the release falls where the last move ended. A MOVES that is
  // not a multiple of 100 would add a jump here.
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, view->mapFromScene(corner));
  viewport->repaint();
  const double release_ms = ms(release);
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  // With 400 sorted times this is index 380, leaving 19 after it; the median is index 200, the
  // upper of the two middle values.
  const double p95 = times[times.size() * 95 / 100];
  std::printf(
      "analytics editor, a corner of an 8-corner region dragged over a 1920x1080 "
      "background (8 regions, 4 lines), %d moves: median %.2f ms, 95th percentile "
      "%.2f ms a move to the repainted view; target under %.0f ms: %s; the release "
      "(store, replicate, repaint) %.2f ms\n",
      MOVES, median, p95, FRAME_MS, p95 < FRAME_MS ? "met" : "NOT met", release_ms);
  return 0;
}
