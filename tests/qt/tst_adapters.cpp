// The clipboard, clock and debug adapters against the real Qt services.
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QTime>
#include <QtTest>


#include "qt_test_support.h"

using namespace morwick;
using namespace morwick::qt;
using namespace morwick::qt::testing;

namespace {

// Copies by explicit size rather than stopping at the first NUL, so any NUL bytes the adapter
// returns would show up in the comparison instead of being cut off here.
std::string Bytes(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

class AdaptersTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this before each test function and each data row, so no row sees what the
  // previous row left on the clipboard.
  void init() { QGuiApplication::clipboard()->clear(); }

  // The expected reading is the UTF-8 bytes of the clipboard text, with CR LF and blanks at the
  // ends kept; a NUL ends it, so "abc", NUL, "def" reads "abc", and a leading NUL reads nothing.
  void ReadText_data() {
    QTest::addColumn<QString>("onClipboard");
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("CR LF kept") << QStringLiteral("SELECT 1\r\nFROM t\r\n")
                                << QByteArray("SELECT 1\r\nFROM t\r\n");
    QTest::newRow("UTF-8") << QStringLiteral("'Gr\u00fc\u00dfe \u20ac'")
                           << QByteArray("'Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac'");
    QTest::newRow("cut at NUL") << QStringLiteral("abc") + QChar(0) + QStringLiteral("def")
                                << QByteArray("abc");
    QTest::newRow("NUL first") << QString(QChar(0)) + QStringLiteral("x") << QByteArray();
    QTest::newRow("spaces kept") << QStringLiteral("  x  ") << QByteArray("  x  ");
  }
  void ReadText() {
    QFETCH(QString, onClipboard);
    QFETCH(QByteArray, read);
    QGuiApplication::clipboard()->setText(onClipboard);
    const shell::ClipboardContent content = QtClipboard().ReadText();
    // Every row must count as text, including "NUL first", which reads no bytes but must still not
    // be reported as an empty clipboard.
    QVERIFY(content.outcome == shell::ClipboardRead::kText);
    QCOMPARE(content.text, Bytes(read));
  }

  // Whatever is not plain text is told apart from an empty clipboard, so
  // that the shell leaves it alone.
  void ReadWithoutText_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("empty");
    QTest::newRow("nothing") << QString() << true;
    QTest::newRow("image") << QStringLiteral("image") << false;
    QTest::newRow("HTML only") << QStringLiteral("html") << false;
    QTest::newRow("copied files") << QStringLiteral("urls") << false;
  }
  void ReadWithoutText() {
    QFETCH(QString, kind);
    QFETCH(bool, empty);
    // A null kind leaves the clipboard as init cleared it (kEmpty); each other kind puts up data
    // with no plain-text format, which must come back as kNoText.
    if (!kind.isNull()) {
      auto* data = new QMimeData;
      if (kind == QLatin1String("image")) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        data->setImageData(image);
      } else if (kind == QLatin1String("html")) {
        data->setHtml(QStringLiteral("<b>x</b>"));
      } else {
        data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.sql"))});
      }
      // The clipboard takes ownership of the QMimeData, so it is not deleted here.
      QGuiApplication::clipboard()->setMimeData(data);
    }
    const shell::ClipboardContent content = QtClipboard().ReadText();
    QVERIFY(content.outcome == (empty ? shell::ClipboardRead::kEmpty : shell::ClipboardRead::kNoText));
    // No bytes come back in either outcome, so the caller cannot mistake leftovers for text.
    QCOMPARE(content.text, std::string());
  }

  // Bytes go in as UTF-8 and are read back as a QString; LF and LF TAB must arrive unchanged.
  void WriteText_data() {
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("onClipboard");
    QTest::newRow("LF and LF TAB as they are")
        << QByteArray("SELECT a\nFROM t\n\tWHERE b") << QStringLiteral("SELECT a\nFROM t\n\tWHERE b");
    QTest::newRow("UTF-8") << QByteArray("'Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac'")
                           << QStringLiteral("'Gr\u00fc\u00dfe \u20ac'");
  }
  void WriteText() {
    QFETCH(QByteArray, written);
    QFETCH(QString, onClipboard);
    QVERIFY(QtClipboard().WriteText(Bytes(written)));
    QCOMPARE(QGuiApplication::clipboard()->text(), onClipboard);
  }

  // Writing replaces every format; writing nothing leaves nothing.
  void WriteReplacesEverything_data() {
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QStringList>("formats");
    QTest::newRow("text") << QByteArray("x") << QStringList{"text/plain"};
    QTest::newRow("nothing") << QByteArray() << QStringList{};
  }
  // The clipboard starts with both HTML and text; after the write only text/plain may remain, and
  // an empty write must leave no format at all.
  void WriteReplacesEverything() {
    QFETCH(QByteArray, written);
    QFETCH(QStringList, formats);
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b>old</b>"));
    data->setText(QStringLiteral("old"));
    QGuiApplication::clipboard()->setMimeData(data);
    QVERIFY(QtClipboard().WriteText(Bytes(written)));
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    // An empty clipboard may report no mime data at all, so null counts as no formats.
    QCOMPARE(now == nullptr ? QStringList{} : now->formats(), formats);
  }

  void ClockReadsTheTimeOfDay() {
    const QTime before = QTime::currentTime();
    const std::int32_t reading = QtClock().Read();
    const QTime after = QTime::currentTime();
    // Across midnight after would be earlier than before, and no reading could lie between them.
    if (after < before) QSKIP("midnight passed during the reading");
    const auto asReading = [](const QTime& t) {
      // Qt gives milliseconds; the reading counts hundredths, so 12:00:01.987 becomes 12, 0, 1,
      // 98.
      return shell::ClockReading(t.hour(), t.minute(), t.second(), t.msec() / 10);
    };
    QVERIFY(reading >= asReading(before));
    QVERIFY(reading <= asReading(after));
  }

  // The layout's lines go through their own logging category, off unless
  // its rules turn it on.
  void DebugLinesGoThroughTheirCategoryOnlyWhenAskedFor() {
    // Static because the handler has to be a plain function pointer, so the lambda cannot capture
    // anything.
    static QStringList seen;
    seen.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
          // Only debug messages are kept, each prefixed with its category name, so both the
          // category and the text are checked.
          if (type == QtDebugMsg) seen << QString::fromUtf8(context.category) + "|" + text;
        });
    LayoutDebug debug;
    // With no rules set, Wanted must be false, and the line written now must not reach the
    // handler.
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(!debug.Wanted());
    debug.Write("KVZ-unseen\r\n");
    QLoggingCategory::setFilterRules(QStringLiteral("morwick.layout.debug=true"));
    QVERIFY(debug.Wanted());
    // A CR LF at the end is expected to come off, and a line without one passes as it is.
    debug.Write("KVZ-FixCnt=0\r\n");
    debug.Write("no line end");
    // The rules and the previous handler are restored before QCOMPARE, which returns early on
    // failure.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    QCOMPARE(seen, (QStringList{"morwick.layout|KVZ-FixCnt=0", "morwick.layout|no line end"}));
  }
};

// Creates the Qt application the clipboard needs and runs each private slot as a test.
QTEST_MAIN(AdaptersTest)
#include "tst_adapters.moc"
