#include "tests/xinput/support/XSession.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEvent>
#include <QtCore/QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& arg : command)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// Polls a condition for at most the time given; false when it never held.
template <class Condition> bool Poll(Condition condition, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > milliseconds) return false;
    QThread::msleep(20);
  }
  return true;
}

// A child that outlives nothing: it waits for the test program's end (its pipe closes, also on a
// crash) and then stops the server and the window manager. Stopping them earlier would pull the
// X connection from under the Qt application while it still runs.
void StopWithProgram(pid_t server, pid_t manager) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  const pid_t reaper = fork();
  if (reaper == 0) {
    close(pipeEnds[1]);
    char byte;
    while (read(pipeEnds[0], &byte, 1) > 0) {
    }
    if (manager > 0) kill(manager, SIGTERM);
    kill(server, SIGTERM);
    _exit(0);
  }
  close(pipeEnds[0]);
  // The write end stays open, unused, until the program ends.
}

// Reading pixels outside the screen or a window that went is no reason to end the program.
int IgnoreError(Display*, XErrorEvent*) {
  return 0;
}

bool HasWindowManager(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  return status == Success && count == 1;
}

} // namespace

TXSession& TXSession::Start() {
  static TXSession* session = [] {
    auto* s = new TXSession();
    s->Launch();
    return s;
  }();
  return *session;
}

bool TXSession::Launch() {
  // A display number nobody uses: parallel test programs each take their own, and one that is
  // taken between the look and the start shows as a server that ends at once.
  const int first = 200 + static_cast<int>(getpid() % 500);
  for (int n = first; n < first + 40 && display_ == nullptr; ++n) {
    const std::string name = ":" + std::to_string(n);
    struct stat info;
    if (stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &info) == 0 ||
        stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &info) == 0)
      continue;
    const pid_t server =
        Spawn({"Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
    if (server < 0) {
      error_ = "Xvfb cannot be started";
      return false;
    }
    Display* display = nullptr;
    Poll(
        [&] {
          if (Exited(server)) return true;
          display = XOpenDisplay(name.c_str());
          return display != nullptr;
        },
        10000);
    if (display == nullptr) {
      kill(server, SIGTERM);
      continue;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
      error_ = "the X server has no XTest";
      XCloseDisplay(display);
      kill(server, SIGTERM);
      return false;
    }
    setenv("DISPLAY", name.c_str(), 1);
    const pid_t manager = Spawn({"openbox"});
    StopWithProgram(server, manager);
    if (manager < 0 || !Poll([&] { return HasWindowManager(display); }, 10000)) {
      error_ = "openbox does not start";
      XCloseDisplay(display);
      return false;
    }
    display_ = display;
    XSetErrorHandler(IgnoreError);
    // The Qt application made after this talks to this server.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  if (display_ == nullptr && error_.empty()) error_ = "no free X display number";
  return display_ != nullptr;
}

void TXSession::MoveTo(int x, int y) {
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  Sync();
}

namespace {
// Notes a button release that reaches any of the program's windows.
class ReleaseSeen : public QObject {
public:
  bool Seen = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease) Seen = true;
    return false;
  }
};
} // namespace

void TXSession::Click(int x, int y, int button) {
  MoveTo(x, y);
  // The window manager holds a button press for its click-to-focus (a synchronous grab) until it
  // lets it through, while keys pass at once: keys sent right after the click would reach the
  // program first (Ctrl+A before the click that puts the caret, Ctrl+X before the click's double
  // click selected a word). The click has arrived when the program saw its release.
  ReleaseSeen release;
  QCoreApplication* application = QCoreApplication::instance();
  if (application != nullptr) application->installEventFilter(&release);
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
  Sync();
  if (application == nullptr) return;
  // A click outside the program's windows never arrives: the wait ends after a while.
  QElapsedTimer timer;
  timer.start();
  while (!release.Seen && timer.elapsed() < 3000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!release.Seen) QThread::msleep(2);
  }
  application->removeEventFilter(&release);
}

void TXSession::Key(unsigned keySymbol, bool press) {
  const KeyCode code = XKeysymToKeycode(display_, keySymbol);
  if (code != 0) XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
}

void TXSession::Keys(const std::string& combination) {
  std::vector<unsigned> symbols;
  std::size_t start = 0;
  while (start <= combination.size()) {
    std::size_t end = combination.find('+', start);
    if (end == std::string::npos) end = combination.size();
    std::string name = combination.substr(start, end - start);
    if (name == "ctrl") name = "Control_L";
    if (name == "shift") name = "Shift_L";
    if (name == "alt") name = "Alt_L";
    symbols.push_back(static_cast<unsigned>(XStringToKeysym(name.c_str())));
    start = end + 1;
  }
  for (unsigned symbol : symbols)
    Key(symbol, true);
  for (auto it = symbols.rbegin(); it != symbols.rend(); ++it)
    Key(*it, false);
  Sync();
}

void TXSession::Type(const std::string& text) {
  for (char c : text) {
    const bool upper = c >= 'A' && c <= 'Z';
    const char name[2] = {upper ? static_cast<char>(c - 'A' + 'a') : c, 0};
    unsigned symbol = c == ' ' ? XK_space : static_cast<unsigned>(XStringToKeysym(name));
    if (upper) Key(XK_Shift_L, true);
    Key(symbol, true);
    Key(symbol, false);
    if (upper) Key(XK_Shift_L, false);
  }
  Sync();
}

void TXSession::Sync() {
  XSync(display_, False);
}

QImage TXSession::Grab(const TRect& rect) {
  QImage image(std::max(1, rect.Width()), std::max(1, rect.Height()), QImage::Format_RGB32);
  image.fill(Qt::black);
  XImage* x = XGetImage(display_, DefaultRootWindow(display_), rect.Left, rect.Top,
                        static_cast<unsigned>(image.width()), static_cast<unsigned>(image.height()),
                        AllPlanes, ZPixmap);
  if (x == nullptr) return image;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int px = 0; px < image.width(); ++px)
      line[px] = 0xFF000000u | static_cast<QRgb>(XGetPixel(x, px, y) & 0xFFFFFFu);
  }
  XDestroyImage(x);
  return image;
}
