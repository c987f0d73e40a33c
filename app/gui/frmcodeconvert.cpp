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
#include "captionfit.h"
#include "codepagenote.h"
#include "controls.h"
#include "md5worker.h"
#include "resources.h"
#include "textview.h"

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

// Names a text box for screen readers as its box is captioned, and says
// which page it is on and where F6 goes from it: the three pages with an
// input and an output read alike otherwise.
void Describe(QWidget* box, const QString& name, const QString& description) {
  box->setAccessibleName(name);
  box->setAccessibleDescription(description);
}

// A captioned box on `page` at (9, y), `width` x `height`, holding `T`
// named `name` at `inner` within it.
template <class T>
T* PlaceInBox(QWidget* page, const char* box_name, const QString& caption,
              int y, int width, int height, const char* name,
              const QRect& inner) {
  auto* box =
      Place(new QGroupBox(caption, page), box_name, 9, y, width, height);
  return Place(new T(box), name, inner.x(), inner.y(), inner.width(),
               inner.height());
}

// Room a mode group may take to its left, in the gap before the input and
// output boxes, when an item would not fit its 76 pixels.
constexpr int kModeGroupSpare = 12;

// The selected item of each of `groups`, -1 for a missing one.
ModeItems ItemsOf(const std::array<RadioGroup*, 2>& groups) {
  ModeItems items;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    items[i] = groups[i] != nullptr ? groups[i]->itemIndex() : -1;
  }
  return items;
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
  const auto add_page = [this](const char* name, const char* caption) {
    auto* sheet = new QWidget;
    sheet->setObjectName(QLatin1String(name));
    PageControl1->addTab(sheet, QString::fromLatin1(caption));
    return sheet;
  };
  const std::array<PageRow, kPageCount>& rows = PageRows();
  for (std::size_t i = 0; i < kPageCount; ++i) {
    pages_[i].row = &rows[i];
    pages_[i].sheet = add_page(rows[i].sheet, rows[i].tab);
  }
  QWidget* about = add_page("TabSheet5", "About");
  // Created page by page, in tab order: Tab follows the order of creation.
  for (Page& built : pages_) {
    buildPage(built);
    if (&built == &record(PageId::kMd5)) buildMd5Files(built);
  }
  buildAboutPage(about);
  for (const Page& built : pages_) {
    for (RadioGroup* group : built.modes) {
      if (group != nullptr) group->fitItems(font, kModeGroupSpare);
    }
  }
  // Linux has no system ANSI code page; say which one stands for it (the
  // input's caption names it too while "ANSI" is selected).
  record(PageId::kUrl)
      .modes[1]
      ->item(0)
      ->setToolTip(QString::fromStdString(CodePageLabel(cp_)));
  PageControl1->setCurrentIndex(0);
  record(PageId::kUrl).input->setFocus();
  // Hovering a dragged file over a tab brings its page to the front.
  PageControl1->tabBar()->setChangeCurrentOnDrag(true);
  PageControl1->tabBar()->setAcceptDrops(true);

  output_focus_ = new QFocusFrame(this);
  output_focus_->setObjectName(QStringLiteral("outputFocusFrame"));
  // The captions for the modes the pages start in, nothing typed yet.
  for (const Page& built : pages_) {
    if (built.row->through_code_page != nullptr) {
      showCodePage(built, built.row->through_code_page(ItemsOf(built.modes)),
                   0);
    }
  }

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

void Tfrmcodeconvert::buildPage(Page& page) {
  const PageRow& row = *page.row;
  const QString input_title = QString::fromLatin1(row.input_caption) + u':';
  const QString output_title = QString::fromLatin1(row.output_caption);
  if (row.layout == PageLayout::kMemos) {
    // Each memo fills its box with a margin of 3.
    const QRect memo(5, 17, 388, 59);
    page.input = PlaceInBox<TextView>(page.sheet, row.input_box, input_title, 8,
                                      398, 81, row.input, memo);
    page.output = PlaceInBox<TextView>(page.sheet, row.output_box, output_title,
                                       99, 398, 81, row.output, memo);
    const QString tab = QString::fromLatin1(row.tab);
    Describe(page.input, input_title,
             QStringLiteral("%1 page, the text to convert. F6 goes to the "
                            "output.")
                 .arg(tab));
    Describe(page.output, output_title,
             QStringLiteral("%1 page, the result, read-only. F6 goes back to "
                            "the input.")
                 .arg(tab));
  } else {
    // A single line across the page, its text centred.
    const QRect line(2, 14, 484, 16);
    page.input = PlaceInBox<Edit>(page.sheet, row.input_box, input_title, 8,
                                  488, 32, row.input, line);
    page.output = PlaceInBox<Edit>(page.sheet, row.output_box, output_title, 47,
                                   488, 32, row.output, line);
    for (TextView* edit : {page.input, page.output}) {
      static_cast<Edit*>(edit)->setAlignment(Qt::AlignCenter);
    }
  }
  page.output->makeOutput();
  page.input_box = qobject_cast<QGroupBox*>(page.input->parentWidget());
  page.output_box = qobject_cast<QGroupBox*>(page.output->parentWidget());
  if (row.input_hint != nullptr) {
    page.input->setToolTip(QString::fromUtf8(row.input_hint));
  }
  page.text_boxes = {page.input, page.output};
  // Created after the text boxes, so that Tab runs from the input to them.
  for (std::size_t i = 0; i < row.modes.size(); ++i) {
    const ModeGroupRow& mode = row.modes[i];
    if (mode.name == nullptr) continue;
    const QStringList items = {QString::fromLatin1(mode.items[0]),
                               QString::fromLatin1(mode.items[1])};
    page.modes[i] = Place(
        new RadioGroup(QString::fromLatin1(mode.caption), items, page.sheet),
        mode.name, 421, mode.y, 76, 79);
    page.modes[i]->setItemIndex(1);
  }
}

void Tfrmcodeconvert::buildMd5Files(Page& md5) {
  GroupBox5 = Place(new QGroupBox(QStringLiteral("File:"), md5.sheet),
                    "GroupBox5", 9, 85, 488, 95);
  memmd5file = Place(new FileList(GroupBox5), "memmd5file", 5, 17, 478, 73);
  memmd5file->makeOutput();
  memmd5file->setLineWrapMode(QPlainTextEdit::NoWrap);
  memmd5file->setToolTip(QStringLiteral("Drag file here"));
  memmd5file->setAcceptsFileDrops(true);
  md5worker_ = std::make_unique<Md5Worker>();
  md5.text_boxes.append(memmd5file);

  Describe(md5.input, QStringLiteral("String:"),
           QStringLiteral("Md5 page, the text whose digest is shown. F6 goes "
                          "to the digest and the file list."));
  Describe(md5.output, QStringLiteral("Md5:"),
           QStringLiteral("Md5 page, the digest of the string, read-only. F6 "
                          "goes to the file list, Shift+F6 back to the "
                          "string."));
  Describe(memmd5file, QStringLiteral("File:"),
           QStringLiteral("Md5 page, one line per file: its digest and path. "
                          "Ctrl+O adds a file. F6 goes back to the string."));
}

void Tfrmcodeconvert::buildAboutPage(QWidget* sheet) {
  auto* box = Place(new QGroupBox(sheet), "GroupBox10", 9, 14, 488, 166);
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
  Edit1->setText(QString::fromLatin1(kWindowCaption));
  Edit1->setReadOnly(true);
  Edit1->setFocusPolicy(Qt::ClickFocus);
  QPalette palette = Edit1->palette();
  palette.setColor(QPalette::Text, Qt::white);
  Edit1->setPalette(palette);
}

void Tfrmcodeconvert::connectHandlers() {
  using F = Tfrmcodeconvert;
  using Handler = void (F::*)();
  // Each page's handlers in PageId order; null where it has no such event
  // (the Md5 page's lines have no double-click handler).
  struct Handlers {
    Handler change;
    std::array<Handler, 2> mode_clicks;
    Handler input_double_click;
    Handler output_double_click;
  };
  static constexpr std::array<Handlers, kPageCount> kHandlers = {{
      {&F::memurlinputChange,
       {&F::rburlmodeClick, &F::rburlcodeClick},
       &F::memurlinputDblClick,
       &F::memurloutputDblClick},
      {&F::edtmd5stringChange, {}, nullptr, nullptr},
      {&F::membase64inputChange,
       {&F::rbbase64modeClick, nullptr},
       &F::membase64inputDblClick,
       &F::membase64outputDblClick},
      {&F::memescapeinputChange,
       {&F::rbescapemodeClick, nullptr},
       &F::memescapeinputDblClick,
       &F::memescapeoutputDblClick},
  }};
  // The text boxes only emit; a handler failing here reaches the error box.
  // The mode groups run their handlers so themselves.
  const auto guarded = [this](Handler handler) {
    return [this, handler] {
      RunHandler([this, handler] { (this->*handler)(); });
    };
  };
  for (std::size_t i = 0; i < kPageCount; ++i) {
    const Page& page = pages_[i];
    const Handlers& on = kHandlers[i];
    connect(page.input, &TextView::change, this, guarded(on.change));
    for (std::size_t g = 0; g < page.modes.size(); ++g) {
      if (page.modes[g] == nullptr) continue;
      connect(page.modes[g], &RadioGroup::selectionChanged, this,
              on.mode_clicks[g]);
    }
    if (on.input_double_click != nullptr) {
      connect(page.input, &TextView::doubleClicked, this,
              guarded(on.input_double_click));
      connect(page.output, &TextView::doubleClicked, this,
              guarded(on.output_double_click));
    }
  }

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
    if (PageControl1->currentWidget() == record(PageId::kMd5).sheet) {
      memmd5fileAddFile();
    }
  });
  connect(PageControl1, &QTabWidget::currentChanged, this, &F::focusPageInput);
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { showFocusFrame(now); });
}

const Tfrmcodeconvert::Page* Tfrmcodeconvert::currentPage() const {
  const QWidget* sheet = PageControl1->currentWidget();
  for (const Page& page : pages_) {
    if (page.sheet == sheet) return &page;
  }
  return nullptr;
}

void Tfrmcodeconvert::cycleFocus(bool forward) {
  const Page* page = currentPage();
  if (page == nullptr) return;
  const QList<QWidget*>& cycle = page->text_boxes;
  // From anywhere else on the page (a mode group), as from the input.
  const qsizetype count = cycle.size();
  const qsizetype at = std::max<qsizetype>(0, cycle.indexOf(focusWidget()));
  const qsizetype next = (at + (forward ? 1 : count - 1)) % count;
  // As a shortcut: an edit box entered so has its text selected.
  cycle[next]->setFocus(Qt::ShortcutFocusReason);
}

void Tfrmcodeconvert::focusPageInput() {
  const Page* page = currentPage();
  // "About" has nothing to type into: the tabs keep the keys, so the arrow
  // keys and Ctrl+Tab go on turning pages.
  QWidget* target = page == nullptr
                        ? static_cast<QWidget*>(PageControl1->tabBar())
                        : page->input;
  target->setFocus(Qt::OtherFocusReason);
}

void Tfrmcodeconvert::showFocusFrame(QWidget* focus) {
  // Outputs are skipped by Tab and show no caret worth the name, so one
  // reached by F6 or a click is framed; inputs show their caret.
  bool output = false;
  for (const Page& page : pages_) {
    output = output || (focus != page.input && page.text_boxes.contains(focus));
  }
  output_focus_->setWidget(output ? focus : nullptr);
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

void Tfrmcodeconvert::showCodePage(const Page& page, bool through_code_page,
                                   std::size_t unmappable) {
  const QString input_title =
      QString::fromLatin1(page.row->input_caption) +
      (through_code_page ? ToQString(CodePageTag(cp_)) : QString()) + u':';
  const QString note = ToQString(UnmappableNote(unmappable, cp_));
  const QString caption = QString::fromLatin1(page.row->output_caption);
  const QString output_title = note.isEmpty() ? caption : caption + u' ' + note;
  if (page.input_box->title() != input_title) {
    SetFittedCaption(*page.input_box, input_title, font());
  }
  if (page.output_box->title() != output_title) {
    SetFittedCaption(*page.output_box, output_title, font());
  }
}

void Tfrmcodeconvert::convertPage(const Page& page) {
  const ModeItems items = ItemsOf(page.modes);
  const PageRow& row = *page.row;
  std::size_t unmappable = 0;
  try {
    // The input read in place and the result handed over: megabytes are not
    // copied on every keystroke. The output is set only once the conversion
    // has returned.
    std::optional<CountedText> output =
        row.convert(page.input->readView(), items, cp_);
    if (!output) return;
    unmappable = output->unmappable;
    page.output->adoptText(std::move(output->text));
  } catch (...) {
    // Marked as this input's before it goes on to the error box.
    ConversionFailed(page.input);
    throw;
  }
  // Drops an error box still waiting for an earlier failure of the input.
  ConversionSucceeded(page.input);
  if (row.through_code_page != nullptr) {
    showCodePage(page, row.through_code_page(items), unmappable);
  }
}

// --- The handlers: one shape for every page, driven by its record.

void Tfrmcodeconvert::memurlinputChange() { convertPage(record(PageId::kUrl)); }
void Tfrmcodeconvert::edtmd5stringChange() {
  convertPage(record(PageId::kMd5));
}
void Tfrmcodeconvert::membase64inputChange() {
  convertPage(record(PageId::kBase64));
}
void Tfrmcodeconvert::memescapeinputChange() {
  convertPage(record(PageId::kEscape));
}

// A new mode converts the current input again, as an edit would.
void Tfrmcodeconvert::rburlmodeClick() {
  record(PageId::kUrl).input->raiseChange();
}
void Tfrmcodeconvert::rburlcodeClick() {
  record(PageId::kUrl).input->raiseChange();
}
void Tfrmcodeconvert::rbbase64modeClick() {
  record(PageId::kBase64).input->raiseChange();
}
void Tfrmcodeconvert::rbescapemodeClick() {
  record(PageId::kEscape).input->raiseChange();
}

// Double-click selects the whole text, after the word selection.
void Tfrmcodeconvert::memurlinputDblClick() {
  record(PageId::kUrl).input->selectAll();
}
void Tfrmcodeconvert::memurloutputDblClick() {
  record(PageId::kUrl).output->selectAll();
}
void Tfrmcodeconvert::membase64inputDblClick() {
  record(PageId::kBase64).input->selectAll();
}
void Tfrmcodeconvert::membase64outputDblClick() {
  record(PageId::kBase64).output->selectAll();
}
void Tfrmcodeconvert::memescapeinputDblClick() {
  record(PageId::kEscape).input->selectAll();
}
void Tfrmcodeconvert::memescapeoutputDblClick() {
  record(PageId::kEscape).output->selectAll();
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
