/*
 * Builds the Qt panel dialog from its template table and implements DialogPort for the handlers.
 * The constructor sizes the window in dialog units and creates one widget per table row, keyed by
 * id. attach then binds the handlers. From then on, clicks, edits, F1 shortcuts, context-menu
 * items and timer ticks go to them; every forwarding lambda first checks handlers_, so nothing
 * reaches the handlers before attach. writing_log_ and log_edited_ together separate the program's
 * writes to the log box from the user's typing.
 */
#include "panel_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTextCursor>

namespace panels {
namespace {

QString from_utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The log holds CR LF line ends; the box shows one line break for each.
QString log_lines(std::string_view text) {
  QString lines = from_utf8(text);
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return lines;
}

// Context-menu and shortcut texts of the two help commands.
constexpr const char* kFuncHelpItem = "関数の説明(&F)\tF1";
constexpr const char* kErrorHelpItem = "エラーコードの説明(&E)\tShift+F1";

}  // namespace

PanelWindow::PanelWindow(const DialogTemplate& tmpl, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      tmpl_(tmpl) {
  setWindowTitle(QString::fromUtf8(tmpl.caption));
  setFont(dialog_font(tmpl));
  // Measured after setFont, so the units match the template's font. Example: with cx 7, a width of
  // 200 units becomes (200 * 7 + 2) / 4 = 350 px.
  units_ = dialog_base_units(font());
  setFixedSize(units_.x(tmpl.width), units_.y(tmpl.height));
  // Key presses on the dialog itself also pass through eventFilter.
  installEventFilter(this);
  build();
  build_context_menu();

  // These shortcuts are dialog-wide, so F1 works wherever the focus is; eventFilter drops only
  // Enter and Esc.
  auto* func_help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(func_help, &QShortcut::activated, this, [this] {
    if (handlers_) handlers_->command(ctl::kFuncHelp);
  });
  auto* error_help = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), this);
  connect(error_help, &QShortcut::activated, this, [this] {
    if (handlers_) handlers_->command(ctl::kErrorHelp);
  });
}

void PanelWindow::build() {
  // Stays null until the first focusable control, which therefore needs no setTabOrder call.
  QWidget* previous_tab_stop = nullptr;  // the last control in the focus chain
  for (std::size_t i = 0; i < tmpl_.count; ++i) {
    const panels::Control& c = tmpl_.controls[i];
    const QString text = QString::fromUtf8(c.text);
    QWidget* widget = nullptr;
    bool tab_stop = false;
    switch (c.kind) {
      case Kind::GroupBox: {
        auto* box = new QGroupBox(text, this);
        // The frame lets mouse clicks through to the controls inside it.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget = box;
        break;
      }
      case Kind::PushButton: {
        auto* button = new QPushButton(text, this);
        // This keeps any button from becoming the default one that Enter would press.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id = c.id] {
          if (handlers_) handlers_->command(id);
        });
        widget = button;
        tab_stop = true;
        break;
      }
      case Kind::Edit: {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly((c.style & kReadOnly) != 0);
        // This fires on set_text's setText as well as on typing, and set_text relies on that.
        connect(edit, &QLineEdit::textChanged, this, [this, id = c.id] {
          if (handlers_) handlers_->edit_changed(id);
        });
        widget = edit;
        tab_stop = true;
        break;
      }
      case Kind::LogEdit: {
        auto* log = new QPlainTextEdit(this);
        log->setLineWrapMode(QPlainTextEdit::NoWrap);
        log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        log->setUndoRedoEnabled(false);  // the log would otherwise be kept twice, for ever
        log->setTabChangesFocus(true);
        // Only changes made outside set_text, append_text and remove_leading_lines count as the
        // user's.
        connect(log, &QPlainTextEdit::textChanged, this, [this] {
          if (!writing_log_) log_edited_ = true;
        });
        widget = log;
        tab_stop = true;
        break;
      }
      case Kind::Static: {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
      }
      case Kind::Indicator: {
        auto* lamp = new QLabel(this);
        lamp->setFrameShape(QFrame::Box);
        lamp->setLineWidth(1);
        lamp->setAutoFillBackground(true);
        widget = lamp;
        break;
      }
      case Kind::Radio: {
        auto* radio = new QRadioButton(text, this);
        radio->setFocusPolicy(Qt::ClickFocus);  // not a tab stop; arrows move within the group
        connect(radio, &QRadioButton::clicked, this, [this, id = c.id] {
          if (handlers_) handlers_->command(id);
        });
        widget = radio;
        break;
      }
      case Kind::CheckBox:
        widget = new QCheckBox(text, this);
        tab_stop = true;
        break;
    }
    // Template coordinates are in dialog units and are converted with the measured base units.
    widget->setGeometry(units_.x(c.x), units_.y(c.y), units_.x(c.w), units_.y(c.h));
    // Each child gets the filter because its key presses reach it before they reach the dialog.
    widget->installEventFilter(this);
    // Every control that can hold the focus takes its place in the focus
    // chain in the table's order, radio buttons too: Tab skips them, but
    // Tab and Shift+Tab from a clicked one go to its neighbours in the table.
    if (tab_stop) widget->setFocusPolicy(Qt::StrongFocus);
    if (tab_stop || c.kind == Kind::Radio) {
      if (previous_tab_stop) setTabOrder(previous_tab_stop, widget);
      previous_tab_stop = widget;
    } else {
      // Static texts, frames and lamps never take the focus.
      widget->setFocusPolicy(Qt::NoFocus);
    }
    if (c.kind == Kind::GroupBox) widget->lower();  // a frame behind its controls
    // Controls without an id are not stored, so control() returns nullptr for them.
    if (c.id != kNoId) controls_[c.id] = widget;
  }
}

void PanelWindow::attach(PanelHandlers* handlers, int timer_ms) {
  handlers_ = handlers;
  // start runs before the lamps are painted, so they show the state it leaves.
  handlers_->start();
  repaint_indicators();
  if (timer_ms > 0) {
    // This lambda does not check handlers_, because the timer is connected only after the handlers
    // are bound.
    connect(&timer_, &QTimer::timeout, this, [this] { handlers_->tick(); });
    timer_.start(timer_ms);
  }
  // No focus is set when the template has no kOpen control.
  if (QWidget* first = control(ctl::kOpen)) first->setFocus();
}

QWidget* PanelWindow::control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

QPlainTextEdit* PanelWindow::log_box(int id) const { return qobject_cast<QPlainTextEdit*>(control(id)); }

std::string PanelWindow::text(int id) const {
  QWidget* widget = control(id);
  // toStdString gives UTF-8, the same encoding set_text takes.
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
  if (auto* log = qobject_cast<QPlainTextEdit*>(widget)) return log->toPlainText().toStdString();
  // Other widget kinds, and unknown ids, read as empty.
  return {};
}

// Setting the same text again still reports a change, so a decimal box's
// hexadecimal box always follows.
void PanelWindow::set_text(int id, std::string_view text) {
  QWidget* widget = control(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    const QString value = from_utf8(text);
    // When the text is unchanged the handlers are called directly; otherwise setText fires the
    // textChanged lambda from build, which calls them.
    if (edit->text() == value) {
      if (handlers_) handlers_->edit_changed(id);
    } else {
      edit->setText(value);
    }
    // This shows the start of a text that is longer than the box.
    edit->setCursorPosition(0);
  } else if (auto* log = qobject_cast<QPlainTextEdit*>(widget)) {
    writing_log_ = true;
    log->setPlainText(log_lines(text));
    writing_log_ = false;
    // The log now holds only the program's text, so earlier user edits are forgotten.
    log_edited_ = false;
  }
}

bool PanelWindow::is_checked(int id) const {
  auto* button = qobject_cast<QAbstractButton*>(control(id));
  // Non-buttons and unknown ids read as unchecked.
  return button && button->isChecked();
}

void PanelWindow::repaint_indicators() {
  for (int id : {ctl::kInputLamp, ctl::kOutputLamp}) {
    if (auto* lamp = qobject_cast<QLabel*>(control(id))) {
      // Without handlers every lamp gets kNotRead, which keeps the dialog's own colour.
      paint_indicator(lamp, handlers_ ? handlers_->indicator_state(id) : kNotRead, palette());
    }
  }
  update();
}

void PanelWindow::append_text(int id, std::string_view text) {
  QPlainTextEdit* log = log_box(id);
  if (!log) return;
  writing_log_ = true;
  // A separate cursor writes at the end without moving the user's cursor or selection.
  QTextCursor cursor(log->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(log_lines(text));
  writing_log_ = false;
}

void PanelWindow::remove_leading_lines(int id, long lines) {
  QPlainTextEdit* log = log_box(id);
  if (!log) return;
  writing_log_ = true;
  QTextCursor cursor(log->document());
  cursor.movePosition(QTextCursor::Start);
  // Selecting from the start across `lines` block boundaries covers that many whole lines with
  // their breaks. Example: 3 removes the first three lines.
  cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, static_cast<int>(lines));
  cursor.removeSelectedText();
  writing_log_ = false;
}

bool PanelWindow::edited_by_user(int id) const {
  if (log_box(id)) return log_edited_;
  auto* edit = qobject_cast<QLineEdit*>(control(id));
  // QLineEdit's modified flag is set by typing, not by setText.
  return edit && edit->isModified();
}

void PanelWindow::select_end(int id) {
  QPlainTextEdit* log = log_box(id);
  if (!log) return;
  QTextCursor cursor = log->textCursor();
  cursor.movePosition(QTextCursor::End);
  // Moving the box's own cursor makes it scroll to the last line.
  log->setTextCursor(cursor);
  log->ensureCursorVisible();
}

// Enter and Esc neither close the dialog nor press a button, wherever the
// focus is.
bool PanelWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Returning true drops the key before the focused widget, or QDialog's default-button and
    // reject handling, can see it.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return true;
  }
  return QDialog::eventFilter(watched, event);
}

// The help commands, and the about item that the Windows panel appends to
// its system menu: the about item does nothing.
void PanelWindow::build_context_menu() {
  context_menu_ = new QMenu(this);
  QAction* func_help = context_menu_->addAction(QString::fromUtf8(kFuncHelpItem));
  connect(func_help, &QAction::triggered, this, [this] {
    if (handlers_) handlers_->command(ctl::kFuncHelp);
  });
  QAction* error_help = context_menu_->addAction(QString::fromUtf8(kErrorHelpItem));
  connect(error_help, &QAction::triggered, this, [this] {
    if (handlers_) handlers_->command(ctl::kErrorHelp);
  });
  // A null or empty about_item adds neither the separator nor the item.
  if (tmpl_.about_item && *tmpl_.about_item) {
    context_menu_->addSeparator();
    // Nothing is connected to this action, so choosing it does nothing.
    context_menu_->addAction(QString::fromUtf8(tmpl_.about_item));
  }
}

// The menu opens at the pointer's screen position.
void PanelWindow::contextMenuEvent(QContextMenuEvent* event) { context_menu_->exec(event->globalPos()); }

}  // namespace panels
