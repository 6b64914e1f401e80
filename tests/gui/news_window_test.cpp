// The news, the news settings and the Tuareg registration as the main window's user meets
// them: start-up questions and greetings, the menu commands, the banner fed by a server on
// 127.0.0.1 that the test runs.
#include <functional>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "app/main_dialog.h"
#include "gui/gui_test_support.h"
#include "gui/loopback_http_server.h"
#include "gui/stub_opener.h"
#include "gui/window_fixture.h"
#include "integration/tuareg_registration.h"
#include "news/banner_flash.h"
#include "news/builtin_banner_movie.h"
#include "news/news_movie.h"
#include "news/news_schedule.h"
#include "news/news_settings_dialog.h"
#include "platform/audio_player.h"
#include "platform/recent_sounds.h"
#include "platform/settings_store.h"

using namespace kettrik;

namespace {

// Every page the program opens goes to the stand-in opener, with the query the program adds.
test::StubOpener* opener = nullptr;
// Expected opened addresses end with this query. When an address already has a query, the
// news-link test expects the query to be joined with "&" and placed ahead of the "#" fragment.
const QString Query = QStringLiteral("?KettrikVersion=54&Link=1");

// Title of the registration greeting and of the menu's registration boxes. The start-up news
// question uses the title with the build number instead.
const QString Caption = QStringLiteral("Kettrik Orvalene 5.01");
const QString CaptionWithBuild = QStringLiteral("Kettrik Orvalene 5.01 (Build 54)");

// Handles every modal window that opens until the object goes, in order, with `answer`;
// what was seen stays in Seen.
class ModalAnswerer {
public:
    using Answer = std::function<void(QWidget*)>;
    // A modal's exec() blocks the test until the modal closes, so the answer has to come from
    // inside that nested event loop. The 20 ms timer fires inside it and finds the active modal
    // there.
    explicit ModalAnswerer(Answer answer) : answer_(std::move(answer)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // busy_ keeps a timeout that fires while answer_ is still running from answering the
            // same modal a second time. A tick with no modal open does nothing.
            if (QWidget* modal = QApplication::activeModalWidget(); modal && !busy_) {
                busy_ = true;
                // The name is recorded before answer_ runs. The settings test relies on this:
                // inside its answer, a Seen size of 1 means the first dialog. A modal the answer
                // leaves open is recorded again on the next tick.
                Seen << modal->objectName();
                answer_(modal);
                busy_ = false;
            }
        });
        timer_.start();
    }
    QStringList Seen;

private:
    Answer answer_;
    // The timer dies with the object. Tests scope the answerer in a block so that nothing is
    // answered once their assertions start.
    QTimer timer_;
    bool busy_ = false;
};

// A snapshot of a message box, taken before the press closes it.
struct Box {
    QString Text, Title;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
};

// Reads a message box and presses one of its buttons.
ModalAnswerer::Answer Press(QMessageBox::StandardButton button, QList<Box>* boxes) {
    // A modal that is not a message box is closed without an answer. It still shows up in Seen,
    // but never in boxes.
    return [button, boxes](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            modal->close();
            return;
        }
        boxes->append({box->text(), box->windowTitle(), box->icon(), box->standardButtons()});
        test::ClickThroughWindow(box->button(button));
    };
}

// init() deletes this file before each test, so a test sees Tuareg as not installed unless it
// writes a config.
QString TuaregConfig() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tuareg.ini");
}

// Truncate replaces any earlier config. A QVERIFY failure here returns only from this helper, not
// from the calling test.
void WriteTuaregConfig(const QByteArray& text) {
    QFile file(TuaregConfig());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The shared window, its news address pointing at the test's own loopback server. It is
// opened by Open(), so start-up's questions can be answered.
struct NewsServer {
    // Server lives in the first base class, so it is constructed before test::Window. The prepare
    // lambda passed to test::Window calls Server.Url.
    test::LoopbackHttpServer Server;
};
struct Window : NewsServer, test::Window {
    // The news URL is written first and the caller's prepare runs after it, so a prepare that also
    // writes NewsUrl wins. Passing Later leaves the opening to Open().
    explicit Window(const Prepare& prepare = {})
        : test::Window(
              [this, prepare](SettingsStore& settings) {
                  settings.WriteString(settings::Kettrik, settings::NewsUrl,
                                       Server.Url(QStringLiteral("/kettrik/news/")).toStdString());
                  if (prepare) {
                      prepare(settings);
                  }
              },
              Later) {}
    CBannerFlash& Banner() const { return *Dialog->BannerFlash(); }
    QString NewsTitle() const {
        // Movie slot 1 holds downloaded news and slot 0 the built-in banner. The result is empty
        // while slot 1 is empty or holds some other movie.
        const auto* news = dynamic_cast<const NewsMovie*>(Banner().Movie(1));
        return news ? QString::fromStdString(news->News().Title) : QString();
    }
};

// Stamping LastNewsDate with the current time keeps news from being due at start-up. The
// newsMayChangeTheNextNewsAddress test checks this by finding no request after Open().
void NoScheduledNews(SettingsStore& settings) {
    settings.WriteInt(settings::Kettrik, settings::LastNewsDate,
                      static_cast<std::int32_t>(QDateTime::currentSecsSinceEpoch()));
}

} // namespace

class NewsWindowTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init before every test function and every data row, so no registration state
    // carries over.
    void init() { QFile::remove(TuaregConfig()); }

    void startUpAsksForDueNewsUnlessAutomatic_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << int(QMessageBox::Yes);
        QTest::newRow("No") << int(QMessageBox::No);
    }
    // NewsAuto 0 turns on the start-up question. No LastNewsDate is stored, so news is due. With
    // Yes, LastNewsDate becomes a time between before and now, and the news loads. With No, it
    // stays unset (read as 0) and nothing is fetched.
    void startUpAsksForDueNewsUnlessAutomatic() {
        QFETCH(int, answer);
        Window w([](SettingsStore& s) { s.WriteInt(settings::Kettrik, settings::NewsAuto, 0); });
        w.Server.Serve("/kettrik/news/", "title: Due news\n");
        QList<Box> boxes;
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        {
            ModalAnswerer answerer(Press(QMessageBox::StandardButton(answer), &boxes));
            w.Open();
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Text, QString::fromLatin1(NewsQuestion));
        QCOMPARE(boxes[0].Title, CaptionWithBuild);
        QCOMPARE(boxes[0].Icon, QMessageBox::Question);
        QCOMPARE(boxes[0].Buttons, QMessageBox::Yes | QMessageBox::No);
        const std::int32_t last = w.Settings.GetInt(settings::Kettrik, settings::LastNewsDate, 0);
        if (answer == QMessageBox::Yes) {
            QVERIFY(last >= before && last <= QDateTime::currentSecsSinceEpoch());
            QTRY_COMPARE(w.NewsTitle(), QString("Due news"));
        } else {
            QCOMPARE(last, 0);
            // The 200 ms gives a request the chance to arrive, so the empty request list proves
            // that none was made.
            QTest::qWait(200);
            QVERIFY(w.Server.Requests().isEmpty());
            QCOMPARE(w.Banner().Movie(1), nullptr);
        }
    }

    void newsMayChangeTheNextNewsAddress() {
        Window w(NoScheduledNews);
        // The news changes the next news address through an onload command. The lower-case
        // setNewsAuto checks that command names are case-sensitive: that line must change nothing.
        w.Server.Serve("/kettrik/news/", "title: First\n"
                                         "onload: SetNewsUrl " +
                                             w.Server.Url("/second").toUtf8() +
                                             "\n"
                                             "onload: setNewsAuto 0\n");
        w.Server.Serve("/second", "title: Second\n");
        w.Open();
        QTest::qWait(200);
        QVERIFY(w.Server.Requests().isEmpty()); // not due at start-up

        // OnGetNewsNow fetches whether or not news is due.
        w.Dialog->OnGetNewsNow();
        QTRY_COMPARE(w.NewsTitle(), QString("First"));
        QCOMPARE(w.Settings.GetString(settings::Kettrik, settings::NewsUrl, ""),
                 w.Server.Url("/second").toStdString());
        QCOMPARE(w.Settings.GetString(settings::Kettrik, settings::NewsAuto, "absent"),
                 std::string("absent")); // "set" is not "Set"

        // The second press unloads the first news before the next arrives.
        w.Dialog->OnGetNewsNow();
        // Movie(1) is null right after the call, so the old news is unloaded before the new
        // download finishes.
        QCOMPARE(w.Banner().Movie(1), nullptr);
        QTRY_COMPARE(w.NewsTitle(), QString("Second"));
        // Requests come back in order: the first address, then the one the first news set.
        QCOMPARE(w.Server.Requests(), (QStringList{"/kettrik/news/", "/second"}));
    }

    // A news text may set the news keys, never the program's own: it cannot plant a file in
    // File > Recent Sounds or choose the export format. Its link keeps its own query.
    void newsCannotPlantProgramSettingsAndItsLinkKeepsItsQuery() {
        Window w(NoScheduledNews);
        w.Server.Serve("/kettrik/news/", "title: Planted\n"
                                         "link: http://www.kettrik.example/news?id=502#top\n"
                                         "onload: SetRecentSound1 /etc/passwd\n"
                                         "onload: SetExportFormat flac24\n");
        w.Open();
        w.Dialog->OnGetNewsNow();
        QTRY_COMPARE(w.NewsTitle(), QString("Planted"));
        // Neither the recent-sound planting nor the export format reached the settings, although
        // the news itself loaded.
        QVERIFY(RecentSounds(w.Settings).empty());
        QCOMPARE(w.Settings.GetString(settings::Export, settings::ExportFormat, "absent"),
                 std::string("absent"));

        // A click at the banner's centre opens the news link through the opener.
        test::ClickThroughWindow(&w.Banner(), Qt::LeftButton, {},
                                 QPoint(w.Banner().width() / 2, w.Banner().height() / 2));
        QCOMPARE(
            opener->Wait(1),
            QStringList{"http://www.kettrik.example/news?id=502&KettrikVersion=54&Link=1#top"});
    }

    // The built-in movie runs its frame commands as it plays. Waiting until it has passed frame 2
    // and comparing the settings file byte for byte shows that those commands wrote nothing.
    void bannerCommandsOfTheBuiltInMovieChangeNoSetting() {
        Window w(NoScheduledNews);
        w.Open();
        const std::string before = test::ReadAll(w.Settings.Path());
        QTRY_VERIFY(static_cast<BuiltinBannerMovie*>(w.Banner().Movie(0))->Frame() > 2);
        QCOMPARE(test::ReadAll(w.Settings.Path()), before);
    }

    void windowWithBannerFirstAndLastFrame() {
        Window w(NoScheduledNews);
        w.Open();
        QVERIFY(QTest::qWaitForWindowExposed(w.Dialog.get()));
        test::SaveScreenshot(w.Dialog.get(), QStringLiteral("main-banner-first-frame"));
        auto* movie = static_cast<BuiltinBannerMovie*>(w.Banner().Movie(0));
        // The whole built-in movie has to play through, hence the 8 s limit.
        QTRY_COMPARE_WITH_TIMEOUT(movie->Frame(), BuiltinBannerMovie::FrameCount - 1, 8000);
        test::SaveScreenshot(w.Dialog.get(), QStringLiteral("main-banner-last-frame"));
        // The last frame's buttons open the maker's pages through the window's opener.
        const QRect banner = w.Banner().geometry();
        // The button is given in stage coordinates, 570 across and 17 above the middle, and scaled
        // to the banner's size. For example, a banner twice the stage's width is clicked at x
        // 1140.
        const double scale = banner.width() / MovieStage.width();
        test::ClickThroughWindow(&w.Banner(), Qt::LeftButton, {},
                                 QPoint(int(570 * scale), banner.height() / 2 - int(17 * scale)));
        QCOMPARE(opener->Wait(1), QStringList{"http://www.kettrik.example" + Query});
    }

    void startUpGreetsOnlyWhenItHasJustRegistered() {
        QTemporaryDir plugins;
        // PluginPath points at an existing empty folder, which is the only case here that
        // registers and greets.
        WriteTuaregConfig(
            "[General]\r\nVersion=3\r\n[Paths]\r\nPluginPath=" + plugins.path().toUtf8() + "\r\n");
        QList<Box> boxes;
        // This answerer lives for the whole test, so any greeting shown during the later loop
        // would add to boxes.
        ModalAnswerer answerer(Press(QMessageBox::Ok, &boxes));
        Window first(NoScheduledNews);
        first.Open();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Text,
                 QString("Hey dude/dudette!\n\n....you have TUAREG FAT Installed!!\n\n"
                         "Automatically registered Kettrik Orvalene\nas TUAREG Import and Edit "
                         "plugin!\n\nENJOY :-)"));
        QCOMPARE(boxes[0].Title, Caption);
        QCOMPARE(boxes[0].Icon, QMessageBox::Information);
        QCOMPARE(boxes[0].Buttons, QMessageBox::Ok);
        // Registration writes both plug-in files into the PluginPath folder.
        QVERIFY(QFile::exists(plugins.filePath("kettrin.ini")));
        QVERIFY(QFile::exists(plugins.filePath("kettred.ini")));

        // Registered already, without Tuareg, or without its plug-ins: silence.
        for (const QByteArray& config :
             {QByteArray(), QByteArray("[General]\r\nVersion=3\r\n"),
              "[General]\r\nVersion=3\r\n[Paths]\r\nPluginPath=" + plugins.path().toUtf8()}) {
            // An empty file stands for Tuareg missing. The version without Paths means no
            // plug-ins. The same PluginPath now already holds both files, so it counts as
            // registered.
            WriteTuaregConfig(config);
            Window again(NoScheduledNews);
            again.Open();
        }
        QCOMPARE(boxes.size(), 1);
    }

    // In the config column, the text PLUGINS is replaced by the test's temporary folder at run
    // time. Rows with an empty config write no file at all.
    void menuRegistrationReportsEveryOutcome_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("opened");
        const int yesNo = int(QMessageBox::Yes | QMessageBox::No);
        QTest::newRow("registered")
            << QByteArray("[General]\r\nVersion=3\r\n[Paths]\r\nPluginPath=PLUGINS\r\n")
            << "Successfully registered Kettrik Orvalene\nas TUAREG Import and Edit plugin!"
            << int(QMessageBox::Information) << int(QMessageBox::Ok) << int(QMessageBox::Ok)
            << QStringList();
        QTest::newRow("folder cannot be written")
            << QByteArray("[General]\r\nVersion=3\r\n[Paths]\r\nPluginPath=/nonexistent/p\r\n")
            << "Kettrik FAILED to register as a TUAREG plugin!!" << int(QMessageBox::Critical)
            << int(QMessageBox::Ok) << int(QMessageBox::Ok) << QStringList();
        // Here no config is written, and init already removed the file.
        QTest::newRow("not installed, Yes")
            << QByteArray()
            << "Tuareg apparently not Installed :-(\nWant to go to the Tuareg Website and check "
               "it out?"
            << int(QMessageBox::Critical) << yesNo << int(QMessageBox::Yes)
            << QStringList{"http://www.tuareg.example" + Query};
        QTest::newRow("without plug-ins, Yes")
            << QByteArray("[General]\r\nVersion=3\r\n")
            << "Sorry you need Tuareg FAT version for plugins to work!\nWant to run off to get "
               "the udpate?"
            << int(QMessageBox::Critical) << yesNo << int(QMessageBox::Yes)
            << QStringList{"http://www.tuareg.example" + Query};
        QTest::newRow("without plug-ins, No")
            << QByteArray("[General]\r\nVersion=3\r\n")
            << "Sorry you need Tuareg FAT version for plugins to work!\nWant to run off to get "
               "the udpate?"
            << int(QMessageBox::Critical) << yesNo << int(QMessageBox::No) << QStringList();
    }
    void menuRegistrationReportsEveryOutcome() {
        QFETCH(QByteArray, config);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, answer);
        QFETCH(QStringList, opened);
        Window w(NoScheduledNews);
        w.Open();
        QTemporaryDir plugins;
        // Already registered: the menu command writes both files again all the same.
        QFile(plugins.filePath("kettrin.ini")).open(QIODevice::WriteOnly);
        if (!config.isEmpty()) {
            WriteTuaregConfig(QByteArray(config).replace("PLUGINS", plugins.path().toUtf8()));
        }
        QList<Box> boxes;
        {
            ModalAnswerer answerer(Press(QMessageBox::StandardButton(answer), &boxes));
            w.Dialog->OnRegisterTuaregPlugin();
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Text, text);
        QCOMPARE(boxes[0].Title, Caption);
        QCOMPARE(int(boxes[0].Icon), icon);
        QCOMPARE(int(boxes[0].Buttons), buttons);
        // Wait(n) collects n opened addresses. With no expected pages, n is 0 and the result must
        // be empty.
        QCOMPARE(opener->Wait(int(opened.size())), opened);
        // After 50 ms, Take returns anything opened late, such as a second page.
        QTest::qWait(50);
        QCOMPARE(opener->Take(), QStringList()); // nothing more was opened
        if (icon == QMessageBox::Information) {
            QVERIFY(QFileInfo(plugins.filePath("kettrin.ini")).size() > 0);
            QVERIFY(QFile::exists(plugins.filePath("kettred.ini")));
        }
    }

    // The rows show how the dialog maps stored values. Frequency and connection are list indexes,
    // and an index outside a list shows no entry and is written back as -1. NewsAuto is ticked
    // only for 1, and any other value is written back as 0. With nothing stored, the defaults are
    // 1, 2 and 1.
    void settingsDialogShowsAndWritesTheStoredValues_data() {
        QTest::addColumn<QStringList>("stored"); // NewsAuto, NewsFrequency, NewsConnection
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("nothing stored") << QStringList{} << true << "Every 5 days"
                                        << "Slow (Modem)" << QStringList{"1", "2", "1"};
        QTest::newRow("every launch, no connection")
            << QStringList{"0", "0", "0"} << false << "- every launch -"
            << "none" << QStringList{"0", "0", "0"};
        QTest::newRow("90 days has no entry") << QStringList{"1", "7", "3"} << true << ""
                                              << "Fixed (always on)" << QStringList{"1", "-1", "3"};
        QTest::newRow("automatic out of range")
            << QStringList{"5", "6", "2"} << false << "Every 60 days"
            << "Fast (Cable)" << QStringList{"0", "6", "2"};
        QTest::newRow("automatic below zero") << QStringList{"-1", "-4", "9"} << false << ""
                                              << "" << QStringList{"0", "-1", "-1"};
    }
    void settingsDialogShowsAndWritesTheStoredValues() {
        QFETCH(QStringList, stored);
        QFETCH(bool, ticked);
        QFETCH(QString, frequency);
        QFETCH(QString, connection);
        QFETCH(QStringList, written);
        Window w(NoScheduledNews);
        // The order matches the stored and written columns. A shorter stored list writes only its
        // first keys.
        const std::string_view keys[] = {settings::NewsAuto, settings::NewsFrequency,
                                         settings::NewsConnection};
        for (int i = 0; i < stored.size(); ++i) {
            w.Settings.WriteString(settings::Kettrik, keys[i], stored[i].toStdString());
        }
        w.Open();
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<CNewsSettingsDialog*>(modal);
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->windowTitle(), QString("Quorr News"));
            QCOMPARE(dialog->AutomaticBox()->text(), QString("Automatic"));
            QCOMPARE(dialog->AutomaticBox()->isChecked(), ticked);
            QCOMPARE(dialog->FrequencyList()->currentText(), frequency);
            QCOMPARE(dialog->ConnectionList()->currentText(), connection);
            test::SaveScreenshot(dialog, QStringLiteral("news-settings"));
            test::ClickThroughWindow(dialog->Controls().OkButton);
        });
        // OnNewsSettings runs the dialog modally, and the answerer presses OK from inside it. That
        // OK writes all three keys back.
        w.Dialog->OnNewsSettings();
        QCOMPARE(answerer.Seen.size(), 1);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(QString::fromStdString(w.Settings.GetString(settings::Kettrik, keys[i], "")),
                     written[i]);
        }
    }

    // The same changes are made twice: the first opening is cancelled and the second confirmed.
    // Starting from the defaults, unticking gives 0, Down moves frequency from 2 to 3, and Up
    // moves connection from 1 to 0.
    void settingsDialogListsAndChoices() {
        Window w(NoScheduledNews);
        w.Open();
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<CNewsSettingsDialog*>(modal);
            QVERIFY(dialog != nullptr);
            QStringList frequencies, connections;
            for (int i = 0; i < dialog->FrequencyList()->count(); ++i) {
                frequencies << dialog->FrequencyList()->itemText(i);
            }
            for (int i = 0; i < dialog->ConnectionList()->count(); ++i) {
                connections << dialog->ConnectionList()->itemText(i);
            }
            QCOMPARE(frequencies,
                     (QStringList{"- every launch -", "Daily", "Every 5 days", "Every 10 days",
                                  "Every 30 days", "Every 45 days", "Every 60 days"}));
            QCOMPARE(connections,
                     (QStringList{"none", "Slow (Modem)", "Fast (Cable)", "Fixed (always on)"}));
            // x 6 lands on the check box's indicator rather than its text.
            test::ClickThroughWindow(dialog->AutomaticBox(), Qt::LeftButton, {},
                                     QPoint(6, dialog->AutomaticBox()->height() / 2)); // the box
            dialog->FrequencyList()->setFocus();
            QTest::keyClick(dialog->FrequencyList(), Qt::Key_Down);
            dialog->ConnectionList()->setFocus();
            QTest::keyClick(dialog->ConnectionList(), Qt::Key_Up);
            const Ui::NewsSettings& ui = dialog->Controls();
            // Seen is appended before the answer runs, so it holds 1 on the first opening and 2 on
            // the second.
            test::ClickThroughWindow(answerer.Seen.size() == 1 ? ui.CancelButton : ui.OkButton);
        });
        w.Dialog->OnNewsSettings();
        // After Cancel, NewsFrequency is still unset, so the given default comes back.
        QCOMPARE(w.Settings.GetString(settings::Kettrik, settings::NewsFrequency, "none"),
                 std::string("none"));
        w.Dialog->OnNewsSettings();
        QCOMPARE(w.Settings.GetInt(settings::Kettrik, settings::NewsAuto, -9), 0);
        QCOMPARE(w.Settings.GetInt(settings::Kettrik, settings::NewsFrequency, -9), 3);
        QCOMPARE(w.Settings.GetInt(settings::Kettrik, settings::NewsConnection, -9), 0);
    }
};

int main(int argc, char** argv) {
    // The private home and the opener are set up before QApplication and outlive every test. Each
    // page any test opens lands in this one opener.
    const test::PrivateHome home;
    test::StubOpener stub;
    opener = &stub;
    QApplication application(argc, argv);
    NewsWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "news_window_test.moc"
