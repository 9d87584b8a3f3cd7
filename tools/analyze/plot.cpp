#include "plot.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

namespace plot {

namespace {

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

// Tick marks at 1, 2 or 5 times a power of ten, about `count` of them. The
// marks are counted, not stepped to: a step below the spacing of doubles at
// lo (a range of 1e9 V to 1e9 V + 0.24 uV) gives each distinct mark once and
// ends, and never more than a few times `count`.
std::vector<double> ticks(double lo, double hi, int count) {
  std::vector<double> marks;
  if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi) || count < 1) return marks;
  const double raw = (hi - lo) / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * power;
    if (step >= raw) break;
  }
  const double first = std::ceil(lo / step);
  const int most = 3 * count + 2;
  for (int i = 0; i < most; ++i) {
    const double v = (first + i) * step;
    if (v > hi + step * 1e-9) break;
    const double mark = std::abs(v) < step * 1e-9 ? 0.0 : v;
    if (marks.empty() || mark > marks.back()) marks.push_back(mark);
  }
  return marks;
}

QString number(double v) { return QString::number(v, 'g', 6); }

// Ten colours that tell apart well; the next ten dashed, then dotted, and so on.
QColor colour(size_t i) {
  static constexpr QRgb kColours[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd,
                                      0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf};
  return QColor(kColours[i % 10]);
}
QPen trace_pen(size_t i, double width) {
  static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
  QPen pen(colour(i), width);
  pen.setStyle(kStyles[(i / 10) % 4]);
  return pen;
}

// An area of the picture with the ranges its two axes show.
struct Axes {
  QRectF area;
  double x_lo = 0, x_hi = 1, y_lo = 0, y_hi = 1;
  double x(double v) const { return area.left() + (x_hi > x_lo ? (v - x_lo) / (x_hi - x_lo) : 0.5) * area.width(); }
  double y(double v) const { return area.bottom() - (v - y_lo) / (y_hi - y_lo) * area.height(); }
};

// The grid, the ticks with their numbers and the frame; the x numbers only
// where `x_numbers` (stacked panels share the bottom one's).
void draw_axes(QPainter& p, const Axes& a, int y_count, bool x_numbers) {
  const QFontMetrics metrics(p.font());
  for (const double v : ticks(a.y_lo, a.y_hi, y_count)) {
    const double y = a.y(v);
    p.setPen(QColor(225, 225, 225));
    p.drawLine(QPointF(a.area.left(), y), QPointF(a.area.right(), y));
    p.setPen(Qt::black);
    p.drawLine(QPointF(a.area.left() - 4, y), QPointF(a.area.left(), y));
    p.drawText(QRectF(0, y - 10, a.area.left() - 6, 20), Qt::AlignRight | Qt::AlignVCenter, number(v));
  }
  const int x_count = std::max(2, static_cast<int>(a.area.width() / 110));
  for (const double v : ticks(a.x_lo, a.x_hi, x_count)) {
    const double x = a.x(v);
    p.setPen(QColor(225, 225, 225));
    p.drawLine(QPointF(x, a.area.top()), QPointF(x, a.area.bottom()));
    p.setPen(Qt::black);
    p.drawLine(QPointF(x, a.area.bottom()), QPointF(x, a.area.bottom() + 4));
    if (x_numbers) {
      p.drawText(QRectF(x - 50, a.area.bottom() + 6, 100, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                 number(v));
    }
  }
  p.setPen(Qt::black);
  p.drawRect(a.area);
}

void draw_names(QPainter& p, const QRectF& area, int height, const QString& x_name, const QString& y_name) {
  p.setPen(Qt::black);
  p.drawText(QRectF(area.left(), height - 22, area.width(), 20), Qt::AlignHCenter, x_name);
  p.save();
  p.translate(14, area.center().y());
  p.rotate(-90);
  p.drawText(QRectF(-150, -10, 300, 20), Qt::AlignCenter, y_name);
  p.restore();
}

// The points of n values spread evenly over the area's width (value i at x
// from i / (n - 1)): every value where they are at most two a pixel column;
// otherwise, per column, the first extreme of the column and then the other,
// in the order they came, so that the line keeps its course and every
// extreme stays in sight. At most 2 points a column whatever n is.
template <class Value>
std::vector<QPointF> column_line(size_t n, const Axes& a, Value value) {
  std::vector<QPointF> points;
  if (n == 0) return points;
  const auto columns = static_cast<size_t>(std::max(1.0, std::floor(a.area.width())));
  const double last = static_cast<double>(n > 1 ? n - 1 : 1);
  if (n <= 2 * columns) {
    points.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const double x = a.area.left() + (n > 1 ? static_cast<double>(i) / last : 0.5) * a.area.width();
      points.emplace_back(x, a.y(value(i)));
    }
    return points;
  }
  points.reserve(2 * columns);
  size_t column = 0;
  double lo = value(0), hi = lo;
  size_t lo_at = 0, hi_at = 0;
  auto close_column = [&] {
    const double x = a.area.left() + static_cast<double>(column) + 0.5;
    const bool lo_first = lo_at <= hi_at;
    points.emplace_back(x, a.y(lo_first ? lo : hi));
    if (lo != hi) points.emplace_back(x, a.y(lo_first ? hi : lo));
  };
  for (size_t i = 1; i < n; ++i) {
    const size_t c = std::min(columns - 1, i * columns / n);
    const double v = value(i);
    if (c != column) {
      close_column();
      column = c;
      lo = hi = v;
      lo_at = hi_at = i;
      continue;
    }
    if (v < lo) {
      lo = v;
      lo_at = i;
    } else if (v > hi) {
      hi = v;
      hi_at = i;
    }
  }
  close_column();
  return points;
}

// The line through the points as separate segments: no joins to work out,
// which a line that runs up and down a pixel column at every step would
// make the costliest part of the picture.
// A dense line (more points than pixel columns) runs up and down whole
// columns, which antialiasing would only blur at many times the cost.
void draw_line(QPainter& p, const std::vector<QPointF>& points, double columns) {
  if (points.size() < 2) return;
  const bool dense = static_cast<double>(points.size()) > columns;
  const QPen pen = p.pen();
  if (dense) {
    // One-pixel lines: the quick path of the raster engine.
    QPen thin = pen;
    thin.setWidth(1);
    thin.setCosmetic(true);
    p.setPen(thin);
  }
  p.setRenderHint(QPainter::Antialiasing, !dense);
  std::vector<QLineF> segments;
  segments.reserve(points.size() - 1);
  for (size_t i = 1; i < points.size(); ++i) segments.emplace_back(points[i - 1], points[i]);
  p.drawLines(segments.data(), static_cast<int>(segments.size()));
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(pen);
}

// Margins around the plot area: room for the numbers of the y axis at the
// left, the title above, the x numbers and the axis name below.
constexpr int kLeft = 64;
constexpr int kTop = 34;
constexpr int kRight = 14;
constexpr int kBottom = 44;

struct Canvas {
  QImage image;
  QPainter painter;
  explicit Canvas(const Picture& picture) : image(picture.width, picture.height, QImage::Format_RGB32) {
    image.fill(Qt::white);
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(picture.width < 400 || picture.height < 300 ? 10 : 13);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    const QString title = metrics.elidedText(QString::fromStdString(picture.title), Qt::ElideRight, picture.width - 8);
    painter.drawText(QRect(0, 6, picture.width, metrics.height() + 4), Qt::AlignHCenter, title);
  }
  std::string png() {
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Light compression: a plot is mostly flat colour, which packs well
    // anyway, and the heavy levels cost more than the drawing.
    if (!image.save(&buffer, "PNG", 80)) return {};
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
};

bool fits(const Picture& picture) {
  return picture.width >= kMinWidth && picture.height >= kMinHeight && picture.width <= kMaxSide &&
         picture.height <= kMaxSide;
}

// Panels stacked from top to bottom, one per entry, as many as fit at
// `min_height` pixels each (the caller says how many were left out).
std::vector<QRectF> stacked(const Picture& picture, size_t entries, int min_height) {
  const double top = kTop;
  const double room = picture.height - kTop - kBottom;
  const size_t fit = std::max<size_t>(1, static_cast<size_t>(room / min_height));
  const size_t n = std::min(entries, fit);
  const double gap = 12;  // the numbers of two panels' axes stay apart
  const double h = (room - gap * static_cast<double>(n - 1)) / static_cast<double>(n);
  std::vector<QRectF> panels;
  for (size_t i = 0; i < n; ++i) {
    panels.emplace_back(kLeft, top + static_cast<double>(i) * (h + gap), picture.width - kLeft - kRight, h);
  }
  return panels;
}

void panel_label(QPainter& p, const QRectF& area, const QString& text, size_t i) {
  const QFontMetrics metrics(p.font());
  const QRectF box(area.right() - metrics.horizontalAdvance(text) - 10, area.top() + 2,
                   metrics.horizontalAdvance(text) + 8, metrics.height());
  p.fillRect(box, QColor(255, 255, 255, 220));
  p.setPen(colour(i));
  p.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

Session::Session() : app_(application()) {}
Session::~Session() = default;

bool parse_size(std::string_view text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  auto side = [](std::string_view digits, int& out) {
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return error == std::errc() && end == digits.data() + digits.size();
  };
  int w = 0;
  int h = 0;
  if (!side(text.substr(0, x), w) || !side(text.substr(x + 1), h)) return false;
  if (w < kMinWidth || h < kMinHeight || w > kMaxSide || h > kMaxSide) return false;
  width = w;
  height = h;
  return true;
}

std::string dump_png(const samples::Dump& dump, const samples::Scale& scale, const Picture& picture) {
  const std::unique_ptr<QGuiApplication> app = application();
  const size_t scans = dump.scans();
  if (scans == 0 || picture.channels.empty() || !fits(picture)) return {};

  // The range of the traces, in values first (one pass, no conversion), with
  // a margin; one flat trace still gets a band of its own.
  int32_t lo_value = INT32_MAX;
  int32_t hi_value = INT32_MIN;
  for (const size_t ch : picture.channels) {
    for (size_t i = ch; i < dump.codes.size(); i += dump.channels) {
      const int32_t v = scale.value(dump.codes[i]);
      lo_value = std::min(lo_value, v);
      hi_value = std::max(hi_value, v);
    }
  }
  double lo = scale.volts(lo_value);
  double hi = scale.volts(hi_value);
  const double pad = hi > lo ? (hi - lo) * 0.05 : std::max(std::abs(hi) * 0.01, scale.step_v() * 16);
  lo -= pad;
  hi += pad;

  Canvas canvas(picture);
  QPainter& p = canvas.painter;
  const QFontMetrics metrics(p.font());

  // The legend at the right, in as many columns as it needs, where it leaves
  // the plot at least half the picture's width; otherwise the title names
  // the channels and the traces keep their colours.
  const int entry_h = metrics.height() + 4;
  const int rows = std::max(1, (picture.height - kTop - kBottom) / entry_h);
  const int columns = static_cast<int>((picture.channels.size() + static_cast<size_t>(rows) - 1) / rows);
  const int entry_w = metrics.horizontalAdvance("ch 0000") + 34;
  int right = kRight + 8 + columns * entry_w;
  const bool legend = picture.width - kLeft - right >= picture.width / 2;
  if (!legend) right = kRight;
  Axes a;
  a.area = QRectF(kLeft, kTop, picture.width - kLeft - right, picture.height - kTop - kBottom);
  a.x_lo = 0;
  a.x_hi = static_cast<double>(scans - 1);
  a.y_lo = lo;
  a.y_hi = hi;
  draw_axes(p, a, std::max(2, static_cast<int>(a.area.height() / 60)), true);
  draw_names(p, a.area, picture.height, "scan (sample index of each channel)", "volts");

  p.setClipRect(a.area);
  for (size_t i = 0; i < picture.channels.size(); ++i) {
    const size_t ch = picture.channels[i];
    const std::vector<QPointF> line =
        column_line(scans, a, [&](size_t s) { return scale.volts(scale.value(dump.codes[s * dump.channels + ch])); });
    p.setPen(trace_pen(i, 1.4));
    draw_line(p, line, a.area.width());
  }
  p.setClipping(false);
  if (legend) {
    const int legend_left = static_cast<int>(a.area.right()) + 8 + kRight;
    for (size_t i = 0; i < picture.channels.size(); ++i) {
      const int x = legend_left + static_cast<int>(i / static_cast<size_t>(rows)) * entry_w;
      const int y = kTop + static_cast<int>(i % static_cast<size_t>(rows)) * entry_h;
      p.setPen(trace_pen(i, 2.5));
      p.drawLine(x, y + entry_h / 2, x + 22, y + entry_h / 2);
      p.setPen(Qt::black);
      p.drawText(QRect(x + 28, y, entry_w - 28, entry_h), Qt::AlignLeft | Qt::AlignVCenter,
                 QString("ch %1").arg(picture.channels[i]));
    }
  }
  return canvas.png();
}

std::string histogram_png(const std::vector<Histogram>& histograms, const samples::Scale& scale,
                          const Picture& picture) {
  const std::unique_ptr<QGuiApplication> app = application();
  if (histograms.empty() || !fits(picture)) return {};
  Canvas canvas(picture);
  QPainter& p = canvas.painter;
  const QFontMetrics metrics(p.font());
  const std::vector<QRectF> panels = stacked(picture, histograms.size(), 48 + metrics.height());
  for (size_t i = 0; i < panels.size(); ++i) {
    // A few codes are shown among their neighbours: at least kFewest.
    constexpr size_t kFewest = 21;
    const Histogram& given = histograms[i];
    Histogram h;
    const size_t pad = given.counts.size() < kFewest ? (kFewest - given.counts.size()) / 2 : 0;
    h.lo = given.lo - static_cast<int32_t>(pad);
    h.counts.assign(given.counts.size() + 2 * pad, 0);
    std::copy(given.counts.begin(), given.counts.end(), h.counts.begin() + static_cast<ptrdiff_t>(pad));
    if (!given.ideal.empty()) {
      h.ideal.assign(h.counts.size(), 0.0);
      std::copy(given.ideal.begin(), given.ideal.end(), h.ideal.begin() + static_cast<ptrdiff_t>(pad));
    }
    h.channel = given.channel;
    const size_t n = std::max<size_t>(h.counts.size(), 1);
    // Bars of `per` codes each, as many as the pixel columns take; each bar
    // the sum of its codes, and the ideal's likewise.
    const auto columns = static_cast<size_t>(std::max(1.0, std::floor(panels[i].width())));
    const size_t per = (n + columns - 1) / columns;
    const size_t bars = (n + per - 1) / per;
    std::vector<double> counts(bars, 0);
    std::vector<double> ideal(h.ideal.empty() ? 0 : bars, 0);
    for (size_t k = 0; k < h.counts.size(); ++k) counts[k / per] += static_cast<double>(h.counts[k]);
    for (size_t k = 0; k < h.ideal.size(); ++k) ideal[k / per] += h.ideal[k];
    double top = 1;
    for (const double c : counts) top = std::max(top, c);
    for (const double c : ideal) top = std::max(top, c);
    Axes a;
    a.area = panels[i].adjusted(0, 0, 0, -metrics.height() - 2);
    a.x_lo = h.lo - 0.5;
    a.x_hi = h.lo + static_cast<double>(bars * per) - 0.5;
    a.y_lo = 0;
    a.y_hi = top * 1.08;
    draw_axes(p, a, std::max(2, static_cast<int>(a.area.height() / 40)), true);
    p.setClipRect(a.area);
    const double width = a.area.width() / static_cast<double>(bars);
    QColor fill = colour(i);
    fill.setAlpha(170);
    for (size_t b = 0; b < bars; ++b) {
      if (counts[b] == 0) continue;
      const double y = a.y(counts[b]);
      p.fillRect(QRectF(a.area.left() + static_cast<double>(b) * width, y, std::max(1.0, width - (width > 3 ? 1 : 0)),
                        a.area.bottom() - y),
                 fill);
    }
    if (!ideal.empty()) {
      // The ideal as the outline of its bars.
      std::vector<QPointF> outline;
      outline.reserve(2 * bars);
      for (size_t b = 0; b < bars; ++b) {
        const double y = a.y(ideal[b]);
        outline.emplace_back(a.area.left() + static_cast<double>(b) * width, y);
        outline.emplace_back(a.area.left() + static_cast<double>(b + 1) * width, y);
      }
      p.setPen(QPen(Qt::black, 1.5, Qt::DashLine));
      p.drawPolyline(outline.data(), static_cast<int>(outline.size()));
    }
    p.setClipping(false);
    QString label = QString("ch %1").arg(h.channel);
    if (per > 1) label += QString(", %1 codes a bar").arg(per);
    if (!h.ideal.empty()) label += ", dashed: the ideal converter";
    panel_label(p, a.area, label, i);
  }
  const QRectF all(kLeft, kTop, picture.width - kLeft - kRight, picture.height - kTop - kBottom);
  QString x_name = "code (as a value, " + QString::number(scale.step_v() * 1e6, 'g', 6) + " uV a step)";
  if (panels.size() < histograms.size())
    x_name += QString(", %1 more channels left out").arg(histograms.size() - panels.size());
  draw_names(p, all, picture.height, x_name, "samples");
  return canvas.png();
}

std::string spectrum_png(const std::vector<Spectrum>& spectra, const Picture& picture) {
  const std::unique_ptr<QGuiApplication> app = application();
  if (spectra.empty() || !fits(picture)) return {};
  Canvas canvas(picture);
  QPainter& p = canvas.painter;
  const std::vector<QRectF> panels = stacked(picture, spectra.size(), 60);
  for (size_t i = 0; i < panels.size(); ++i) {
    const Spectrum& s = spectra[i];
    // The floor beside DC, which the analysis takes off.
    double floor_db = 0;
    for (size_t k = std::min<size_t>(5, s.dbfs.size() / 2); k < s.dbfs.size(); ++k) {
      floor_db = std::min(floor_db, s.dbfs[k]);
    }
    Axes a;
    a.area = panels[i];
    a.x_lo = 0;
    a.x_hi = s.rate_hz / 2;
    a.y_lo = std::max(-200.0, std::floor(floor_db / 20) * 20);
    a.y_hi = 0;
    draw_axes(p, a, std::max(2, static_cast<int>(a.area.height() / 40)), i + 1 == panels.size());
    p.setClipRect(a.area);
    const std::vector<QPointF> line =
        column_line(s.dbfs.size(), a, [&](size_t k) { return std::max(a.y_lo, s.dbfs[k]); });
    p.setPen(QPen(colour(i), 1.2));
    draw_line(p, line, a.area.width());
    p.setClipping(false);
    const QFontMetrics metrics(p.font());
    for (size_t m = 0; m < s.marks_hz.size(); ++m) {
      const double x = a.x(s.marks_hz[m]);
      const QString name = m == 0 ? "f" : QString::number(m + 1);
      p.setPen(Qt::black);
      p.drawText(QRectF(x - 15, a.area.top() + 1, 30, metrics.height()), Qt::AlignHCenter, name);
    }
    panel_label(p, a.area, QString("ch %1").arg(s.channel), i);
  }
  const QRectF all(kLeft, kTop, picture.width - kLeft - kRight, picture.height - kTop - kBottom);
  QString x_name = "frequency (Hz)";
  if (panels.size() < spectra.size())
    x_name += QString(", %1 more channels left out").arg(spectra.size() - panels.size());
  draw_names(p, all, picture.height, x_name, "dBFS");
  return canvas.png();
}

}  // namespace plot
