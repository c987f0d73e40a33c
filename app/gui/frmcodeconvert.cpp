#include "frmcodeconvert.h"

#include <optional>
#include <utility>

#include <QFileDialog>
#include <QFocusFrame>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>

#include "application.h"
#include "base64page.h"
#include "captionfit.h"
#include "codepagenote.h"
#include "controls.h"
#include "escapepage.h"
#include "md5page.h"
#include "md5worker.h"
#include "resources.h"
#include "textview.h"
#include "urlpage.h"

namespace quorvane {
namespace {

constexpr int kClientWidth = 516;
constexpr int kClientHeight = 217;

// Names `widget` and places it at (x, y) in its parent, width x height.
template <class Widget>
Widget* Place(Widget* widget, const char* name, int x, int y, int width,
              int height) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(x, y, width, height);
  return widget;
}

// A static text that grows to the right when its text needs more room.
QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text,
                   int x, int y, int width, int height) {
  auto* label = Place(new QLabel(text, parent), name, x, y, width, height);
  label->resize(qMax(width, label->sizeHint().width()), height);
  return label;
}

struct MemoPair {
  TextView* input;
  TextView* output;
};

// Names a text box for screen readers as its box is captioned, and says
// which page it is on and where F6 goes from it: the three pages with an
// input and an output read alike otherwise.
void Describe(QWidget* box, const QString& name, const QString& description) {
  box->setAccessibleName(name);
  box->setAccessibleDescription(description);
}

// The "Input:" and "Output:" boxes of the "Url", "Base64" and "Escape"
// pages, each with a memo that fills it with a margin of 3. Created before
// the mode groups so that Tab runs from the input to them.
MemoPair PlaceMemoPair(QWidget* page, const QString& page_caption,
                       const char* input_box, const char* input,
                       const char* output_box, const char* output) {
  auto* in_box = Place(new QGroupBox(QStringLiteral("Input:"), page), input_box,
                       9, 8, 398, 81);
  auto* in = Place(new TextView(in_box), input, 5, 17, 388, 59);
  auto* out_box = Place(new QGroupBox(QStringLiteral("Output:"), page),
                        output_box, 9, 99, 398, 81);
  auto* out = Place(new TextView(out_box), output, 5, 17, 388, 59);
  out->makeOutput();
  Describe(
      in, in_box->title(),
      QStringLiteral("%1 page, the text to convert. F6 goes to the output.")
          .arg(page_caption));
  Describe(out, out_box->title(),
           QStringLiteral("%1 page, the result, read-only. F6 goes back to "
                          "the input.")
               .arg(page_caption));
  return {in, out};
}

// A page's mode group at (x, y) with item 1 selected.
RadioGroup* PlaceModeGroup(QWidget* page, const char* name,
                           const QString& caption, const QStringList& items,
                           int x, int y) {
  auto* group = Place(new RadioGroup(caption, items, page), name, x, y, 76, 79);
  group->setItemIndex(1);
  return group;
}

// A single-line edit filling a 488 x 32 box.
Edit* PlaceBoxEdit(QWidget* page, const char* box_name, const QString& caption,
                   int y, const char* name) {
  auto* box = Place(new QGroupBox(caption, page), box_name, 9, y, 488, 32);
  auto* edit = Place(new Edit(box), name, 2, 14, 484, 16);
  edit->setAlignment(Qt::AlignCenter);
  return edit;
}

// Room a mode group may take to its left, in the gap before the input and
// output boxes, when an item would not fit its 76 pixels.
constexpr int kModeGroupSpare = 12;

// Gives a mode group the room its widest item needs: first from the gap to
// its left, then, for an item that still would not fit, a smaller font for
// that item alone.
void FitModeGroup(RadioGroup* group, const QFont& font) {
  const auto need = [group] {
    int widest = 0;
    for (int i = 0; group->item(i); ++i) {
      widest = qMax(widest, group->item(i)->sizeHint().width());
    }
    return widest + 3 + 2;  // clear of the frame on both sides
  };
  const int extra = qBound(0, need() - group->width(), kModeGroupSpare);
  if (extra > 0) {
    group->setGeometry(group->x() - extra, group->y(), group->width() + extra,
                       group->height());
  }
  for (int i = 0; QRadioButton* item = group->item(i); ++i) {
    QFont small = font;
    while (item->sizeHint().width() + 5 > group->width() &&
           small.pixelSize() > 7) {
      small.setPixelSize(small.pixelSize() - 1);
      item->setFont(small);
    }
  }
  group->resize(group->size() + QSize(0, 1));  // lays the items out again
  group->resize(group->size() - QSize(0, 1));
}

// Runs a page's conversion of `input`'s text: a failure is marked as that
// input's before it goes on to the error box, a success drops an error box
// still waiting for an earlier failure of the input.
template <class Convert>
void ConvertInput(QWidget* input, Convert&& convert) {
  try {
    convert();
  } catch (...) {
    ConversionFailed(input);
    throw;
  }
  ConversionSucceeded(input);
}

}  // namespace

QStringList Tfrmcodeconvert::FontFamilies() {
  // SimSun where it exists; then the most legible CJK face Debian packages
  // at 12 px, and AR PL UMing, the Song-style face, behind it.
  return {QStringLiteral("SimSun"), QStringLiteral("宋体"),
          QStringLiteral("WenQuanYi Micro Hei"),
          QStringLiteral("AR PL UMing CN")};
}

QFont Tfrmcodeconvert::WindowFont() {
  QFont font;
  font.setFamilies(FontFamilies());
  font.setPixelSize(12);
  return font;
}

Tfrmcodeconvert::Tfrmcodeconvert(CodePage cp, QWidget* parent)
    : Tfrmcodeconvert(cp, WindowFont(), parent) {}

Tfrmcodeconvert::Tfrmcodeconvert(CodePage cp, const QFont& font,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      cp_(cp) {
  setObjectName(QStringLiteral("frmcodeconvert"));
  setWindowTitle(QString::fromLatin1(kWindowCaption));
  setWindowIcon(AppIcon());
  setFont(font);
  setFixedSize(kClientWidth, kClientHeight);

  PageControl1 = Place(new QTabWidget(this), "PageControl1", 0, 0, kClientWidth,
                       kClientHeight);
  const auto add_page = [this](const char* name, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    PageControl1->addTab(page, caption);
    return page;
  };
  TabSheet1 = add_page("TabSheet1", QStringLiteral("Url"));
  TabSheet2 = add_page("TabSheet2", QStringLiteral("Md5"));
  TabSheet3 = add_page("TabSheet3", QStringLiteral("Base64"));
  TabSheet4 = add_page("TabSheet4", QStringLiteral("Escape"));
  TabSheet5 = add_page("TabSheet5", QStringLiteral("About"));
  buildUrlPage(TabSheet1);
  buildMd5Page(TabSheet2);
  buildBase64Page(TabSheet3);
  buildEscapePage(TabSheet4);
  buildAboutPage(TabSheet5);
  for (RadioGroup* group : {rburlmode, rburlcode, rbbase64mode, rbescapemode}) {
    FitModeGroup(group, font);
  }
  PageControl1->setCurrentWidget(TabSheet1);
  memurlinput->setFocus();
  // Hovering a dragged file over a tab brings its page to the front.
  PageControl1->tabBar()->setChangeCurrentOnDrag(true);
  PageControl1->tabBar()->setAcceptDrops(true);

  output_focus_ = new QFocusFrame(this);
  output_focus_->setObjectName(QStringLiteral("outputFocusFrame"));
  // The pages' start: Url in UTF-8 mode, Md5 and Base64 on the code page.
  showCodePage(GroupBox1, QStringLiteral("Input"), GroupBox2,
               QStringLiteral("Output:"), false, 0);
  showCodePage(GroupBox3, QStringLiteral("String"), GroupBox4,
               QStringLiteral("Md5:"), true, 0);
  showCodePage(GroupBox6, QStringLiteral("Input"), GroupBox7,
               QStringLiteral("Output:"), true, 0);

  // Connected last: the defaults above convert nothing.
  connectHandlers();
  connectKeyboard();
}

Tfrmcodeconvert::~Tfrmcodeconvert() {
  // The base class hides and deletes the controls after this body, moving
  // the focus and turning the page; by then this is no Tfrmcodeconvert, so
  // nothing may call back into it.
  disconnect(qApp, nullptr, this, nullptr);
  disconnect(PageControl1, nullptr, this, nullptr);
}

void Tfrmcodeconvert::buildUrlPage(QWidget* page) {
  const MemoPair memos =
      PlaceMemoPair(page, QStringLiteral("Url"), "GroupBox1", "memurlinput",
                    "GroupBox2", "memurloutput");
  memurlinput = memos.input;
  memurloutput = memos.output;
  GroupBox1 = qobject_cast<QGroupBox*>(memurlinput->parentWidget());
  GroupBox2 = qobject_cast<QGroupBox*>(memurloutput->parentWidget());
  rburlmode = PlaceModeGroup(
      page, "rburlmode", QStringLiteral("Mode"),
      {QStringLiteral("EnCode"), QStringLiteral("DeCode")}, 421, 8);
  rburlcode =
      PlaceModeGroup(page, "rburlcode", QStringLiteral("Code"),
                     {QStringLiteral("ANSI"), QStringLiteral("UTF8")}, 421, 99);
  // Linux has no system ANSI code page; say which one stands for it (the
  // input's caption names it too while "ANSI" is selected).
  rburlcode->item(0)->setToolTip(QString::fromStdString(CodePageLabel(cp_)));
}

void Tfrmcodeconvert::buildMd5Page(QWidget* page) {
  edtmd5string = PlaceBoxEdit(page, "GroupBox3", QStringLiteral("String:"), 8,
                              "edtmd5string");
  edtmd5text =
      PlaceBoxEdit(page, "GroupBox4", QStringLiteral("Md5:"), 47, "edtmd5text");
  GroupBox3 = qobject_cast<QGroupBox*>(edtmd5string->parentWidget());
  GroupBox4 = qobject_cast<QGroupBox*>(edtmd5text->parentWidget());
  edtmd5text->setReadOnly(true);
  edtmd5text->setFocusPolicy(Qt::ClickFocus);

  GroupBox5 = Place(new QGroupBox(QStringLiteral("File:"), page), "GroupBox5",
                    9, 85, 488, 95);
  memmd5file = Place(new FileList(GroupBox5), "memmd5file", 5, 17, 478, 73);
  memmd5file->makeOutput();
  memmd5file->setLineWrapMode(QPlainTextEdit::NoWrap);
  memmd5file->setToolTip(QStringLiteral("Drag file here"));
  memmd5file->setAcceptsFileDrops(true);
  md5worker_ = std::make_unique<Md5Worker>();

  Describe(edtmd5string, QStringLiteral("String:"),
           QStringLiteral("Md5 page, the text whose digest is shown. F6 goes "
                          "to the digest and the file list."));
  Describe(edtmd5text, QStringLiteral("Md5:"),
           QStringLiteral("Md5 page, the digest of the string, read-only. F6 "
                          "goes to the file list, Shift+F6 back to the "
                          "string."));
  Describe(memmd5file, QStringLiteral("File:"),
           QStringLiteral("Md5 page, one line per file: its digest and path. "
                          "Ctrl+O adds a file. F6 goes back to the string."));
}

void Tfrmcodeconvert::buildBase64Page(QWidget* page) {
  const MemoPair memos =
      PlaceMemoPair(page, QStringLiteral("Base64"), "GroupBox6",
                    "membase64input", "GroupBox7", "membase64output");
  membase64input = memos.input;
  membase64output = memos.output;
  GroupBox6 = qobject_cast<QGroupBox*>(membase64input->parentWidget());
  GroupBox7 = qobject_cast<QGroupBox*>(membase64output->parentWidget());
  rbbase64mode = PlaceModeGroup(
      page, "rbbase64mode", QStringLiteral("Mode"),
      {QStringLiteral("Base64"), QStringLiteral("String")}, 421, 8);
}

void Tfrmcodeconvert::buildEscapePage(QWidget* page) {
  const MemoPair memos =
      PlaceMemoPair(page, QStringLiteral("Escape"), "GroupBox8",
                    "memescapeinput", "GroupBox9", "memescapeoutput");
  memescapeinput = memos.input;
  memescapeoutput = memos.output;
  memescapeinput->setToolTip(QStringLiteral("UnEscape: %xx %uxxxx \\uxxxx"));
  rbescapemode = PlaceModeGroup(
      page, "rbescapemode", QStringLiteral("Mode"),
      {QStringLiteral("Escape"), QStringLiteral("UnEscape")}, 421, 8);
}

void Tfrmcodeconvert::buildAboutPage(QWidget* page) {
  auto* box = Place(new QGroupBox(page), "GroupBox10", 9, 14, 488, 166);
  PlaceLabel(box, "Label1", QStringLiteral("Quorvane text converter"), 24, 24,
             114, 12);
  PlaceLabel(box, "Label2", QStringLiteral("quorvane@example.org"), 24, 56, 126,
             12);
  PlaceLabel(box, "Label3", QStringLiteral("© 2026 Quorvane"), 24, 88, 84, 12);

  // The picture takes its own size; created before Label4 so that the click
  // area stays above it.
  imgzs = Place(new QLabel(box), "imgzs", 243, 4, 155, 156);
  const QPixmap picture = AboutPicture();
  imgzs->setPixmap(picture);
  imgzs->resize(picture.size());
  imgzs->hide();

  Label4 = Place(new ClickArea(box), "Label4", 292, 47, 58, 65);
  Label4->setCursor(Qt::WhatsThisCursor);
  Label4->setToolTip(QStringLiteral("赞赏"));

  auto* Edit1 = Place(new Edit(box), "Edit1", 24, 120, 121, 20);
  Edit1->setText(QStringLiteral("Quorvane V1.01"));
  Edit1->setReadOnly(true);
  Edit1->setFocusPolicy(Qt::ClickFocus);
  QPalette palette = Edit1->palette();
  palette.setColor(QPalette::Text, Qt::white);
  Edit1->setPalette(palette);
}

void Tfrmcodeconvert::connectHandlers() {
  using F = Tfrmcodeconvert;
  // The text boxes only emit; a handler failing here reaches the error box.
  const auto guarded = [this](void (F::*handler)()) {
    return [this, handler] {
      RunHandler([this, handler] { (this->*handler)(); });
    };
  };
  connect(memurlinput, &TextView::change, this, guarded(&F::memurlinputChange));
  connect(edtmd5string, &Edit::change, this, guarded(&F::edtmd5stringChange));
  connect(membase64input, &TextView::change, this,
          guarded(&F::membase64inputChange));
  connect(memescapeinput, &TextView::change, this,
          guarded(&F::memescapeinputChange));

  connect(rburlmode, &RadioGroup::selectionChanged, this, &F::rburlmodeClick);
  connect(rburlcode, &RadioGroup::selectionChanged, this, &F::rburlcodeClick);
  connect(rbbase64mode, &RadioGroup::selectionChanged, this,
          &F::rbbase64modeClick);
  connect(rbescapemode, &RadioGroup::selectionChanged, this,
          &F::rbescapemodeClick);

  connect(memurlinput, &TextView::doubleClicked, this,
          guarded(&F::memurlinputDblClick));
  connect(memurloutput, &TextView::doubleClicked, this,
          guarded(&F::memurloutputDblClick));
  connect(membase64input, &TextView::doubleClicked, this,
          guarded(&F::membase64inputDblClick));
  connect(membase64output, &TextView::doubleClicked, this,
          guarded(&F::membase64outputDblClick));
  connect(memescapeinput, &TextView::doubleClicked, this,
          guarded(&F::memescapeinputDblClick));
  connect(memescapeoutput, &TextView::doubleClicked, this,
          guarded(&F::memescapeoutputDblClick));

  connect(Label4, &ClickArea::clicked, this, &F::Label4Click);

  connect(memmd5file, &FileList::filesDropped, this, &F::FormDropFiles);
  connect(memmd5file, &FileList::addFileRequested, this, &F::memmd5fileAddFile);
  connect(md5worker_.get(), &Md5Worker::lineReady, memmd5file,
          [this](const Text& line) { memmd5file->appendLine(line); });
  connect(md5worker_.get(), &Md5Worker::progress, GroupBox5,
          [this](const QString& status) {
            GroupBox5->setTitle(status.isEmpty()
                                    ? QStringLiteral("File:")
                                    : QStringLiteral("File: ") + status);
          });
}

void Tfrmcodeconvert::connectKeyboard() {
  using F = Tfrmcodeconvert;
  const auto shortcut = [this](const QKeySequence& keys, auto slot) {
    auto* action = new QShortcut(keys, this);
    action->setContext(Qt::WindowShortcut);
    connect(action, &QShortcut::activated, this, slot);
  };
  shortcut(QKeySequence(Qt::Key_F6), [this] { cycleFocus(true); });
  shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { cycleFocus(false); });
  // Ctrl+Tab comes from QTabWidget itself; these turn the pages the same
  // way, round from the last to the first.
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] {
    PageControl1->setCurrentIndex((PageControl1->currentIndex() + 1) %
                                  PageControl1->count());
  });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] {
    const int count = PageControl1->count();
    PageControl1->setCurrentIndex((PageControl1->currentIndex() + count - 1) %
                                  count);
  });
  shortcut(QKeySequence::Open, [this] {
    if (PageControl1->currentWidget() == TabSheet2) memmd5fileAddFile();
  });
  connect(PageControl1, &QTabWidget::currentChanged, this, &F::focusPageInput);
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { showFocusFrame(now); });
}

QList<QWidget*> Tfrmcodeconvert::focusCycle() const {
  const QWidget* page = PageControl1->currentWidget();
  if (page == TabSheet1) return {memurlinput, memurloutput};
  if (page == TabSheet2) return {edtmd5string, edtmd5text, memmd5file};
  if (page == TabSheet3) return {membase64input, membase64output};
  if (page == TabSheet4) return {memescapeinput, memescapeoutput};
  return {};
}

void Tfrmcodeconvert::cycleFocus(bool forward) {
  const QList<QWidget*> cycle = focusCycle();
  if (cycle.isEmpty()) return;
  // From anywhere else on the page (a mode group), as from the input.
  const qsizetype count = cycle.size();
  const qsizetype at = std::max<qsizetype>(0, cycle.indexOf(focusWidget()));
  const qsizetype next = (at + (forward ? 1 : count - 1)) % count;
  // As a shortcut: an edit box entered so has its text selected.
  cycle[next]->setFocus(Qt::ShortcutFocusReason);
}

void Tfrmcodeconvert::focusPageInput() {
  const QList<QWidget*> cycle = focusCycle();
  // "About" has nothing to type into: the tabs keep the keys, so the arrow
  // keys and Ctrl+Tab go on turning pages.
  QWidget* target = cycle.isEmpty()
                        ? static_cast<QWidget*>(PageControl1->tabBar())
                        : cycle.front();
  target->setFocus(Qt::OtherFocusReason);
}

void Tfrmcodeconvert::showFocusFrame(QWidget* focus) {
  // Outputs are skipped by Tab and show no caret worth the name, so one
  // reached by F6 or a click is framed; inputs show their caret.
  const QList<QWidget*> outputs = {memurloutput, edtmd5text, memmd5file,
                                   membase64output, memescapeoutput};
  output_focus_->setWidget(outputs.contains(focus) ? focus : nullptr);
}

void Tfrmcodeconvert::setFileChooser(FileChooser chooser) {
  file_chooser_ = std::move(chooser);
}

void Tfrmcodeconvert::memmd5fileAddFile() {
  const QString path = file_chooser_
                           ? file_chooser_(this)
                           : QFileDialog::getOpenFileName(
                                 this, QStringLiteral("Add file"), QString(),
                                 QString(), nullptr, QFileDialog::ReadOnly);
  if (path.isEmpty()) return;
  FormDropFiles({QUrl::fromLocalFile(path)});
}

void Tfrmcodeconvert::showEvent(QShowEvent* event) {
  // Centred once, on the first show; later shows keep the user's place.
  if (!centred_) {
    centred_ = true;
    if (const QScreen* desktop = screen()) {
      // The frame as far as it is known yet; none before a window manager
      // has framed the window.
      QRect frame = frameGeometry();
      frame.moveCenter(desktop->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QWidget::showEvent(event);
}

void Tfrmcodeconvert::showCodePage(QGroupBox* input_box,
                                   const QString& input_caption,
                                   QGroupBox* output_box,
                                   const QString& output_caption,
                                   bool through_code_page,
                                   std::size_t unmappable) {
  const QString input_title =
      input_caption +
      (through_code_page ? ToQString(CodePageTag(cp_)) : QString()) + u':';
  const QString note = ToQString(UnmappableNote(unmappable, cp_));
  const QString output_title =
      note.isEmpty() ? output_caption : output_caption + u' ' + note;
  if (input_box->title() != input_title) {
    SetFittedCaption(*input_box, input_title, font());
  }
  if (output_box->title() != output_title) {
    SetFittedCaption(*output_box, output_title, font());
  }
}

// --- Conversions: each sets its output only after the conversion returned.

void Tfrmcodeconvert::memurlinputChange() {
  const std::optional<UrlMode> mode = UrlModeFromIndex(rburlmode->itemIndex());
  if (!mode) return;
  const UrlCharset charset = UrlCharsetFromIndex(rburlcode->itemIndex());
  ConvertInput(memurlinput, [&] {
    // The input read in place and the result handed over: megabytes are not
    // copied on every keystroke.
    Text output = ConvertUrlPage(memurlinput->readView(), *mode, charset, cp_);
    memurloutput->adoptText(std::move(output));
  });
  showCodePage(GroupBox1, QStringLiteral("Input"), GroupBox2,
               QStringLiteral("Output:"), charset == UrlCharset::Ansi,
               UrlPageUnmappable(memurlinput->readView(), charset, cp_));
}

void Tfrmcodeconvert::edtmd5stringChange() {
  ConvertInput(edtmd5string, [&] {
    const Text output = ConvertMd5Page(edtmd5string->readView(), cp_);
    edtmd5text->writeText(output);
  });
  showCodePage(GroupBox3, QStringLiteral("String"), GroupBox4,
               QStringLiteral("Md5:"), true,
               Md5PageUnmappable(edtmd5string->readView(), cp_));
}

void Tfrmcodeconvert::membase64inputChange() {
  const std::optional<Base64Mode> mode =
      Base64ModeFromIndex(rbbase64mode->itemIndex());
  if (!mode) return;
  ConvertInput(membase64input, [&] {
    Text output = ConvertBase64Page(membase64input->readView(), *mode, cp_);
    membase64output->adoptText(std::move(output));
  });
  showCodePage(GroupBox6, QStringLiteral("Input"), GroupBox7,
               QStringLiteral("Output:"), true,
               Base64PageUnmappable(membase64input->readView(), cp_));
}

void Tfrmcodeconvert::memescapeinputChange() {
  const std::optional<EscapeMode> mode =
      EscapeModeFromIndex(rbescapemode->itemIndex());
  if (!mode) return;
  ConvertInput(memescapeinput, [&] {
    Text output = ConvertEscapePage(memescapeinput->readView(), *mode);
    memescapeoutput->adoptText(std::move(output));
  });
}

// --- A new mode converts the current input again, as an edit would.

void Tfrmcodeconvert::rburlmodeClick() { memurlinput->raiseChange(); }
void Tfrmcodeconvert::rburlcodeClick() { memurlinput->raiseChange(); }
void Tfrmcodeconvert::rbbase64modeClick() { membase64input->raiseChange(); }
void Tfrmcodeconvert::rbescapemodeClick() { memescapeinput->raiseChange(); }

// --- Double-click selects the whole text, after the word selection.

void Tfrmcodeconvert::memurlinputDblClick() { memurlinput->selectAll(); }
void Tfrmcodeconvert::memurloutputDblClick() { memurloutput->selectAll(); }
void Tfrmcodeconvert::membase64inputDblClick() { membase64input->selectAll(); }
void Tfrmcodeconvert::membase64outputDblClick() {
  membase64output->selectAll();
}
void Tfrmcodeconvert::memescapeinputDblClick() { memescapeinput->selectAll(); }
void Tfrmcodeconvert::memescapeoutputDblClick() {
  memescapeoutput->selectAll();
}

void Tfrmcodeconvert::Label4Click() { imgzs->show(); }

void Tfrmcodeconvert::FormDropFiles(const QList<QUrl>& urls) {
  // The list of a page that is not shown takes no drops.
  if (urls.isEmpty() || !memmd5file->isVisible()) return;
  if (std::optional<std::string> path = DroppedFilePath(urls.front())) {
    md5worker_->add(std::move(*path));
  }
}

}  // namespace quorvane
