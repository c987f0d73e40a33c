// The "Md5" page on the offscreen platform: the typed line's digest and the
// file list that files dropped from a file manager land on. Drops are built
// from drag-and-drop events carrying text/uri-list data, as a file manager
// sends it. Every test gets a fresh window with the "Md5" page in front and
// a fresh temporary directory; errors go to a recording reporter.
#include <fcntl.h>
#include <ftw.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest>

#include "application.h"
#include "constants.h"
#include "controls.h"
#include "drop.h"
#include "files.h"
#include "frmcodeconvert.h"
#include "window_test_base.h"
#include "md5worker.h"
#include "permissions.h"

using namespace quorvane;

namespace {

// Drives the window with synthetic drops, key presses, a context-menu event and clipboard data,
// then compares what the digest field, the file list and the group box title show. Hashing goes on
// after a drop has returned, so results are polled for: through lines() when the expected text is
// known, or through settledLines(), which drops a marker file and waits for its line. The marker
// works because files are hashed in the order they were dropped, a rule that linesKeepDropOrder()
// checks. It also lets a test prove that nothing was added. Tests share window_, errors_ and dir_,
// set up by init() and taken down by cleanup().
constexpr int kMd5Page = 1;
// Upper limit for one polling wait, in milliseconds. A wait ends as soon as its condition holds,
// so a large value costs time on failure alone.
constexpr int kWaitMs = 20000;

// RFC 1321 test suite.
constexpr char kAbcMd5[] = "900150983cd24fb0d6963f7d28e17f72";

// Whether this process has `path` open, through any descriptor.
bool ProcessHasOpen(const QByteArray& path) {
  // On Linux each entry here is a symbolic link from a descriptor number to what it has open, so a
  // descriptor held by a worker thread is seen too.
  const QDir fds(QStringLiteral("/proc/self/fd"));
  // QDir::System keeps links whose target is no ordinary path, such as sockets and pipes, which
  // entryList() would otherwise leave out.
  for (const QString& fd :
       fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    char target[4096];
    const QByteArray link = QFile::encodeName(fds.filePath(fd));
    // readlink() writes no terminating zero, so the comparison takes exactly n bytes. A descriptor
    // closed since the listing gives -1 and is skipped. Linux appends " (deleted)" to the target
    // of a removed file, so `path` has to exist still for a match.
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    if (n > 0 && QByteArray(target, n) == path) return true;
  }
  return false;
}

}  // namespace

// Qt Test runs each private slot as a test, once per row of its _data slot where there is one,
// with init() and cleanup() around every row.
class Md5PageTest : public WindowTestBase {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void emptiedInputShowsDigestOfEmptyString();

  void dropOnListAddsLine_data();
  void dropOnListAddsLine();
  void offeredActionIsTakenAsCopy_data();
  void offeredActionIsTakenAsCopy();
  void severalFilesAddOneLineForTheFirst();
  void sameFileTwiceAddsTwoLines();
  void linesKeepDropOrder();
  void dropsElsewhereAddNothing_data();
  void dropsElsewhereAddNothing();
  void dropOnHiddenPageAddsNothing();
  void nonFileDropsAddNothing_data();
  void nonFileDropsAddNothing();
  void unreadableFilesGiveErrorLines_data();
  void unreadableFilesGiveErrorLines();
  void awkwardNamesKeepTheirBytes_data();
  void awkwardNamesKeepTheirBytes();

  void filesAddedWithoutMouse_data();
  void filesAddedWithoutMouse();

  void slowFileShowsProgressUntilDone();
  void closingStopsRunningDigest();

 private:
  FileList* list() const { return control<FileList>(QStringLiteral("memmd5file")); }
  // The group box title doubles as the progress display: "File:" at rest, with a percentage and
  // speed added while a file is hashed.
  QString title() const {
    return control<QGroupBox>(QStringLiteral("GroupBox5"))->title();
  }

  // A path in the temporary directory, in file-system bytes.
  QByteArray temp(const QByteArray& name) const { return dir_->file(name); }

  // Drops the file `path` on the list.
  DropOutcome dropFile(const QByteArray& path,
                       Qt::DropActions offered = Qt::CopyAction |
                                                 Qt::MoveAction |
                                                 Qt::LinkAction,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The object UriList() returns lives until the end of this full expression, so the mime data
    // outlasts the whole drop.
    return SendDrop(list(), *UriList({FileUri(path)}), offered, modifiers);
  }

  // Splitting an empty string would give one empty line, so empty text is turned into an empty
  // list; tests that expect no lines compare with QStringList{}.
  QStringList lines() const {
    const QString text = ToQString(list()->readText());
    return text.isEmpty() ? QStringList{} : text.split(QStringLiteral("\r\n"));
  }

  // The list once every drop before this call has been dealt with: a last
  // file dropped with the "Md5" page in front is hashed after all earlier
  // ones, so its line marks the end. That line is left out.
  QStringList settledLines() {
    // A drop on the list is ignored while another page is in front, so the marker needs this page.
    // The page stays switched afterwards.
    control<QTabWidget>(QStringLiteral("PageControl1"))
        ->setCurrentIndex(kMd5Page);
    const QByteArray marker = temp("marker");
    // QVERIFY cannot be used in a function that returns a value. A failure is returned as a line
    // of text instead, so the caller's QCOMPARE fails and prints the reason.
    if (!WriteFile(marker, {}) || !dropFile(marker).dropped) {
      return {QStringLiteral("(marker not dropped)")};
    }
    // The marker is an empty file, hence the digest of no bytes. Its line stays in the list, so
    // call settledLines() once per test: a second call could match the old marker and return too
    // early.
    const QString want =
        QString::fromLatin1(kEmptyMd5) + "  " + QString::fromUtf8(marker);
    // qWaitFor() keeps the event loop running, so the window can go on updating the list during
    // the wait. endsWith() compares the whole last line, not a suffix of the text.
    if (!QTest::qWaitFor([&] { return lines().endsWith(want); }, kWaitMs)) {
      return QStringList{QStringLiteral("(marker line missing)")} + lines();
    }
    QStringList settled = lines();
    settled.removeLast();
    return settled;
  }

  std::unique_ptr<TempDir> dir_;
};

void Md5PageTest::init() {
  dir_ = std::make_unique<TempDir>("md5page_test");
  QVERIFY(!dir_->path().isEmpty());
  QVERIFY(openWindow());
  control<QTabWidget>(QStringLiteral("PageControl1"))
      ->setCurrentIndex(kMd5Page);
}

// The window goes first, so that no digest is still reading in the directory when dir_ is
// released. closingStopsRunningDigest() has already reset window_ by then, so closeWindow() has to
// cope with an empty pointer.
void Md5PageTest::cleanup() {
  closeWindow();
  dir_.reset();
}

// The field starts out empty, so text is typed and deleted again: the digest must follow the edit
// back to nothing and not keep that of "a".
void Md5PageTest::emptiedInputShowsDigestOfEmptyString() {
  auto* input = control<Edit>(QStringLiteral("edtmd5string"));
  QTest::keyClicks(input, QStringLiteral("abc"));
  for (int i = 0; i < 3; ++i) QTest::keyClick(input, Qt::Key_Backspace);
  QCOMPARE(ToQString(control<Edit>(QStringLiteral("edtmd5text"))->readText()),
           QString::fromLatin1(kEmptyMd5));
}

void Md5PageTest::dropOnListAddsLine_data() {
  QTest::addColumn<QByteArray>("contents");
  QTest::addColumn<QString>("digest");
  // RFC 1321 test suite.
  QTest::newRow("empty") << QByteArray() << kEmptyMd5;
  QTest::newRow("abc") << QByteArray("abc") << kAbcMd5;
  QTest::newRow("message digest")
      << QByteArray("message digest") << "f96b697d7cb7938d525a2f31aaf161d0";
  // 80 bytes are more than one 64-byte MD5 block, so this row carries state from one block to the
  // next; the rows above fit in a single block, padding included.
  QTest::newRow("80 digits") << QByteArray("1234567890").repeated(8)
                             << "57edf4a22be3c955ac49da2e2107b67a";
}

// The drop's outcome is known at once, but the line comes later and is polled for. Comparing the
// whole list also catches a stray line beside the expected one.
void Md5PageTest::dropOnListAddsLine() {
  QFETCH(QByteArray, contents);
  QFETCH(QString, digest);
  const QByteArray path = temp("file.bin");
  QVERIFY(WriteFile(path, contents));
  const DropOutcome outcome = dropFile(path);
  QVERIFY(outcome.entered);
  QVERIFY(outcome.dropped);
  QCOMPARE(outcome.action, Qt::CopyAction);
  QTRY_COMPARE_WITH_TIMEOUT(
      lines(), QStringList{digest + "  " + QString::fromUtf8(path)}, kWaitMs);
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(u'|')));
}

// The action reported back matters to the source: after a "move" a file manager may delete the
// original. Where copy is among the offered actions it must win over the one proposed. Flags
// travel as int and are cast back in the test.
void Md5PageTest::offeredActionIsTakenAsCopy_data() {
  QTest::addColumn<int>("offered");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<int>("taken");
  // Shift makes Qt propose "move", as a file manager does within one disk.
  QTest::newRow("move proposed")
      << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
      << int(Qt::ShiftModifier) << int(Qt::CopyAction);
  QTest::newRow("link proposed") << int(Qt::CopyAction | Qt::LinkAction)
                                 << int(Qt::AltModifier) << int(Qt::CopyAction);
  // Nothing but "move" (or "link") offered: Qt keeps the source's action,
  // and the drop is still taken.
  QTest::newRow("only move")
      << int(Qt::MoveAction) << int(Qt::NoModifier) << int(Qt::MoveAction);
  QTest::newRow("only link")
      << int(Qt::LinkAction) << int(Qt::NoModifier) << int(Qt::LinkAction);
}

void Md5PageTest::offeredActionIsTakenAsCopy() {
  QFETCH(int, offered);
  QFETCH(int, modifiers);
  QFETCH(int, taken);
  const QByteArray path = temp("abc.txt");
  QVERIFY(WriteFile(path, "abc"));
  const DropOutcome outcome = dropFile(path, Qt::DropActions(offered),
                                       Qt::KeyboardModifiers(modifiers));
  QVERIFY(outcome.entered);
  QVERIFY(outcome.dropped);
  QCOMPARE(outcome.action, Qt::DropAction(taken));
  QCOMPARE(settledLines(), QStringList{QString::fromLatin1(kAbcMd5) + "  " +
                                       QString::fromUtf8(path)});
  // Whatever action was reported, the window itself must leave the dropped file in place.
  QVERIFY(QFile::exists(QString::fromUtf8(path)));
}

// The first file differs in content from the other two, so both digest and path show which one was
// hashed.
void Md5PageTest::severalFilesAddOneLineForTheFirst() {
  const QByteArray first = temp("first");
  const QByteArray second = temp("second");
  const QByteArray third = temp("third");
  QVERIFY(WriteFile(first, "abc"));
  QVERIFY(WriteFile(second, {}));
  QVERIFY(WriteFile(third, {}));
  const auto data = UriList({FileUri(first), FileUri(second), FileUri(third)});
  QVERIFY(SendDrop(list(), *data).dropped);
  QCOMPARE(settledLines(), QStringList{QString::fromLatin1(kAbcMd5) + "  " +
                                       QString::fromUtf8(first)});
}

// The second drop does not wait for the first to finish, so a file already queued or being hashed
// must not be merged with its duplicate.
void Md5PageTest::sameFileTwiceAddsTwoLines() {
  const QByteArray path = temp("twice");
  QVERIFY(WriteFile(path, "abc"));
  QVERIFY(dropFile(path).dropped);
  QVERIFY(dropFile(path).dropped);
  const QString line =
      QString::fromLatin1(kAbcMd5) + "  " + QString::fromUtf8(path);
  QCOMPARE(settledLines(), QStringList({line, line}));
}

void Md5PageTest::linesKeepDropOrder() {
  // A big file first: a small one dropped behind it must still come later.
  const QByteArray big = temp("big");
  const QByteArray small = temp("small");
  // 64 << 20 is 67,108,864 bytes. If files were hashed side by side, the three-byte one would
  // finish first and the order below would be reversed.
  QVERIFY(MakeSparseFile(big, 64 << 20));
  QVERIFY(WriteFile(small, "abc"));
  QVERIFY(dropFile(big).dropped);
  QVERIFY(dropFile(small).dropped);
  // md5sum of 64 MiB of zero bytes.
  QCOMPARE(
      settledLines(),
      QStringList(
          {"7f614da9329cd3aebf59b91aadc30bf0  " + QString::fromUtf8(big),
           QString::fromLatin1(kAbcMd5) + "  " + QString::fromUtf8(small)}));
}

void Md5PageTest::dropsElsewhereAddNothing_data() {
  QTest::addColumn<QString>("target");
  for (const char* name :
       {"edtmd5string", "edtmd5text", "GroupBox3", "GroupBox4", "GroupBox5",
        "TabSheet2", "PageControl1", "frmcodeconvert"}) {
    QTest::newRow(name) << QString::fromLatin1(name);
  }
}

void Md5PageTest::dropsElsewhereAddNothing() {
  QFETCH(QString, target);
  const QByteArray path = temp("dropped.txt");
  QVERIFY(WriteFile(path, "abc"));
  // The window is compared by its own object name, since it is the root of the lookup; other names
  // are found with control().
  QWidget* widget =
      target == window_->objectName() ? window_.get() : control(target);
  const DropOutcome outcome = SendDrop(widget, *UriList({FileUri(path)}));
  // Refusal has to come at the enter event already, which is when a drag source learns whether it
  // may drop here.
  QVERIFY(!outcome.entered);
  QVERIFY(!outcome.dropped);
  QCOMPARE(settledLines(), QStringList{});
  // The path must not have landed in the input field as typed text either.
  QCOMPARE(ToQString(control<Edit>(QStringLiteral("edtmd5string"))->readText()),
           QString());
  QVERIFY(errors_.isEmpty());
}

void Md5PageTest::dropOnHiddenPageAddsNothing() {
  const QByteArray path = temp("dropped.txt");
  QVERIFY(WriteFile(path, "abc"));
  // These are the page indexes other than kMd5Page. The events are sent to the list itself
  // although another page covers it, and the outcome is ignored because the lines decide.
  for (int page : {0, 2, 3, 4}) {
    control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(page);
    dropFile(path);
  }
  QCOMPARE(settledLines(), QStringList{});
}

// The first URL decides: a local file behind a web address is not picked up. A file URL naming
// another host is refused even if the same path exists here, and a path sent as plain text does
// not count as a file.
void Md5PageTest::nonFileDropsAddNothing_data() {
  QTest::addColumn<QByteArray>("uris");
  QTest::addColumn<QString>("text");
  QTest::newRow("http") << QByteArray("http://example.org/a.txt") << QString();
  QTest::newRow("http before a file")
      << QByteArray("https://example.org/a.txt\r\nfile:///etc/hostname")
      << QString();
  QTest::newRow("file on another host")
      << QByteArray("file://elsewhere.example.org/etc/hostname") << QString();
  QTest::newRow("plain text") << QByteArray() << "/etc/hostname";
}

void Md5PageTest::nonFileDropsAddNothing() {
  QFETCH(QByteArray, uris);
  QFETCH(QString, text);
  QMimeData data;
  // An empty `uris` leaves the text/uri-list format out altogether, which differs from sending an
  // empty list. Lines of that format end in CR LF, hence the suffix.
  if (!uris.isEmpty()) {
    data.setData(QStringLiteral("text/uri-list"), uris + "\r\n");
  }
  if (!text.isEmpty()) data.setText(text);
  SendDrop(list(), data);
  QCOMPARE(settledLines(), QStringList{});
  QVERIFY(errors_.isEmpty());
}

// `kind` selects what the test creates; a kind it has no branch for, such as "/dev/zero", is used
// as the path itself. "missing" creates nothing.
void Md5PageTest::unreadableFilesGiveErrorLines_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("reason");
  QTest::newRow("missing") << "missing"
                           << "No such file or directory";
  QTest::newRow("no permission") << "no permission"
                                 << "Permission denied";
  QTest::newRow("directory") << "directory"
                             << "Is a directory";
  // Opening a FIFO with no writer would block.
  QTest::newRow("fifo") << "fifo"
                        << "not a regular file";
  QTest::newRow("socket") << "socket"
                          << "not a regular file";
  // Never ends.
  QTest::newRow("/dev/zero") << "/dev/zero"
                             << "not a regular file";
}

void Md5PageTest::unreadableFilesGiveErrorLines() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  QByteArray path = temp("it");
  // Root's power to read any file is set aside for the drop, so the row runs
  // as root too; the hashing thread starts with the first drop and inherits
  // it.
  std::optional<NoPermissionOverride> as_a_user;
  if (kind == "no permission") {
    QVERIFY(WriteFile(path, "abc"));
    QVERIFY(::chmod(path.constData(), 0) == 0);
    // The optional is declared outside this branch so that the override lasts through the drop and
    // settledLines(), not just to the closing brace.
    as_a_user.emplace();
    QVERIFY2(as_a_user->ok(), std::strerror(errno));
  } else if (kind == "directory") {
    QVERIFY(::mkdir(path.constData(), 0755) == 0);
  } else if (kind == "fifo") {
    QVERIFY(::mkfifo(path.constData(), 0644) == 0);
  } else if (kind == "socket") {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict comparison leaves room for a terminating zero, which the zero-initialised address
    // already supplies.
    QVERIFY(path.size() < qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, path.constData(), path.size());
    // The result is kept so that the descriptor is closed before QVERIFY, which returns from the
    // function on failure. The socket's file remains after the close.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address),
                              sizeof address) == 0;
    ::close(fd);
    QVERIFY(bound);
  } else if (kind != "missing") {
    path = kind.toUtf8();
  }
  // The drop itself succeeds; the failure shows up as a line such as "[cannot read: Is a
  // directory]  <path>". The marker's line after it proves that hashing goes on past a file that
  // failed.
  QVERIFY(dropFile(path).dropped);
  QCOMPARE(settledLines(), QStringList{"[cannot read: " + reason + "]  " +
                                       QString::fromUtf8(path)});
}

void Md5PageTest::awkwardNamesKeepTheirBytes_data() {
  QTest::addColumn<QByteArray>("name");
  QTest::addColumn<QString>("shown");
  QTest::newRow("spaces") << QByteArray("two  spaces .txt")
                          << "two  spaces .txt";
  // As a URI this name needs its percent sign written as %25, giving "100%2541.txt". Decoded once
  // it is right again; decoded twice it would become "100A.txt".
  QTest::newRow("percent") << QByteArray("100%41.txt") << "100%41.txt";
  // A line break in a name would split the line; its picture stands in.
  QTest::newRow("newline") << QByteArray("new\nline\r.txt")
                           << "new\u240aline\u240d.txt";
  QTest::newRow("CJK") << QByteArray("\xe4\xb8\xad\xe6\x96\x87.txt")
                       << "中文.txt";
  // Not UTF-8: opened by its bytes, shown with U+FFFD.
  QTest::newRow("not UTF-8")
      << QByteArray("bad\xff\xe4.txt") << "bad\ufffd\ufffd.txt";
  // Far past 259 bytes.
  QTest::newRow("long") << QByteArray(200, 'x') + '/' + QByteArray(200, 'y') +
                               "\xe4\xb8\xad.txt"
                        << QString(200, u'x') + '/' + QString(200, u'y') +
                               "中.txt";
}

void Md5PageTest::awkwardNamesKeepTheirBytes() {
  QFETCH(QByteArray, name);
  QFETCH(QString, shown);
  const QByteArray dir = temp("d");
  const QByteArray path = dir + '/' + name;
  // Creates every parent directory from "d" down. The first pass cuts the path at dir.size() and
  // makes `dir`; later ones cut at each slash inside `name`, until indexOf() returns -1. A plain
  // name takes one pass, the "long" row two.
  for (qsizetype slash = dir.size(); slash >= 0;
       slash = path.indexOf('/', slash + 1)) {
    QVERIFY(::mkdir(path.left(slash).constData(), 0755) == 0);
  }
  QVERIFY(WriteFile(path, "abc"));
  QVERIFY(dropFile(path).dropped);
  QCOMPARE(settledLines(), QStringList{QString::fromLatin1(kAbcMd5) + "  " +
                                       QString::fromUtf8(dir) + '/' + shown});
}

enum class AddBy {
  kCtrlO,
  kCtrlONothingChosen,
  kCtrlOOnUrlPage,
  kMenu,
  kPasteFiles,
  kPasteText,
};

void Md5PageTest::filesAddedWithoutMouse_data() {
  QTest::addColumn<AddBy>("by");
  QTest::addColumn<int>("asked");  // times the file chooser was asked
  QTest::addColumn<bool>("added");  // a line for the first file
  QTest::newRow("Ctrl+O") << AddBy::kCtrlO << 1 << true;
  QTest::newRow("Ctrl+O, nothing chosen")
      << AddBy::kCtrlONothingChosen << 1 << false;
  // The shortcut belongs to the "Md5" page: with page 0 in front it must not even ask for a file.
  QTest::newRow("Ctrl+O on the Url page") << AddBy::kCtrlOOnUrlPage << 0
                                          << false;
  QTest::newRow("menu: Add file…") << AddBy::kMenu << 1 << true;
  // As a drop: the first of the copied files only.
  QTest::newRow("pasted files") << AddBy::kPasteFiles << 0 << true;
  QTest::newRow("pasted text") << AddBy::kPasteText << 0 << false;
}

void Md5PageTest::filesAddedWithoutMouse() {
  QFETCH(AddBy, by);
  QFETCH(int, asked);
  QFETCH(bool, added);
  const QByteArray first = temp("first");
  const QByteArray second = temp("second");
  QVERIFY(WriteFile(first, "abc"));
  QVERIFY(WriteFile(second, {}));
  int asks = 0;
  // Stands in for the file dialog and counts its calls. An empty string means nothing was chosen,
  // and a wrong parent yields a bogus path that makes the final comparison fail. The lambda refers
  // to locals, so it must not be called once this test has returned.
  window_->setFileChooser([&](QWidget* parent) {
    ++asks;
    if (parent != window_.get()) return QStringLiteral("(wrong parent)");
    return by == AddBy::kCtrlONothingChosen ? QString()
                                            : QString::fromUtf8(first);
  });
  // Without an active window QApplication::focusWidget() is null, and the key presses below would
  // have no target.
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  auto* pages = control<QTabWidget>(QStringLiteral("PageControl1"));
  const auto ctrl = [](Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
  };
  switch (by) {
    case AddBy::kCtrlO:
    case AddBy::kCtrlONothingChosen:
      ctrl(Qt::Key_O);
      break;
    case AddBy::kCtrlOOnUrlPage:
      pages->setCurrentIndex(0);
      ctrl(Qt::Key_O);
      break;
    case AddBy::kMenu: {
      // A scroll area gets its context-menu events through the viewport, so the event goes there,
      // with the position in both local and global coordinates.
      QWidget* viewport = list()->viewport();
      QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                              viewport->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(viewport, &event);
      // The menu has to be open once sendEvent() has returned, so it must be shown without
      // blocking; a menu run with exec() would never let the test get this far.
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu != nullptr);
      QAction* add = nullptr;
      for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Add file…")) add = action;
      }
      QVERIFY(add != nullptr);
      // trigger() runs the action but leaves the popup open, so it is closed by hand before the
      // test goes on.
      add->trigger();
      menu->close();
      break;
    }
    case AddBy::kPasteFiles:
    case AddBy::kPasteText: {
      std::unique_ptr<QMimeData> data =
          by == AddBy::kPasteFiles
              ? UriList({FileUri(first), FileUri(second)})
              : std::make_unique<QMimeData>();
      // The same path as in the file row, but as plain text, so the format alone accounts for the
      // different result.
      if (by == AddBy::kPasteText) data->setText(QString::fromUtf8(first));
      // The clipboard takes ownership of the data, hence release().
      QGuiApplication::clipboard()->setMimeData(data.release());
      list()->setFocus();
      ctrl(Qt::Key_V);
      break;
    }
  }
  // The chooser is called while the key or menu event is handled, so the count is final here
  // without waiting.
  QCOMPARE(asks, asked);
  const QStringList want =
      added ? QStringList{QString::fromLatin1(kAbcMd5) + "  " +
                          QString::fromUtf8(first)}
            : QStringList{};
  QCOMPARE(settledLines(), want);
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(u'|')));
}

void Md5PageTest::slowFileShowsProgressUntilDone() {
  const QByteArray path = temp("half a gigabyte");
  // The file must be big enough for the title to be caught in mid-run: 512 << 20 is 536,870,912
  // bytes.
  QVERIFY(MakeSparseFile(path, 512 << 20));
  QCOMPARE(title(), QStringLiteral("File:"));
  QVERIFY(dropFile(path).dropped);
  // Matches a title such as "File: 42% 420 MB/s". The percent form needs a known file size.
  const QRegularExpression progress(QStringLiteral("^File: \\d+% \\d+ MB/s$"));
  QTRY_VERIFY_WITH_TIMEOUT(progress.match(title()).hasMatch(), kWaitMs);
  // md5sum of 512 MiB of zero bytes.
  QTRY_COMPARE_WITH_TIMEOUT(lines(),
                            QStringList{"aa559b4e3523a6c931f08f4df52d58f2  " +
                                        QString::fromUtf8(path)},
                            kWaitMs);
  // Checked without a wait, so the title must be back at rest no later than the moment the file's
  // line appears.
  QCOMPARE(title(), QStringLiteral("File:"));
}

void Md5PageTest::closingStopsRunningDigest() {
  const QByteArray path = temp("two gigabytes");
  // 2 << 30 is 2,147,483,648, one more than a 32-bit int holds, so the shift is done in off_t.
  QVERIFY(MakeSparseFile(path, off_t{2} << 30));
  QVERIFY(dropFile(path).dropped);
  // Waits until the file is really open; otherwise the window might close before hashing had begun
  // and the test would prove nothing.
  QTRY_VERIFY_WITH_TIMEOUT(ProcessHasOpen(path), kWaitMs);
  // Queued behind it; must not be started either.
  QVERIFY(dropFile(path).dropped);
  // No event loop runs between this and the check below, so destroying the window must itself wait
  // until the worker has let go of the file. The queued drop has the same path, so had it been
  // started, the check would see that too.
  window_.reset();
  // Stopped and its file closed, not left running behind the window.
  QVERIFY(!ProcessHasOpen(path));
}

// Supplies main() with the QApplication that widgets need. The .moc include follows because a
// Q_OBJECT class defined in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(Md5PageTest)
#include "md5page_test.moc"
