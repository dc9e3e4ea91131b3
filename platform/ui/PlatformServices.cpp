// The desktop implementation of the platform services, over Qt and POSIX.
#include "platform/ui/PlatformServices.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/TickClock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/QtBridge.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QCursor>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSpacerItem>

#include <ctime>
#include <map>
#include <spawn.h>
#include <sys/wait.h>

// Implements the platform services on the desktop over Qt and POSIX. A single process-wide
// instance is held in Current(): PlatformServices() creates the desktop one on first use, and
// SetPlatformServices swaps in another and hands back the previous one. Each
// DesktopPlatformServices method that touches Qt first makes sure the Qt application exists;
// timers are owned in a map keyed by ids the class hands out. SplitCommandLine splits a command
// line by the platform's quoting rules. A static initializer sends the runtime's tick clock and
// waits through whichever services are current when they run; environ is the environment spawned
// programs inherit.
extern char** environ;

// Declared in Windows.h; only the key codes the desktop query needs are repeated here.
namespace {
constexpr int kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkLButton = 0x01,
              kVkRButton = 0x02, kVkMButton = 0x04, kVkLShift = 0xA0, kVkRShift = 0xA1,
              kVkLControl = 0xA2, kVkRControl = 0xA3, kVkLMenu = 0xA4, kVkRMenu = 0xA5;

bool LooksLikeUrl(const AnsiString& target) {
  auto upper = target;
  for (auto& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return upper.find("://") != AnsiString::npos || upper.rfind("MAILTO:", 0) == 0 ||
         upper.rfind("WWW.", 0) == 0 || upper.rfind("NEWS:", 0) == 0;
}

// Opens a local file in the desktop's program for text files, whatever the file's own type (the
// platform's "edit" verb, which opens a text in Notepad). False when the desktop names none.
bool OpenInTextEditor(const QString& path) {
  // Without xdg-mime no default program can be found, and the caller reports no association.
  const QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (mimeTool.isEmpty()) return false;
  QProcess query;
  query.start(mimeTool,
              {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
  // The query may take at most three seconds; a process that is still running is killed and reaped
  // before giving up.
  if (!query.waitForFinished(3000)) {
    query.kill();
    query.waitForFinished(1000);
    return false;
  }
  // The tool prints the name of a desktop entry; it is looked up in the application directories,
  // and an empty result means no entry was found.
  const QString entry =
      QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                             QString::fromUtf8(query.readAllStandardOutput()).trimmed());
  QFile file(entry);
  if (entry.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  QString exec;
  // Only the first Exec= line counts; the loop stops as soon as exec is set.
  while (!file.atEnd() && exec.isEmpty()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.startsWith(QLatin1String("Exec="))) exec = line.mid(5);
  }
  // splitCommand honours quotes; the first word is the program, and an empty Exec line yields no
  // words.
  QStringList words = QProcess::splitCommand(exec);
  if (words.isEmpty()) return false;
  // The entry's field codes: the file where it takes one, none of the others.
  QStringList arguments;
  bool placed = false;
  for (qsizetype i = 1; i < words.size(); ++i) {
    const QString& word = words[i];
    if (word == QLatin1String("%f") || word == QLatin1String("%F")) {
      arguments << path;
      placed = true;
    } else if (word == QLatin1String("%u") || word == QLatin1String("%U")) {
      arguments << QUrl::fromLocalFile(path).toString();
      placed = true;
    } else if (!(word.size() == 2 && word.startsWith(QLatin1Char('%')))) {
      arguments << word;
    }
  }
  // An entry that names no file code still gets the path, as the last argument.
  if (!placed) arguments << path;
  // The program is not waited for; the result only says whether it could be started.
  return QProcess::startDetached(words.front(), arguments);
}

class DesktopPlatformServices final : public TPlatformServices {
public:
  TPoint CursorPos() override {
    ui_bridge::EnsureApplication();
    QPoint p = QCursor::pos();
    return {p.x(), p.y()};
  }
  void SetCursorPos(TPoint pos) override {
    ui_bridge::EnsureApplication();
    QCursor::setPos(pos.X, pos.Y);
  }
  TControl* ControlAtPos(TPoint screenPos) override {
    ui_bridge::EnsureApplication();
    return ui_bridge::ControlAtScreenPoint(screenPos);
  }
  std::vector<TMonitorInfo> Monitors() override {
    ui_bridge::EnsureApplication();
    std::vector<TMonitorInfo> out;
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    // The platform lists the primary monitor first.
    if (primary != nullptr) {
      screens.removeAll(primary);
      screens.prepend(primary);
    }
    // MonitorNum follows the reordered list, so the primary monitor is number 0.
    for (QScreen* screen : screens) {
      TMonitorInfo info;
      info.MonitorNum = static_cast<int>(out.size());
      info.BoundsRect = ui_bridge::FromQRect(screen->geometry());
      info.WorkareaRect = ui_bridge::FromQRect(screen->availableGeometry());
      info.Primary = screen == primary;
      // Rounded to the nearest whole number: 95.6 becomes 96.
      info.PixelsPerInch = static_cast<int>(screen->logicalDotsPerInch() + 0.5);
      out.push_back(info);
    }
    // Without any screen, a single primary 1024 × 768 monitor at 96 pixels per inch stands in.
    if (out.empty()) out.push_back({0, Rect(0, 0, 1024, 768), Rect(0, 0, 1024, 768), true, 96});
    return out;
  }
  // Both answers are the primary monitor's, since Monitors puts it first; each call queries the
  // screens afresh.
  TRect WorkArea() override { return Monitors().front().WorkareaRect; }
  int PixelsPerInch() override { return Monitors().front().PixelsPerInch; }
  void MessageBeep(unsigned) override {
    ui_bridge::EnsureApplication();
    QApplication::beep();
  }
  int ShellExecute(const AnsiString& operation, const AnsiString& target, const AnsiString&,
                   const AnsiString&, int) override {
    ui_bridge::EnsureApplication();
    // One pair of surrounding quotes is removed: "\"/tmp/a b.txt\"" becomes /tmp/a b.txt.
    AnsiString bare = target;
    if (bare.size() >= 2 && bare.front() == '"' && bare.back() == '"')
      bare = bare.substr(1, bare.size() - 2);
    QUrl url;
    if (LooksLikeUrl(bare)) {
      QString text = ui_bridge::ToQString(bare);
      if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        text.prepend(QLatin1String("http://"));
      url = QUrl(text, QUrl::TolerantMode);
    } else {
      std::string native = ToNativePath(bare);
      // A missing local file answers SE_ERR_FNF whatever the verb.
      if (!QFileInfo::exists(QString::fromStdString(native))) return SE_ERR_FNF;
      if (SameText(operation, "edit"))
        return OpenInTextEditor(QString::fromStdString(native)) ? SHELL_EXECUTE_OK : SE_ERR_NOASSOC;
      url = QUrl::fromLocalFile(QString::fromStdString(native));
    }
    // Every other verb opens: the desktop offers no others.
    return QDesktopServices::openUrl(url) ? SHELL_EXECUTE_OK : SE_ERR_NOASSOC;
  }
  // Answers the path of the desktop's opener, not of the program itself, and only when a default
  // program exists for the file's MIME type. Empty when the file, either tool, the query or the
  // default is missing.
  AnsiString FindExecutable(const AnsiString& document) override {
    ui_bridge::EnsureApplication();
    QString path = QString::fromStdString(ToNativePath(document));
    if (!QFileInfo::exists(path)) return {};
    QMimeDatabase mimes;
    QString mime = mimes.mimeTypeForFile(path).name();
    QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (opener.isEmpty() || mimeTool.isEmpty()) return {};
    QProcess query;
    query.start(mimeTool, {QStringLiteral("query"), QStringLiteral("default"), mime});
    if (!query.waitForFinished(3000)) {
      query.kill();
      query.waitForFinished(1000);
      return {};
    }
    if (QString::fromUtf8(query.readAllStandardOutput()).trimmed().isEmpty()) return {};
    // The desktop starts the associated program through its opener.
    return FromNativePath(opener.toStdString());
  }
  // The program path is made native and the arguments are converted from 1252 to UTF-8;
  // posix_spawnp searches PATH. The last parameter is not used, and a failed start answers 0.
  TProgramId StartProgram(const AnsiString& program, const std::vector<AnsiString>& arguments,
                          int) override {
    std::vector<std::string> strings;
    strings.push_back(ToNativePath(program));
    for (const auto& argument : arguments)
      strings.push_back(AnsiToUtf8(argument));
    // argv points into strings, which is not changed again, so the pointers stay valid through the
    // spawn.
    std::vector<char*> argv;
    for (auto& s : strings)
      argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
    return pid;
  }
  // WNOHANG makes waitpid return at once, with 0 while the child runs. Any other answer counts as
  // ended; the exit code is the child's own only when it exited normally, otherwise -1.
  bool ProgramEnded(TProgramId program, int* exitCode) override {
    int status = 0;
    pid_t r = waitpid(static_cast<pid_t>(program), &status, WNOHANG);
    if (r == 0) return false;
    if (exitCode != nullptr) *exitCode = (r > 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return true;
  }
  // Milliseconds of the monotonic clock cut to 32 bits, so the count wraps after about 49.7 days.
  std::uint32_t TickCount() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
  }
  // Events keep being processed while waiting, each round bounded by the time left; Sleep(0)
  // returns at once.
  void Sleep(unsigned milliseconds) override {
    ui_bridge::EnsureApplication();
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < milliseconds) {
      QCoreApplication::processEvents(QEventLoop::AllEvents,
                                      static_cast<int>(milliseconds - elapsed.elapsed()));
    }
  }
  // Ids start at 1 and are never reused; the map owns each timer until StopTimer.
  TTimerId StartTimer(unsigned interval, std::function<void()> onTimer) override {
    ui_bridge::EnsureApplication();
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(static_cast<int>(interval));
    TTimerId id = next_++;
    QObject::connect(timer.get(), &QTimer::timeout, [callback = std::move(onTimer)] {
      // Nothing may unwind into Qt's event loop.
      try {
        callback();
      } catch (...) {
        // The exception goes to the application's handler, and the timer keeps running.
        Application()->HandleException(nullptr);
      }
    });
    timer->start();
    timers_[id] = std::move(timer);
    return id;
  }
  // An unknown id, for example a timer stopped twice, is ignored.
  void StopTimer(TTimerId id) override {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    // A timer may be stopped from its own callback: let Qt delete it once it has returned.
    it->second.release()->deleteLater();
    timers_.erase(it);
  }
  // Modifiers and buttons are asked of Qt at the moment of the call; the left and right variants
  // share one answer, since the modifier flags do not tell them apart. Other keys come from what
  // the bridge noted as pressed.
  bool KeyDown(int vk) override {
    ui_bridge::EnsureApplication();
    Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    switch (vk) {
    case kVkShift:
    case kVkLShift:
    case kVkRShift:
      return mods.testFlag(Qt::ShiftModifier);
    case kVkControl:
    case kVkLControl:
    case kVkRControl:
      return mods.testFlag(Qt::ControlModifier);
    case kVkMenu:
    case kVkLMenu:
    case kVkRMenu:
      return mods.testFlag(Qt::AltModifier);
    case kVkLButton:
      return buttons.testFlag(Qt::LeftButton);
    case kVkRButton:
      return buttons.testFlag(Qt::RightButton);
    case kVkMButton:
      return buttons.testFlag(Qt::MiddleButton);
    default:
      return ui_bridge::KeyNotedDown(vk);
    }
  }
  bool ExecuteFileDialog(TFileDialogRequest& request) override {
    return ExecuteQtFileDialog(request);
  }
  int MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) override {
    int answer = 0;
    // An installed hook such as the modal driver answers first; when it returns true no box is
    // shown.
    if (ui_hooks::MessageBoxShown && ui_hooks::MessageBoxShown(text, caption, flags, answer))
      return answer;
    ui_bridge::EnsureApplication();
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(ui_bridge::ToQString(caption));
    box.setText(ui_bridge::ToQString(text));
    // Only the four icon flags set an icon; any other value shows none.
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONASTERISK:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
    }
    // The platform's message box speaks the desktop's language, German here, whatever
    // translations Qt finds.
    struct Button {
      QMessageBox::StandardButton Qt;
      int Id;
      const char* Caption;
    };
    std::vector<Button> buttons;
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      buttons = {{QMessageBox::Ok, IDOK, "OK"}, {QMessageBox::Cancel, IDCANCEL, "Abbrechen"}};
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT, "&Abbrechen"},
                 {QMessageBox::Retry, IDRETRY, "&Wiederholen"},
                 {QMessageBox::Ignore, IDIGNORE, "&Ignorieren"}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES, "&Ja"},
                 {QMessageBox::No, IDNO, "&Nein"},
                 {QMessageBox::Cancel, IDCANCEL, "Abbrechen"}};
      break;
    case MB_YESNO:
      buttons = {{QMessageBox::Yes, IDYES, "&Ja"}, {QMessageBox::No, IDNO, "&Nein"}};
      break;
    case MB_RETRYCANCEL:
      buttons = {{QMessageBox::Retry, IDRETRY, "&Wiederholen"},
                 {QMessageBox::Cancel, IDCANCEL, "Abbrechen"}};
      break;
    default:
      buttons = {{QMessageBox::Ok, IDOK, "OK"}};
      break;
    }
    QMessageBox::StandardButtons set;
    for (auto& b : buttons)
      set |= b.Qt;
    box.setStandardButtons(set);
    for (auto& b : buttons)
      box.button(b.Qt)->setText(QString::fromUtf8(b.Caption));
    // The default-button bits, shifted down by 8, give an index into buttons: MB_DEFBUTTON2 gives
    // 1, the second button. An index past the buttons leaves Qt's choice.
    std::size_t def = (flags & MB_DEFMASK) >> 8;
    if (def < buttons.size()) box.setDefaultButton(buttons[def].Qt);
    // A window manager shortens a title wider than the window ("Such… endet"): the box is at
    // least as wide as its caption (in the title's bold face) beside the frame's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
      QFont titleFont = QApplication::font();
      titleFont.setBold(true);
      constexpr int kFrameButtons = 120;
      const int width =
          QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kFrameButtons;
      grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                    grid->rowCount(), 0, 1, grid->columnCount());
    }
    // exec answers the standard button that was pressed; any other value falls through to the
    // frame-close answer.
    auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (auto& b : buttons)
      if (b.Qt == pressed) return b.Id;
    // Closing the box by its frame answers like Cancel (or OK for a box that has only OK).
    return (flags & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
  }

private:
  TTimerId next_ = 1;
  std::map<TTimerId, std::unique_ptr<QTimer>> timers_;
};

// A function-local static exists from its first use, whatever order the static initializers run
// in.
std::unique_ptr<TPlatformServices>& Current() {
  static std::unique_ptr<TPlatformServices> services;
  return services;
}

} // namespace

std::unique_ptr<TPlatformServices> CreateDesktopPlatformServices() {
  return std::make_unique<DesktopPlatformServices>();
}

TPlatformServices& PlatformServices() {
  auto& current = Current();
  if (!current) current = CreateDesktopPlatformServices();
  return *current;
}

// Returning the previous services lets a test restore them; setting nullptr makes the next
// PlatformServices() create the desktop services again.
std::unique_ptr<TPlatformServices>
SetPlatformServices(std::unique_ptr<TPlatformServices> services) {
  auto previous = std::move(Current());
  Current() = std::move(services);
  return previous;
}

// Blanks and tabs separate arguments outside quotes. For example, a "b c" d\"e gives a, b c and
// d"e; "" gives one empty argument.
std::vector<AnsiString> SplitCommandLine(const AnsiString& commandLine) {
  std::vector<AnsiString> out;
  std::size_t i = 0, n = commandLine.size();
  while (true) {
    while (i < n && (commandLine[i] == ' ' || commandLine[i] == '\t'))
      ++i;
    if (i >= n) break;
    AnsiString argument;
    bool quoted = false;
    while (i < n && (quoted || (commandLine[i] != ' ' && commandLine[i] != '\t'))) {
      if (commandLine[i] == '\\') {
        std::size_t slashes = 0;
        while (i < n && commandLine[i] == '\\')
          ++slashes, ++i;
        if (i < n && commandLine[i] == '"') {
          // 2n backslashes + quote: n backslashes and a quote that toggles;
          // 2n+1 backslashes + quote: n backslashes and a literal quote.
          argument.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            argument.push_back('"');
            ++i;
          }
        } else {
          argument.append(slashes, '\\');
        }
        continue;
      }
      if (commandLine[i] == '"') {
        // Inside quotes, a doubled quote stands for one literal quote.
        if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
          argument.push_back('"');
          i += 2;
          continue;
        }
        // The quote itself is dropped: "a b"c gives a bc.
        quoted = !quoted;
        ++i;
        continue;
      }
      argument.push_back(commandLine[i++]);
    }
    // An argument is pushed even when empty, so "" yields one empty string.
    out.push_back(std::move(argument));
  }
  return out;
}

namespace {

// The runtime's retries below this layer wait through the platform services: the GUI thread keeps
// processing events while it waits, and a test's fake clock counts the waits.
[[maybe_unused]] const bool tickClockInstalled = [] {
  // The lambdas look up PlatformServices() on each call, so services set later, such as a test's
  // fake clock, take effect.
  SetTickClock({[] { return PlatformServices().TickCount(); },
                [](unsigned milliseconds) { PlatformServices().Sleep(milliseconds); }});
  return true;
}();

} // namespace
