// The main window as the user sees it: its frame, controls, placement in
// dialog units, the texts it shows and the events its controls raise.
#include <QIcon>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "qt_test_support.h"

using namespace morwick;
using namespace morwick::qt;
using namespace morwick::qt::testing;

namespace {

// Dialog units to pixels as the window's definition states them, each edge
// rounded on its own.
QRect Expected(const DialogRect& du, const QFontMetrics& metrics) {
  // A horizontal dialog unit is a quarter of the average character width, and a vertical one is an
  // eighth of the line height. With a width of 6 and a height of 13, {9, 265, 81, 14} gives left
  // qRound(13.5) = 14, top qRound(430.625) = 431, right qRound(135) - 1 = 134 and bottom
  // qRound(453.375) - 1 = 452. That makes a width of 121, where rounding 81 * 1.5 alone would give
  // 122.
  const double unitX = metrics.averageCharWidth() / 4.0;
  const double unitY = metrics.height() / 8.0;
  const int left = qRound(du.x * unitX);
  const int top = qRound(du.y * unitY);
  // QRect treats the second point as inclusive, hence the -1 on each far edge.
  return QRect(QPoint(left, top),
               QPoint(qRound((du.x + du.width) * unitX) - 1, qRound((du.y + du.height) * unitY) - 1));
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    port_ = std::make_unique<QtWindow>();
    port_->Open();
    window_ = port_->Widget();
    QVERIFY(window_ != nullptr);
    // The window must be active, not only shown, for the tests that send Alt shortcuts and key
    // clicks to it.
    QVERIFY(QTest::qWaitForWindowActive(window_));
  }
  void cleanup() {
    port_->Close();
    port_.reset();
  }

  void Frame() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("Morwick v2.1"));
    QVERIFY(!window_->windowIcon().isNull());
    QVERIFY(window_->windowIcon().availableSizes().contains(QSize(32, 32)));
    const Qt::WindowFlags flags = window_->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    // Fixed size: the frame cannot be dragged.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    // The size is 423 by 282 dialog units, converted with the window's own font.
    QCOMPARE(window_->size(), Expected({0, 0, 423, 282}, QFontMetrics(window_->font())).size());
    const QFontInfo used(window_->font());
    QCOMPARE(used.pointSize(), 8);
    QCOMPARE(used.weight(), int(QFont::Normal));
    // No push button may be default or auto-default, so Return in the window presses none of them.
    // A failing check prints the button's object name.
    for (QPushButton* button : window_->findChildren<QPushButton*>()) {
      QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
    }
  }

  void Sheet() {
    auto* sheet = Find<QTabWidget>(window_, "SHEET1");
    QVERIFY(sheet != nullptr);
    QCOMPARE(sheet->count(), 2);
    QCOMPARE(sheet->tabPosition(), QTabWidget::North);
    QCOMPARE(sheet->currentIndex(), 0);
    // The ampersands make Alt+1 and Alt+2 the mnemonics that TabMnemonics presses.
    QCOMPARE(sheet->tabText(0), QStringLiteral("&1 - New Clipboard"));
    QCOMPARE(sheet->tabText(1), QStringLiteral("&2 - Original Clipboard"));
    QCOMPARE(sheet->widget(0), Find<QWidget>(window_, "TABOUT"));
    QCOMPARE(sheet->widget(1), Find<QWidget>(window_, "TABIN"));
    QCOMPARE(Find<QLabel>(window_, "CLIPOUTTEXT")->parentWidget(), sheet->widget(0));
    QCOMPARE(Find<QLabel>(window_, "CLIPINTEXT")->parentWidget(), sheet->widget(1));
  }

  void Labels_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("new clipboard") << QStringLiteral("CLIPOUTTEXT");
    QTest::newRow("original clipboard") << QStringLiteral("CLIPINTEXT");
  }
  void Labels() {
    QFETCH(QString, name);
    auto* label = window_->findChild<QLabel*>(name);
    QVERIFY(label != nullptr);
    // Labels start empty, take their text as plain so markup is never rendered, and cannot be
    // selected or edited.
    QVERIFY(label->text().isEmpty());
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->wordWrap());
    // Only the horizontal and vertical bits are compared, so other flags in the alignment do not
    // affect the result.
    QCOMPARE(label->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask),
             Qt::AlignLeft | Qt::AlignTop);
    QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
  }

  void Buttons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("fix") << QStringLiteral("BUTTONGET") << QStringLiteral("&Fix Clipboard");
    QTest::newRow("reset") << QStringLiteral("BUTTONRESET") << QStringLiteral("&Reset Clipboard");
    QTest::newRow("exit") << QStringLiteral("CANCELBUTTON") << QStringLiteral("E&xit");
  }
  void Buttons() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    auto* button = window_->findChild<QPushButton*>(name);
    QVERIFY(button != nullptr);
    QCOMPARE(button->text(), text);
    // Null when the image plugin for .ico files is missing.
    QVERIFY(!button->icon().isNull());
    // Asking for a 16-pixel pixmap checks that an image can actually be drawn from the icon, not
    // only that the icon is set.
    QVERIFY(!button->icon().pixmap(16).isNull());
  }

  void Geometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tab");  // the tab to show first, or -1
    QTest::addColumn<DialogRect>("du");
    // Both labels share one rectangle on different pages, so each of those rows first shows its
    // label's page. A tab of -1 leaves the sheet as it is.
    QTest::newRow("sheet") << QStringLiteral("SHEET1") << -1 << DialogRect{7, 3, 411, 257};
    QTest::newRow("new text") << QStringLiteral("CLIPOUTTEXT") << 0 << DialogRect{9, 24, 405, 235};
    QTest::newRow("original text") << QStringLiteral("CLIPINTEXT") << 1 << DialogRect{9, 24, 405, 235};
    QTest::newRow("fix") << QStringLiteral("BUTTONGET") << -1 << DialogRect{9, 265, 81, 14};
    QTest::newRow("reset") << QStringLiteral("BUTTONRESET") << -1 << DialogRect{171, 265, 81, 14};
    QTest::newRow("exit") << QStringLiteral("CANCELBUTTON") << -1 << DialogRect{375, 265, 43, 14};
  }
  void Geometry() {
    QFETCH(QString, name);
    QFETCH(int, tab);
    QFETCH(DialogRect, du);
    if (tab >= 0) Find<QTabWidget>(window_, "SHEET1")->setCurrentIndex(tab);
    auto* control = window_->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    // QTRY waits until the page switch has made the control visible before its geometry is read.
    QTRY_VERIFY(control->isVisible());
    // Mapping to the window gives the position within the whole window, with the sheet and page
    // offsets included, which is what the dialog units measure.
    const QRect inWindow(control->mapTo(window_, QPoint(0, 0)), control->size());
    QCOMPARE(inWindow, Expected(du, QFontMetrics(window_->font())));
  }

  void TabMnemonics() {
    auto* sheet = Find<QTabWidget>(window_, "SHEET1");
    // Alt+2 and then Alt+1 switch pages in both directions. QTRY lets each switch take effect
    // through the event loop.
    QTest::keyClick(window_, Qt::Key_2, Qt::AltModifier);
    QTRY_COMPARE(sheet->currentIndex(), 1);
    QTest::keyClick(window_, Qt::Key_1, Qt::AltModifier);
    QTRY_COMPARE(sheet->currentIndex(), 0);
  }

  // Each way of pressing a button reaches the shell as that button's field.
  void ButtonEvents_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mnemonic");  // 0: a mouse click instead
    QTest::addColumn<int>("field");
    // Each letter matches the ampersand in its caption: F in &Fix, R in &Reset and x in E&xit.
    QTest::newRow("fix by mouse") << QStringLiteral("BUTTONGET") << 0 << int(shell::kButtonGet);
    QTest::newRow("fix by Alt+F") << QStringLiteral("BUTTONGET") << int(Qt::Key_F) << int(shell::kButtonGet);
    QTest::newRow("reset by mouse") << QStringLiteral("BUTTONRESET") << 0 << int(shell::kButtonReset);
    QTest::newRow("reset by Alt+R") << QStringLiteral("BUTTONRESET") << int(Qt::Key_R)
                                    << int(shell::kButtonReset);
    QTest::newRow("exit by mouse") << QStringLiteral("CANCELBUTTON") << 0 << int(shell::kCancelButton);
    QTest::newRow("exit by Alt+X") << QStringLiteral("CANCELBUTTON") << int(Qt::Key_X)
                                   << int(shell::kCancelButton);
  }
  void ButtonEvents() {
    QFETCH(QString, name);
    QFETCH(int, mnemonic);
    QFETCH(int, field);
    auto* button = window_->findChild<QPushButton*>(name);
    // The handler answers false to an accepted event, so the loop ends at the first button press
    // while other events pass through.
    RecordingHandler handler([](const shell::Event& event) {
      return event.kind != shell::EventKind::kAccepted;
    });
    // RunEventLoop does not return until the handler ends it, so the press is queued to run from
    // inside that loop.
    QTimer::singleShot(0, window_, [&] {
      if (mnemonic == 0) {
        QTest::mouseClick(button, Qt::LeftButton);
      } else {
        QTest::keyClick(window_, static_cast<Qt::Key>(mnemonic), Qt::AltModifier);
      }
    });
    port_->RunEventLoop(handler);
    QVERIFY(!handler.events.empty());
    // Other events may come first; the last one must be the press, carrying the button's field.
    QCOMPARE(handler.events.back().kind, shell::EventKind::kAccepted);
    QCOMPARE(handler.events.back().field, field);
  }

  // What the texts show for what the shell sets: TABs to stops of eight
  // columns, line breaks of any system, markup and "&" as they are.
  void ShownText_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("shown");
    const int out = shell::kClipOutText;
    const int in = shell::kClipInText;
    // Tabs go to the next multiple of eight columns. "abc\tx" is at column 3 and gets 5 spaces;
    // "12345678\tx" is already at 8 and gets a full 8; "a\t\tb" gets 7 and then 8.
    QTest::newRow("tab at line start") << out << QByteArray("\tx") << QStringLiteral("        x");
    QTest::newRow("tab mid stop") << out << QByteArray("abc\tx") << QStringLiteral("abc     x");
    QTest::newRow("tab at a stop") << out << QByteArray("12345678\tx")
                                   << QStringLiteral("12345678        x");
    QTest::newRow("two tabs") << in << QByteArray("a\t\tb") << QStringLiteral("a               b");
    QTest::newRow("column restarts after LF") << out << QByteArray("WHERE a = 1\n\tAND b = 2")
                                              << QStringLiteral("WHERE a = 1\n        AND b = 2");
    QTest::newRow("CR LF") << in << QByteArray("a\r\n\tb") << QStringLiteral("a\n        b");
    // CR LF and a lone CR both become one LF, and the column count starts again after it.
    QTest::newRow("lone CR") << in << QByteArray("a\rb") << QStringLiteral("a\nb");
    QTest::newRow("non-ASCII counts as one column")
        << out << QByteArray("\xc3\xbc\t|") << QStringLiteral("\u00fc       |");
    QTest::newRow("markup and ampersand") << out << QByteArray("a < b & <b>c</b>")
                                          << QStringLiteral("a < b & <b>c</b>");
    QTest::newRow("empty") << in << QByteArray() << QString();
  }
  void ShownText() {
    QFETCH(int, field);
    QFETCH(QByteArray, utf8);
    QFETCH(QString, shown);
    port_->SetControlText(field, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    // Each row targets one of the two labels. The other label must stay empty, so a field sets
    // only its own label.
    const char* name = field == shell::kClipOutText ? "CLIPOUTTEXT" : "CLIPINTEXT";
    const char* other = field == shell::kClipOutText ? "CLIPINTEXT" : "CLIPOUTTEXT";
    QCOMPARE(Find<QLabel>(window_, name)->text(), shown);
    QVERIFY(Find<QLabel>(window_, other)->text().isEmpty());
  }

  // A label is handed only the beginning of a long text: at least every
  // line it can show, and not the megabyte behind them.
  void LongTextShowsItsBeginning_data() {
    QTest::addColumn<QByteArray>("utf8");
    QByteArray lines;
    for (int i = 0; lines.size() < 1000000; ++i) lines += "SELECT a" + QByteArray::number(i) + " FROM t\n";
    QTest::newRow("a megabyte of lines") << lines;
    QTest::newRow("one line of a megabyte") << QByteArray(1000000, 'x');
  }
  void LongTextShowsItsBeginning() {
    QFETCH(QByteArray, utf8);
    port_->SetControlText(shell::kClipOutText,
                          std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    auto* label = Find<QLabel>(window_, "CLIPOUTTEXT");
    const QString shown = label->text();
    // The label gets far less than the megabyte, and what it gets is an exact prefix. Reading as
    // Latin-1 is exact here because every byte is ASCII.
    QVERIFY(shown.size() < 100000);
    QVERIFY(QString::fromLatin1(utf8).startsWith(shown));
    // Every line that fits the label's height is there, each as wide as
    // the label can show.
    const QFontMetrics metrics(label->font());
    // fit is how many lines the label's height holds: 30 for a height of 400 and a line spacing of
    // 13.
    const int fit = label->height() / metrics.lineSpacing();
    if (utf8.contains('\n')) {
      // With line breaks, each of those lines ends in one, so at least fit of them must be
      // present.
      QVERIFY(shown.count(u'\n') >= fit);
    } else {
      // Without line breaks, the wrapped text must fill at least fit rows of the label's full
      // width: 30 * 600 = 18000 pixels for a width of 600.
      QVERIFY(metrics.horizontalAdvance(shown) >= fit * label->width());
    }
  }

  void OtherFieldsIgnored() {
    // A button field is not a label, so its caption stays as it was.
    port_->SetControlText(shell::kButtonGet, "x");
    QCOMPARE(Find<QPushButton>(window_, "BUTTONGET")->text(), QStringLiteral("&Fix Clipboard"));
  }

 private:
  std::unique_ptr<QtWindow> port_;
  QWidget* window_ = nullptr;
};

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
