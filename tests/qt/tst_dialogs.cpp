// The real message boxes, answered as a user would: what they show, their
// buttons' order, default and focus, and what each answer returns.
#include <QtTest>

#include "qt_test_support.h"

using namespace morwick;
using namespace morwick::qt;
using namespace morwick::qt::testing;
using shell::PromptAnswer;

// Each test opens a fresh window and builds the dialogs over it. The calls under test do not
// return until the box closes, so whatever answers the box is set up before the call and acts
// while the call is still running.
class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    window_ = std::make_unique<QtWindow>();
    window_->Open();
    // The window must be shown before the dialogs are built, since BoxesOpenOverTheWindow expects
    // the boxes to open over it.
    QVERIFY(QTest::qWaitForWindowExposed(window_->Widget()));
    dialogs_ = std::make_unique<QtDialogs>(*window_);
  }
  void cleanup() {
    // The dialogs are released first, the reverse of how init built them from the window.
    dialogs_.reset();
    window_->Close();
    window_.reset();
  }

  void Message() {
    // An answerer is given a button text to click and a key to press; key 0 means the named button
    // is clicked.
    BoxAnswerer answerer({QStringLiteral("OK"), 0});
    dialogs_->ShowMessage("Nothing to Fix");
    QVERIFY(answerer.Answered());
    const SeenBox& seen = answerer.Seen();
    QCOMPARE(seen.title, QStringLiteral("Morwick v2.1"));
    QCOMPARE(seen.text, QStringLiteral("Nothing to Fix"));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.buttons.size(), 1);
  }

  void MessageShowsTextAsItIs() {
    // Only the text is checked here, so Escape closes the box without naming a button.
    BoxAnswerer answerer({QString(), Qt::Key_Escape});
    // The input is UTF-8 with markup. It must come out as plain text, with tags and ampersand
    // unchanged, and its trailing bytes decoded as the single character of the expected literal.
    dialogs_->ShowMessage("a < b & <b>c</b> \xe2\x82\xac");
    QVERIFY(answerer.Answered());
    QCOMPARE(answerer.Seen().text, QStringLiteral("a < b & <b>c</b> \u20ac"));
  }

  // Some rows answer by clicking the button with that text (key 0). Rows with an empty text answer
  // by a key alone: Return goes to the default button and Escape to the escape button.
  void Prompt_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<PromptAnswer>("expected");
    QTest::newRow("Yes") << QStringLiteral("&Yes") << 0 << PromptAnswer::kYes;
    QTest::newRow("No") << QStringLiteral("&No") << 0 << PromptAnswer::kNo;
    QTest::newRow("Cancel") << QStringLiteral("Cancel") << 0 << PromptAnswer::kCancel;
    QTest::newRow("Enter answers Yes") << QString() << int(Qt::Key_Return) << PromptAnswer::kYes;
    QTest::newRow("Escape answers Cancel") << QString() << int(Qt::Key_Escape) << PromptAnswer::kCancel;
  }
  void Prompt() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(PromptAnswer, expected);
    BoxAnswerer answerer({button, key});
    const PromptAnswer answer = dialogs_->Ask("Fix Clipboard for SQL?", "Fix?");
    QVERIFY(answerer.Answered());
    QCOMPARE(answer, expected);
    const SeenBox& seen = answerer.Seen();
    QCOMPARE(seen.title, QStringLiteral("Fix?"));
    QCOMPARE(seen.text, QStringLiteral("Fix Clipboard for SQL?"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons, (QStringList{"&Yes", "&No", "Cancel"}));
    // Yes being both default and focused is what makes the Return row answer Yes.
    QCOMPARE(seen.defaultButton, QStringLiteral("&Yes"));
    QCOMPARE(seen.focusButton, QStringLiteral("&Yes"));
  }

  void PromptMnemonic() {
    QTimer timer;
    QElapsedTimer since;
    // The timer polls every 5 ms. The first time the box is active, Alt+N is sent and since
    // starts. If the box is still open after kPatienceMs, Cancel is clicked, so Ask returns
    // kCancel and the comparison fails instead of hanging.
    connect(&timer, &QTimer::timeout, this, [&] {
      QMessageBox* box = OpenBox();
      if (box == nullptr) return;
      if (!since.isValid()) {
        // Shortcuts reach only the active window.
        if (QApplication::activeWindow() != box) return;
        since.start();
        QTest::keyClick(box, Qt::Key_N, Qt::AltModifier);
      } else if (since.elapsed() > BoxAnswerer::kPatienceMs) {
        ButtonWithText(box, QStringLiteral("Cancel"))->click();
      }
    });
    timer.start(5);
    QCOMPARE(dialogs_->Ask("Fix Clipboard for SQL?", "Fix?"), PromptAnswer::kNo);
  }

  // The box only answers; ending the program on Abort is the shell's, and
  // is tried on the real program elsewhere.
  void StopAnswered() {
    BoxAnswerer aborter({QStringLiteral("Abort"), 0});
    QCOMPARE(dialogs_->Stop("x"), shell::StopAnswer::kAbort);
    QVERIFY(aborter.Answered());
  }

  void StopIgnored() {
    BoxAnswerer answerer({QStringLiteral("Ignore"), 0});
    QCOMPARE(dialogs_->Stop("Error on Get Q Pointer:3/Entry Not Found"), shell::StopAnswer::kIgnore);
    QVERIFY(answerer.Answered());
    const SeenBox& seen = answerer.Seen();
    QCOMPARE(seen.title, QStringLiteral("Stop"));
    QCOMPARE(seen.text, QStringLiteral("Error on Get Q Pointer:3/Entry Not Found"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, (QStringList{"Abort", "Ignore"}));
    QCOMPARE(seen.defaultButton, QStringLiteral("Abort"));
    QCOMPARE(seen.focusButton, QStringLiteral("Abort"));
  }

  // Escape must not slip through as an answer: the box stays until a button
  // is chosen.
  void StopIgnoresEscape() {
    QTimer timer;
    int escapes = 0;
    connect(&timer, &QTimer::timeout, this, [&] {
      QMessageBox* box = OpenBox();
      if (box == nullptr) return;
      // Each of the first two ticks sends Escape and leaves the box open for the next tick to
      // find. The third tick stops the timer before clicking Ignore, so no tick touches anything
      // after Stop returns.
      if (escapes < 2) {
        ++escapes;
        QTest::keyClick(box, Qt::Key_Escape);
        return;
      }
      timer.stop();
      ButtonWithText(box, QStringLiteral("Ignore"))->click();
    });
    timer.start(5);
    QCOMPARE(dialogs_->Stop("x"), shell::StopAnswer::kIgnore);
    // Had Escape closed the box, Stop would have returned before a second Escape was sent.
    QCOMPARE(escapes, 2);
  }

  void BoxesOpenOverTheWindow() {
    QWidget* parent = nullptr;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
      QMessageBox* box = OpenBox();
      if (box == nullptr) return;
      timer.stop();
      parent = box->parentWidget();
      // accept() closes the box so that ShowMessage returns.
      box->accept();
    });
    timer.start(5);
    dialogs_->ShowMessage("x");
    QCOMPARE(parent, static_cast<QWidget*>(window_->Widget()));
  }

 private:
  std::unique_ptr<QtWindow> window_;
  std::unique_ptr<QtDialogs> dialogs_;
};

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
