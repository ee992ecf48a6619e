// The whole program on Qt: the shell's procedure with the real window,
// boxes and clipboard, played as a user would, from the start repair to
// leaving. Only the clock is a fake, so that the focus prompt can be reached
// without waiting five seconds.
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <string>

#include "app/shell/morwick.h"
#include "qt_test_support.h"

using namespace morwick;
using namespace morwick::qt;
using namespace morwick::qt::testing;

namespace {

// The call declares @P1 and @P2, then gives 5 and N'O''Brien'; the repair puts them in place and
// breaks lines before FROM, WHERE and ORDER BY.
const QByteArray kMainExample =
    "exec p @h output,N'@P1 int,@P2 nvarchar(20)',N'SELECT a.id, a.name FROM customer a WHERE "
    "a.id = @P1 AND a.name = @P2 ORDER BY a.name',5,N'O''Brien'\r\n";
const QByteArray kMainRepaired =
    "SELECT a.id, a.name\nFROM customer a\nWHERE a.id = 5 AND a.name = N'O''Brien'\nORDER BY a.name";
// The statement uses @P3, but only @P1 is declared and given a value; this raises kStopText, and
// after Ignore the repair keeps @P3 as it is.
const QByteArray kStopExample = "exec p N'SELECT a FROM t WHERE a = @P3',N'@P1 int',5";
const QByteArray kStopRepaired = "SELECT a\nFROM t\nWHERE a = @P3";
const QByteArray kStopText = "Error on Get Q Pointer:3/Entry Not Found";
// Inside N'...' the doubled quotes become single, the UTF-8 bytes pass through unchanged, and 7
// replaces @P1.
const QByteArray kUnicodeExample =
    "exec sp_executesql N'SELECT ''Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac'' FROM t WHERE id = @P1',N'@P1 int',7";
const QByteArray kUnicodeRepaired = "SELECT 'Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac'\nFROM t\nWHERE id = 7";
// When there is no text, this is what both tabs show, and what the start repair writes in place of
// an empty clipboard.
const QByteArray kEmpty = "Clipboard is Empty!";
// A "?" placeholder is filled in order from the Parameters line: 7(Integer) becomes 7, and
// O'Hara(String) becomes a quoted string with its quote doubled.
const QByteArray kLogExample =
    "==>  Preparing: SELECT a FROM t WHERE id = ? AND n = ?\r\n==> Parameters: 7(Integer), O'Hara(String)\r\n";
const QByteArray kLogRepaired = "SELECT a\nFROM t\nWHERE id = 7 AND n = 'O''Hara'";

// main checks argv[1] for this flag and then runs RunAbortChild instead of the tests.
constexpr char kAbortChild[] = "--abort-child";

// The label shows CR LF as one line break.
QString Shown(const QByteArray& utf8) {
  // For example, kMainExample ends in CR LF, which the input tab shows as a single LF.
  return QString::fromUtf8(utf8).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Discards the layout's debug lines so that test runs print nothing from them.
class QuietDebug final : public shell::DebugPort {
 public:
  void Write(std::string_view) override {}
};

// One run of the program with its ports.
struct App {
  // The window comes before dialogs because members are built in declaration order and dialogs
  // takes the window.
  QtWindow window;
  QtDialogs dialogs{window};
  QtClipboard clipboard;
  FakeClock clock;
  QuietDebug debug;
  // Keeps GiveUp from posting more than one close-down event, however often it is called.
  bool closeDownPosted = false;

  // Returns only once MORWICK does, so every test builds its Driver before calling Run and checks
  // the Driver afterwards.
  void Run() { shell::MORWICK({window, dialogs, clipboard, clock, debug}); }

  QString Text(const char* name) const { return Find<QLabel>(window.Widget(), name)->text(); }
  // False until the window exists and its output label has text; the start repair fills the label
  // even when the clipboard is empty (with kEmpty).
  bool Repaired() const { return window.Widget() != nullptr && !Text("CLIPOUTTEXT").isEmpty(); }
  Driver::Step Click(const char* name) {
    return Do([this, name] { QTest::mouseClick(Find<QPushButton>(window.Widget(), name), Qt::LeftButton); });
  }
  // Going inactive and then active again is how a return from another program is reported.
  Driver::Step SwitchBack() {
    return Do([this] {
      window.ApplicationStateChanged(Qt::ApplicationInactive);
      window.ApplicationStateChanged(Qt::ApplicationActive);
    });
  }
  // Ends a run whose steps went wrong.
  std::function<void()> GiveUp() {
    // An open box is dismissed first, since the program cannot take the close-down while a box is
    // waiting for an answer.
    return [this] {
      if (QMessageBox* box = OpenBox()) {
        DismissSafely(box);
      } else if (!closeDownPosted) {
        closeDownPosted = true;
        window.PostEvent({shell::EventKind::kCloseDown, shell::kNoField});
      }
    };
  }
};

// Runs in a second process: the start repair meets the stop message, which
// is answered with Enter, its default. Everything the parent needs to know
// goes to stdout.
class SpyClipboard final : public shell::ClipboardPort {
 public:
  shell::ClipboardContent ReadText() override { return real_.ReadText(); }
  // The marker is flushed before the write, so the parent sees it even if the process then ends
  // without flushing stdio.
  bool WriteText(std::string_view text) override {
    std::fputs("written\n", stdout);
    std::fflush(stdout);
    return real_.WriteText(text);
  }

 private:
  QtClipboard real_;
};

int RunAbortChild() {
  SetClipboard(kStopExample);
  QtWindow window;
  QtDialogs dialogs(window);
  SpyClipboard clipboard;
  FakeClock clock;
  QuietDebug debug;
  // Should no box come, the parent learns it from another exit code.
  QTimer::singleShot(Driver::kPatienceMs, [] { std::_Exit(4); });
  // Returns false while no box is open; once one opens, its title and text are printed for the
  // parent, and Return picks the default button.
  Driver driver({[] {
    QMessageBox* box = OpenBox();
    if (box == nullptr) return false;
    std::printf("box:%s|%s\n", qPrintable(box->windowTitle()), qPrintable(box->text()));
    std::fflush(stdout);
    Give(box, {QString(), Qt::Key_Return});
    return true;
  }});
  // Abort is expected to end the process inside this call, so "returned" must never be printed.
  shell::MORWICK({window, dialogs, clipboard, clock, debug});
  std::fputs("returned\n", stdout);
  return 0;
}

}  // namespace

class AppTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QGuiApplication::clipboard()->clear(); }

  // The repair at start, on whatever the clipboard holds.
  void StartRepair_data() {
    QTest::addColumn<QByteArray>("clipboard");
    QTest::addColumn<QByteArray>("stopText");  // empty: no stop message
    QTest::addColumn<QByteArray>("repaired");
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("captured call") << kMainExample << QByteArray() << kMainRepaired << kMainExample;
    QTest::newRow("empty clipboard") << QByteArray() << QByteArray() << kEmpty << kEmpty;
    QTest::newRow("non-ASCII") << kUnicodeExample << QByteArray() << kUnicodeRepaired << kUnicodeExample;
    QTest::newRow("ORM log") << kLogExample << QByteArray() << kLogRepaired << kLogExample;
    QTest::newRow("stop message ignored") << kStopExample << kStopText << kStopRepaired << kStopExample;
  }
  void StartRepair() {
    QFETCH(QByteArray, clipboard);
    QFETCH(QByteArray, stopText);
    QFETCH(QByteArray, repaired);
    QFETCH(QByteArray, read);
    // The "empty clipboard" row keeps the clipboard as init cleared it.
    if (!clipboard.isEmpty()) SetClipboard(clipboard);
    App app;
    SeenBox stop;
    QString out;
    QString in;
    std::vector<Driver::Step> steps;
    // The stop box comes before the window is filled, so answering it is the first step.
    if (!stopText.isEmpty()) steps.push_back(AnswerBox({QStringLiteral("Ignore"), 0}, &stop));
    steps.push_back(WaitUntil([&] { return app.Repaired(); }));
    steps.push_back(Do([&] {
      out = app.Text("CLIPOUTTEXT");
      in = app.Text("CLIPINTEXT");
    }));
    steps.push_back(app.Click("CANCELBUTTON"));
    Driver driver(steps, app.GiveUp());
    app.Run();
    // A run ended by GiveUp instead of by the last step leaves the Driver unfinished.
    QVERIFY(driver.Finished());
    if (!stopText.isEmpty()) {
      QCOMPARE(stop.title, QStringLiteral("Stop"));
      QCOMPARE(stop.text, QString::fromUtf8(stopText));
    }
    QCOMPARE(out, Shown(repaired));
    QCOMPARE(in, Shown(read));
    // The clipboard gets the repair; in the empty row, that means kEmpty is written.
    QCOMPARE(ClipboardBytes(), repaired);
  }

  void FixThenReset() {
    // Get repairs whatever the clipboard holds now, and Reset puts the last text read
    // (kUnicodeExample) back on the clipboard and in the output tab.
    SetClipboard(kMainExample);
    App app;
    QByteArray afterFix;
    QString outAfterFix;
    QByteArray afterReset;
    QString outAfterReset;
    QString inAfterReset;
    Driver driver(
        {WaitUntil([&] { return app.Repaired(); }),
         Do([] { SetClipboard(kUnicodeExample); }),
         app.Click("BUTTONGET"),
         WaitUntil([&] { return app.Text("CLIPINTEXT") == Shown(kUnicodeExample); }),
         Do([&] {
           afterFix = ClipboardBytes();
           outAfterFix = app.Text("CLIPOUTTEXT");
         }),
         app.Click("BUTTONRESET"),
         WaitUntil([&] { return app.Text("CLIPOUTTEXT") == Shown(kUnicodeExample); }),
         Do([&] {
           afterReset = ClipboardBytes();
           outAfterReset = app.Text("CLIPOUTTEXT");
           inAfterReset = app.Text("CLIPINTEXT");
         }),
         app.Click("CANCELBUTTON")},
        app.GiveUp());
    app.Run();
    QVERIFY(driver.Finished());
    QCOMPARE(afterFix, kUnicodeRepaired);
    QCOMPARE(outAfterFix, Shown(kUnicodeRepaired));
    QCOMPARE(afterReset, kUnicodeExample);
    QCOMPARE(outAfterReset, Shown(kUnicodeExample));
    QCOMPARE(inAfterReset, Shown(kUnicodeExample));
  }

  // A picture on the clipboard is not replaced, neither by the start
  // repair nor by Reset; the tabs say there was no text.
  void ImageIsLeftAlone() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(image);
    App app;
    QString out;
    QString in;
    // Reset on a picture changes nothing that can be seen, so a fixed pause stands in for a wait
    // on a condition.
    Driver driver({WaitUntil([&] { return app.Repaired(); }), app.Click("BUTTONRESET"), Pause(100), Do([&] {
                     out = app.Text("CLIPOUTTEXT");
                     in = app.Text("CLIPINTEXT");
                   }),
                   app.Click("CANCELBUTTON")},
                  app.GiveUp());
    app.Run();
    QVERIFY(driver.Finished());
    QCOMPARE(out, Shown(kEmpty));
    QCOMPARE(in, Shown(kEmpty));
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    QVERIFY(now != nullptr && now->hasImage() && !now->hasText());
    QCOMPARE(qvariant_cast<QImage>(now->imageData()).pixelColor(0, 0), QColor(Qt::blue));
  }

  // A capture of a megabyte: the clipboard gets the whole repair, the tabs
  // only the beginning they can show, and Reset puts all of it back.
  void LargeClipboard() {
    // Each of the 4000 @P1 takes the same 250-digit value, so the repair holds exactly 4000 copies
    // of it, and at least 4000 × 250 = 1,000,000 bytes.
    constexpr int kPlaceholders = 4000;
    const QByteArray value(250, '9');
    QByteArray statement = "SELECT a FROM t WHERE a IN (@P1";
    for (int i = 1; i < kPlaceholders; ++i) statement += ",@P1";
    const QByteArray capture = "N'" + statement + ")'," + value;
    SetClipboard(capture);
    App app;
    QByteArray repaired;
    QString in;
    QByteArray afterReset;
    Driver driver({WaitUntil([&] { return app.Repaired(); }), Do([&] {
                     repaired = ClipboardBytes();
                     in = app.Text("CLIPINTEXT");
                   }),
                   app.Click("BUTTONRESET"), WaitUntil([&] { return ClipboardBytes() == capture; }),
                   Do([&] { afterReset = ClipboardBytes(); }), app.Click("CANCELBUTTON")},
                  app.GiveUp());
    app.Run();
    QVERIFY(driver.Finished());
    QVERIFY(repaired.size() > 1000000);
    QVERIFY(!repaired.contains("@P1"));
    QCOMPARE(repaired.count(value), qsizetype{kPlaceholders});
    // The input tab shows only a leading part, under 100000 characters.
    QVERIFY(!in.isEmpty() && in.size() < 100000);
    // The capture is plain ASCII, so Latin-1 decoding gives it back unchanged.
    QVERIFY(QString::fromLatin1(capture).startsWith(in));
    QCOMPARE(afterReset, capture);
  }

  // Every way out ends the program and leaves the last repair on the
  // clipboard.
  void Leaving_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit button") << QStringLiteral("click");
    QTest::newRow("Alt+X") << QStringLiteral("mnemonic");
    QTest::newRow("close box") << QStringLiteral("close");
  }
  void Leaving() {
    QFETCH(QString, how);
    SetClipboard(kMainExample);
    App app;
    // The window is waited on until active, so that the click, Alt+X or close is tried on a window
    // that has the focus.
    Driver driver({WaitUntil([&] { return app.Repaired(); }), WaitUntilActive(app.window), Do([&] {
                     QWidget* window = app.window.Widget();
                     if (how == QLatin1String("click")) {
                       QTest::mouseClick(Find<QPushButton>(window, "CANCELBUTTON"), Qt::LeftButton);
                     } else if (how == QLatin1String("mnemonic")) {
                       QTest::keyClick(window, Qt::Key_X, Qt::AltModifier);
                     } else {
                       window->close();
                     }
                   })},
                  app.GiveUp());
    app.Run();
    QVERIFY(driver.Finished());
    // A null widget means the window is gone, so the program has ended.
    QVERIFY(app.window.Widget() == nullptr);
    QCOMPARE(ClipboardBytes(), kMainRepaired);
  }

  // Coming back from another program more than five seconds on asks; the
  // answer decides whether the clipboard is repaired and whether the program
  // goes on.
  void FocusPrompt_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("repairs");
    QTest::addColumn<bool>("ends");
    // A key of 0 means the button is pressed by its text; an empty text means the key is pressed
    // instead.
    QTest::newRow("Yes") << QStringLiteral("&Yes") << 0 << true << false;
    QTest::newRow("Enter") << QString() << int(Qt::Key_Return) << true << false;
    QTest::newRow("No") << QStringLiteral("&No") << 0 << false << false;
    QTest::newRow("Cancel") << QStringLiteral("Cancel") << 0 << false << true;
    QTest::newRow("Escape") << QString() << int(Qt::Key_Escape) << false << true;
  }
  void FocusPrompt() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(bool, repairs);
    QFETCH(bool, ends);
    SetClipboard(kMainExample);
    App app;
    SeenBox prompt;
    QString outAfter;
    std::vector<Driver::Step> steps{
        WaitUntil([&] { return app.Repaired(); }),
        // The first focus gain only takes the time.
        app.SwitchBack(),
        WaitUntil([&] { return app.clock.reads >= 1; }),
        Pause(50),
        Do([&] {
          // Moving the fake clock past kPromptSpacing makes the next switch back ask.
          app.clock.now += shell::kPromptSpacing + 1;
          SetClipboard(kUnicodeExample);
        }),
        app.SwitchBack(),
        AnswerBox({button, key}, &prompt),
    };
    // When the answer ends the program, no later step could run.
    if (!ends) {
      steps.push_back(repairs ? WaitUntil([&] { return app.Text("CLIPINTEXT") == Shown(kUnicodeExample); })
                              : Pause(200));
      steps.push_back(Do([&] { outAfter = app.Text("CLIPOUTTEXT"); }));
      steps.push_back(app.Click("CANCELBUTTON"));
    }
    Driver driver(steps, app.GiveUp());
    app.Run();
    QVERIFY(driver.Finished());
    QCOMPARE(prompt.title, QStringLiteral("Fix?"));
    QCOMPARE(prompt.text, QStringLiteral("Fix Clipboard for SQL?"));
    QCOMPARE(ClipboardBytes(), repairs ? kUnicodeRepaired : kUnicodeExample);
    // After No, the output tab still shows the start repair of kMainExample.
    if (!ends) QCOMPARE(outAfter, Shown(repairs ? kUnicodeRepaired : kMainRepaired));
  }

  // Abort ends the process at once; the real program is run for it.
  void StopAborted() {
    // Abort ends the process, so it is tried in a child that runs this same executable with
    // kAbortChild.
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(kAbortChild)});
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start();
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(out.contains("box:Stop|" + kStopText), out.constData());
    // kAbortExitCode rather than 4 shows the program was aborted, not stopped by the child's
    // timeout.
    QCOMPARE(child.exitCode(), shell::kAbortExitCode);
    // Nothing was written to the clipboard, and MORWICK never returned.
    QVERIFY2(!out.contains("written"), out.constData());
    QVERIFY2(!out.contains("returned"), out.constData());
  }
};

int main(int argc, char* argv[]) {
  // Both modes need the application object, so it is created before the argument is checked.
  QApplication app(argc, argv);
  if (argc > 1 && qstrcmp(argv[1], kAbortChild) == 0) return RunAbortChild();
  AppTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "tst_app.moc"
