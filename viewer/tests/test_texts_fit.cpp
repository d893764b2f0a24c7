// Every text the viewer's windows show fits its control whole at the font
// in use: every static text of every window as it stands, the about box
// with its texts filled, and the widest value of the frame counter and of
// each histogram panel. A cut number reads as a smaller one.
#include <QStatusBar>

#include "common/tests/TextFit.h"
#include "viewer/TAboutForm.h"
#include "viewer/TFileInfo.h"
#include "viewer/THistogram.h"
#include "viewer/TSettingsForm.h"
#include "viewer/tests/ViewerTestSupport.h"

namespace {

[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new ViewerEnvironment);

class TextsFitTest : public ViewerTest {
 protected:
  TextsFitTest()
      : fileInfo(std::make_unique<TFileInfo>(form.get())),
        about(std::make_unique<TAboutForm>(form.get())),
        settings(std::make_unique<TSettingsForm>(form.get())),
        histogram(std::make_unique<THistogram>(form.get())) {
    settings->FormCreate();
  }
  ~TextsFitTest() override {
    form->Session.SetSettings(nullptr);
    form->Session.SetHistogramView(nullptr);
    form->SetAboutView(nullptr);
    form->SetFileInfoView(nullptr);
  }

  static QStringList Walk(QWidget* window) {
    window->show();
    QCoreApplication::processEvents();
    QStringList cut;
    for (const QString& c : textfit::CutTexts(window))
      cut << window->objectName() + QStringLiteral(": ") + c;
    window->hide();
    return cut;
  }

  std::unique_ptr<TFileInfo> fileInfo;
  std::unique_ptr<TAboutForm> about;
  std::unique_ptr<TSettingsForm> settings;
  std::unique_ptr<THistogram> histogram;
};

TEST_F(TextsFitTest, StaticTextsFitOnEveryWindow) {
  about->FormActivate();  // version, build date, developer and address
  QStringList cut;
  for (QWidget* window : std::initializer_list<QWidget*>{form.get(), fileInfo.get(), about.get(),
                                                         settings.get(), histogram.get()})
    cut << Walk(window);
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TextsFitTest, WidestValuesFit) {
  QStringList cut;
  // The frame counter, in the one panel that reaches the window's edge.
  form->show();
  QCoreApplication::processEvents();
  auto* counter = form->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel0"));
  cut << textfit::CutWhenShown(counter, TViewerSession::FrameCounterText(INT32_MAX));
  EXPECT_GT(counter->width(), form->StatusBar->width() / 2);

  // Histogram panels: the frame histogram's 256 values in panels 0 to 3
  // (it is fed only pictures drawn, never empty ones) and the RAW
  // histogram's in panels 4 to 7 (256, 1024 or 4096 values by the frame's
  // bits), with the texts of a RAW histogram without counts; the window as
  // wide as its two boxes: 515 pixels at 8 bits, 1283 at 10 and 12.
  const QStringList rgb[4] = {
      {"Min:255"}, {"Avg:255.00", "Avg:127.50"}, {"Max:255"}, {"Delta:256"}};
  const struct {
    std::int32_t bits;
    int width;
    QStringList raw[4];
  } depths[] = {
      {8, 515, {{"Min:256"}, {"Avg:255.00", "Avg:-"}, {"Max:255", "Max:-1"}, {"Delta:-256"}}},
      {10, 1283, {{"Min:1024"}, {"Avg:1023.00"}, {"Max:1023", "Max:-1"}, {"Delta:-1024"}}},
      {12, 1283, {{"Min:4095", "Min:4096"}, {"Avg:4095.00"}, {"Max:4095"}, {"Delta:-4096"}}},
  };
  // From the widest back to the narrowest, and the narrowest again.
  for (int k : {2, 1, 0, 2, 0}) {
    const auto& d = depths[k];
    histogram->SetRAWBits(d.bits);
    histogram->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(histogram->width(), d.width) << d.bits;
    for (int panel = 0; panel < 8; ++panel) {
      auto* label =
          histogram->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel));
      for (const QString& text : panel < 4 ? rgb[panel] : d.raw[panel - 4]) {
        cut << textfit::CutWhenShown(label, text);
        // Inside the window, and apart from its neighbour.
        EXPECT_LE(label->mapTo(histogram.get(), QPoint(label->width(), 0)).x(), histogram->width())
            << text.toStdString() << " at " << d.bits << " bits";
      }
    }
  }
  cut.removeAll(QString());
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
