// No caption, item, label or text clipped, in every font the window asks
// for that Debian packages and in a wide fallback (DejaVu Sans, what
// fontconfig gives when none of them is installed): each text measured with
// QFontMetrics (through the style's own size hints) against its control.
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "application.h"
#include "captionfit.h"
#include "controls.h"
#include "frmcodeconvert.h"
#include "textview.h"

namespace quorvane {

class TextFitTest : public QObject {
  Q_OBJECT

 private slots:
  void everyTextFits_data() {
    QTest::addColumn<QString>("family");
    // SimSun and 宋体 are not packaged for Debian; the others must be
    // installed (scripts/dev.sh does), so a missing one fails here.
    for (const QString& family : Tfrmcodeconvert::FontFamilies()) {
      if (family == QStringLiteral("SimSun") || family == QStringLiteral("宋体")) {
        continue;
      }
      QTest::newRow(qPrintable(family)) << family;
    }
    QTest::newRow("wide fallback") << QStringLiteral("DejaVu Sans");
  }

  void everyTextFits() {
    QFETCH(QString, family);
    QVERIFY2(QFontDatabase::hasFamily(family),
             qPrintable(family + QStringLiteral(" is not installed")));
    QFont font;
    font.setFamilies({family});
    font.setPixelSize(12);
    QCOMPARE(QFontInfo(font).family(), family);

    const ErrorReporter previous = SetErrorReporter([](const QString&) {});
    Tfrmcodeconvert window(936, font);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The longest captions: the code page named on every page, and
    // warnings with a seven-digit count (Thai is not in GBK).
    const Text thai(1234567, u'ก');
    window.findChild<RadioGroup*>(QStringLiteral("rburlcode"))->setItemIndex(0);
    window.findChild<RadioGroup*>(QStringLiteral("rbbase64mode"))->setItemIndex(0);
    for (const char* name : {"memurlinput", "membase64input", "edtmd5string"}) {
      window.findChild<TextView*>(QLatin1String(name))->writeText(thai);
    }
    QVERIFY(window.findChild<QGroupBox*>(QStringLiteral("GroupBox2"))
                ->title()
                .contains(QStringLiteral("1234567 characters")));
    SetErrorReporter(previous);
    // Each page as the user sees it: shown, so laid out.
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    for (int i = 0; i < pages->count(); ++i) {
      pages->setCurrentIndex(i);
      QCoreApplication::processEvents();
      Check(window, family + QStringLiteral(", page ") + pages->tabText(i));
    }
  }

 private:
  static QString Name(const QWidget* w) {
    return w->objectName().isEmpty()
               ? QString::fromLatin1(w->metaObject()->className())
               : w->objectName();
  }

  void Check(const QWidget& window, const QString& family) {
    QStringList clipped;
    for (QWidget* w : window.findChildren<QWidget*>()) {
      QWidget* parent = w->parentWidget();
      // Inside the parent: nothing is cut off at an edge.
      if (!w->isVisible()) continue;
      if (parent &&
          !QRect(QPoint(), parent->size()).contains(w->geometry()) &&
          !qobject_cast<QTabBar*>(w) && parent->objectName() != "qt_tabwidget_stackedwidget" &&
          w->metaObject()->className() != QByteArray("QScrollBar")) {
        clipped << Name(w) + QStringLiteral(" leaves its parent");
      }
      if (auto* box = qobject_cast<QGroupBox*>(w)) {
        if (!CaptionFits(*box)) clipped << Name(w) + ": \"" + box->title() + '"';
        // The caption's lines end above the box's contents.
        const int caption_bottom = box->title().isEmpty() ? 0 : box->fontMetrics().height();
        for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
          if (qobject_cast<QRadioButton*>(child) || child->isHidden()) continue;
          if (child->y() < caption_bottom) {
            clipped << Name(child) + QStringLiteral(" covers the caption of ") + Name(box);
          }
        }
      }
      if (auto* item = qobject_cast<QRadioButton*>(w)) {
        if (item->sizeHint().width() > item->width() ||
            item->fontMetrics().height() > item->height() || item->x() < 3 ||
            item->geometry().right() > parent->width() - 2) {
          clipped << Name(parent) + ": item \"" + item->text() + "\" needs " +
                         QString::number(item->sizeHint().width()) + " in " +
                         QString::number(item->width()) + " at " +
                         QString::number(item->x());
        }
      }
      if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
        if (label->sizeHint().width() > label->width() ||
            label->fontMetrics().height() > label->height() + 2) {
          clipped << Name(label) + ": \"" + label->text() + '"';
        }
      }
      if (auto* view = qobject_cast<TextView*>(w)) {
        if (view->fontMetrics().height() > view->height()) {
          clipped << Name(view) + QStringLiteral(": a line is taller than the box");
        }
      }
      if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
          if (tabs->tabRect(i).width() <
              tabs->fontMetrics().horizontalAdvance(tabs->tabText(i))) {
            clipped << QStringLiteral("tab ") + tabs->tabText(i);
          }
        }
        if (tabs->tabRect(tabs->count() - 1).right() >= window.width()) {
          clipped << QStringLiteral("the tabs do not fit the window");
        }
      }
    }
    auto* edit1 = window.findChild<TextView*>(QStringLiteral("Edit1"));
    if (edit1->fontMetrics().horizontalAdvance(ToQString(edit1->readText())) + 4 >
        edit1->width()) {
      clipped << QStringLiteral("Edit1's text");
    }
    QVERIFY2(clipped.isEmpty(),
             qPrintable(family + QStringLiteral(": ") + clipped.join(QStringLiteral("; "))));
  }
};

}  // namespace quorvane

QTEST_MAIN(quorvane::TextFitTest)
#include "textfit_test.moc"
