// The program: its forms in order, exceptions escaping a handler, the
// file-information lines (also for hostile headers under a decimal-comma
// locale), the about box, and the keys of every dialog.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <clocale>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>

#include "common/tests/ToolBarPictures.h"
#include "viewer/Program.h"
#include "viewer/TAboutForm.h"
#include "viewer/TFileInfo.h"
#include "viewer/THistogram.h"
#include "viewer/TSettingsForm.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace {

// Registers the Qt application environment for the whole binary during static initialization; the
// pointer is never read.
[[maybe_unused]] ::testing::Environment* const Environment = ::testing::AddGlobalTestEnvironment(
    new TQtTestEnvironment<TViewerApplication>("viewer_program_tests"));

class ProgramTest : public ::testing::Test {
 protected:
  // Every message the program reports is kept as "kind|caption|text", with the kind as its
  // integer, so an error with no caption reads "1||Frame table broken".
  ProgramTest()
      : sink_([this](MessageKind kind, const QString& caption, const QString& text) {
          messages << QStringLiteral("%1|%2|%3").arg(int(kind)).arg(caption, text);
        }) {}
  // Destroys the forms that CreateForms made, so each test starts from its own CreateForms call.
  ~ProgramTest() override { DestroyForms(); }

  // Collects the lines that the main form's session lists for the file it has open, or for no
  // file.
  QStringList Info() {
    QStringList lines;
    AppForm->Session.ListFileInfo(lines);
    return lines;
  }
  // Writes a header with no records to the same info.raw each time and opens it, so the listed
  // lines come from that header alone.
  void OpenHeader(const RAWVideoHeader& h) {
    const QString path = dir.filePath(QStringLiteral("info.raw"));
    WriteRAWFile(path, h, {});
    AppForm->Session.OpenRAWFile(path);
  }

  QTemporaryDir dir;
  QStringList messages;

 private:
  // Declared after messages, so the sink is built after the list its lambda writes to and is
  // destroyed before it.
  ScopedMessageSink sink_;
};

// With a sample on the command line, CreateForms returns the forms' creation order, and the file
// is already open on its first frame.
TEST_F(ProgramTest, FormsInOrderWithTheFileOpenedFirst) {
  const QString sample = SamplePath(SampleName(SampleFiles[1]));
  const QStringList order = CreateForms({QStringLiteral("QDVView"), sample});
  EXPECT_EQ(order, QStringList({"AppForm", "FileInfo", "AboutForm", "SettingsForm", "Histogram"}));
  EXPECT_TRUE(AppForm->Session.FileOpen());
  EXPECT_EQ(AppForm->Session.FrameCounter(), 1);
  // The session is wired to the global settings and histogram forms rather than to copies of them.
  EXPECT_EQ(AppForm->Session.Settings(), SettingsForm);
  EXPECT_EQ(AppForm->Session.HistogramView(), Histogram);
  EXPECT_EQ(QApplication::applicationName(),
            QStringLiteral("QDV47B5 RAW video viewer and convertor"));
}

TEST_F(ProgramTest, ToolButtonsCanBeToldApartAndRead) {
  CreateForms({QStringLiteral("QDVView"), SamplePath(SampleName(SampleFiles[1]))});
  // The tool bar's pictures can only be checked on a window that is shown and exposed.
  AppForm->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(AppForm));
  // The capital letters of the word "AVI" and the digits of "1:1": 7
  // pixels, where a word squeezed into the square was 5 or 6.
  EXPECT_EQ(ToolBarPicturesProblem(*AppForm->ToolBar,
                                   {QStringLiteral("bSaveAVI"), QStringLiteral("bZoom")}, 7),
            QString());
}

TEST_F(ProgramTest, AnEscapingExceptionIsShownAndTheProgramGoesOn) {
  CreateForms({QStringLiteral("QDVView")});
  bool after = false;
  // One handler throws a std::exception and one throws an int; each must become a kind-1 message
  // with no caption, and the int gives empty text.
  QTimer::singleShot(0, AppForm, [] { throw std::runtime_error("Frame table broken"); });
  QTimer::singleShot(0, AppForm, [] { throw 42; });
  // This fires after both throwing handlers, so reaching it and a zero exit code show that the
  // event loop kept running.
  QTimer::singleShot(5, AppForm, [&after] {
    after = true;
    QApplication::quit();
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(after);
  EXPECT_EQ(messages, QStringList({"1||Frame table broken", "1||"}));
}

TEST_F(ProgramTest, FileInformationOfASampleAndOfOddHeaders) {
  CreateForms({QStringLiteral("QDVView")});
  // Before any file is opened, the listing is a single line.
  EXPECT_EQ(Info(), QStringList({"No RAW file loaded"}));
  const QString sample = SamplePath(SampleName(SampleFiles[0]));
  AppForm->Session.OpenRAWFile(sample);
  const RAWVideoHeader& h = AppForm->Session.Header();
  const QStringList lines = Info();
  // Ten lines: file name, signature, Bayer matrix, device ID, viewport, video type, frequency,
  // exposure, frame rate and gain, as the all-zero header's list below shows.
  ASSERT_EQ(lines.size(), 10);
  EXPECT_EQ(lines[0], QStringLiteral("FileName: '") + sample + QStringLiteral("'"));
  EXPECT_EQ(lines[1], QStringLiteral("Siganture: Ok"));
  EXPECT_EQ(lines[2], QStringLiteral("BayerMatrix: GBRG"));
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("DeviceID: ")));
  EXPECT_NE(lines[3], QStringLiteral("DeviceID: ?.?.?.?.?"));
  EXPECT_EQ(lines[4], QStringLiteral("ViewPort: 320x180"));
  EXPECT_EQ(lines[5], QStringLiteral("Video Type: 8 bpp"));
  const double frequency = h.Frequency, frameRate = h.FrameRate;
  EXPECT_GT(frequency, 0.0);
  // The header holds the frequency in Hz and the line shows MHz with three decimals, so 40000000
  // Hz reads "40.000 Mhz".
  EXPECT_EQ(lines[6], QString::asprintf("Frequency: %.3f Mhz", frequency * 0.000001));
  EXPECT_EQ(lines[8], QString::asprintf("FrameRate: %.3f fps", frameRate));

  // The window lists them when it becomes active.
  FileInfo->ShowNonModal();
  // Showing the window fills its memo with the same lines that Info returns, joined by newlines.
  EXPECT_EQ(FileInfo->Memo->toPlainText(), lines.join('\n'));

  // Maps the header's status field to its video-type line; status 5 and -1 are not known types.
  const struct {
    std::int32_t status;
    const char* line;
  } types[] = {
      {1, "Video Type: 8 bpp"},  {2, "Video Type: 12 bpp"}, {3, "Video Type: 8 bpp compressed"},
      {4, "Video Type: 10 bpp"}, {5, "Video Type: ???"},    {-1, "Video Type: ???"}};
  for (const auto& type : types) {
    OpenHeader(MakeHeader(type.status, 8, 8));
    EXPECT_EQ(Info()[5], QString::fromLatin1(type.line)) << type.status;
  }

  // A value-initialized header, every field zero, opened to list the fallback text of each line.
  const RAWVideoHeader zero{};
  OpenHeader(zero);
  // mid(1) drops the file-name line, whose path depends on the temporary directory.
  EXPECT_EQ(Info().mid(1),
            QStringList({"Siganture: BAD!", "Bayer Matrix: Monochrome", "DeviceID: ?.?.?.?.?",
                         "ViewPort: 0x0", "Video Type: ???", "Frequency: 0.000 Mhz",
                         "Exposure: 0.000 ms", "FrameRate: 0.000 fps", "Gain: 0.000 dB"}));
}

TEST_F(ProgramTest, HostileHeaderUnderADecimalCommaLocale) {
  // LC_NUMERIC is the category that decides whether printf-style formatting writes a decimal
  // comma.
  const char* locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (locale == nullptr) {
    const std::string folder = ::testing::TempDir() + "viewer_locales";
    // Without an installed German locale, one is built into the test's temporary folder, and
    // LOCPATH points the C library at it before the second try.
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      ::setenv("LOCPATH", folder.c_str(), 1);
      locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    }
  }
  CreateForms({QStringLiteral("QDVView")});
  RAWVideoHeader h = MakeHeader(2, 16, 16);
  // 0x01 and 0xFF are not letters and must be listed as '?', while 'B' and 'G' stay as they are.
  const char bayer[4] = {'\x01', 'B', '\xff', 'G'};
  std::memcpy(h.BayerMatrix, bayer, 4);
  // A huge frequency, a NaN exposure, an infinite frame rate and a negative gain check the
  // formatting of the four double fields.
  h.Frequency = 1e300;
  h.Exposure = std::numeric_limits<double>::quiet_NaN();
  h.FrameRate = std::numeric_limits<double>::infinity();
  h.Gain = -2.5;
  OpenHeader(h);
  const QStringList lines = Info();
  EXPECT_EQ(lines[2], QStringLiteral("BayerMatrix: ?B?G"));
  // 1e300 Hz: 1e294 MHz written out in full, 295 digits and 3 decimals.
  EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Frequency: 1000")));
  EXPECT_TRUE(lines[6].endsWith(QStringLiteral(".000 Mhz")));
  // 1e294 has 295 integer digits, and ".000 Mhz" adds 8 characters.
  EXPECT_EQ(lines[6].size(), QStringLiteral("Frequency: ").size() + 295 + 8);
  EXPECT_EQ(lines[7], QStringLiteral("Exposure: nan ms"));
  EXPECT_EQ(lines[8], QStringLiteral("FrameRate: inf fps"));
  // The "." in "-2.500" shows that the listing ignores the decimal comma of the locale that is
  // set.
  EXPECT_EQ(lines[9], QStringLiteral("Gain: -2.500 dB"));
  // Restores the C locale before the possible skip, so later tests format numbers as usual.
  std::setlocale(LC_NUMERIC, "C");
  // The checks above have already run in the C locale; the skip only records that no decimal-comma
  // locale was there.
  if (locale == nullptr) GTEST_SKIP() << "no locale with a decimal comma (checked in C)";
}

TEST_F(ProgramTest, AboutBoxFillsItsLabelsAndEscCloses) {
  CreateForms({QStringLiteral("QDVView")});
  AboutForm->show();
  // FormActivate is what fills the labels, so it is called directly rather than waiting for
  // activation.
  AboutForm->FormActivate();
  EXPECT_EQ(AboutForm->Label1->text(), QStringLiteral("QDV-47B5 Viewer and Convertor"));
  EXPECT_EQ(AboutForm->Label3->text(), QStringLiteral("Version 1.0"));
  EXPECT_TRUE(AboutForm->Label5->text().startsWith(QStringLiteral("Compiled ")));
  // The version-information label is neither visible nor enabled.
  EXPECT_FALSE(AboutForm->lbVersionInfo->isVisible() || AboutForm->lbVersionInfo->isEnabled());
  EXPECT_EQ(AboutForm->Image1->pixmap().size(), QSize(100, 100));
  // The designed size, wider only where the column of texts needs it.
  EXPECT_EQ(AboutForm->height(), 155);
  // The base width of 320 grows by whatever Label1 needs beyond 200, so a 250-wide label gives
  // 370.
  EXPECT_EQ(AboutForm->width(), 320 + AboutForm->Label1->width() - 200);
  QTest::keyClick(AboutForm, Qt::Key_Escape);
  EXPECT_FALSE(AboutForm->isVisible());
  // The modal box from the menu, closed by its button.
  QTimer::singleShot(0, AboutForm, [] { AboutForm->SpeedButton1->click(); });
  AppForm->mAbout->trigger();
  EXPECT_FALSE(AboutForm->isVisible());
  EXPECT_TRUE(messages.isEmpty());
}

// A default or auto-default push button would be clicked by Enter, so every push button of the
// four forms must be neither.
TEST_F(ProgramTest, NoDialogHasADefaultButtonAndEscNeverJustHides) {
  CreateForms({QStringLiteral("QDVView")});
  // The program's own forms; the standard open dialog keeps its Open button.
  for (QDialog* dialog :
       std::initializer_list<QDialog*>{FileInfo, AboutForm, SettingsForm, Histogram})
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      EXPECT_FALSE(button->autoDefault() || button->isDefault())
          << (dialog->objectName() + '.' + button->objectName()).toStdString();

  // The settings dialog is hidden by its close box only; the histogram and
  // file-information windows close as by their close boxes (the histogram's
  // updates follow its visibility).
  const struct {
    QDialog* form;
    bool shownAfterEsc;
  } rows[] = {{SettingsForm, true}, {Histogram, false}, {FileInfo, false}};
  for (const auto& row : rows) {
    row.form->show();
    QTest::keyClick(row.form, Qt::Key_Escape);
    EXPECT_EQ(row.form->isVisible(), row.shownAfterEsc) << row.form->objectName().toStdString();
  }
}

}  // namespace
