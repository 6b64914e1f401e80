// The banner as the window and its user meet it: the built-in movie, the mouse, and news
// fetched over HTTP from a server on 127.0.0.1 that the test runs.
#include <QSignalSpy>
#include <QtTest>

#include "gui/gui_test_support.h"
#include "gui/loopback_http_server.h"
#include "news/banner_flash.h"
#include "news/builtin_banner_movie.h"
#include "news/news_movie.h"

using namespace kettrik;
using namespace std::chrono_literals;

namespace {

// Served as the news body; its onload line should reach the widget as an FSCommand pair
// ("SetNewsFrequency", "3"), and its onclick line gives "SetLastNewsClick" with {Button} filled
// from the Button variable, so a right click yields "R".
const QByteArray News = "title: Kettrik Orvalene 5.02 is out\n"
                        "text: Three new kick drums.\n"
                        "link: http://www.kettrik.example/news/502\n"
                        "onload: SetNewsFrequency 3\n"
                        "onclick: SetLastNewsClick {Button}\n";

// Records what reaches it, with the "Button" variable as it was at that moment.
class RecordingMovie : public BannerMovie {
public:
    // One entry per Mouse call, so tests can check the order of press, double-click and release as
    // well as which button each carried.
    struct Event {
        MovieMouse Kind;
        Qt::MouseButton Button;
        QString ButtonVariable;
    };
    // Not owned; the list the test passes must outlive the movie installed in the widget.
    QList<Event>* Events;
    explicit RecordingMovie(QList<Event>* events) : Events(events) {}
    void Start(MovieHost&) override {}
    bool Tick(MovieHost&) override { return false; }
    void Paint(QPainter&) const override {}
    // Every point counts as a button, so a click anywhere on the stage reaches Mouse.
    bool ButtonAt(QPointF) const override { return true; }
    MouseAnswer Mouse(MovieHost& host, MovieMouse kind, Qt::MouseButton button, QPointF) override {
        // The Button variable is read at the moment of each event, so a test can see whether the
        // widget set it before or after passing the event on.
        Events->append({kind, button, host.Variable(QStringLiteral("Button"))});
        return MouseAnswer::Handled;
    }
};

// The banner at its size in the window, shown.
struct Banner {
    Banner() {
        // The banner's size in the window; Banner::At maps stage points into this area.
        Widget.resize(504, 63);
        // Collects each address the widget asks to open, so tests compare Opened instead of
        // watching for a browser.
        Widget.SetPageOpener([this](const QString& address) { Opened << address; });
        Widget.show();
    }
    // Maps a point on the movie's stage to widget pixels: the stage is scaled to the widget's
    // width, and the leftover height is split evenly above and below, so y is shifted by half of
    // (widget height − scaled stage height).
    QPoint At(QPointF stage) const {
        const double scale = Widget.width() / MovieStage.width();
        return QPoint(int(stage.x() * scale),
                      int((Widget.height() - MovieStage.height() * scale) / 2 + stage.y() * scale));
    }
    CBannerFlash Widget;
    QStringList Opened;
};

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
qint64 MemoryKiB(const char* key) {
    // Linux-only; on other systems the open fails and the caller sees -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(key) + ':')) {
            // For a line such as "VmRSS:    12345 kB", the text after "VmRSS:" is trimmed to
            // "12345 kB", split at the space, and its first part gives 12345. A missing key falls
            // through to -1.
            return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

// Sets the peak (VmHWM) back to what the process holds now.
bool ResetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Succeeds only if the file opens and exactly one byte is written; without it, VmHWM would
    // still hold peaks from earlier tests.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Turns each recorded FSCommand emission into its first two arguments as strings, so a whole run
// compares as a list of (command, argument) pairs.
QList<QStringList> Commands(const QSignalSpy& spy) {
    QList<QStringList> commands;
    for (const QList<QVariant>& call : spy) {
        commands << QStringList{call.at(0).toString(), call.at(1).toString()};
    }
    return commands;
}

} // namespace

class BannerFlashTest : public QObject {
    Q_OBJECT
private slots:
    void builtInMoviePlaysOnceAndHoldsItsLastFrame() {
        Banner banner;
        // The spy starts before any event loop runs, so the movie's first commands are not missed.
        QSignalSpy commands(&banner.Widget, &CBannerFlash::FSCommand);
        auto* movie = static_cast<BuiltinBannerMovie*>(banner.Widget.Movie(0));
        QVERIFY(movie != nullptr);
        // The built-in movie sends exactly these two commands at its start; the later count check
        // shows that playing to the end adds none.
        QTRY_COMPARE(commands.size(), 2);
        QCOMPARE(Commands(commands),
                 (QList<QStringList>{{"showmenu", "false"}, {"allowscale", "false"}}));
        test::SaveScreenshot(&banner.Widget, QStringLiteral("banner-first-frame"));

        // Its buttons do nothing before the last frame.
        test::ClickThroughWindow(&banner.Widget, Qt::LeftButton, {}, banner.At({570, 25}));
        QVERIFY(banner.Opened.isEmpty());

        // Waits up to 8 s for the final frame. The 300 ms wait and the second comparison show that
        // it stays there instead of looping.
        QTRY_COMPARE_WITH_TIMEOUT(movie->Frame(), BuiltinBannerMovie::FrameCount - 1, 8000);
        QTest::qWait(300);
        QCOMPARE(movie->Frame(), BuiltinBannerMovie::FrameCount - 1);
        QCOMPARE(commands.size(), 2);
        test::SaveScreenshot(&banner.Widget, QStringLiteral("banner-last-frame"));

        // Three clicks at the last frame open exactly two pages, in this order.
        test::ClickThroughWindow(&banner.Widget, Qt::LeftButton, {}, banner.At({570, 25}));
        test::ClickThroughWindow(&banner.Widget, Qt::RightButton, {}, banner.At({570, 59}));
        test::ClickThroughWindow(&banner.Widget, Qt::LeftButton, {}, banner.At({300, 40}));
        QCOMPARE(banner.Opened,
                 (QStringList{"http://www.kettrik.example", "http://music.quorr.example"}));
    }

    void mouseButtonsReachMoviesAsTheLeftOne_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("variable");
        // Every row expects the movie to see Qt::LeftButton; the button actually pressed survives
        // only in the Button variable, "L" or "R".
        QTest::newRow("left click") << Qt::LeftButton << false << "L";
        QTest::newRow("right click") << Qt::RightButton << false << "R";
        QTest::newRow("left double-click") << Qt::LeftButton << true << "L";
        QTest::newRow("right double-click") << Qt::RightButton << true << "R";
    }
    void mouseButtonsReachMoviesAsTheLeftOne() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, doubleClick);
        QFETCH(QString, variable);
        Banner banner;
        QList<RecordingMovie::Event> events;
        // Layer 2, so the recorder receives clicks without replacing the built-in movie on layer 0
        // or the news layer 1.
        banner.Widget.SetMovie(2, std::make_unique<RecordingMovie>(&events));
        const QPoint point = banner.At({300, 40});
        // A double-click is a click, then the double-click and its release.
        test::ClickThroughWindow(&banner.Widget, button, {}, point);
        if (doubleClick) {
            // The helper returns the widget under the point; the release is sent there, so it must
            // be the banner itself.
            QWidget* under = test::DoubleClickThroughWindow(&banner.Widget, button, point);
            QCOMPARE(under, &banner.Widget);
            QTest::mouseRelease(under, button, {}, point);
        }
        QVERIFY(!events.isEmpty());
        for (const RecordingMovie::Event& event : events) {
            QCOMPARE(event.Button, Qt::LeftButton);
            QCOMPARE(event.ButtonVariable, variable);
        }
        const bool sawDoubleClick =
            std::any_of(events.begin(), events.end(),
                        [](const auto& event) { return event.Kind == MovieMouse::DoubleClick; });
        QCOMPARE(sawDoubleClick, doubleClick);
        // Whatever the sequence, it opens with a press and closes with a release, and it contains
        // a DoubleClick event only in the double-click rows.
        QCOMPARE(events.front().Kind, MovieMouse::Press);
        QCOMPARE(events.back().Kind, MovieMouse::Release);
        // The variable outlives the events, so the page can still read which button was used.
        QCOMPARE(banner.Widget.GetVariable("Button"), variable);

        // Other buttons pass unchanged and leave the variable alone.
        events.clear();
        // A middle click is neither mapped to left nor written to Button, so the value from the
        // row stays.
        test::ClickThroughWindow(&banner.Widget, Qt::MiddleButton, {}, point);
        QCOMPARE(events.front().Button, Qt::MiddleButton);
        QCOMPARE(banner.Widget.GetVariable("Button"), variable);
    }

    void newsArrivesOverHttpAndAnswersClicks() {
        test::LoopbackHttpServer server;
        server.Serve("/kettrik/news/", News);
        Banner banner;
        QSignalSpy commands(&banner.Widget, &CBannerFlash::FSCommand);
        // Layer 1 is the news layer; loading is asynchronous, so Movie(1) stays null until the
        // fetch completes.
        banner.Widget.LoadMovie(1, server.Url("/kettrik/news/"));
        QTRY_VERIFY(banner.Widget.Movie(1) != nullptr);
        const auto* news = dynamic_cast<const NewsMovie*>(banner.Widget.Movie(1));
        QVERIFY(news != nullptr);
        QCOMPARE(QString::fromStdString(news->News().Title),
                 QString("Kettrik Orvalene 5.02 is out"));
        QVERIFY(Commands(commands).contains(QStringList{"SetNewsFrequency", "3"}));
        // Lets the news finish sliding in before the screenshot and before clicks are aimed at it.
        QTest::qWait(700); // slid into place
        test::SaveScreenshot(&banner.Widget, QStringLiteral("banner-news"));

        commands.clear();
        test::ClickThroughWindow(&banner.Widget, Qt::RightButton, {}, banner.At({300, 40}));
        // The right click fills {Button} with "R" and also follows the news link; Commands was
        // cleared first so the onload command is not counted.
        QCOMPARE(Commands(commands), (QList<QStringList>{{"SetLastNewsClick", "R"}}));
        QCOMPARE(banner.Opened, QStringList{"http://www.kettrik.example/news/502"});

        // The cross takes the news away and the banner is back underneath.
        test::ClickThroughWindow(&banner.Widget, Qt::LeftButton, {},
                                 banner.At(NewsMovie::CloseBox().center()));
        // Closing the news empties layer 1 and leaves the built-in movie on layer 0.
        QCOMPARE(banner.Widget.Movie(1), nullptr);
        QVERIFY(banner.Widget.Movie(0) != nullptr);
    }

    // Servers frame their answers in every way HTTP/1.1 allows.
    void newsArrivesHoweverTheServerFramesIt_data() {
        QTest::addColumn<QByteArray>("response");
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
        QTest::newRow("with a length")
            << head + "Content-Length: " + QByteArray::number(News.size()) + "\r\n\r\n" + News;
        // The first chunk size is hexadecimal 10, which is 16 bytes, matching News.left(16). It
        // also carries an extension (";ext=1") that must be skipped. The second chunk's size is
        // the rest in hex. A trailer header follows the zero-size chunk.
        QTest::newRow("in chunks") << head + "Transfer-Encoding: chunked\r\n\r\n10;ext=1\r\n" +
                                          News.left(16) + "\r\n" +
                                          QByteArray::number(News.size() - 16, 16) + "\r\n" +
                                          News.mid(16) + "\r\n0\r\nX-Trailer: 1\r\n\r\n";
        // No length and no chunking: the body ends when the server closes the connection.
        QTest::newRow("to the end of the connection") << head + "\r\n" + News;
        QTest::newRow("after an interim answer")
            << "HTTP/1.1 100 Continue\r\n\r\n" + head + "\r\n" + News;
        QTest::newRow("bare line breaks")
            << "HTTP/1.0 200 OK\nContent-Length: " + QByteArray::number(News.size()) + "\n\n" +
                   News;
        // The 302 carries its own three-byte body, which must be thrown away; the client must
        // follow Location to /news?x=1, which serves News.
        QTest::newRow("moved, relative address")
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: /news?x=1\r\nContent-Length: 3\r\n\r\n"
                          "abc");
        // {server} is replaced with the server's base address in the test, giving an absolute
        // Location with no body at all.
        QTest::newRow("moved, whole address")
            << QByteArray("HTTP/1.1 301 Moved\r\nLocation: ") + "{server}/news?x=1\r\n\r\n";
    }
    void newsArrivesHoweverTheServerFramesIt() {
        QFETCH(QByteArray, response);
        test::LoopbackHttpServer server;
        // The base address is known only once the server is running, so the placeholder is filled
        // here, before the answer is registered.
        response.replace("{server}", server.Url(QString()).toUtf8());
        server.Raw("/framed", response);
        server.Serve("/news?x=1", News);
        Banner banner;
        banner.Widget.LoadMovie(1, server.Url("/framed"));
        QTRY_VERIFY(banner.Widget.Movie(1) != nullptr);
        const auto* news = dynamic_cast<const NewsMovie*>(banner.Widget.Movie(1));
        QVERIFY(news != nullptr);
        QCOMPARE(QString::fromStdString(news->News().Title),
                 QString("Kettrik Orvalene 5.02 is out"));
    }

    // The limits cover the whole answer, headers included: a server that sends header lines
    // without end, or one header field without end, is cut off long before the time runs
    // out, and the program does not grow meanwhile.
    void endlessHeadersAreCutOff_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("repeat");
        QTest::newRow("endless header lines")
            << QByteArray("HTTP/1.1 200 OK\r\n") << QByteArray("X-Filler: 0123456789abcdef\r\n");
        QTest::newRow("one endless header field")
            << QByteArray("HTTP/1.1 200 OK\r\nX-Filler: ") << QByteArray(16384, 'x');
        QTest::newRow("endless status line")
            << QByteArray("HTTP/1.1 200 ") << QByteArray(16384, 'x');
        QTest::newRow("endless chunk size line")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1")
            << QByteArray(16384, '0');
    }
    void endlessHeadersAreCutOff() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, repeat);
        test::LoopbackHttpServer server;
        server.Endless("/endless", head, repeat);
        // The widget keeps its default load limits here; the 16 s wait below leaves one second
        // beyond the 15 s limit.
        Banner banner; // the program's own limits: 15 seconds, 256 KiB
        // Resets the peak first, so VmHWM afterwards reflects only growth during this fetch.
        QVERIFY(ResetPeakMemory());
        const qint64 before = MemoryKiB("VmRSS");
        QVERIFY(before > 0);
        banner.Widget.LoadMovie(1, server.Url("/endless"));
        // Confirms the client actually connected before waiting for the cut-off, so the test
        // cannot pass on a fetch that never began.
        QTRY_VERIFY(server.OpenConnections() == 1);
        QTRY_VERIFY_WITH_TIMEOUT(!banner.Widget.IsLoading(1) && server.OpenConnections() == 0,
                                 16000);
        const qint64 grown = MemoryKiB("VmHWM") - before;
        // The allowance is 64 MiB (64 × 1024 KiB), far above the 256 KiB answer limit, but a
        // client that stored an endless header would eventually exceed it.
        QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));
        QTest::qWait(50);
        QCOMPARE(banner.Widget.Movie(1), nullptr);
    }

    void badNewsShowsNothingAndNeverHangs_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("server that never answers") << "silent";
        QTest::newRow("answer larger than the limit") << "flood";
        QTest::newRow("length header over the limit") << "huge";
        QTest::newRow("not found") << "missing";
        QTest::newRow("a web page, not news") << "html";
        QTest::newRow("binary") << "binary";
        QTest::newRow("no server on the port") << "refused";
        QTest::newRow("not a web address") << "file";
        QTest::newRow("redirects without end") << "loop";
        QTest::newRow("not an HTTP answer") << "garbage";
        QTest::newRow("two lengths that disagree") << "lengths";
        QTest::newRow("cut short") << "short";
    }
    void badNewsShowsNothingAndNeverHangs() {
        QFETCH(QString, kind);
        test::LoopbackHttpServer server;
        server.Silent("/silent");
        // 4 MiB of data, sixteen times the 256 KiB limit set below.
        server.Flood("/flood", 4 * 1024 * 1024);
        // 300 KiB of padding puts the declared length above the 256 KiB limit, so the client can
        // refuse it from the header alone.
        server.Serve("/huge", News + QByteArray(300 * 1024, '#'));
        server.Serve("/html", "<!DOCTYPE html>\n<html><body>title: no</body></html>\n");
        server.Serve("/binary", "title: x\n" + QByteArray(10, '\0'));
        server.Raw("/loop", "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
        server.Raw("/garbage", "SSH-2.0-OpenSSH\r\n\r\n" + News);
        server.Raw("/lengths", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Length: " +
                                   QByteArray::number(News.size()) + "\r\n\r\n" + News);
        // Declares 1000 bytes but sends only News, which is shorter, then ends.
        server.Raw("/short", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + News);
        Banner banner;
        // 600 ms and 256 KiB, so even the silent server must be abandoned well within the 3 s
        // checked below.
        banner.Widget.SetLoadLimits({600ms, 256 * 1024});
        QString address = server.Url("/" + kind);
        if (kind == "refused") {
            // Listens on a port the system chooses; the server is destroyed at the end of this
            // block, so nothing listens there when LoadMovie connects and the connection is
            // refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            address = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
        } else if (kind == "file") {
            address = QStringLiteral("file:///etc/hostname");
        }
        QElapsedTimer clock;
        clock.start();
        banner.Widget.LoadMovie(1, address);
        QTRY_VERIFY_WITH_TIMEOUT(!banner.Widget.IsLoading(1), 5000);
        // Finishing under 3 s, not just before the 5 s wait expires, shows the 600 ms limit was
        // applied.
        QVERIFY(clock.elapsed() < 3000);
        QTest::qWait(50);
        // Nothing reaches the news layer, and the built-in movie on layer 0 stays.
        QCOMPARE(banner.Widget.Movie(1), nullptr);
        QVERIFY(banner.Widget.Movie(0) != nullptr);
    }

    void emptyAddressUnloadsAndEndsTheFetch() {
        test::LoopbackHttpServer server;
        server.Serve("/news", News);
        Banner banner;
        banner.Widget.LoadMovie(1, server.Url("/news"));
        QTRY_VERIFY(banner.Widget.Movie(1) != nullptr);
        // An empty address removes the news movie at once, without waiting for the event loop.
        banner.Widget.LoadMovie(1, QString());
        QCOMPARE(banner.Widget.Movie(1), nullptr);

        banner.Widget.LoadMovie(1, server.Url("/news"));
        // Cancels the fetch before it can finish; the 300 ms wait lets any late answer arrive, and
        // the layer must still be empty afterwards.
        banner.Widget.LoadMovie(1, QString());
        QTest::qWait(300);
        QCOMPARE(banner.Widget.Movie(1), nullptr);
    }
};

int main(int argc, char** argv) {
    // Created before the QApplication and held for the whole run.
    const test::PrivateHome home;
    QApplication application(argc, argv);
    BannerFlashTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "banner_flash_test.moc"
