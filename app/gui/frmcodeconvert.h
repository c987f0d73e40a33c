// The main window: five pages ("Url", "Md5", "Base64", "Escape", "About")
// whose conversions run on every change of their input.
#ifndef QUORVANE_GUI_FRMCODECONVERT_H
#define QUORVANE_GUI_FRMCODECONVERT_H

#include <functional>
#include <memory>

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "quorvane/codepage.h"

class QFocusFrame;
class QGroupBox;
class QLabel;
class QTabWidget;

namespace quorvane {

class ClickArea;
class Edit;
class Md5Worker;
class FileList;
class RadioGroup;
class TextView;

// The window's caption.
inline constexpr char kWindowCaption[] = "Quorvane V1.01";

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

  // Input change handlers: convert the page's whole input with its current
  // mode and set the output; with no mode item selected they do nothing.
  void memurlinputChange();
  void edtmd5stringChange();
  void membase64inputChange();
  void memescapeinputChange();

  // Mode click handlers: run the page's conversion again through its
  // input's change event.
  void rburlmodeClick();
  void rburlcodeClick();
  void rbbase64modeClick();
  void rbescapemodeClick();

  // Double-click handlers: select the memo's whole text.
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

  // Asks the user for one file to open, parented to the window; an empty
  // text when none was chosen. Tests answer it in place of a modal dialog.
  using FileChooser = std::function<QString(QWidget* parent)>;
  // Replaces the chooser (an empty one restores the file dialog).
  void setFileChooser(FileChooser chooser);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildUrlPage(QWidget* page);
  void buildMd5Page(QWidget* page);
  void buildBase64Page(QWidget* page);
  void buildEscapePage(QWidget* page);
  void buildAboutPage(QWidget* page);
  void connectHandlers();
  void connectKeyboard();
  // The text boxes of the page in front in F6 order; empty on "About".
  [[nodiscard]] QList<QWidget*> focusCycle() const;
  void cycleFocus(bool forward);
  void focusPageInput();
  void showFocusFrame(QWidget* focus);

  // Names the code page in the input box's caption when the page converts
  // through it, and in the output box's caption says how many characters of
  // the input it lacks (nothing when all fit).
  void showCodePage(QGroupBox* input_box, const QString& input_caption,
                    QGroupBox* output_box, const QString& output_caption,
                    bool through_code_page, std::size_t unmappable);

  const CodePage cp_;
  bool centred_ = false;
  FileChooser file_chooser_;
  QFocusFrame* output_focus_;

  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QWidget* TabSheet3;
  QWidget* TabSheet4;
  QWidget* TabSheet5;

  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  QGroupBox* GroupBox3;
  QGroupBox* GroupBox4;
  QGroupBox* GroupBox6;
  QGroupBox* GroupBox7;

  TextView* memurlinput;
  TextView* memurloutput;
  RadioGroup* rburlmode;
  RadioGroup* rburlcode;

  Edit* edtmd5string;
  Edit* edtmd5text;
  FileList* memmd5file;
  QGroupBox* GroupBox5;
  std::unique_ptr<Md5Worker> md5worker_;

  TextView* membase64input;
  TextView* membase64output;
  RadioGroup* rbbase64mode;

  TextView* memescapeinput;
  TextView* memescapeoutput;
  RadioGroup* rbescapemode;

  QLabel* imgzs;
  ClickArea* Label4;
};

}  // namespace quorvane

#endif
