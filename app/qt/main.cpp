// The desktop app's entry: Qt's start-up, then the shell's one procedure;
// started with kKeeperArgument, the clipboard keeper instead.
#include <QApplication>

#include <cstring>

#include "app/shell/morwick.h"
#include "clipboard_keeper.h"
#include "qt_ports.h"

int main(int argc, char* argv[]) {
  if (argc == 2 && std::strcmp(argv[1], morwick::qt::kKeeperArgument) == 0) {
    return morwick::qt::RunClipboardKeeper(argc, argv);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("morwick"));
  QApplication::setDesktopFileName(QStringLiteral("morwick"));

  morwick::qt::QtWindow window;
  morwick::qt::QtDialogs dialogs(window);
  morwick::qt::QtClipboard clipboard;
  morwick::qt::QtClock clock;
  morwick::qt::LayoutDebug debug;
  morwick::shell::MORWICK({window, dialogs, clipboard, clock, debug});
  return 0;
}
