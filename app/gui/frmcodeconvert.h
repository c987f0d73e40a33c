// The main window: five pages ("Url", "Md5", "Base64", "Escape", "About")
// whose conversions run on every change of their input.
#ifndef QUORVANE_GUI_FRMCODECONVERT_H
#define QUORVANE_GUI_FRMCODECONVERT_H

#include <memory>

#include <QList>
#include <QUrl>
#include <QWidget>

#include "quorvane/codepage.h"

class QGroupBox;
class QLabel;
class QTabWidget;

namespace quorvane {

class ClickArea;
class Edit;
class Md5Worker;
class Memo;
class RadioGroup;
class TextView;

// The window's caption.
inline constexpr char kWindowCaption[] = "Quorvane V1.01";

// A fixed 516 x 217 window that stays on top, opens centred with the "Url"
// page in front, and converts each page's input on every change. Controls
// carry their names as objectName. Handlers let exceptions out; they reach
// the error box (application.h) and the output keeps its text.
class Tfrmcodeconvert : public QWidget {
  Q_OBJECT

 public:
  // `cp` stands for the system ANSI code page in every conversion.
  explicit Tfrmcodeconvert(CodePage cp, QWidget* parent = nullptr);
  // Stops a file digest that is still running before the controls go.
  ~Tfrmcodeconvert() override;

  [[nodiscard]] CodePage codePage() const { return cp_; }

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
  // its digest is done. Anything else adds nothing.
  void FormDropFiles(const QList<QUrl>& urls);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildUrlPage(QWidget* page);
  void buildMd5Page(QWidget* page);
  void buildBase64Page(QWidget* page);
  void buildEscapePage(QWidget* page);
  void buildAboutPage(QWidget* page);
  void connectHandlers();

  const CodePage cp_;
  bool centred_ = false;

  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QWidget* TabSheet3;
  QWidget* TabSheet4;
  QWidget* TabSheet5;

  TextView* memurlinput;
  TextView* memurloutput;
  RadioGroup* rburlmode;
  RadioGroup* rburlcode;

  Edit* edtmd5string;
  Edit* edtmd5text;
  Memo* memmd5file;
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
