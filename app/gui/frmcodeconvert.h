// The main window: five pages ("Url", "Md5", "Base64", "Escape", "About")
// whose conversions run on every change of their input.
#ifndef QUORVANE_GUI_FRMCODECONVERT_H
#define QUORVANE_GUI_FRMCODECONVERT_H

#include <array>
#include <cstddef>
#include <functional>
#include <memory>

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "pagetable.h"
#include "quorvane/codepage.h"

class QFocusFrame;
class QGroupBox;
class QLabel;
class QTabWidget;

namespace quorvane {

class ClickArea;
class Md5Worker;
class FileList;
class RadioGroup;
class TextView;

// The window's caption, with CMake's project version.
inline constexpr char kWindowCaption[] = "Quorvane V" QUORVANE_VERSION;

// A fixed 516 x 217 window that stays on top, opens centred with the "Url"
// page in front, and converts each page's input on every change. Controls
// carry their names as objectName. Handlers let exceptions out; they reach
// the error box (application.h) and the output keeps its text.
//
// Every result is reachable from the keyboard: Tab runs from a page's input
// through its mode groups, skipping outputs; F6 and Shift+F6 cycle the
// focus through the page's text boxes (input, then its outputs), and a
// focused output is framed. Ctrl+Tab, Ctrl+PageDown and Ctrl+PageUp change
// the page, and any change of page puts the focus in the new page's input.
// On the "Md5" page Ctrl+O (or "Add file…" in the file list's menu) asks
// for one file to hash.
class Tfrmcodeconvert : public QWidget {
  Q_OBJECT

 public:
  // `cp` stands for the system ANSI code page in every conversion.
  explicit Tfrmcodeconvert(CodePage cp, QWidget* parent = nullptr);
  // The same in `font` in place of WindowFont(), to try other fonts.
  Tfrmcodeconvert(CodePage cp, const QFont& font, QWidget* parent = nullptr);

  // The font families the window asks for, in order; fontconfig falls back
  // to its default when none is installed.
  [[nodiscard]] static QStringList FontFamilies();
  // FontFamilies at 12 pixels, the window's font.
  [[nodiscard]] static QFont WindowFont();
  // Stops a file digest that is still running before the controls go.
  ~Tfrmcodeconvert() override;

  // Asks the user for one file to open, parented to the window; an empty
  // text when none was chosen. Tests answer it in place of a modal dialog.
  using FileChooser = std::function<QString(QWidget* parent)>;
  // Replaces the chooser (an empty one restores the file dialog).
  void setFileChooser(FileChooser chooser);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // A converting page as built from its row (pagetable.h).
  struct Page {
    const PageRow* row = nullptr;
    QWidget* sheet = nullptr;
    QGroupBox* input_box = nullptr;
    TextView* input = nullptr;
    QGroupBox* output_box = nullptr;
    TextView* output = nullptr;
    std::array<RadioGroup*, 2> modes{};  // null where the row has none
    // The page's text boxes in F6 order: the input, then its outputs.
    QList<QWidget*> text_boxes;
  };

  // The record of page `id`.
  [[nodiscard]] Page& record(PageId id) {
    return pages_[static_cast<std::size_t>(id)];
  }

  // The event handlers, named by control and event. Each page converts in
  // one place, its input's change handler, and all four run convertPage on
  // their page's record; a mode click re-raises the input's change.
  void memurlinputChange();
  void edtmd5stringChange();
  void membase64inputChange();
  void memescapeinputChange();
  void rburlmodeClick();
  void rburlcodeClick();
  void rbbase64modeClick();
  void rbescapemodeClick();
  // Double-click: select the memo's whole text.
  void memurlinputDblClick();
  void memurloutputDblClick();
  void membase64inputDblClick();
  void membase64outputDblClick();
  void memescapeinputDblClick();
  void memescapeoutputDblClick();
  // Shows the About picture; later clicks change nothing.
  void Label4Click();
  // Files dropped on memmd5file: the first of them, when it is a local file
  // and the "Md5" page is shown, is hashed off the window's thread and gets
  // its line ("digest  path", or an error text in the digest's place) once
  // its digest is done. Anything else adds nothing. Files pasted into
  // memmd5file and a file chosen by memmd5fileAddFile come this way too.
  void FormDropFiles(const QList<QUrl>& urls);
  // Asks for one file with the file chooser and, on the "Md5" page, takes
  // it as a drop; nothing when none is chosen.
  void memmd5fileAddFile();

  // Converts `page`'s whole input with its selected modes and sets the
  // output, then names the code page and what it lacks in the captions;
  // nothing when a mode group has no item selected. Lets the page
  // function's exception out, the output keeping its text.
  void convertPage(const Page& page);
  // Names the code page in the input box's caption when the page converts
  // through it, and in the output box's caption says how many characters of
  // the input it lacks (nothing when all fit).
  void showCodePage(const Page& page, bool through_code_page,
                    std::size_t unmappable);

  // Builds `page`'s controls on its sheet from its row.
  void buildPage(Page& page);
  // The Md5 page's file list below its two lines.
  void buildMd5Files(Page& md5);
  void buildAboutPage(QWidget* sheet);
  void connectHandlers();
  void connectKeyboard();
  // The page in front; null on "About".
  [[nodiscard]] const Page* currentPage() const;
  void cycleFocus(bool forward);
  void focusPageInput();
  void showFocusFrame(QWidget* focus);

  const CodePage cp_;
  bool centred_ = false;
  FileChooser file_chooser_;
  QFocusFrame* output_focus_;

  QTabWidget* PageControl1;
  std::array<Page, kPageCount> pages_;

  FileList* memmd5file;
  QGroupBox* GroupBox5;
  std::unique_ptr<Md5Worker> md5worker_;

  QLabel* imgzs;
  ClickArea* Label4;
};

}  // namespace quorvane

#endif
