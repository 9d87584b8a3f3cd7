#include "plot.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace plot {

namespace {

// Qt draws text only with an application; the offscreen platform needs no
// display. It lives while one picture is drawn.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

std::unique_ptr<QGuiApplication> application() {
  if (QGuiApplication::instance() != nullptr) return nullptr;
  qInstallMessageHandler(quiet);  // Qt's notes about the platform are no part of the report
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "daq_analyze";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

// Tick marks at 1, 2 or 5 times a power of ten, about `count` of them.
std::vector<double> ticks(double lo, double hi, int count) {
  const double raw = (hi - lo) / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * power;
    if (step >= raw) break;
  }
  std::vector<double> marks;
  for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) {
    marks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
  }
  return marks;
}

QString number(double v) { return QString::number(v, 'g', 6); }

// Ten colours that tell apart well; the next ten dashed, then dotted, and so on.
QPen trace_pen(size_t i, double width) {
  static constexpr QRgb kColours[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd,
                                      0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf};
  static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
  QPen pen(QColor(kColours[i % 10]), width);
  pen.setStyle(kStyles[(i / 10) % 4]);
  return pen;
}

}  // namespace

std::string dump_png(const samples::Dump& dump, const samples::Scale& scale, const Picture& picture) {
  const std::unique_ptr<QGuiApplication> app = application();
  const size_t scans = dump.scans();
  if (scans == 0 || picture.channels.empty()) return {};

  // The range of the traces in volts, with a margin; one flat trace still
  // gets a band of its own.
  double lo = INFINITY;
  double hi = -INFINITY;
  for (const size_t ch : picture.channels) {
    for (size_t s = 0; s < scans; ++s) {
      const double v = scale.volts(scale.value(dump.codes[s * dump.channels + ch]));
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  const double pad = hi > lo ? (hi - lo) * 0.05 : std::max(std::abs(hi) * 0.01, scale.step_v() * 16);
  lo -= pad;
  hi += pad;

  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = p.font();
  font.setPixelSize(13);
  p.setFont(font);
  const QFontMetrics metrics(font);

  // Legend at the right, in as many columns as it needs.
  const int entry_h = metrics.height() + 4;
  const int rows = std::max(1, (picture.height - 80) / entry_h);
  const int columns = static_cast<int>((picture.channels.size() + rows - 1) / rows);
  const int entry_w = metrics.horizontalAdvance("ch 0000") + 34;
  const QRect plot_area(80, 40, picture.width - 80 - 20 - columns * entry_w, picture.height - 40 - 55);
  if (plot_area.width() < 50 || plot_area.height() < 50) return {};

  auto x_of = [&](double s) {
    return plot_area.left() + (scans > 1 ? s / static_cast<double>(scans - 1) : 0.5) * plot_area.width();
  };
  auto y_of = [&](double v) { return plot_area.bottom() - (v - lo) / (hi - lo) * plot_area.height(); };

  // Title, grid, ticks and axis names.
  p.setPen(Qt::black);
  p.drawText(QRect(0, 8, picture.width, 24), Qt::AlignHCenter, QString::fromStdString(picture.title));
  for (const double v : ticks(lo, hi, 8)) {
    const double y = y_of(v);
    p.setPen(QColor(225, 225, 225));
    p.drawLine(QPointF(plot_area.left(), y), QPointF(plot_area.right(), y));
    p.setPen(Qt::black);
    p.drawLine(QPointF(plot_area.left() - 5, y), QPointF(plot_area.left(), y));
    p.drawText(QRectF(0, y - 10, plot_area.left() - 8, 20), Qt::AlignRight | Qt::AlignVCenter, number(v));
  }
  for (const double s : ticks(0, static_cast<double>(scans - 1), 10)) {
    const double x = x_of(s);
    p.setPen(QColor(225, 225, 225));
    p.drawLine(QPointF(x, plot_area.top()), QPointF(x, plot_area.bottom()));
    p.setPen(Qt::black);
    p.drawLine(QPointF(x, plot_area.bottom()), QPointF(x, plot_area.bottom() + 5));
    p.drawText(QRectF(x - 40, plot_area.bottom() + 7, 80, 18), Qt::AlignHCenter | Qt::AlignTop, number(s));
  }
  p.drawRect(plot_area);
  p.drawText(QRect(plot_area.left(), picture.height - 24, plot_area.width(), 20), Qt::AlignHCenter,
             "scan (sample index of each channel)");
  p.save();
  p.translate(16, plot_area.center().y());
  p.rotate(-90);
  p.drawText(QRect(-100, -10, 200, 20), Qt::AlignCenter, "volts");
  p.restore();

  // The traces, then the legend.
  p.setClipRect(plot_area);
  for (size_t i = 0; i < picture.channels.size(); ++i) {
    const size_t ch = picture.channels[i];
    QPainterPath path;
    for (size_t s = 0; s < scans; ++s) {
      const QPointF point(x_of(static_cast<double>(s)),
                          y_of(scale.volts(scale.value(dump.codes[s * dump.channels + ch]))));
      if (s == 0) {
        path.moveTo(point);
      } else {
        path.lineTo(point);
      }
    }
    p.setPen(trace_pen(i, 1.6));
    p.drawPath(path);
  }
  p.setClipping(false);
  const int legend_left = plot_area.right() + 20;
  for (size_t i = 0; i < picture.channels.size(); ++i) {
    const int x = legend_left + static_cast<int>(i / static_cast<size_t>(rows)) * entry_w;
    const int y = plot_area.top() + static_cast<int>(i % static_cast<size_t>(rows)) * entry_h;
    p.setPen(trace_pen(i, 2.5));
    p.drawLine(x, y + entry_h / 2, x + 22, y + entry_h / 2);
    p.setPen(Qt::black);
    p.drawText(QRect(x + 28, y, entry_w - 28, entry_h), Qt::AlignLeft | Qt::AlignVCenter,
               QString("ch %1").arg(picture.channels[i]));
  }
  p.end();

  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace plot
