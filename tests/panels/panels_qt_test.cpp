// The real dialogs on the offscreen platform against the simulated units
// (unit files files/qai_session.toml and files/qao_session.toml): the
// service sessions of session_cases.h, shared with the Windows dialog's test, the frame's keys, help commands,
// indicators and the log box, and PNG pictures of both dialogs.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "panel_window.h"
#include "qai_panel.h"
#include "qao_panel.h"
#include "session_cases.h"
#include "template_cases.h"

using namespace panels;

namespace {

QString box(const PanelWindow& w, int id) { return QString::fromStdString(w.text(id)); }

void click(PanelWindow& w, int id) {
  QWidget* control = w.control(id);
  QVERIFY2(control, qPrintable(QString("no control %1").arg(id)));
  QTest::mouseClick(control, Qt::LeftButton);
}

void type(PanelWindow& w, int id, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(w.control(id));
  QVERIFY(edit);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

QColor lamp(const PanelWindow& w, int id) {
  return qobject_cast<QLabel*>(w.control(id))->palette().color(QPalette::Window);
}

// The box shows one line break for each CR LF of the log.
QString shown(const std::string& log) { return QString::fromStdString(log).replace("\r\n", "\n"); }

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);

}  // namespace

class PanelsQtTest : public QObject {
  Q_OBJECT
 private slots:
  void qai_service_session();
  void qao_service_session();
  void keys_help_and_menu();
  void help_window_without_a_viewer();
  void typed_log_text_is_lost();
  void dialogs_follow_the_templates();
  void program_timer_reads_on_the_sixth_tick();
  void render_both_dialogs();
};

// One session of the shared table on the Qt dialog.
void run_session(const testing::Session& session) {
  const DialogTemplate& tmpl = session.qai ? kQaiTemplate : kQaoTemplate;
  PanelWindow window(tmpl);
  std::vector<std::string> opened;
  auto opener = [&](const std::string& p) { opened.push_back(p); };
  std::unique_ptr<PanelHandlers> panel;
  UnitPanel* frame = nullptr;
  if (session.qai) {
    auto qai = std::make_unique<QaiPanel>(window, kQai8Library, opener);
    frame = &qai->frame();
    panel = std::move(qai);
  } else {
    auto qao = std::make_unique<QaoPanel>(window, kQao4Library, opener);
    frame = &qao->frame();
    panel = std::move(qao);
  }
  window.attach(panel.get(), session.qai ? 200 : 0);
  QCOMPARE(window.timer().isActive(), session.qai);
  window.timer().stop();  // ticks are driven by the test
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QCOMPARE(window.windowTitle(), QString::fromUtf8(tmpl.caption));
  const QColor dialog_colour = window.palette().color(QPalette::Window);

  for (const testing::Step& step : session.steps) {
    const QString where = QString("%1: step %2 %3 \"%4\"")
                              .arg(session.name)
                              .arg(static_cast<int>(step.what))
                              .arg(step.id)
                              .arg(QString::fromUtf8(step.text));
    const QString text = QString::fromUtf8(step.text);
    switch (step.what) {
      case testing::Do::Type: type(window, step.id, text); break;
      case testing::Do::Click: click(window, step.id); break;
      case testing::Do::Key: {
        QWidget* target = window.control(step.id);
        target->setFocus();
        const Qt::KeyboardModifiers shift = text.startsWith("Shift+") ? Qt::ShiftModifier : Qt::NoModifier;
        const Qt::Key key = text.endsWith("F1") ? Qt::Key_F1 : text == "Enter" ? Qt::Key_Return : Qt::Key_Escape;
        QTest::keyClick(key == Qt::Key_F1 ? static_cast<QWidget*>(&window) : target, key, shift);
        QVERIFY2(window.isVisible(), qPrintable(where));
        break;
      }
      case testing::Do::About: window.context_menu()->actions().back()->trigger(); break;
      case testing::Do::Ticks:
        for (int i = 0; i < step.id; ++i) panel->tick();
        break;
      case testing::Do::Box:
        QVERIFY2(box(window, step.id) == text, qPrintable(where + ": " + box(window, step.id)));
        break;
      case testing::Do::Lamp: {
        const QColor expected = text == "red" ? kRed : text == "green" ? kGreen : dialog_colour;
        QVERIFY2(lamp(window, step.id) == expected, qPrintable(where));
        break;
      }
      case testing::Do::Checked:
        QVERIFY2(qobject_cast<QAbstractButton*>(window.control(step.id))->isChecked() == (text == "1"),
                 qPrintable(where));
        break;
      case testing::Do::Help: QVERIFY2(!opened.empty() && opened.back() == step.text, qPrintable(where)); break;
      case testing::Do::Blocks:
        QVERIFY2(frame->log().blocks() == static_cast<std::size_t>(step.id), qPrintable(where));
        break;
    }
  }

  QCOMPARE(QString::fromStdString(frame->log().text()), QString::fromUtf8(session.log));
  auto* log = qobject_cast<QPlainTextEdit*>(window.control(1009));
  QCOMPARE(log->toPlainText(), shown(session.log));
  // the caret after the newest block, which is in view
  QCOMPARE(log->textCursor().position(), log->document()->characterCount() - 1);
  QVERIFY(log->viewport()->rect().contains(log->cursorRect()));
  QVERIFY(log->verticalScrollBar()->value() > 0);

  window.close();  // the title bar's close button
  QCOMPARE(window.result(), int(QDialog::Rejected));
}

void PanelsQtTest::qai_service_session() { run_session(testing::kSessions[0]); }

void PanelsQtTest::qao_service_session() {
  run_session(testing::kSessions[1]);
  PanelWindow window(kQaoTemplate);
  for (int id : {1026, 1061, 1066, 1071}) QVERIFY(qobject_cast<QLineEdit*>(window.control(id))->isReadOnly());
  QVERIFY(!qobject_cast<QLineEdit*>(window.control(1076))->isReadOnly());
  QVERIFY(window.control(1006) == nullptr);
  QVERIFY(window.control(1024) == nullptr);
}

void PanelsQtTest::keys_help_and_menu() {
  PanelWindow window(kQaiTemplate);
  std::vector<std::string> opened;
  QaiPanel panel(window, kQai8Library, [&](const std::string& p) { opened.push_back(p); });
  window.attach(&panel, 0);
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QCOMPARE(QApplication::focusWidget(), window.control(1002));
  QCOMPARE(window.control(1020)->focusPolicy() & Qt::TabFocus, 0);  // radio buttons are not tab stops

  // Enter and Esc: no button pressed, the dialog stays open
  for (int id : {1002, 1007, 1009, 1020}) {
    window.control(id)->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QTest::keyClick(window.control(id), key);
      QVERIFY2(window.isVisible(), qPrintable(QString("key %1 on %2").arg(key).arg(id)));
    }
  }
  QCOMPARE(panel.frame().log().blocks(), std::size_t{0});

  // an arrow key inside the radio group selects the other button and runs
  // its handler
  click(window, 1020);
  QCOMPARE(panel.frame().log().blocks(), std::size_t{1});
  QTest::keyClick(window.control(1020), Qt::Key_Down);
  QVERIFY(qobject_cast<QRadioButton*>(window.control(1021))->isChecked());
  QCOMPARE(panel.frame().log().blocks(), std::size_t{2});
  QVERIFY(panel.frame().log().text().ends_with(
      "　選択失敗：-24： 本機ハードウェア内部で、デバイスが選択されていない\r\n\r\n"));

  QTest::keyClick(&window, Qt::Key_F1);
  QTest::keyClick(&window, Qt::Key_F1, Qt::ShiftModifier);
  QCOMPARE(opened, (std::vector<std::string>{"./QAI8_Func.txt", "./QAI8_ErrorCode.txt"}));

  const QList<QAction*> items = window.context_menu()->actions();
  QCOMPARE(items.size(), 4);
  QCOMPARE(items[3]->text(), QString("qai_panel のﾊﾞｰｼﾞｮﾝ情報(&A)..."));
  items[1]->trigger();
  items[0]->trigger();
  items[3]->trigger();  // the about item does nothing
  QCOMPARE(opened, (std::vector<std::string>{"./QAI8_Func.txt", "./QAI8_ErrorCode.txt", "./QAI8_ErrorCode.txt",
                                             "./QAI8_Func.txt"}));
  QCOMPARE(panel.frame().log().blocks(), std::size_t{2});  // help commands log nothing
  QVERIFY(window.isVisible());
}

// F1 on a desktop without a viewer for text files (the opener fails, or
// there is none): the help text shows in the panel's own read-only window,
// one window per file. With a viewer, no window of the panel's own.
void PanelsQtTest::help_window_without_a_viewer() {
  PanelWindow window(kQaiTemplate);
  window.show();
  const QString previous = QDir::currentPath();
  QVERIFY(QDir::setCurrent(PANELS_HELP_DIR));
  const QDir help(PANELS_HELP_DIR);
  auto own_windows = [&] { return window.findChildren<QDialog*>(); };
  auto openers_done = [&] { return window.findChildren<QProcess*>().isEmpty(); };
  constexpr int kOpenerEnds = 600'000;  // ms; only a hang takes long, however busy the machine

  open_help(&window, "./QAI8_Func.txt", "true");
  QTRY_VERIFY_WITH_TIMEOUT(openers_done(), kOpenerEnds);
  QVERIFY(own_windows().isEmpty());

  for (const char* opener : {"false", "/nonexistent/xdg-open"}) {
    open_help(&window, "./QAI8_Func.txt", opener);
    QTRY_VERIFY_WITH_TIMEOUT(openers_done(), kOpenerEnds);
    QCOMPARE(own_windows().size(), 1);
  }
  QDialog* shown = own_windows().front();
  QVERIFY(shown->isVisible());
  QCOMPARE(shown->windowTitle(), QString("QAI8_Func.txt"));
  auto* text = shown->findChild<QPlainTextEdit*>();
  QVERIFY(text && text->isReadOnly());
  QFile file(help.absoluteFilePath("QAI8_Func.txt"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(text->toPlainText(), QString::fromUtf8(file.readAll()));

  open_help(&window, "./QAI8_ErrorCode.txt", "false");
  open_help(&window, "./no-such-help.txt", "false");
  QTRY_VERIFY_WITH_TIMEOUT(openers_done(), kOpenerEnds);
  QCOMPARE(own_windows().size(), 3);
  const QString missing = help.absoluteFilePath("no-such-help.txt");
  auto* missing_window = window.findChild<QDialog*>("help:" + missing);
  QVERIFY(missing_window);
  QCOMPARE(missing_window->findChild<QPlainTextEdit*>()->toPlainText(), missing + ": No such file or directory");

  QDir::setCurrent(previous);
}

void PanelsQtTest::typed_log_text_is_lost() {
  PanelWindow window(kQaiTemplate);
  QaiPanel panel(window, kQai8Library, [](const std::string&) {});
  window.attach(&panel, 0);
  window.show();
  click(window, 1004);
  auto* log = qobject_cast<QPlainTextEdit*>(window.control(1009));
  log->setFocus();
  QTest::keyClicks(log, "memo");
  QVERIFY(log->toPlainText().contains("memo"));
  click(window, 1004);
  QCOMPARE(log->toPlainText(), shown(panel.frame().log().text()));
  QVERIFY(!log->toPlainText().contains("memo"));
  QCOMPARE(log->textCursor().position(), log->document()->characterCount() - 1);
}

// The widget a row of the template stands for: by id, or (for the
// controls without one) by its kind, caption and place.
QWidget* widget_of(const PanelWindow& window, const testing::Row& row, const BaseUnits& u) {
  if (row.id != testing::kNone) return window.control(row.id);
  const QRect at(u.x(row.x), u.y(row.y), u.x(row.w), u.y(row.h));
  for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->geometry() != at) continue;
    if (auto* g = qobject_cast<QGroupBox*>(w); g && row.is == testing::Is::Group && g->title() == row.caption) return w;
    if (auto* l = qobject_cast<QLabel*>(w); l && row.is == testing::Is::Text && l->text() == row.caption) return w;
  }
  return nullptr;
}

// The kind, caption, place and size of every control as the rows give
// them; Tab and Shift+Tab through the tab stops in the rows' order, also
// from a radio button after a click on it.
void PanelsQtTest::dialogs_follow_the_templates() {
  using testing::Is;
  for (const auto& [tmpl, dialog] :
       {std::pair{&kQaiTemplate, &testing::kQaiDialog}, std::pair{&kQaoTemplate, &testing::kQaoDialog}}) {
    PanelWindow window(*tmpl);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const BaseUnits u = window.units();
    QVERIFY(u.cx > 0 && u.cy > 0);
    QCOMPARE(window.windowTitle(), QString(dialog->caption));
    QCOMPARE(window.size(), QSize(u.x(dialog->w), u.y(dialog->h)));
    std::size_t widgets = 0;
    std::vector<QWidget*> tab_stops;
    for (const testing::Row& row : dialog->rows) {
      const QString where = QString("%1, control %2 '%3'").arg(dialog->caption).arg(row.id).arg(row.caption);
      QWidget* w = widget_of(window, row, u);
      QVERIFY2(w, qPrintable(where + ": missing"));
      ++widgets;
      QCOMPARE(w->geometry(), QRect(u.x(row.x), u.y(row.y), u.x(row.w), u.y(row.h)));
      const QString caption(row.caption);
      switch (row.is) {
        case Is::Group: QVERIFY2(qobject_cast<QGroupBox*>(w), qPrintable(where)); break;
        case Is::Button:
          QVERIFY2(qobject_cast<QPushButton*>(w) && qobject_cast<QPushButton*>(w)->text() == caption,
                   qPrintable(where));
          break;
        case Is::Edit:
        case Is::ReadOnly: {
          auto* edit = qobject_cast<QLineEdit*>(w);
          QVERIFY2(edit && edit->isReadOnly() == (row.is == Is::ReadOnly), qPrintable(where));
          break;
        }
        case Is::Log: QVERIFY2(qobject_cast<QPlainTextEdit*>(w), qPrintable(where)); break;
        case Is::Text: QVERIFY2(qobject_cast<QLabel*>(w), qPrintable(where)); break;
        case Is::Lamp: {
          auto* lamp = qobject_cast<QLabel*>(w);
          QVERIFY2(lamp && lamp->text().isEmpty() && lamp->frameShape() == QFrame::Box, qPrintable(where));
          break;
        }
        case Is::RadioFirst:
        case Is::Radio:
          QVERIFY2(qobject_cast<QRadioButton*>(w) && qobject_cast<QRadioButton*>(w)->text() == caption,
                   qPrintable(where));
          break;
        case Is::Check:
          QVERIFY2(qobject_cast<QCheckBox*>(w) && qobject_cast<QCheckBox*>(w)->text() == caption, qPrintable(where));
          break;
      }
      QCOMPARE(static_cast<bool>(w->focusPolicy() & Qt::TabFocus), testing::tab_stop(row.is));
      if (testing::tab_stop(row.is)) tab_stops.push_back(w);
    }
    std::size_t children = 0;  // the dialog's controls, not its pop-up menu
    for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) children += w->isWindow() ? 0 : 1;
    QCOMPARE(children, widgets);

    // Tab from the first tab stop round to it again, then Shift+Tab back.
    const std::size_t n = tab_stops.size();
    tab_stops.front()->setFocus();
    for (std::size_t i = 1; i <= n; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QVERIFY2(QApplication::focusWidget() == tab_stops[i % n],
               qPrintable(QString("%1: Tab %2").arg(dialog->caption).arg(i)));
    }
    for (std::size_t i = 1; i <= n; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
      QVERIFY2(QApplication::focusWidget() == tab_stops[(n - i) % n],
               qPrintable(QString("%1: Shift+Tab %2").arg(dialog->caption).arg(i)));
    }
    // From a radio button that a click gave the focus: the tab stops after
    // and before the radio group in the rows.
    for (int radio : {1020, 1021}) {
      for (bool back : {false, true}) {
        QTest::mouseClick(window.control(radio), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), window.control(radio));
        QTest::keyClick(window.control(radio), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        const int expected = back ? 1015 : (tmpl == &kQaiTemplate ? 1022 : 1026);
        QVERIFY2(QApplication::focusWidget() == window.control(expected),
                 qPrintable(QString("%1: %2 from %3").arg(dialog->caption, back ? "Shift+Tab" : "Tab").arg(radio)));
      }
    }
  }
}

// qai_panel as the program starts it (its own template, handlers and
// timer): with the check box ticked the first read comes on the sixth tick
// of the 200 ms timer, never before five periods have passed (less the 5 %
// a coarse timer may fire early), and then every sixth tick; qao_panel has
// no timer.
void PanelsQtTest::program_timer_reads_on_the_sixth_tick() {
  {
    PanelWindow window(kQaoProgram.tmpl);
    const auto handlers = start_panel(window, kQaoProgram);
    QVERIFY(!window.timer().isActive());
  }
  PanelWindow window(kQaiProgram.tmpl);
  const auto handlers = start_panel(window, kQaiProgram);
  auto* panel = dynamic_cast<QaiPanel*>(handlers.get());
  QVERIFY(panel);
  window.show();
  QTest::qWait(300);
  QCOMPARE(panel->frame().log().blocks(), std::size_t{0});  // box clear: ticks only reset the count
  click(window, 1006);
  QElapsedTimer since_ticked;
  since_ticked.start();
  while (panel->frame().log().blocks() == 0 && since_ticked.elapsed() < 10000) QTest::qWait(5);
  const qint64 first = since_ticked.elapsed();
  QVERIFY2(first >= 950, qPrintable(QString("first read %1 ms after the box was ticked").arg(first)));
  QCOMPARE(panel->frame().log().blocks(), std::size_t{1});
  QVERIFY(panel->frame().log().text().starts_with("Ａ／Ｄ読み取り 複数ＣＨ・・・\r\n"));
  while (panel->frame().log().blocks() == 1 && since_ticked.elapsed() < 20000) QTest::qWait(5);
  QVERIFY2(since_ticked.elapsed() - first >= 950, "the second read came before six more ticks");
  click(window, 1006);
}

void PanelsQtTest::render_both_dialogs() {
  {
    PanelWindow window(kQaiTemplate);
    window.setWindowIcon(panel_icon("AI"));
    QaiPanel panel(window, kQai8Library, [](const std::string&) {});
    window.attach(&panel, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    type(window, 1007, "3");
    for (int id : {1002, 1004, 1096, 1010, 1015, 1095}) click(window, id);
    QVERIFY(window.grab().save(PANELS_PNG_DIR "/qai_panel.png"));
    click(window, 1003);
  }
  {
    PanelWindow window(kQaoTemplate);
    window.setWindowIcon(panel_icon("AO"));
    QaoPanel panel(window, kQao4Library, [](const std::string&) {});
    window.attach(&panel, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    type(window, 1007, "2");
    type(window, 1027, "-1");
    for (int id : {1002, 1004, 1096, 1010, 1015, 1030, 1095}) click(window, id);
    QVERIFY(window.grab().save(PANELS_PNG_DIR "/qao_panel.png"));
    click(window, 1003);
  }
}

QTEST_MAIN(PanelsQtTest)
#include "panels_qt_test.moc"
