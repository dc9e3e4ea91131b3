// The common dialogs over Qt, the message dialog and the input query as forms of the layer.
#include "platform/ui/Dialogs.h"
#include "platform/ui/Printers.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatString.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/BridgeWidget.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FileListTexts.h"
#include "platform/ui/KeyPipeline.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/ScrollingControls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Windows.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLibraryInfo>
#include <QtCore/QPointer>
#include <QtCore/QTranslator>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace ui_hooks {
// The hook is called, when set, with the driver's view of a common dialog just before it runs:
// modal ones from RunModal, the modeless find window after it is shown.
std::function<void(std::shared_ptr<TDialogDriving> dialog)> CommonDialogShown;
} // namespace ui_hooks

namespace {

// Text turns the UTF-8 literals of this file (the German captions) into the AnsiString code page;
// QText makes a QString from the same literals.
AnsiString Text(const char* utf8) {
  return Utf8ToAnsi(utf8);
}

QString QText(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// ---- the driver's view of a Qt dialog ---------------------------------------------------------

// Sends a key press and release to a widget as the keyboard would.
void SendKey(QWidget* target, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
  // The press may delete the target (Return or Escape closing the dialog that owns it): the guard
  // then stops the release from going to a freed widget.
  QPointer<QWidget> guard(target);
  QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
  QApplication::sendEvent(target, &press);
  if (guard.isNull()) return;
  QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// Each character is converted and sent on its own. Letters, digits and space also carry the Qt key
// code of their upper case, which equals its ASCII code; any other character is sent as text with
// key 0. Upper-case characters add Shift. For example, 'a' gives key 0x41, no modifier, text "a";
// 'B' gives key 0x42 with Shift; 'Ä' gives key 0, Shift, text "Ä".
void TypeText(QWidget* target, const AnsiString& text) {
  QPointer<QWidget> guard(target);
  for (char c : text) {
    // Checked before each character: a key may close and delete the widget halfway through the
    // text.
    if (guard.isNull()) return;
    QString s = ui_bridge::ToQString(AnsiString(1, c));
    const QChar upper = s[0].toUpper();
    int key = (upper >= QLatin1Char('A') && upper <= QLatin1Char('Z')) ||
                      (upper >= QLatin1Char('0') && upper <= QLatin1Char('9')) ||
                      upper == QLatin1Char(' ')
                  ? upper.unicode()
                  : 0;
    Qt::KeyboardModifiers modifiers =
        s[0].isUpper() ? Qt::KeyboardModifiers(Qt::ShiftModifier) : Qt::NoModifier;
    SendKey(target, key, modifiers, s);
  }
}

// The click lands in the widget's centre as a press and a release of the left button; Qt's buttons
// emit clicked on the release, which is skipped when the press deleted the widget.
void ClickWidget(QWidget* widget) {
  const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
  const QPointF global = widget->mapToGlobal(local);
  QPointer<QWidget> guard(widget);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  if (guard.isNull()) return;
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// Gives a driver named fields and buttons of a Qt dialog to read, set, click and send keys to,
// with names matched without regard to case. Widgets are kept through QPointer, so one deleted
// with its dialog reads as null instead of dangling.
class QtDialogDriving final : public TDialogDriving {
public:
  using Getter = std::function<AnsiString()>;
  using Setter = std::function<void(const AnsiString&)>;

  QtDialogDriving(QDialog* dialog, AnsiString dialogClass, bool modal)
      : dialog_(dialog), class_(std::move(dialogClass)), modal_(modal) {}

  // A field a user types into, ticks or chooses from; getter and setter replace the widget's
  // own behaviour where the dialog offers no typeable widget for it.
  void AddField(const AnsiString& name, QWidget* widget, Getter get = nullptr,
                Setter set = nullptr) {
    // A field may have no widget (a getter and setter stand in); names are not checked for
    // duplicates, and lookups find the first entry of a name.
    fields_.push_back({name, widget, std::move(get), std::move(set)});
  }
  void AddButton(const AnsiString& name, QAbstractButton* button) {
    // Null buttons are dropped, so a caller can pass a button the dialog lacks (Replace on a find
    // window) without a test.
    if (button != nullptr) buttons_.push_back({name, button});
  }
  // Close(1) clicks this button, so the dialog's own accept path runs with its checks.
  void SetAcceptButton(QAbstractButton* button) { accept_ = button; }

  AnsiString DialogClass() const override { return class_; }
  AnsiString Caption() const override {
    // An empty caption once the dialog is gone.
    return dialog_.isNull() ? AnsiString() : ui_bridge::FromQString(dialog_->windowTitle());
  }
  bool Modal() const override { return modal_; }
  bool Showing() const override { return !dialog_.isNull() && dialog_->isVisible(); }
  std::vector<AnsiString> FieldNames() const override {
    std::vector<AnsiString> names;
    for (const auto& f : fields_)
      names.push_back(f.Name);
    return names;
  }
  // A getter wins; otherwise the value comes from the widget's type: a line edit's text, "1" or
  // "0" for a check or radio button, a combo's current text, a spin box's number. Any other
  // widget, or one already deleted, gives an empty string; an unknown name throws.
  AnsiString Field(const AnsiString& name) const override {
    const FieldEntry& f = Find(name);
    if (f.Get) return f.Get();
    QWidget* w = f.Widget;
    if (auto* line = qobject_cast<QLineEdit*>(w)) return ui_bridge::FromQString(line->text());
    if (auto* box = qobject_cast<QAbstractButton*>(w)) return box->isChecked() ? "1" : "0";
    if (auto* combo = qobject_cast<QComboBox*>(w))
      return ui_bridge::FromQString(combo->currentText());
    if (auto* spin = qobject_cast<QSpinBox*>(w)) return IntToStr(spin->value());
    return {};
  }
  // A setter wins; otherwise the change goes through the widget as a user would make it, so its
  // signals and the dialog's reactions run.
  void SetField(const AnsiString& name, const AnsiString& text) override {
    const FieldEntry& f = Find(name);
    if (f.Set) {
      f.Set(text);
      return;
    }
    QWidget* w = f.Widget;
    if (w == nullptr || !w->isEnabled())
      throw Exception("the field " + name + " of " + class_ + " cannot be changed");
    if (auto* box = qobject_cast<QAbstractButton*>(w)) {
      // "1" or "True" in any case means ticked, any other text unticked; the button is clicked
      // only when its state differs.
      const bool wanted = text == "1" || SameText(text, "True");
      if (box->isChecked() != wanted) ClickWidget(box);
      return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // A fixed list takes only one of its items, found without regard to case; activated is
      // emitted by hand because setCurrentIndex only emits the index signal, not the one for a
      // user's choice.
      if (!combo->isEditable()) {
        int index = combo->findText(ui_bridge::ToQString(text), Qt::MatchFixedString);
        if (index < 0) throw Exception(name + " of " + class_ + " has no item \"" + text + "\"");
        combo->setFocus(Qt::OtherFocusReason);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        return;
      }
      // An editable combo is typed into through its line edit.
      w = combo->lineEdit();
    }
    // Any spin box takes its text through its inner line edit after its whole text is selected, so
    // the typing replaces the old value.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
      spin->setFocus(Qt::OtherFocusReason);
      spin->selectAll();
      w = spin->findChild<QLineEdit*>();
    }
    auto* line = qobject_cast<QLineEdit*>(w);
    if (line == nullptr) throw Exception("the field " + name + " of " + class_ + " takes no text");
    // The user types into the active window: dialogs tell a field being typed into by its
    // focus (the file dialog writes the name of a matching file back into a field without it).
    if (!line->window()->isActiveWindow()) QApplication::setActiveWindow(line->window());
    line->setFocus(Qt::OtherFocusReason);
    line->selectAll();
    // A rule types the whole text: a completion list would offer its own endings meanwhile.
    QPointer<QCompleter> completer = line->completer();
    line->setCompleter(nullptr);
    // Typing nothing would leave the selected old text in place, so an empty value first deletes
    // the selection.
    if (text.empty()) SendKey(line, Qt::Key_Delete, Qt::NoModifier, QString());
    TypeText(line, text);
    // The completer is put back only when it still exists.
    if (!completer.isNull()) line->setCompleter(completer);
  }
  void Click(const AnsiString& button) override {
    for (const auto& b : buttons_)
      if (SameText(b.Name, button)) {
        // A button deleted with its dialog ends the search and reports the name as missing.
        if (b.Button.isNull()) break;
        if (!b.Button->isEnabled())
          throw Exception("the button " + button + " of " + class_ + " is disabled");
        ClickWidget(b.Button);
        return;
      }
    throw Exception("no button " + button + " on " + class_);
  }
  // Keys go to the dialog's focus widget, or the dialog itself without one. Return and Escape
  // carry their control characters as text, so line edits and dialogs react to them; any other key
  // carries the given character, or no text for 0.
  void Key(int virtualKey, bool shift, bool ctrl, bool alt, char character) override {
    if (dialog_.isNull()) return;
    QWidget* target = dialog_->focusWidget();
    if (target == nullptr) target = dialog_;
    Qt::KeyboardModifiers modifiers;
    if (shift) modifiers |= Qt::ShiftModifier;
    if (ctrl) modifiers |= Qt::ControlModifier;
    if (alt) modifiers |= Qt::AltModifier;
    int qtKey = key_pipeline::QtKeyFromVirtualKey(virtualKey);
    QString text;
    if (virtualKey == VK_RETURN)
      text = QStringLiteral("\r");
    else if (virtualKey == VK_ESCAPE)
      text = QString(QChar(27));
    else if (character != 0)
      text = ui_bridge::ToQString(AnsiString(1, character));
    SendKey(target, qtKey, modifiers, text);
  }
  // Result 1 clicks the accept button when it is enabled, so the dialog's own checks run (the file
  // dialog's prompts); otherwise the dialog is accepted directly. Any other result rejects it.
  void Close(int result) override {
    if (dialog_.isNull()) return;
    if (result == 1) {
      if (!accept_.isNull() && accept_->isEnabled())
        ClickWidget(accept_);
      else
        dialog_->accept();
    } else {
      dialog_->reject();
    }
  }

  // The dialog's rendering replaces the bitmap's image as 32-bit premultiplied ARGB; nothing
  // happens once the dialog is gone.
  void Grab(TBitmap& picture) override {
    if (dialog_.isNull()) return;
    picture.SetPixelFormat(pf32bit);
    picture.Data().image =
        dialog_->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }

private:
  struct FieldEntry {
    AnsiString Name;
    QPointer<QWidget> Widget;
    Getter Get;
    Setter Set;
  };
  struct ButtonEntry {
    AnsiString Name;
    QPointer<QAbstractButton> Button;
  };
  // Names match without regard to case and the first match wins; a missing name throws with the
  // dialog's class in the message.
  const FieldEntry& Find(const AnsiString& name) const {
    for (const auto& f : fields_)
      if (SameText(f.Name, name)) return f;
    throw Exception("no field " + name + " on " + class_);
  }

  QPointer<QDialog> dialog_;
  AnsiString class_;
  bool modal_;
  std::vector<FieldEntry> fields_;
  std::vector<ButtonEntry> buttons_;
  QPointer<QAbstractButton> accept_;
};

// Runs a dialog modally, offering it to the driver first. The user's time in it is no script's.
int RunModal(QDialog& dialog, const std::shared_ptr<QtDialogDriving>& driving) {
  // The modal-loop hook hears true before the loop and false after it; the scope guard sends false
  // even when exec throws.
  if (ui_hooks::ModalLoopChanged) ui_hooks::ModalLoopChanged(true);
  TScopeGuard loopEnd([] {
    if (ui_hooks::ModalLoopChanged) ui_hooks::ModalLoopChanged(false);
  });
  // The driver receives its view before exec, because exec only returns once the dialog is closed.
  if (ui_hooks::CommonDialogShown) ui_hooks::CommonDialogShown(driving);
  return dialog.exec();
}

// A common dialog lives on the heap under its parent: the parent may be freed while the dialog
// runs (a script's handler or the driver frees the form), and Qt then deletes the dialog with it,
// which a dialog on our stack would survive only to be freed twice.
template <class Dialog> class ParentedDialog {
public:
  // The dialog is created on the heap from the forwarded arguments, the first of which is its
  // parent.
  template <class... Args>
  explicit ParentedDialog(Args&&... args) : dialog_(new Dialog(std::forward<Args>(args)...)) {}
  // The QPointer is null when Qt has already deleted the dialog with its parent, and deleting null
  // does nothing, so the dialog is freed exactly once.
  ~ParentedDialog() { delete dialog_.data(); }
  ParentedDialog(const ParentedDialog&) = delete;
  ParentedDialog& operator=(const ParentedDialog&) = delete;
  // Dereferences without a test: after the modal loop, callers check Alive before reading results.
  Dialog& operator*() const { return *dialog_; }
  // False once the dialog went with its parent: nothing of it may be read any more.
  bool Alive() const { return !dialog_.isNull(); }

private:
  QPointer<Dialog> dialog_;
};

// The parent of a common dialog. The first one loads Qt's German texts for its dialogs (the
// system speaks German); without the translation files they stay English.
QWidget* DialogParent() {
  // The QApplication must exist before the translator and the active window are asked for.
  ui_bridge::EnsureApplication();
  // The static runs its lambda once per process. The translator's parent is qApp, so it lives as
  // long as the application; a failed load deletes it and leaves Qt's texts English.
  static const bool translated = [] {
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_de"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QApplication::installTranslator(translator);
      return true;
    }
    delete translator;
    return false;
  }();
  (void)translated;
  // A form's window that is gone is hidden and waits for its deferred deletion, and Qt may still
  // call it the active one: a dialog under it would be deleted with it while it runs.
  QWidget* active = QApplication::activeWindow();
  // Null makes the dialog a top-level window without a parent.
  return active != nullptr && active->isVisible() ? active : nullptr;
}

// ---- file dialogs -----------------------------------------------------------------------------

// "Text files|*.txt;*.csv|All|*.*" -> Qt's "Text files (*.txt *.csv)" entries. The platform's
// "*.*" matches every name, with or without a dot, which is Qt's "*".
QStringList QtFilters(const AnsiString& filter) {
  // The filter alternates descriptions and mask lists; an odd last part without masks is dropped
  // by the loop's bound. For example, "Text|*.txt;*.csv" gives "Text (*.txt *.csv)", and "Texte
  // (*.txt)|*.txt" stays "Texte (*.txt)".
  QStringList parts = ui_bridge::ToQString(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList masks = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& mask : masks) {
      mask = mask.trimmed();
      if (mask == QLatin1String("*.*")) mask = QStringLiteral("*");
    }
    // Descriptions that show their masks already ("Texte (*.txt)") keep them as Qt's own.
    QString description = parts[i].trimmed();
    const QString joined = masks.join(QLatin1Char(' '));
    const qsizetype open = description.lastIndexOf(QLatin1Char('('));
    if (description.endsWith(QLatin1Char(')')) && open >= 0) {
      QString shown = description.mid(open + 1, description.size() - open - 2);
      shown.replace(QLatin1Char(';'), QLatin1Char(' '));
      // The masks a description shows count as its own only when they name exactly the filter's
      // masks; otherwise the masks are added after it, as in "Texte (*.doc)" with masks "*.txt",
      // which gives "Texte (*.doc) (*.txt)".
      if (shown.simplified() == joined) {
        out << description.left(open + 1) + shown + QLatin1Char(')');
        continue;
      }
    }
    out << QStringLiteral("%1 (%2)").arg(description, joined);
  }
  return out;
}

// Qt's path is handed over as UTF-8 through toStdString to the runtime's path conversion.
AnsiString SystemPath(const QString& native) {
  return FromNativePath(native.toStdString());
}

// The request is held by reference and must outlive the dialog; the dialog reads its kind, options
// and hooks while it runs. Without a title it takes "Speichern unter" or "Öffnen" by kind.
class FileDialog final : public QFileDialog {
public:
  FileDialog(QWidget* parent, TFileDialogRequest& request, QStringList filters)
      : QFileDialog(parent, ui_bridge::ToQString(!request.Title.empty() ? request.Title
                                                 : request.Kind == TFileDialogKind::Save
                                                     ? Text("Speichern unter")
                                                     : Text("Öffnen"))),
        request_(request), filters_(std::move(filters)) {}

  // The files the name field names, relative to the folder shown, with the default extension
  // added to names without one. Qt's own list would prefer what its view happens to have
  // selected while a path was being typed.
  QStringList ChosenFiles() const {
    // Qt's own dialog names its file name field "fileNameEdit"; an empty field falls back to Qt's
    // selected files.
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString text = edit != nullptr ? edit->text().trimmed() : QString();
    if (text.isEmpty()) return selectedFiles();
    QStringList names;
    // Several names come in quotes, and splitting on quotes puts each name at an odd position:
    // "\"a.txt\" \"b\"" gives the parts "", "a.txt", " ", "b", "" and so the names a.txt and b.
    // With the extension rtf to add, b becomes b.rtf; folders never get one.
    if (text.contains(QLatin1Char('"'))) {
      const QStringList tokens = text.split(QLatin1Char('"'));
      for (qsizetype i = 1; i < tokens.size(); i += 2)
        if (!tokens[i].isEmpty()) names << tokens[i];
    } else {
      names << text;
    }
    QStringList files;
    const QString suffix = SuffixToAdd();
    for (const QString& name : names) {
      QString path = QDir::cleanPath(directory().absoluteFilePath(name));
      QFileInfo info(path);
      if (!suffix.isEmpty() && info.suffix().isEmpty() && !info.isDir())
        path += QLatin1Char('.') + suffix;
      files << path;
    }
    return files;
  }

  // What a name typed without an extension gets: as on the platform, the chosen type's own
  // extension ("*.rtf" gives "rtf"), else the default extension; nothing without a default.
  QString SuffixToAdd() const {
    if (defaultSuffix().isEmpty()) return {};
    const QString filter = selectedNameFilter();
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open) {
      const QString patterns = filter.mid(open + 1, close - open - 1);
      for (const QString& pattern :
           patterns.split(QRegularExpression(QStringLiteral("[ ;]")), Qt::SkipEmptyParts)) {
        if (!pattern.startsWith(QLatin1String("*."))) continue;
        const QString extension = pattern.mid(2);
        if (!extension.isEmpty() && !extension.contains(QLatin1Char('*')) &&
            !extension.contains(QLatin1Char('?')))
          return extension;
        break;
      }
    }
    return defaultSuffix();
  }

  void accept() override {
    QStringList files = ChosenFiles();
    // With no name, the dialog stays open.
    if (files.isEmpty()) return;
    // A folder typed or chosen opens it, as the platform's dialog does.
    if (files.size() == 1 && QFileInfo(files.front()).isDir()) {
      setDirectory(files.front());
      if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->clear();
      return;
    }
    // The checks run per file in the order path, existing file, create prompt, overwrite prompt.
    // The first file that fails or is declined ends accept with the dialog still open, and no file
    // of the list is taken.
    const bool save = request_.Kind == TFileDialogKind::Save;
    const TSet<TOpenOption> options = request_.Options;
    const AnsiString caption = ui_bridge::FromQString(windowTitle());
    std::vector<AnsiString> chosen;
    for (const QString& file : files) {
      QFileInfo info(file);
      const AnsiString name = SystemPath(file);
      if ((options.Contains(ofPathMustExist) || options.Contains(ofFileMustExist)) &&
          !info.absoluteDir().exists()) {
        Warn(Text("%s\nDer Pfad existiert nicht.\nÜberprüfen Sie den Pfad, und wiederholen Sie "
                  "den Vorgang."),
             name, caption, MB_OK);
        return;
      }
      // A file must exist only when opening; the create prompt below applies to both kinds.
      if (!save && options.Contains(ofFileMustExist) && !info.exists()) {
        Warn(Text("%s\nDatei nicht gefunden.\nÜberprüfen Sie den Dateinamen, und wiederholen Sie "
                  "den Vorgang."),
             name, caption, MB_OK);
        return;
      }
      if (options.Contains(ofCreatePrompt) && !info.exists() &&
          Warn(Text("%s\nDiese Datei ist nicht vorhanden.\nMöchten Sie sie erstellen?"), name,
               caption, MB_YESNO) != IDYES)
        return;
      if (save && options.Contains(ofOverwritePrompt) && info.exists() &&
          Warn(Text("%s ist bereits vorhanden.\nMöchten Sie sie ersetzen?"), name, caption,
               MB_YESNO) != IDYES)
        return;
      chosen.push_back(name);
    }
    // The owner's CanClose runs last, after every prompt, with the full list; false keeps the
    // dialog open.
    if (request_.CanClose && !request_.CanClose(chosen)) return;
    QDialog::accept();
  }

  void done(int result) override {
    // Closing receives the dialog's size on every way out: accepted, cancelled or closed.
    if (request_.Closing) request_.Closing(TSize{width(), height()});
    QFileDialog::done(result);
  }

  // One-based, as the platform counts filters; a selected filter not in the list gives 0
  // (indexOf's -1 plus 1).
  int FilterIndex() const { return static_cast<int>(filters_.indexOf(selectedNameFilter())) + 1; }

protected:
  void showEvent(QShowEvent* event) override {
    QFileDialog::showEvent(event);
    // Shown runs once, at the first show: it gets the bounds and may change them, and the dialog
    // moves only when it did.
    if (placed_ || !request_.Shown) return;
    placed_ = true;
    TRect bounds = ui_bridge::FromQRect(geometry());
    request_.Shown(bounds);
    if (bounds != ui_bridge::FromQRect(geometry())) setGeometry(ui_bridge::ToQRect(bounds));
  }

private:
  int Warn(const AnsiString& format, const AnsiString& name, const AnsiString& caption,
           unsigned type) {
    // The name is substituted into the message's %s; an OK-only message gets no icon flag, and a
    // question gets the warning icon.
    return PlatformServices().MessageBox(Format(format, {name}), caption,
                                         type | (type == MB_OK ? 0u : MB_ICONWARNING));
  }

  TFileDialogRequest& request_;
  QStringList filters_;
  bool placed_ = false;
};

// The paint box of the picture panel: "(Leer)" without a picture, a picture that fits centred,
// a larger one shrunk to the box's width or height (keeping its proportions) from the top left.
class PictureBox final : public QWidget {
public:
  explicit PictureBox(QWidget* parent, std::function<void()> onDoubleClick)
      : QWidget(parent), onDoubleClick_(std::move(onDoubleClick)) {
    setObjectName(QStringLiteral("PaintBox"));
  }
  void SetImage(QImage image) {
    image_ = std::move(image);
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (image_.isNull()) {
      painter.drawText(rect(), Qt::AlignCenter, QText("(Leer)"));
      return;
    }
    if (image_.width() <= width() && image_.height() <= height()) {
      painter.drawImage((width() - image_.width()) / 2, (height() - image_.height()) / 2, image_);
      return;
    }
    QSize size = image_.size().scaled(this->size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(0, 0), size), image_);
  }
  void mouseDoubleClickEvent(QMouseEvent*) override {
    // A double click only opens the preview when there is a picture.
    if (!image_.isNull() && onDoubleClick_) onDoubleClick_();
  }

private:
  QImage image_;
  std::function<void()> onDoubleClick_;
};

// The preview beside the file list of the open-picture dialog.
class PicturePanel final : public QWidget {
public:
  explicit PicturePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PicturePanel"));
    // The panel keeps a fixed 200x169 size beside Qt's file list.
    setFixedSize(200, 169);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* top = new QHBoxLayout;
    label_ = new QLabel(QText("Grafik:"), this);
    label_->setObjectName(QStringLiteral("PictureLabel"));
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("PreviewButton"));
    button_->setFixedSize(22, 23);
    button_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    button_->setEnabled(false);
    top->addWidget(label_, 1);
    top->addWidget(button_);
    layout->addLayout(top);
    box_ = new PictureBox(this, [this] { ShowPreview(); });
    box_->setAutoFillBackground(true);
    layout->addWidget(box_, 1);
    connect(button_, &QPushButton::clicked, this, [this] { ShowPreview(); });
  }

  // Only existing files are loaded; a folder, a missing file or one Qt cannot read leaves a null
  // image, which shows "(Leer)", disables the preview button and keeps the "Grafik:" label. A
  // picture puts its size in the label, as " (640x480)".
  void Select(const QString& path) {
    QImage image;
    if (!path.isEmpty() && QFileInfo(path).isFile()) image.load(path);
    picture_ = image;
    box_->SetImage(image);
    button_->setEnabled(!image.isNull());
    label_->setText(image.isNull()
                        ? QText("Grafik:")
                        : QStringLiteral(" (%1x%2)").arg(image.width()).arg(image.height()));
  }

  QLabel* Label() const { return label_; }
  QPushButton* Button() const { return button_; }

private:
  // A sizeable tool window with the picture stretched over it, closed by Esc.
  void ShowPreview() {
    if (picture_.isNull()) return;
    QDialog preview(window());
    preview.setObjectName(QStringLiteral("PreviewForm"));
    preview.setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    preview.setWindowTitle(QText("Vorschau:"));
    auto* layout = new QVBoxLayout(&preview);
    layout->setContentsMargins(5, 5, 5, 5);
    auto* image = new QLabel(&preview);
    image->setScaledContents(true);
    image->setPixmap(QPixmap::fromImage(picture_));
    image->setBackgroundRole(QPalette::Base);
    image->setAutoFillBackground(true);
    layout->addWidget(image);
    preview.resize(std::min(800, picture_.width() + 20), std::min(800, picture_.height() + 20));
    auto driving = std::make_shared<QtDialogDriving>(&preview, "PreviewForm", true);
    RunModal(preview, driving);
  }

  QLabel* label_;
  QPushButton* button_;
  PictureBox* box_;
  QImage picture_;
};

} // namespace

bool ExecuteQtFileDialog(TFileDialogRequest& request) {
  // Returns true only when the dialog was accepted, still exists, and at least one file was
  // chosen; then Files, FileName (the first file) and, with filters, FilterIndex are written back
  // to the request.
  const bool save = request.Kind == TFileDialogKind::Save;
  QStringList filters = QtFilters(request.Filter);
  // filters is declared before owned, so the dialog and its connections are destroyed before the
  // list they capture by reference.
  ParentedDialog<FileDialog> owned(DialogParent(), request, filters);
  FileDialog& dialog = *owned;
  // Qt's own dialog is required: the code reaches its inner widgets by object name (fileNameEdit,
  // fileTypeCombo, listView, treeView, buttonBox) and replaces its model, which a native dialog
  // would not offer.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // Sizes, type names and dates in German, as the rest of the product writes them; Qt's own
  // follow the process's locale and the type database's language.
  dialog.setProxyModel(new file_list_texts::GermanFileListModel(&dialog));
  // The platform's prompts are asked in accept(), through the message box the driver answers.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Any name may be typed: accept() makes the platform's checks and tells the user, where Qt's
  // own modes would only grey the OK button.
  dialog.setFileMode(QFileDialog::AnyFile);
  // Multiple selection is set on Qt's two inner views, because file mode AnyFile alone takes one
  // name.
  if (!save && request.Options.Contains(ofAllowMultiSelect))
    for (const char* view : {"listView", "treeView"})
      if (auto* items = dialog.findChild<QAbstractItemView*>(QLatin1String(view)))
        items->setSelectionMode(QAbstractItemView::ExtendedSelection);
  dialog.setViewMode(request.ShowDetails ? QFileDialog::Detail : QFileDialog::List);
  // The details show size, type and date whole; the name takes the rest (Qt's fixed widths
  // elide them in the middle at the dialog's size).
  if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Sizes and dates arrive from the model's own thread after the folder's names; the columns
    // fit them again then, or a busy machine leaves them as wide as the names' first paint.
    const auto refit = [header] {
      // The queued call runs the resize after the model's signal has been handled, once per
      // change.
      QMetaObject::invokeMethod(header, "resizeSections", Qt::QueuedConnection);
    };
    QObject::connect(details->model(), &QAbstractItemModel::dataChanged, header, refit);
    QObject::connect(details->model(), &QAbstractItemModel::rowsInserted, header, refit);
  }
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // FilterIndex is one-based; 0 or less selects the first filter, and a number beyond the list
    // selects none.
    int index = request.FilterIndex >= 1 ? request.FilterIndex - 1 : 0;
    if (index < filters.size()) dialog.selectNameFilter(filters[index]);
  }
  if (!request.DefaultExt.empty())
    dialog.setDefaultSuffix(ui_bridge::ToQString(request.DefaultExt));
  if (!request.InitialDir.empty())
    dialog.setDirectory(QString::fromStdString(ToNativePath(request.InitialDir)));
  if (!request.FileName.empty()) {
    const std::string native = ToNativePath(request.FileName);
    // A name with a path is selected through selectFile, which also opens its folder; a bare name
    // only fills the field, so the initial folder stays.
    if (native.find('/') != std::string::npos)
      dialog.selectFile(QString::fromStdString(native));
    else if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      edit->setText(QString::fromStdString(native));
  }
  // These forward Qt's signals to the request's hooks; the filter number is one-based, 0 when Qt
  // reports a filter not in the list.
  QObject::connect(&dialog, &QFileDialog::currentChanged, [&request](const QString& path) {
    if (request.SelectionChanged) request.SelectionChanged(SystemPath(path));
  });
  QObject::connect(&dialog, &QFileDialog::directoryEntered, [&request](const QString& path) {
    if (request.FolderChanged) request.FolderChanged(SystemPath(path));
  });
  QObject::connect(&dialog, &QFileDialog::filterSelected, [&request, &filters](const QString& f) {
    if (request.TypeChanged) request.TypeChanged(static_cast<int>(filters.indexOf(f)) + 1);
  });

  AnsiString dialogClass = request.DialogClass;
  // Without a class from the request, the driver sees the platform's class names by kind.
  if (dialogClass.empty()) dialogClass = save ? "TSaveDialog" : "TOpenDialog";
  auto driving = std::make_shared<QtDialogDriving>(&dialog, dialogClass, true);
  auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* typeCombo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QAbstractButton* ok = nullptr;
  if (buttons != nullptr)
    ok = buttons->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
  driving->AddField("FileName", nameEdit);
  // The filter field reads and sets one-based numbers instead of the combo's text; the explicit
  // emit makes the TypeChanged hook run as for a user's choice.
  driving->AddField(
      "FilterIndex", typeCombo, [&dialog] { return IntToStr(dialog.FilterIndex()); },
      [&dialog, &filters](const AnsiString& text) {
        int index = StrToIntDef(text, 0);
        // Numbers outside 1 to the filter count throw.
        if (index < 1 || index > filters.size()) throw Exception("no filter " + text);
        dialog.selectNameFilter(filters[index - 1]);
        emit dialog.filterSelected(filters[index - 1]);
      });
  // The folder has no widget: it is read from and set on the dialog's directory directly.
  driving->AddField(
      "Folder", nullptr, [&dialog] { return SystemPath(dialog.directory().absolutePath()); },
      [&dialog](const AnsiString& text) {
        dialog.setDirectory(QString::fromStdString(ToNativePath(text)));
      });
  driving->AddButton("OK", ok);
  if (buttons != nullptr) driving->AddButton("Cancel", buttons->button(QDialogButtonBox::Cancel));
  driving->SetAcceptButton(ok);
  if (request.PicturePreview) {
    auto* panel = new PicturePanel(&dialog);
    // The panel becomes a new column to the right of Qt's grid, spanning all its rows; without a
    // grid layout it is created but not placed.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
      grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);
    QObject::connect(&dialog, &QFileDialog::currentChanged, panel,
                     [panel](const QString& path) { panel->Select(path); });
    // A name typed into the field selects as well.
    if (nameEdit != nullptr)
      QObject::connect(nameEdit, &QLineEdit::textChanged, panel, [panel, &dialog] {
        const QStringList files = dialog.ChosenFiles();
        panel->Select(files.size() == 1 ? files.front() : QString());
      });
    QLabel* label = panel->Label();
    // The label is read through its getter; its setter throws, so a driver cannot change it.
    driving->AddField(
        "PictureLabel", label, [label] { return ui_bridge::FromQString(label->text()); },
        [](const AnsiString&) { throw Exception("PictureLabel is a label"); });
    driving->AddButton("PreviewButton", panel->Button());
  }

  // Qt deletes the dialog with its parent if the parent went during the loop: nothing may be read
  // from it then.
  if (RunModal(dialog, driving) != QDialog::Accepted || !owned.Alive()) return false;
  request.Files.clear();
  // The files are read again from the name field, which still holds the accepted text.
  for (const QString& file : dialog.ChosenFiles())
    request.Files.push_back(SystemPath(file));
  if (request.Files.empty()) return false;
  request.FileName = request.Files.front();
  if (!filters.isEmpty()) request.FilterIndex = dialog.FilterIndex();
  return true;
}

// ---- TCommonDialog ----------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TCommonDialog, TComponent) {
  // Each entry publishes a getter and setter, or an event field, under a name; the optional
  // argument gives a type name or the enum's name table.
  c.Property("Ctl3D", &TCommonDialog::Ctl3D, &TCommonDialog::SetCtl3D);
  c.Property("HelpContext", &TCommonDialog::HelpContext, &TCommonDialog::SetHelpContext,
             "THelpContext");
  c.Event("OnClose", "TNotifyEvent", &TCommonDialog::OnClose);
  c.Event("OnShow", "TNotifyEvent", &TCommonDialog::OnShow);
}

TCommonDialog::TCommonDialog(TComponent* owner) : TComponent(owner) {}

// Every dialog's Execute calls DoShow just before its window appears and DoClose right after it
// closes, whatever the result.
void TCommonDialog::DoShow() {
  if (OnShow) OnShow(this);
}

void TCommonDialog::DoClose() {
  if (OnClose) OnClose(this);
}

// ---- TOpenDialog, TSaveDialog -----------------------------------------------------------------

RP_IMPLEMENT_CLASS(TOpenDialog, TCommonDialog) {
  c.Property("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
  c.Property("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName, "TFileName");
  c.Property("Files", &TOpenDialog::Files);
  c.Property("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
  c.Property("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex);
  c.Property("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
  c.Property("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions, kOpenOptionsNames);
  c.Property("FileEditStyle", &TOpenDialog::FileEditStyle, &TOpenDialog::SetFileEditStyle,
             kFileEditStyleNames);
  c.Property("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
  c.Event("OnCanClose", "TCloseQueryEvent", &TOpenDialog::OnCanClose);
  c.Event("OnFolderChange", "TNotifyEvent", &TOpenDialog::OnFolderChange);
  c.Event("OnSelectionChange", "TNotifyEvent", &TOpenDialog::OnSelectionChange);
  c.Event("OnTypeChange", "TNotifyEvent", &TOpenDialog::OnTypeChange);
}

TOpenDialog::TOpenDialog(TComponent* owner)
    : TCommonDialog(owner), files_(std::make_unique<TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

TStrings* TOpenDialog::Files() const {
  return files_.get();
}

// The hooks capture this, so the dialog must outlive the request; Execute keeps both within one
// call.
void TOpenDialog::PrepareRequest(TFileDialogRequest& request) {
  request.Kind = Kind();
  request.DialogClass = ClassName();
  request.Title = title_;
  request.Filter = filter_;
  request.FilterIndex = filterIndex_;
  request.InitialDir = initialDir_;
  request.FileName = fileName_;
  request.DefaultExt = defaultExt_;
  request.Options = options_;
  // The events see the dialog's state as it changes, as the platform's do.
  request.SelectionChanged = [this](const AnsiString& file) {
    fileName_ = file;
    if (OnSelectionChange) OnSelectionChange(this);
  };
  request.FolderChanged = [this](const AnsiString&) {
    if (OnFolderChange) OnFolderChange(this);
  };
  request.TypeChanged = [this](int index) {
    filterIndex_ = index;
    if (OnTypeChange) OnTypeChange(this);
  };
  // Without a handler, closing is allowed and fileName_ is left alone; with one, fileName_ first
  // takes the first chosen file so the handler can read it.
  request.CanClose = [this](const std::vector<AnsiString>& files) {
    if (!OnCanClose) return true;
    if (!files.empty()) fileName_ = files.front();
    bool canClose = true;
    OnCanClose(this, canClose);
    return canClose;
  };
}

// Does nothing here; Execute calls it after every run, accepted or not.
void TOpenDialog::RequestDone(const TFileDialogRequest&) {}

// Files is emptied before the dialog runs and stays empty on cancel. The name is restored on
// cancel because the selection events may have changed it. FilterIndex is kept unless the request
// reports a number of at least 1.
bool TOpenDialog::Execute() {
  TFileDialogRequest request;
  PrepareRequest(request);
  const AnsiString before = fileName_;
  DoShow();
  files_->Clear();
  bool accepted = PlatformServices().ExecuteFileDialog(request);
  DoClose();
  RequestDone(request);
  if (!accepted) {
    fileName_ = before;
    return false;
  }
  fileName_ = request.FileName;
  for (const AnsiString& file : request.Files)
    files_->Add(file);
  if (request.FilterIndex >= 1) filterIndex_ = request.FilterIndex;
  return true;
}

RP_IMPLEMENT_CLASS(TSaveDialog, TOpenDialog) {}

TSaveDialog::TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

// ---- TColorDialog -----------------------------------------------------------------------------

namespace {

// Unlike the layer's ToQColor, clNone too is the colour its number gives: the dialog has no
// transparent choice.
QColor DialogQColor(TColor color) {
  const std::uint32_t rgb = static_cast<std::uint32_t>(ColorToRGB(color));
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The reverse packing, with the alpha dropped: pure blue gives $00FF0000.
TColor FromQColor(const QColor& color) {
  return TColorOf(static_cast<std::uint32_t>(color.red()) |
                  (static_cast<std::uint32_t>(color.green()) << 8) |
                  (static_cast<std::uint32_t>(color.blue()) << 16));
}

// A colour as rules and the custom colour list write it: "$00BBGGRR", a decimal number, or the
// name of a colour constant.
TColor ParseColor(const AnsiString& text) {
  // A number comes first ("$00FF0000" as hexadecimal, or decimal), then a colour constant's name;
  // anything else throws.
  int value = 0;
  if (TryStrToInt(text, value)) return value;
  if (IdentToColor(text, value)) return value;
  throw Exception("\"" + text + "\" is no colour");
}

} // namespace

RP_IMPLEMENT_CLASS(TColorDialog, TCommonDialog) {
  c.Property("Color", &TColorDialog::Color, &TColorDialog::SetColor, "TColor");
  c.Property("CustomColors", &TColorDialog::CustomColors);
  c.Property("Options", &TColorDialog::Options, &TColorDialog::SetOptions,
             kColorDialogOptionsNames);
}

TColorDialog::TColorDialog(TComponent* owner)
    : TCommonDialog(owner), customColors_(std::make_unique<TStringList>()) {}

TColorDialog::~TColorDialog() = default;

TStrings* TColorDialog::CustomColors() const {
  return customColors_.get();
}

// The custom colours are shared by every QColorDialog in the process, so those written here stay
// for the next dialog.
bool TColorDialog::Execute() {
  ParentedDialog<QColorDialog> owned(DialogParent());
  QColorDialog& dialog = *owned;
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  dialog.setWindowTitle(QText("Farbe"));
  // The dialog's sixteen custom colours are the process's, as on the platform; the component's
  // list fills them ("ColorA=..." to "ColorP=...", hexadecimal BGR).
  for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
    // The list holds hexadecimal BGR without a "$": "ColorA=FF0000" gives pure blue. A missing or
    // unreadable entry leaves Qt's colour in that slot.
    const AnsiString value = customColors_->Values(AnsiString("Color") + char('A' + i));
    int bgr = 0;
    if (!value.empty() && TryStrToInt("$" + value, bgr))
      QColorDialog::setCustomColor(i, DialogQColor(bgr));
  }
  dialog.setCurrentColor(DialogQColor(color_));
  auto driving = std::make_shared<QtDialogDriving>(&dialog, ClassName(), true);
  // Getter and setter take over both directions; the getter answers "$" and eight hexadecimal
  // digits, such as "$000000FF" for red.
  driving->AddField(
      "Color", dialog.findChild<QLineEdit*>(),
      [&dialog] { return "$" + IntToHex(FromQColor(dialog.currentColor()), 8); },
      [&dialog](const AnsiString& text) {
        dialog.setCurrentColor(DialogQColor(ParseColor(text)));
      });
  if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
    driving->AddButton("OK", box->button(QDialogButtonBox::Ok));
    driving->AddButton("Cancel", box->button(QDialogButtonBox::Cancel));
    driving->SetAcceptButton(box->button(QDialogButtonBox::Ok));
  }
  DoShow();
  const bool accepted = RunModal(dialog, driving) == QDialog::Accepted;
  DoClose();
  // The custom colours are written back after every run, cancelled or not, as six hexadecimal
  // digits, so entries the list lacked are added.
  for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
    customColors_->SetValues(AnsiString("Color") + char('A' + i),
                             IntToHex(FromQColor(QColorDialog::customColor(i)), 6));
  // The chosen colour is taken only when accepted and the dialog still exists.
  if (accepted && owned.Alive()) color_ = FromQColor(dialog.currentColor());
  return accepted;
}

// ---- TFontDialog ------------------------------------------------------------------------------

namespace {

// Shows the font in the dialog with the weight and slant it asks for. The dialog finds its style
// entry by name, and neither a family's own names ("Book", "Oblique") nor the translated ones it
// lists match the generic name it guesses: when its guess differs, the first entry of the
// family's style list that gives the right weight and slant is chosen.
void ShowFont(QFontDialog& dialog, const QFont& font) {
  // The loop tries each style entry in list order and stops at the first with the asked weight and
  // slant; if none has both, the last entry tried stays selected. With fewer than two lists, Qt's
  // guess stands.
  dialog.setCurrentFont(font);
  auto matches = [&] {
    const QFont now = dialog.currentFont();
    return now.bold() == font.bold() && now.italic() == font.italic();
  };
  if (matches()) return;
  const QList<QListView*> lists = dialog.findChildren<QListView*>();
  if (lists.size() < 2) return;
  QListView* styles = lists[1]; // the family, style and size lists, in this order
  QAbstractItemModel* model = styles->model();
  for (int row = 0; model != nullptr && row < model->rowCount(); ++row) {
    styles->setCurrentIndex(model->index(row, 0));
    if (matches()) return;
  }
}

} // namespace

RP_IMPLEMENT_CLASS(TFontDialog, TCommonDialog) {
  c.Property("Font", &TFontDialog::Font, &TFontDialog::SetFont);
  c.Property("Device", &TFontDialog::Device, &TFontDialog::SetDevice, kFontDialogDeviceNames);
  c.Property("MinFontSize", &TFontDialog::MinFontSize, &TFontDialog::SetMinFontSize);
  c.Property("MaxFontSize", &TFontDialog::MaxFontSize, &TFontDialog::SetMaxFontSize);
  c.Property("Options", &TFontDialog::Options, &TFontDialog::SetOptions, kFontDialogOptionsNames);
}

TFontDialog::TFontDialog(TComponent* owner)
    : TCommonDialog(owner), font_(std::make_unique<TFont>()) {}

TFontDialog::~TFontDialog() = default;

void TFontDialog::SetFont(TFont* value) {
  font_->Assign(value);
}

bool TFontDialog::Execute() {
  ParentedDialog<QFontDialog> owned(DialogParent());
  QFontDialog& dialog = *owned;
  dialog.setOption(QFontDialog::DontUseNativeDialog, true);
  dialog.setWindowTitle(QText("Schriftart"));
  // fdScalableOnly and fdTrueTypeOnly both map to Qt's scalable-fonts option.
  if (options_.Contains(fdFixedPitchOnly)) dialog.setOption(QFontDialog::MonospacedFonts, true);
  if (options_.Contains(fdScalableOnly) || options_.Contains(fdTrueTypeOnly))
    dialog.setOption(QFontDialog::ScalableFonts, true);
  // The family the layer draws the font's name with (the platform's names map to installed
  // families); choosing it again keeps the name.
  const QString startFamily = ui_graphics::ToQFont(*font_).family();
  QFont start(startFamily);
  // The size starts at least 1 point, so a font with size 0 or less still opens.
  start.setPointSize(std::max(1, font_->Size()));
  start.setBold(font_->Style().Contains(fsBold));
  start.setItalic(font_->Style().Contains(fsItalic));
  start.setUnderline(font_->Style().Contains(fsUnderline));
  start.setStrikeOut(font_->Style().Contains(fsStrikeOut));
  ShowFont(dialog, start);

  auto driving = std::make_shared<QtDialogDriving>(&dialog, ClassName(), true);
  // Driver edits change a copy of the current font and show it again through ShowFont, so weight
  // and slant select a matching style entry.
  auto change = [&dialog](const std::function<void(QFont&)>& edit) {
    QFont f = dialog.currentFont();
    edit(f);
    ShowFont(dialog, f);
  };
  driving->AddField(
      "Name", nullptr, [&dialog] { return ui_bridge::FromQString(dialog.currentFont().family()); },
      [change](const AnsiString& text) {
        change([&](QFont& f) { f.setFamily(ui_bridge::ToQString(text)); });
      });
  driving->AddField(
      "Size", nullptr, [&dialog] { return IntToStr(dialog.currentFont().pointSize()); },
      [change](const AnsiString& text) {
        int size = StrToIntDef(text, 0);
        if (size <= 0) throw Exception("\"" + text + "\" is no font size");
        change([&](QFont& f) { f.setPointSize(size); });
      });
  // Builds a "1"/"0" field per font flag from a getter and setter of QFont; "1" or "True" in any
  // case turns the flag on.
  auto flag = [&](const char* name, bool (QFont::*get)() const, void (QFont::*set)(bool)) {
    driving->AddField(
        name, nullptr, [&dialog, get] { return (dialog.currentFont().*get)() ? "1" : "0"; },
        [change, set](const AnsiString& text) {
          const bool on = text == "1" || SameText(text, "True");
          change([&](QFont& f) { (f.*set)(on); });
        });
  };
  flag("Bold", &QFont::bold, &QFont::setBold);
  flag("Italic", &QFont::italic, &QFont::setItalic);
  flag("Underline", &QFont::underline, &QFont::setUnderline);
  flag("StrikeOut", &QFont::strikeOut, &QFont::setStrikeOut);
  if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
    driving->AddButton("OK", box->button(QDialogButtonBox::Ok));
    driving->AddButton("Cancel", box->button(QDialogButtonBox::Cancel));
    driving->SetAcceptButton(box->button(QDialogButtonBox::Ok));
    // Apply does not close the dialog: OnApply receives the dialog's widget pointer cast to HWND
    // while the dialog stays open.
    if (options_.Contains(fdApplyButton)) {
      QPushButton* apply = box->addButton(QDialogButtonBox::Apply);
      apply->setText(QText("Ü&bernehmen"));
      QObject::connect(apply, &QPushButton::clicked, [this, &dialog] {
        if (OnApply) OnApply(this, reinterpret_cast<HWND>(static_cast<QWidget*>(&dialog)));
      });
      driving->AddButton("Apply", apply);
    }
  }
  DoShow();
  const bool accepted = RunModal(dialog, driving) == QDialog::Accepted;
  DoClose();
  // After a cancel, or once the dialog went with its parent, the font stays as it was.
  if (!accepted || !owned.Alive()) return false;
  const QFont chosen = dialog.selectedFont();
  // The name is written only when the family changed, so a platform name that maps to another
  // installed family survives an unchanged choice.
  if (chosen.family() != startFamily) font_->SetName(ui_bridge::FromQString(chosen.family()));
  // A font whose point size Qt does not report (0 or less) keeps the old size.
  int size = chosen.pointSize() > 0 ? chosen.pointSize() : font_->Size();
  // With fdLimitSize each bound of more than 0 clamps the size: minimum 8 and maximum 12 turn a
  // chosen 14 into 12.
  if (options_.Contains(fdLimitSize)) {
    if (minFontSize_ > 0) size = std::max(size, minFontSize_);
    if (maxFontSize_ > 0) size = std::min(size, maxFontSize_);
  }
  font_->SetSize(size);
  TFontStyles style;
  if (chosen.bold()) style.Include(fsBold);
  if (chosen.italic()) style.Include(fsItalic);
  if (chosen.underline()) style.Include(fsUnderline);
  if (chosen.strikeOut()) style.Include(fsStrikeOut);
  font_->SetStyle(style);
  return true;
}

// ---- print and printer set-up -----------------------------------------------------------------

std::vector<AnsiString> AvailablePrinters() {
  // The printer object's list: the same queues the printing uses, read without waiting on a
  // print service that does not answer.
  return Printer().Printers();
}

namespace {

// The printer list of both print dialogs; "(kein Drucker)" where the desktop offers none.
QComboBox* PrinterCombo(QWidget* parent) {
  // The saved printer is preselected when listed, else the first. Without printers the placeholder
  // entry and the disabled list keep StorePrinter from saving the placeholder as a name.
  auto* combo = new QComboBox(parent);
  std::vector<AnsiString> printers = AvailablePrinters();
  for (const AnsiString& name : printers)
    combo->addItem(ui_bridge::ToQString(name));
  if (printers.empty()) {
    combo->addItem(QText("(kein Drucker)"));
    combo->setEnabled(false);
  }
  int index = combo->findText(ui_bridge::ToQString(PrinterChoice().PrinterName));
  if (index >= 0) combo->setCurrentIndex(index);
  return combo;
}

// The top of both print dialogs: the window's layout and the group with the printer list.
struct PrintWindowParts {
  QVBoxLayout* Layout;
  QFormLayout* PrinterForm;
  QComboBox* Printers;
};

// Both print dialogs start with this: the caption, the dialog's vertical layout and the printer
// group; callers add their own rows to the returned parts.
PrintWindowParts PrintWindow(QDialog& dialog, const char* title) {
  dialog.setWindowTitle(QText(title));
  auto* layout = new QVBoxLayout(&dialog);
  auto* printerGroup = new QGroupBox(QText("Drucker"), &dialog);
  auto* printerForm = new QFormLayout(printerGroup);
  QComboBox* printers = PrinterCombo(printerGroup);
  printerForm->addRow(QText("&Name:"), printers);
  layout->addWidget(printerGroup);
  return {layout, printerForm, printers};
}

// A plain QDialog does not know the box, so its accepted and rejected signals are wired to accept
// and reject here; the buttons are also registered with the driver.
QDialogButtonBox* OkCancel(QDialog& dialog, QtDialogDriving& driving) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  box->button(QDialogButtonBox::Cancel)->setText(QText("Abbrechen"));
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  driving.AddButton("OK", box->button(QDialogButtonBox::Ok));
  driving.AddButton("Cancel", box->button(QDialogButtonBox::Cancel));
  driving.SetAcceptButton(box->button(QDialogButtonBox::Ok));
  return box;
}

// Saved only from an enabled list, so the placeholder is never saved as the printer's name.
void StorePrinter(QComboBox* printers) {
  if (printers->isEnabled())
    PrinterChoice().PrinterName = ui_bridge::FromQString(printers->currentText());
}

} // namespace

RP_IMPLEMENT_CLASS(TPrintDialog, TCommonDialog) {
  c.Property("Collate", &TPrintDialog::Collate, &TPrintDialog::SetCollate);
  c.Property("Copies", &TPrintDialog::Copies, &TPrintDialog::SetCopies);
  c.Property("FromPage", &TPrintDialog::FromPage, &TPrintDialog::SetFromPage);
  c.Property("MinPage", &TPrintDialog::MinPage, &TPrintDialog::SetMinPage);
  c.Property("MaxPage", &TPrintDialog::MaxPage, &TPrintDialog::SetMaxPage);
  c.Property("Options", &TPrintDialog::Options, &TPrintDialog::SetOptions,
             kPrintDialogOptionsNames);
  c.Property("PrintRange", &TPrintDialog::PrintRange, &TPrintDialog::SetPrintRange,
             kPrintRangeNames);
  c.Property("PrintToFile", &TPrintDialog::PrintToFile, &TPrintDialog::SetPrintToFile);
  c.Property("ToPage", &TPrintDialog::ToPage, &TPrintDialog::SetToPage);
}

TPrintDialog::TPrintDialog(TComponent* owner) : TCommonDialog(owner) {}

bool TPrintDialog::Execute() {
  QDialog dialog(DialogParent());
  auto driving = std::make_shared<QtDialogDriving>(&dialog, ClassName(), true);
  auto [layout, printerForm, printers] = PrintWindow(dialog, "Drucken");
  auto* toFile = new QCheckBox(QText("Ausgabe in &Datei umleiten"), printerForm->parentWidget());
  toFile->setChecked(printToFile_);
  toFile->setVisible(options_.Contains(poPrintToFile));
  toFile->setEnabled(!options_.Contains(poDisablePrintToFile));
  printerForm->addRow(toFile);

  auto* row = new QHBoxLayout;
  auto* rangeGroup = new QGroupBox(QText("Druckbereich"), &dialog);
  auto* rangeLayout = new QFormLayout(rangeGroup);
  auto* all = new QRadioButton(QText("&Alles"), rangeGroup);
  auto* pages = new QRadioButton(QText("&Seiten"), rangeGroup);
  auto* selection = new QRadioButton(QText("Ma&rkierung"), rangeGroup);
  // Pages run from MinPage (0 when not positive) to MaxPage, or to 9999 when MaxPage is not above
  // that start: minimum 1 and maximum 0 give 1 to 9999. FromPage and ToPage are clamped into the
  // range.
  const int low = minPage_ > 0 ? minPage_ : 0;
  const int high = maxPage_ > low ? maxPage_ : 9999;
  auto* from = new QSpinBox(rangeGroup);
  auto* to = new QSpinBox(rangeGroup);
  from->setRange(low, high);
  to->setRange(low, high);
  from->setValue(std::clamp(fromPage_, low, high));
  to->setValue(std::clamp(toPage_, low, high));
  // The page choice and its fields are only enabled with poPageNums, the selection only with
  // poSelection.
  pages->setEnabled(options_.Contains(poPageNums));
  from->setEnabled(options_.Contains(poPageNums));
  to->setEnabled(options_.Contains(poPageNums));
  selection->setEnabled(options_.Contains(poSelection));
  (printRange_ == prPageNums && pages->isEnabled()        ? pages
   : printRange_ == prSelection && selection->isEnabled() ? selection
                                                          : all)
      ->setChecked(true);
  rangeLayout->addRow(all);
  rangeLayout->addRow(pages);
  rangeLayout->addRow(QText("&von:"), from);
  rangeLayout->addRow(QText("&bis:"), to);
  rangeLayout->addRow(selection);
  row->addWidget(rangeGroup);
  auto* copiesGroup = new QGroupBox(QText("Exemplare"), &dialog);
  auto* copiesLayout = new QFormLayout(copiesGroup);
  auto* copies = new QSpinBox(copiesGroup);
  copies->setRange(1, 9999);
  // At least one copy is shown, whatever copies_ holds.
  copies->setValue(std::max(1, copies_));
  auto* collate = new QCheckBox(QText("S&ortieren"), copiesGroup);
  collate->setChecked(collate_);
  copiesLayout->addRow(QText("&Anzahl:"), copies);
  copiesLayout->addRow(collate);
  row->addWidget(copiesGroup);
  layout->addLayout(row);
  layout->addWidget(OkCancel(dialog, *driving));

  driving->AddField("Printer", printers);
  driving->AddField("PrintToFile", toFile);
  driving->AddField("All", all);
  driving->AddField("Pages", pages);
  driving->AddField("Selection", selection);
  driving->AddField("FromPage", from);
  driving->AddField("ToPage", to);
  driving->AddField("Copies", copies);
  driving->AddField("Collate", collate);
  DoShow();
  const bool accepted = RunModal(dialog, driving) == QDialog::Accepted;
  DoClose();
  // A cancel leaves the printer, range and counts unchanged.
  if (!accepted) return false;
  StorePrinter(printers);
  printToFile_ = toFile->isChecked();
  // The range follows the checked button, all pages when neither pages nor selection is checked.
  printRange_ = pages->isChecked() ? prPageNums : selection->isChecked() ? prSelection : prAllPages;
  fromPage_ = from->value();
  toPage_ = to->value();
  copies_ = copies->value();
  collate_ = collate->isChecked();
  return true;
}

RP_IMPLEMENT_CLASS(TPrinterSetupDialog, TCommonDialog) {}

TPrinterSetupDialog::TPrinterSetupDialog(TComponent* owner) : TCommonDialog(owner) {}

bool TPrinterSetupDialog::Execute() {
  QDialog dialog(DialogParent());
  auto driving = std::make_shared<QtDialogDriving>(&dialog, ClassName(), true);
  auto [layout, printerForm, printers] = PrintWindow(dialog, "Druckeinrichtung");
  auto* row = new QHBoxLayout;
  auto* paperGroup = new QGroupBox(QText("Papier"), &dialog);
  auto* paperForm = new QFormLayout(paperGroup);
  auto* paper = new QComboBox(paperGroup);
  // The papers of the printer chosen in the dialog; the paper chosen before stays when it has it.
  const auto fillPapers = [paper](const QString& printerName) {
    const QString chosen =
        paper->count() > 0 ? paper->currentText() : ui_bridge::ToQString(PrinterChoice().PaperName);
    paper->clear();
    for (const TPaper& p : Printer().PapersOf(ui_bridge::FromQString(printerName)))
      paper->addItem(ui_bridge::ToQString(p.Name));
    paper->setCurrentIndex(std::max(0, paper->findText(chosen, Qt::MatchFixedString)));
  };
  fillPapers(printers->currentText());
  QObject::connect(printers, &QComboBox::currentTextChanged, paper, fillPapers);
  paperForm->addRow(QText("&Größe:"), paper);
  row->addWidget(paperGroup);
  auto* orientationGroup = new QGroupBox(QText("Orientierung"), &dialog);
  auto* orientationLayout = new QVBoxLayout(orientationGroup);
  auto* portrait = new QRadioButton(QText("&Hochformat"), orientationGroup);
  auto* landscape = new QRadioButton(QText("&Querformat"), orientationGroup);
  (PrinterChoice().Orientation == poLandscape ? landscape : portrait)->setChecked(true);
  orientationLayout->addWidget(portrait);
  orientationLayout->addWidget(landscape);
  row->addWidget(orientationGroup);
  layout->addLayout(row);
  layout->addWidget(OkCancel(dialog, *driving));
  driving->AddField("Printer", printers);
  driving->AddField("Paper", paper);
  driving->AddField("Portrait", portrait);
  driving->AddField("Landscape", landscape);
  DoShow();
  const bool accepted = RunModal(dialog, driving) == QDialog::Accepted;
  DoClose();
  if (!accepted) return false;
  StorePrinter(printers);
  // Paper and orientation are saved only on OK.
  PrinterChoice().PaperName = ui_bridge::FromQString(paper->currentText());
  PrinterChoice().Orientation = landscape->isChecked() ? poLandscape : poPortrait;
  return true;
}

// ---- find and replace -------------------------------------------------------------------------

// The modeless window of a find or replace dialog.
class FindDialogWindow final : public QDialog {
public:
  // The window's fields and ticks start from the owner's texts and options; the replace field,
  // Replace and Replace All exist only for a replace dialog, the direction group only for a find
  // dialog.
  FindDialogWindow(TFindDialog& owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    const bool replacing = owner.Replacing();
    const TFindOptions options = owner.options_;
    setWindowTitle(replacing ? QText("Ersetzen") : QText("Suchen"));
    setModal(false);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    findEdit_ = new QLineEdit(ui_bridge::ToQString(owner.findText_), this);
    form->addRow(QText("Suchen &nach:"), findEdit_);
    if (replacing) {
      replaceEdit_ = new QLineEdit(ui_bridge::ToQString(owner.replaceText_), this);
      form->addRow(QText("Ersetzen &durch:"), replaceEdit_);
    }
    left->addLayout(form);
    auto* row = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    wholeWord_ = new QCheckBox(QText("Nur &ganzes Wort suchen"), this);
    matchCase_ = new QCheckBox(QText("Groß-/&Kleinschreibung"), this);
    wholeWord_->setChecked(options.Contains(frWholeWord));
    matchCase_->setChecked(options.Contains(frMatchCase));
    wholeWord_->setVisible(!options.Contains(frHideWholeWord));
    matchCase_->setVisible(!options.Contains(frHideMatchCase));
    wholeWord_->setEnabled(!options.Contains(frDisableWholeWord));
    matchCase_->setEnabled(!options.Contains(frDisableMatchCase));
    checks->addWidget(wholeWord_);
    checks->addWidget(matchCase_);
    row->addLayout(checks);
    if (!replacing) {
      auto* direction = new QGroupBox(QText("Richtung"), this);
      auto* directionLayout = new QHBoxLayout(direction);
      up_ = new QRadioButton(QText("Nach &oben"), direction);
      down_ = new QRadioButton(QText("Nach &unten"), direction);
      (options.Contains(frDown) ? down_ : up_)->setChecked(true);
      directionLayout->addWidget(up_);
      directionLayout->addWidget(down_);
      direction->setVisible(!options.Contains(frHideUpDown));
      direction->setEnabled(!options.Contains(frDisableUpDown));
      row->addWidget(direction);
    }
    left->addLayout(row);
    layout->addLayout(left);
    auto* buttons = new QVBoxLayout;
    findNext_ = new QPushButton(QText("&Weitersuchen"), this);
    findNext_->setDefault(true);
    buttons->addWidget(findNext_);
    if (replacing) {
      replace_ = new QPushButton(QText("&Ersetzen"), this);
      replaceAll_ = new QPushButton(QText("&Alle ersetzen"), this);
      buttons->addWidget(replace_);
      buttons->addWidget(replaceAll_);
    }
    cancel_ = new QPushButton(QText("Abbrechen"), this);
    buttons->addWidget(cancel_);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(findNext_, &QPushButton::clicked, this, [this] { Fire(frFindNext); });
    if (replacing) {
      connect(replace_, &QPushButton::clicked, this, [this] { Fire(frReplace); });
      connect(replaceAll_, &QPushButton::clicked, this, [this] { Fire(frReplaceAll); });
    }
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(findEdit_, &QLineEdit::textChanged, this, [this] { Enable(); });
    // The action buttons stay disabled while the find text is empty, from the start and after
    // every edit.
    Enable();
  }
  // The window may go with the Qt window it stands over (its parent) before the dialog: the
  // dialog then forgets it instead of keeping a dangling pointer.
  ~FindDialogWindow() override {
    // release instead of reset: Qt deletes the window itself here, and the owner's pointer must
    // not delete it a second time.
    if (owner_.window_.get() == this) (void)owner_.window_.release();
  }

  // The driver's view of the window; the window keeps it while it lives.
  std::shared_ptr<QtDialogDriving> Driving() {
    // The driver's view is built once and kept: buttons this window lacks are null and are dropped
    // by AddButton. Up and Down are both fields and buttons.
    if (driving_ != nullptr) return driving_;
    auto driving = std::make_shared<QtDialogDriving>(this, owner_.ClassName(), false);
    driving_ = driving;
    driving->AddField("FindText", findEdit_);
    if (replaceEdit_ != nullptr) driving->AddField("ReplaceText", replaceEdit_);
    driving->AddField("WholeWord", wholeWord_);
    driving->AddField("MatchCase", matchCase_);
    if (up_ != nullptr) {
      driving->AddField("Up", up_);
      driving->AddField("Down", down_);
      driving->AddButton("Up", up_);
      driving->AddButton("Down", down_);
    }
    driving->AddButton("FindNext", findNext_);
    driving->AddButton("Replace", replace_);
    driving->AddButton("ReplaceAll", replaceAll_);
    driving->AddButton("Cancel", cancel_);
    driving->SetAcceptButton(findNext_);
    return driving;
  }

  void SetFindText(const AnsiString& text) { findEdit_->setText(ui_bridge::ToQString(text)); }
  void SetReplaceText(const AnsiString& text) {
    if (replaceEdit_ != nullptr) replaceEdit_->setText(ui_bridge::ToQString(text));
  }

protected:
  void done(int result) override {
    QDialog::done(result);
    // Every close, by Cancel, Escape or CloseDialog, raises the owner's OnClose.
    owner_.DoClose();
  }

private:
  void Enable() {
    const bool any = !findEdit_->text().isEmpty();
    findNext_->setEnabled(any);
    if (replace_ != nullptr) replace_->setEnabled(any);
    if (replaceAll_ != nullptr) replaceAll_->setEnabled(any);
  }

  // The owner's state as the buttons leave it: texts, ticks and which button it was.
  void Fire(TFindOption button) {
    // The button flags and the two ticks are cleared and set again from the window. frDown is only
    // touched where the direction group exists, so a replace dialog keeps the owner's direction.
    // Only the pressed button's flag is then set: Replace All leaves frReplaceAll without
    // frFindNext and raises OnReplace.
    owner_.findText_ = ui_bridge::FromQString(findEdit_->text());
    if (replaceEdit_ != nullptr) owner_.replaceText_ = ui_bridge::FromQString(replaceEdit_->text());
    TFindOptions& options = owner_.options_;
    options = options - TFindOptions{frFindNext, frReplace, frReplaceAll, frWholeWord, frMatchCase};
    if (wholeWord_->isChecked()) options.Include(frWholeWord);
    if (matchCase_->isChecked()) options.Include(frMatchCase);
    if (down_ != nullptr) {
      options.Exclude(frDown);
      if (down_->isChecked()) options.Include(frDown);
    }
    options.Include(button);
    if (button == frFindNext)
      owner_.DoFind();
    else
      owner_.DoReplace();
  }

  TFindDialog& owner_;
  std::shared_ptr<QtDialogDriving> driving_;
  QLineEdit* findEdit_ = nullptr;
  QLineEdit* replaceEdit_ = nullptr;
  QCheckBox* wholeWord_ = nullptr;
  QCheckBox* matchCase_ = nullptr;
  QRadioButton* up_ = nullptr;
  QRadioButton* down_ = nullptr;
  QPushButton* findNext_ = nullptr;
  QPushButton* replace_ = nullptr;
  QPushButton* replaceAll_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

RP_IMPLEMENT_CLASS(TFindDialog, TCommonDialog) {
  c.Property("FindText", &TFindDialog::FindText, &TFindDialog::SetFindText);
  c.Property("Options", &TFindDialog::Options, &TFindDialog::SetOptions, kFindOptionsNames);
  c.Event("OnFind", "TNotifyEvent", &TFindDialog::OnFind);
}

TFindDialog::TFindDialog(TComponent* owner) : TCommonDialog(owner) {}

TFindDialog::~TFindDialog() = default;

bool TFindDialog::Execute() {
  // Modeless: Execute returns true at once and the events report what the user does. A window
  // still shown is only raised and activated.
  ui_bridge::EnsureApplication();
  if (window_ != nullptr && window_->isVisible()) {
    window_->raise();
    window_->activateWindow();
    return true;
  }
  // The old window goes first, so that the active window a new one stands over is never it.
  window_.reset();
  window_ = std::make_unique<FindDialogWindow>(*this, DialogParent());
  // The saved position is used only when both coordinates are 0 or more; otherwise Qt places the
  // window.
  if (position_.X >= 0 && position_.Y >= 0) window_->move(position_.X, position_.Y);
  DoShow();
  window_->show();
  // The driver receives its view after the show, with no modal-loop notice, because the window
  // does not block.
  if (ui_hooks::CommonDialogShown) ui_hooks::CommonDialogShown(window_->Driving());
  return true;
}

// Closing goes through reject, so done raises OnClose.
void TFindDialog::CloseDialog() {
  if (window_ != nullptr && window_->isVisible()) window_->reject();
}

bool TFindDialog::Showing() const {
  return window_ != nullptr && window_->isVisible();
}

void TFindDialog::SetFindText(const AnsiString& value) {
  findText_ = value;
  if (window_ != nullptr) window_->SetFindText(value);
}

// Left and Top are kept for the next window and also move a window that exists.
void TFindDialog::SetLeft(int value) {
  position_.X = value;
  if (window_ != nullptr) window_->move(value, window_->y());
}

void TFindDialog::SetTop(int value) {
  position_.Y = value;
  if (window_ != nullptr) window_->move(window_->x(), value);
}

void TFindDialog::DoFind() {
  if (OnFind) OnFind(this);
}

RP_IMPLEMENT_CLASS(TReplaceDialog, TFindDialog) {
  c.Property("ReplaceText", &TReplaceDialog::ReplaceText, &TReplaceDialog::SetReplaceText);
  c.Event("OnReplace", "TNotifyEvent", &TReplaceDialog::OnReplace);
}

TReplaceDialog::TReplaceDialog(TComponent* owner) : TFindDialog(owner) {}

void TReplaceDialog::SetReplaceText(const AnsiString& value) {
  replaceText_ = value;
  if (window_ != nullptr) window_->SetReplaceText(value);
}

void TReplaceDialog::DoReplace() {
  if (OnReplace) OnReplace(this);
}

// ---- message dialog ---------------------------------------------------------------------------

namespace {

class TMessageForm : public TForm {
  RP_DECLARE_CLASS(TMessageForm)
public:
  explicit TMessageForm(TComponent* owner) : TForm(owner) {}

protected:
  // Escape cancels only when the base handling left the key unanswered and Alt is not held
  // (GetKeyState is negative while a key is down); a Result of 1 marks the key handled.
  void Dispatch(TMessage& m) override {
    TForm::Dispatch(m);
    // A box without a button that takes Escape (none at all, or none that cancels) would leave
    // the keyboard no way out: Escape closes it as cancelled.
    if (m.Msg == CM_DIALOGKEY && m.Result == 0 && m.CharCode() == VK_ESCAPE &&
        GetKeyState(VK_MENU) >= 0) {
      SetModalResult(mrCancel);
      m.Result = 1;
    }
  }
};

class TInputQueryForm : public TForm {
  RP_DECLARE_CLASS(TInputQueryForm)
public:
  explicit TInputQueryForm(TComponent* owner) : TForm(owner) {}
};

struct ButtonKind {
  TMsgDlgBtn Button;
  const char* Name;
  const char* Caption;
  int Result;
};

// The table's order is the buttons' order from left to right; Help closes nothing (mrNone).
constexpr ButtonKind kButtons[] = {
    {mbYes, "Yes", "&Ja", mrYes},
    {mbNo, "No", "&Nein", mrNo},
    {mbOK, "OK", "OK", mrOk},
    {mbCancel, "Cancel", "Abbrechen", mrCancel},
    {mbAbort, "Abort", "&Abbrechen", mrAbort},
    {mbRetry, "Retry", "&Wiederholen", mrRetry},
    {mbIgnore, "Ignore", "&Ignorieren", mrIgnore},
    {mbAll, "All", "&Alle", mrAll},
    {mbNoToAll, "NoToAll", "N&ein für alle", mrNoToAll},
    {mbYesToAll, "YesToAll", "Ja für &alle", mrYesToAll},
    {mbHelp, "Help", "&Hilfe", mrNone},
};

// mtCustom, and any type not listed, has no caption of its own, and the application's title is
// used.
const char* TypeCaption(TMsgDlgType type) {
  switch (type) {
  case mtWarning:
    return "Warnung";
  case mtError:
    return "Fehler";
  case mtInformation:
    return "Information";
  case mtConfirmation:
    return "Bestätigen";
  default:
    return nullptr;
  }
}

// Every type other than warning, error and information gets the question icon. The style's icon is
// scaled to 32x32 when it comes in another size, and a missing one leaves the bitmap untouched.
void TypeIcon(TMsgDlgType type, TBitmap& icon) {
  QStyle::StandardPixmap pixmap = type == mtWarning       ? QStyle::SP_MessageBoxWarning
                                  : type == mtError       ? QStyle::SP_MessageBoxCritical
                                  : type == mtInformation ? QStyle::SP_MessageBoxInformation
                                                          : QStyle::SP_MessageBoxQuestion;
  QImage image = QApplication::style()->standardIcon(pixmap).pixmap(32, 32).toImage();
  if (image.isNull()) return;
  if (image.size() != QSize(32, 32)) image = image.scaled(32, 32);
  icon.SetPixelFormat(pf32bit);
  icon.Data().image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The text's extent in the form's font, wrapped at maxWidth.
TRect MeasureText(TForm& form, const AnsiString& text, int maxWidth, unsigned flags) {
  TBitmap scratch;
  scratch.SetSize(1, 1);
  scratch.Canvas()->Font()->Assign(form.Font());
  TRect rect{0, 0, maxWidth, 0};
  DrawText(scratch.Canvas()->Handle(), text, rect, flags | DT_CALCRECT);
  return rect;
}

} // namespace

RP_IMPLEMENT_CLASS(TMessageForm, TForm) {}
RP_IMPLEMENT_CLASS(TInputQueryForm, TForm) {}

// Builds the message form without showing it; the caller owns the returned form. Icon, text and
// buttons are laid out from measured extents, and the client size follows from them.
TForm* CreateMessageDialog(const AnsiString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons) {
  ui_bridge::EnsureApplication();
  auto form = std::make_unique<TMessageForm>(Application());
  form->SetBorderStyle(bsDialog);
  form->SetPosition(poScreenCenter);
  const char* caption = TypeCaption(dlgType);
  form->SetCaption(caption != nullptr ? Text(caption) : Application()->Title());

  // The platform's proportions: margins of 8 dialog units, buttons 50 wide and 14 high, the
  // text at most half the screen wide.
  const int margin = 12, spacing = 10, iconSize = 32, buttonHeight = 25, buttonGap = 6;
  // Text wraps at half the screen's width, at least 200 pixels: on a 1920-pixel screen at 960.
  const int maxText = std::max(200, Screen()->Width() / 2);
  const TRect textRect =
      MeasureText(*form, msg, maxText, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  int left = margin;
  if (dlgType != mtCustom) {
    auto* image = new TImage(form.get());
    image->SetName("Image");
    image->SetParent(form.get());
    image->SetBounds(margin, margin, iconSize, iconSize);
    TypeIcon(dlgType, *image->Picture()->Bitmap());
    left += iconSize + spacing;
  }
  // A text taller than three quarters of the screen (or with a word wider than the text's
  // width) scrolls in a box of that size, so the buttons stay on the screen and the window is
  // never larger than the screen.
  const int scrollBar = GetSystemMetrics(SM_CXVSCROLL);
  // The text gets at most three quarters of the screen's height less the margins, gap and button
  // row, at least 100: on a 1080-pixel screen 810 - 63 = 747.
  const int maxTextHeight =
      std::max(100, Screen()->Height() * 3 / 4 - (2 * margin + spacing + 4 + buttonHeight));
  // One pixel is added to the measured width; without it the label's own layout may wrap the
  // widest line again.
  TSize textArea{textRect.Width() + 1, textRect.Height()};
  TWinControl* textParent = form.get();
  int textLeft = left, textTop = margin;
  if (textArea.cx > maxText + 1 || textArea.cy > maxTextHeight) {
    auto* box = new TScrollBox(form.get());
    box->SetName("MessageScroll");
    box->SetParent(form.get());
    box->SetBorderStyle(bsNone);
    const bool wide = textArea.cx > maxText + 1, tall = textArea.cy > maxTextHeight;
    // Each scrolling direction adds a scroll bar to the other side: a 500x1000 text on a
    // 1080-pixel screen gets a box of 501 plus a scroll bar's width by 747.
    textArea.cx = std::min(textArea.cx, maxText + 1) + (tall ? scrollBar : 0);
    textArea.cy = std::min(textArea.cy, maxTextHeight) + (wide ? scrollBar : 0);
    box->SetBounds(left, margin, textArea.cx, textArea.cy);
    // One scroll step is one line of the form's font.
    box->VertScrollBar()->SetIncrement(MeasureText(*form, "X", 0, DT_SINGLELINE).Height());
    textParent = box;
    textLeft = textTop = 0;
  }
  auto* label = new TLabel(form.get());
  label->SetName("Message");
  label->SetParent(textParent);
  label->SetShowAccelChar(false);
  label->SetWordWrap(true);
  // Sized here from the measure above: a label sizing itself would lay the text out again.
  label->SetAutoSize(false);
  label->SetBounds(textLeft, textTop, textRect.Width() + 1, textRect.Height());
  label->SetCaption(msg);

  std::vector<const ButtonKind*> kinds;
  int buttonsWidth = 0;
  for (const ButtonKind& kind : kButtons)
    if (buttons.Contains(kind.Button)) {
      kinds.push_back(&kind);
      const TRect extent = MeasureText(*form, Text(kind.Caption), 0, DT_SINGLELINE);
      // A button is at least 75 wide, or its caption plus 16; each is followed by the gap, and the
      // last gap is taken off after the loop.
      buttonsWidth += std::max(75, extent.Width() + 16) + buttonGap;
    }
  if (!kinds.empty()) buttonsWidth -= buttonGap;
  // The button row starts below the text or, when taller, the icon.
  const int textBottom = margin + std::max(textArea.cy, dlgType != mtCustom ? iconSize : 0);
  const int width = std::max(left + textArea.cx - 1, buttonsWidth) + margin;
  const int buttonTop = textBottom + spacing + 4;
  form->SetClientWidth(std::max(width, 2 * margin + buttonsWidth));
  form->SetClientHeight(buttonTop + buttonHeight + margin);

  // OK, else Yes, else Retry is the default button; Cancel, else No, else OK takes Escape. For Yes
  // and No that makes Yes the default and No the cancel. For Abort, Retry and Ignore none takes
  // Escape, and TMessageForm then closes as mrCancel.
  const TMsgDlgBtn defaultButton = buttons.Contains(mbOK)    ? mbOK
                                   : buttons.Contains(mbYes) ? mbYes
                                                             : mbRetry;
  const TMsgDlgBtn cancelButton = buttons.Contains(mbCancel) ? mbCancel
                                  : buttons.Contains(mbNo)   ? mbNo
                                                             : mbOK;
  // The buttons are centred as a row in the client width.
  int x = (form->ClientWidth() - buttonsWidth) / 2;
  for (const ButtonKind* kind : kinds) {
    auto* button = new TButton(form.get());
    button->SetName(kind->Name);
    button->SetParent(form.get());
    button->SetCaption(Text(kind->Caption));
    const TRect extent = MeasureText(*form, Text(kind->Caption), 0, DT_SINGLELINE);
    const int buttonWidth = std::max(75, extent.Width() + 16);
    button->SetBounds(x, buttonTop, buttonWidth, buttonHeight);
    x += buttonWidth + buttonGap;
    button->SetModalResult(kind->Result);
    if (kind->Button == defaultButton) {
      button->SetDefault(true);
      form->SetActiveControl(button);
    }
    if (kind->Button == cancelButton) button->SetCancel(true);
  }
  // DoCreate runs once all controls exist, before the caller adds its own settings.
  form->DoCreate();
  return form.release();
}

int MessageDlgPos(const AnsiString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx,
                  int x, int y) {
  std::unique_ptr<TForm> form(CreateMessageDialog(msg, dlgType, buttons));
  form->SetHelpContext(helpCtx);
  // A coordinate of 0 or more switches to the given position; the other coordinate keeps the
  // form's own.
  if (x >= 0 || y >= 0) {
    form->SetPosition(poDesigned);
    if (x >= 0) form->SetLeft(x);
    if (y >= 0) form->SetTop(y);
  }
  // The form is freed on return; the result is the pressed button's modal result, or mrCancel from
  // Escape.
  return form->ShowModal();
}

int MessageDlg(const AnsiString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx) {
  return MessageDlgPos(msg, dlgType, buttons, helpCtx, -1, -1);
}

void ShowMessage(const AnsiString& msg) {
  // mtCustom gives no icon and the application's title as caption.
  MessageDlg(msg, mtCustom, {mbOK}, 0);
}

// ---- input query ------------------------------------------------------------------------------

bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) {
  ui_bridge::EnsureApplication();
  auto form = std::make_unique<TInputQueryForm>(Application());
  form->SetBorderStyle(bsDialog);
  form->SetPosition(poScreenCenter);
  form->SetCaption(caption);
  // A fixed 240-pixel-wide column with margins of 8: the prompt label is at least 13 high, and the
  // edit 21 high sits 6 below it. OK and Cancel, each 75 wide, are right-aligned at 92 and 173.
  const int margin = 8, width = 240;
  const TRect promptRect = MeasureText(*form, prompt, width, DT_WORDBREAK);
  auto* label = new TLabel(form.get());
  label->SetName("Prompt");
  label->SetParent(form.get());
  label->SetWordWrap(true);
  label->SetBounds(margin, margin, width, std::max(13, promptRect.Height()));
  label->SetCaption(prompt);
  const int editTop = margin + label->Height() + 6;
  auto* edit = new TEdit(form.get());
  edit->SetName("Value");
  edit->SetParent(form.get());
  edit->SetBounds(margin, editTop, width, 21);
  edit->SetText(value);
  edit->SetMaxLength(255);
  label->SetFocusControl(edit);
  const int buttonTop = editTop + 21 + 15;
  auto* ok = new TButton(form.get());
  ok->SetName("OK");
  ok->SetParent(form.get());
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  ok->SetBounds(margin + width - 2 * 75 - 6, buttonTop, 75, 25);
  auto* cancel = new TButton(form.get());
  cancel->SetName("Cancel");
  cancel->SetParent(form.get());
  cancel->SetCaption(Text("Abbrechen"));
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  cancel->SetBounds(margin + width - 75, buttonTop, 75, 25);
  form->SetClientWidth(width + 2 * margin);
  form->SetClientHeight(buttonTop + 25 + margin);
  form->SetActiveControl(edit);
  form->DoCreate();
  // The whole text is selected after DoCreate, so typing replaces the preset value.
  edit->SelectAll();
  // value changes only on OK; any other close leaves it as it was.
  if (form->ShowModal() != mrOk) return false;
  value = edit->Text();
  return true;
}

AnsiString InputBox(const AnsiString& caption, const AnsiString& prompt,
                    const AnsiString& defaultValue) {
  AnsiString value = defaultValue;
  // A cancel returns the default, whatever was typed.
  if (!InputQuery(caption, prompt, value)) return defaultValue;
  return value;
}
