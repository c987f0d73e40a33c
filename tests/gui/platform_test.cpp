// The platform chosen at start: X11 under Wayland, where staying on top works.
#include <QTest>

#include "platform.h"
#include "startoptions.h"

namespace quorvane {

// Checks the decisions made before any window exists: which Qt platform to ask for, whether a
// display is missing, and what the command line and QUORVANE_CODEPAGE ask for. Each test walks a
// table and hands every value over as an argument, so no environment variable is set and the rows
// do not depend on one another. Failure messages spell out the call, because two of the tables are
// plain arrays without row names.
class PlatformTest : public QObject {
  Q_OBJECT

 private slots:
  void preferredPlatform_data() {
    QTest::addColumn<QString>("qpa");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("want");  // empty: leave the choice to Qt

    // Taken together the rows want xcb only if the user named no platform, the session type or
    // WAYLAND_DISPLAY points to Wayland, and DISPLAY is set.
    QTest::newRow("wayland session with XWayland")
        << "" << "wayland" << "wayland-0" << ":0" << "xcb";
    QTest::newRow("wayland display only") << "" << "" << "wayland-0" << ":1"
                                          << "xcb";
    QTest::newRow("user chose a platform")
        << "wayland" << "wayland" << "wayland-0" << ":0" << "";
    // With DISPLAY empty there is no X server for xcb to connect to, so forcing it would stop the
    // program from starting.
    QTest::newRow("no XWayland") << "" << "wayland" << "wayland-0" << ""
                                 << "";
    QTest::newRow("x11 session") << "" << "x11" << "" << ":0" << "";
    QTest::newRow("nothing set") << "" << "" << "" << "" << "";
  }

  void preferredPlatform() {
    QFETCH(QString, qpa);
    QFETCH(QString, session);
    QFETCH(QString, wayland);
    QFETCH(QString, display);
    QFETCH(QString, want);
    // These locals live to the end of the test, so anything in `got` that refers to them stays
    // valid.
    const std::string q = qpa.toStdString(), s = session.toStdString(),
                      w = wayland.toStdString(), d = display.toStdString();
    const auto got = PreferredPlatform({q, s, w, d});
    // No value becomes a null QString, which compares equal to the empty `want`.
    QCOMPARE(got ? QString::fromStdString(std::string(*got)) : QString(),
             want);
  }

  void missingDisplay() {
    // With no platform or xcb named, either display variable is enough. Options after a colon do
    // not change the platform, and a list such as "wayland;offscreen" passes because one of its
    // entries needs no display.
    const struct {
      const char* qpa;
      const char* wayland;
      const char* display;
      bool missing;
    } cases[] = {
        {"", "", "", true},                 // over SSH without -X
        {"", "", ":0", false},
        {"", "wayland-0", "", false},
        {"xcb", "", "", true},
        {"xcb", "wayland-0", "", false},    // Qt may still fail; then exit 1
        {"wayland", "", "", true},
        {"wayland-egl", "", "", true},
        {"xcb:nograb", "", "", true},
        {"offscreen", "", "", false},       // needs no display
        {"wayland;offscreen", "", "", false},
        {"vnc:size=800x600", "", "", false},
    };
    for (const auto& c : cases) {
      const auto got = MissingDisplay({c.qpa, "", c.wayland, c.display});
      QVERIFY2(got.has_value() == c.missing,
               qPrintable(QStringLiteral("MissingDisplay(QT_QPA_PLATFORM=%1 "
                                         "WAYLAND_DISPLAY=%2 DISPLAY=%3) = %4")
                              .arg(c.qpa, c.wayland, c.display,
                                   got ? "a message" : "nothing")));
      // Each message must also say what is wrong, not merely exist.
      if (got) QVERIFY(got->find("no display was found") != std::string::npos);
    }
  }

  void startOptions() {
    using enum StartAction;
    // The arguments come without the program name. A code_page of 0 or an empty error_part is a
    // filler for actions that do not use it. 4294968232 is 2^32 + 936, so a parser that kept only
    // 32 bits would take it for 936. Of several valid --codepage options the last wins, yet one
    // bad value fails the call even if a good one follows; a bad environment value is ignored once
    // the option is given.
    const struct {
      std::vector<std::string_view> args;
      const char* env;  // QUORVANE_CODEPAGE
      StartAction action;
      CodePage code_page;  // for kRun
      const char* error_part;  // for kUsageError
    } cases[] = {
        {{}, "", kRun, 1252, ""},  // the locale's
        {{"--codepage", "936"}, "", kRun, 936, ""},
        {{"--codepage=65001"}, "", kRun, 65001, ""},
        {{}, "932", kRun, 932, ""},
        {{"--codepage", "950"}, "932", kRun, 950, ""},  // the option wins
        {{"--codepage", "936"}, "bogus", kRun, 936, ""},
        {{"--codepage", "932", "--codepage=936"}, "", kRun, 936, ""},
        {{"--help"}, "", kHelp, 0, ""},
        {{"-h", "--codepage"}, "", kHelp, 0, ""},
        {{"--version"}, "bogus", kVersion, 0, ""},
        {{"-platform", "offscreen", "-reverse"}, "", kRun, 1252, ""},
        {{"-style=fusion", "--codepage", "1251"}, "", kRun, 1251, ""},
        {{"--codepage", "4294968232"}, "", kUsageError, 0, "\"4294968232\""},
        {{"--codepage", "65000"}, "", kUsageError, 0, "\"65000\""},
        {{"--codepage", "+936"}, "", kUsageError, 0, "\"+936\""},
        {{"--codepage", " 936"}, "", kUsageError, 0, "\" 936\""},
        {{"--codepage="}, "", kUsageError, 0, "\"\""},
        {{"--codepage"}, "", kUsageError, 0, "needs a number"},
        {{"--codepage", "x", "--codepage", "936"}, "", kUsageError, 0, "\"x\""},
        {{}, "936x", kUsageError, 0, "QUORVANE_CODEPAGE"},
        {{"--codpage", "936"}, "", kUsageError, 0, "\"--codpage\""},
        {{"file.txt"}, "", kUsageError, 0, "\"file.txt\""},
        {{"-style"}, "", kUsageError, 0, "-style needs a value"},
    };
    for (const auto& c : cases) {
      QString call = QStringLiteral("ParseStartOptions(");
      // Built from pointer and size, as a string_view need not end in a null character.
      for (const auto a : c.args) call += QString::fromUtf8(a.data(), a.size()) + u' ';
      call += QStringLiteral("env %1)").arg(c.env);
      // 1252 plays the locale's code page, the result when neither the option nor the environment
      // names one.
      const StartOptions got = ParseStartOptions(c.args, c.env, 1252);
      QVERIFY2(got.action == c.action,
               qPrintable(call + QStringLiteral(": action %1, want %2")
                                     .arg(int(got.action)).arg(int(c.action))));
      if (c.action == kRun) {
        QVERIFY2(got.code_page == c.code_page,
                 qPrintable(call + QStringLiteral(": code page %1, want %2")
                                       .arg(got.code_page).arg(c.code_page)));
      }
      if (c.action == kUsageError) {
        // Looks for a part only, mostly the rejected text in quotes, so the wording around it may
        // change.
        QVERIFY2(got.error.find(c.error_part) != std::string::npos,
                 qPrintable(call + QStringLiteral(": error \"%1\" lacks %2")
                                       .arg(QString::fromStdString(got.error),
                                            c.error_part)));
      }
    }
    // The table only shows that Qt's own options are let through; this checks that the value of
    // -platform is also kept.
    QCOMPARE(ParseStartOptions({"-platform", "wayland"}, "", 1252).platform,
             std::string("wayland"));
  }
};

}  // namespace quorvane

// Creates no application object, so these tests run even where no display can be opened.
QTEST_APPLESS_MAIN(quorvane::PlatformTest)
#include "platform_test.moc"
