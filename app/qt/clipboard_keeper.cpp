#include "clipboard_keeper.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace morwick::qt {
namespace {

// Starting a Qt program and taking the clipboard takes well under this.
constexpr int kKeeperStartMs = 10000;

xcb_connection_t* X11Connection() {
  if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 == nullptr ? nullptr : x11->connection();
}

xcb_window_t SelectionOwner(xcb_connection_t* connection, const char* selection) {
  const auto atomCookie = xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(selection)), selection);
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
  // An atom that does not exist yet was never used: nobody owns it.
  if (atom == nullptr || atom->atom == XCB_ATOM_NONE) return XCB_NONE;
  const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
      &std::free);
  return owner == nullptr ? XCB_NONE : owner->owner;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

QByteArray ReadAll(int fd) {
  QByteArray all;
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return all;
    all.append(chunk, n);
  }
}

void CloseBoth(const int (&fds)[2]) {
  close(fds[0]);
  close(fds[1]);
}

// Starts the keeper in a session of its own (closing the terminal must not
// end it), holding none of our descriptors (our X connection among them,
// which would keep this program's windows alive), and hands it `text`.
bool StartKeeper(const QByteArray& text) {
  const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
  int input[2];
  int ready[2];
  if (pipe2(input, O_CLOEXEC) != 0) return false;
  if (pipe2(ready, O_CLOEXEC) != 0) {
    CloseBoth(input);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    CloseBoth(input);
    CloseBoth(ready);
    return false;
  }
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    setsid();
    const int quiet = open("/dev/null", O_WRONLY);
    if (dup2(input[0], 0) < 0 || dup2(ready[1], 1) < 0 || dup2(quiet, 2) < 0) _exit(127);
    for (int fd = 0; fd <= 2; ++fd) fcntl(fd, F_SETFD, 0);
    close_range(3, ~0U, 0);
    char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(kKeeperArgument), nullptr};
    execv(program.constData(), argv);
    _exit(127);
  }
  close(input[0]);
  close(ready[1]);
  // A keeper that died early must not take this program with it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  const bool sent = WriteAll(input[1], text.constData(), static_cast<std::size_t>(text.size()));
  close(input[1]);
  char answer = 0;
  pollfd waitFor{ready[0], POLLIN, 0};
  const bool held = sent && poll(&waitFor, 1, kKeeperStartMs) == 1 && read(ready[0], &answer, 1) == 1 && answer == '+';
  close(ready[0]);
  return held;
}

}  // namespace

bool ClipboardHasOwner() {
  xcb_connection_t* connection = X11Connection();
  return connection != nullptr && SelectionOwner(connection, "CLIPBOARD") != XCB_NONE;
}

void KeepClipboardAfterExit() {
  xcb_connection_t* connection = X11Connection();
  if (connection == nullptr) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->ownsClipboard()) return;
  if (SelectionOwner(connection, "CLIPBOARD_MANAGER") != XCB_NONE) return;
  const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
  if (data == nullptr || !data->hasText()) return;
  if (!StartKeeper(data->text().toUtf8())) {
    std::fputs("morwick: the clipboard could not be kept after exit; its text goes with this program.\n", stderr);
  }
}

int RunClipboardKeeper(int argc, char* argv[]) {
  const QByteArray text = ReadAll(0);
  QGuiApplication app(argc, argv);
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QString::fromUtf8(text), QClipboard::Clipboard);
  const bool held = clipboard->ownsClipboard();
  const char answer = held ? '+' : '-';
  (void)WriteAll(1, &answer, 1);
  // The parent may wait on our output's end; nothing more is said.
  if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, 1);
  if (!held) return 1;
  QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) QCoreApplication::quit();
  });
  return QGuiApplication::exec();
}

}  // namespace morwick::qt
