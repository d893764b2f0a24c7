// The viewer's session: its whole state without a widget. It holds the open
// RAW video file with a copy of its header, the render pipeline (frame
// buffers allocated once, display tables, mode, zoom, colour correction and
// the requests the next render serves), the per-channel RAW tables and the
// playback thread; it reads frame records, renders them through the
// pipeline and hands the picture to the main window through IViewerView.
// The main form's commands, the settings dialog, the playback thread and
// the AVI conversion drive it through operations named by what they do.
#ifndef VIEWER_VIEWERSESSION_H
#define VIEWER_VIEWERSESSION_H

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "common/BitmapInfo.h"
#include "common/DepthTables.h"
#include "common/RAWVideo.h"
#include "common/RenderPipeline.h"
#include "imaging/debayer.h"
#include "viewer/Export.h"
#include "viewer/Playback.h"
#include "viewer/RAWFile.h"
#include "viewer/ViewerView.h"

// What a render came to: the current record's picture drawn, or why not.
enum class TRenderResult {
  Drawn,
  NoFile,     // no file is open
  NoDecoder,  // the header names no stream format the render decodes
  BadRecord,  // the record held is too short for the header's frame
  NoPicture,  // the mode makes no picture of that size (odd, too small, 0)
};

// The colour channels of the per-channel RAW tables.
enum TRAWChannel { RAWRed, RAWGreen, RAWBlue, RAWChannels };

class TViewerSession {
 public:
  // The view must outlive the session.
  explicit TViewerSession(IViewerView& view);
  ~TViewerSession();
  TViewerSession(const TViewerSession&) = delete;
  TViewerSession& operator=(const TViewerSession&) = delete;

  // The state at start: no file, the working directory workDir, default
  // tables, grey palette, a new colour-correction object.
  void Create(const QString& workDir);
  // Stops playback, closes the file, frees the correction. Once only.
  void Close();
  bool Closed() const { return closed_; }

  // --- RAW file reading ----------------------------------------------------
  // Opens fileName, reads its header, enables the file commands.
  void OpenRAWFile(const QString& fileName);
  bool ReadRAWHeader();
  bool ReadNextFrame();
  bool RewindRAWFile();
  bool FileOpen() const { return file_.IsOpen(); }
  // How the last ReadNextFrame ended (a record too long for the buffer, or
  // too short for its frame, is told apart from the end of the file).
  TRecordRead LastRecordRead() const { return lastRecordRead_; }
  // Whether the last read met the end of the file: no complete record left,
  // or a last record cut short (where a killed capture stopped).
  bool ReadReachedEnd() const {
    return lastRecordRead_ == TRecordRead::EndOfFile || lastRecordRead_ == TRecordRead::Truncated;
  }
  // Whether the open file gives frames to act on; otherwise says why ("File
  // not open!", or a header without a decoder) and returns false.
  bool FileGivesFrames();

  // --- Commands --------------------------------------------------------------
  // Next Frame: reads and shows the next record (only shows the current one
  // while playback runs); says why when there is none.
  void NextFrame();
  // Go to begin: stops playback and shows record 1 again.
  void GotoBegin();
  // Copy Frame and Save Frame: served by the render they start.
  void CopyFrame();
  void SaveFrame();
  // Video Loop on or off; returns the new state.
  bool ToggleVideoLoop();
  void SetVideoLoop(bool on);
  // Shows the histogram window and fills it with a render.
  void ShowHistogram();

  // --- Rendering -------------------------------------------------------------
  // True when the current record's picture was drawn. A render that could
  // not make it (the old picture may be drawn again) serves no copy or save,
  // and keeps why for the message that says so. The picture drawn stays in
  // the pipeline (DrawnFrame, BitmapInfo) until the next render.
  bool RenderFrame();
  // Renders the current frame once (a file open), then the window repaints.
  void RepaintForm();
  void SetDebayerMode(std::int32_t mode);
  void SetZoom(std::int32_t code);
  void WhiteBalance8(std::uint8_t* image, std::int32_t pixels);
  void WhiteBalanceRAW(const std::uint16_t* frame, std::int32_t width, std::int32_t height,
                       std::int32_t bits);
  // The status panel's text for a frame counter.
  static QString FrameCounterText(std::int32_t counter);

  // --- Settings handed over by the settings dialog -------------------------
  // Correction on or off; when on, the ten values in the order of
  // SetColorCorrectionParams. Repaints.
  void SetImageCorrection(bool on, double gainR, double offsetR, double gainG, double offsetG,
                          double gainB, double offsetB, double hueShift, double saturationGain,
                          double lightnessGain, double lightnessOffset);
  // The correction on or off with the settings it has (the next render).
  void SetCorrectionOn(bool on) { pipeline_.SetCorrectionOn(on); }
  // The display lookup of every depth (LUT12, LUT10) from a curve. Repaints.
  void SetMonoCurve(std::int32_t brightness, std::int32_t contrast, std::int32_t gamma);
  // The RAW tables of every depth from three curves, red first. Repaints.
  void SetRGBCurves(std::int32_t redBrightness, std::int32_t redContrast, std::int32_t redGamma,
                    std::int32_t greenBrightness, std::int32_t greenContrast,
                    std::int32_t greenGamma, std::int32_t blueBrightness, std::int32_t blueContrast,
                    std::int32_t blueGamma);
  // LUT12[i] = i >> 4, LUT10[i] = i >> 2 (no repaint).
  void DefaultLookupTables();
  // The RAW tables: identity.
  void DefaultRGBTables();
  // The per-channel RAW tables on wide frames on or off (the next render).
  void SetRAWCorrection(bool on) { rawCorrectionOn_ = on; }
  // White balance of the next colour picture (dropped by a grey one), and of
  // the next wide frame's samples (it waits for one): served by the next
  // render that reaches them.
  void RequestWhiteBalance8() { pipeline_.Request(TRenderRequest::PictureWhiteBalance); }
  void RequestWhiteBalanceRAW() { pipeline_.Request(TRenderRequest::RAWWhiteBalance); }
  // The working directory of frame files, AVI parts and the open dialog; it
  // is kept with a trailing "/".
  void SetWorkDir(const QString& workDir);
  // The windows the render feeds, set when they are created.
  void SetSettings(IViewerSettings* settings) { settings_ = settings; }
  void SetHistogramView(IViewerHistogram* histogram) { histogramView_ = histogram; }
  // The file-information lines: "No RAW file loaded" without a file,
  // otherwise the name and the header's recording parameters.
  void ListFileInfo(QStringList& lines) const;

  // --- Playback ------------------------------------------------------------
  // Stops playback, then starts a new playback thread.
  void StartPlayback();
  // Asks the playback thread to end and waits until it has ended, painting
  // the frame it waits for meanwhile; a thread that ended by itself is
  // forgotten. Whatever touches the file afterwards has it to itself.
  void StopPlayback();
  // Whether a playback thread runs (one that has ended is forgotten first).
  bool PlaybackRunning();

  // --- Export -----------------------------------------------------------------
  bool CopyFrameToClipboard(std::int32_t width, std::int32_t height, const std::uint8_t* image,
                            const TBitmapInfo& info);
  bool SaveFrameBMP(const std::uint8_t* image, std::int32_t width, std::int32_t height);
  // The next numbers tried for a frame file's and an AVI file's name.
  std::int32_t BMPCounter() const { return bmpCounter_; }
  std::int32_t AVICounter() const { return aviCounter_; }
  void SetBMPCounter(std::int32_t next) { bmpCounter_ = next; }
  void SetAVICounter(std::int32_t next) { aviCounter_ = next; }
  // The first AVI file number from AVICounter on of which no part named
  // prefix + "nnnn-PART-*.AVI" exists; the counter stays at it.
  TFreeName FreeAVIName(const QString& prefix);
  // Whether an AVI conversion runs (its messages are processed between
  // frames; commands that would move the file or change the frame size are
  // refused meanwhile). Set by the conversion.
  bool Converting() const { return converting_; }
  void SetConverting(bool on) { converting_ = on; }
  // What the conversion tells the user, through the view.
  void ReportError(const QString& text);
  void ReportMessage(const QString& text);
  void ClearStatus();

  // --- State, read ----------------------------------------------------------
  // The pipeline the frames render through: the picture drawn last and its
  // header, the buffers.
  const TRenderPipeline& Pipeline() const { return pipeline_; }
  std::int32_t CurrentDebayerMode() const { return pipeline_.Mode(); }
  std::int32_t Zoom() const { return pipeline_.Zoom(); }
  ColorCorrection* ColorCorrectionObject() const { return pipeline_.Correction(); }
  bool CorrectionOn() const { return pipeline_.CorrectionOn(); }
  bool CopyPending() const { return pipeline_.Pending(TRenderRequest::Copy); }
  bool SavePending() const { return pipeline_.Pending(TRenderRequest::Save); }
  bool WhiteBalance8Pending() const {
    return pipeline_.Pending(TRenderRequest::PictureWhiteBalance);
  }
  bool WhiteBalanceRAWPending() const { return pipeline_.Pending(TRenderRequest::RAWWhiteBalance); }
  bool RAWCorrectionOn() const { return rawCorrectionOn_; }
  const TBitmapInfo& FrameBitmapInfo() const { return pipeline_.BitmapInfo(); }
  // A channel's RAW table (TRAWChannel) for frames of `bits` (RAWTable12 and RAWTable10
  // are those of 12 and 10 bits); empty for a depth without tables.
  std::span<const std::uint16_t> RAWTable(int bits, int channel) const {
    return rawTables_.Table(bits, channel);
  }
  const QString& FileName() const { return fileName_; }
  const TRAWFile& File() const { return file_; }
  // A copy of the open file's header (the playback thread may read it again).
  RAWVideoHeader Header() const;
  std::uint32_t FrameBytes() const { return frameBytes_; }
  std::int32_t FrameCounter() const { return frameCounter_; }
  // The buffers, fixed for the session's life: the record as the file holds
  // it, the unpacked samples, the 8-bit samples, the colour picture.
  std::uint8_t* RawBuffer() const { return pipeline_.FrameBuffer(); }
  std::uint16_t* Pixels16() const { return pipeline_.Pixels16(); }
  std::uint8_t* Pixels8() const { return pipeline_.Pixels8(); }
  std::uint8_t* Image24() const { return pipeline_.Image24(); }
  // The playback thread, when one runs.
  const VideoThread* Player() const { return player_.get(); }
  const QString& WorkDir() const { return workDir_; }
  bool VideoLoop() const;
  IViewerSettings* Settings() const { return settings_; }
  IViewerHistogram* HistogramView() const { return histogramView_; }

 private:
  // Reading steps.
  void ClearFrameBuffers();
  bool LoadRAWHeader();
  // Nothing of a frame shown before stays: picture, counter, histograms; the
  // caption and the file information name the file open now, or none.
  void ShowFileChange();
  // Why there is no picture to act on: no file, a header without a decoder
  // or whose frames the last render could make no picture of ("Error RAW
  // header:", as the AVI conversion says of it), or a record that could not
  // be read or does not fit the header.
  QString NoFrameText() const;
  // The header names a stream format the render decodes.
  bool HeaderDecodes() const;

  // Render steps: the viewer's own, plugged into the pipeline.
  void ConnectOutlets();
  TRenderResult RenderLocked();
  // Copy and save: served by the render they start, or said to fail.
  void RequestExport(TRenderRequest request);
  void ApplyRAWTables(const TRenderFrame& frame, std::uint16_t* samples);
  void ShowMeasuredFrame(const TRenderFrame& frame);
  void ShowDrawnFrame(const TRenderFrame& frame);
  bool HistogramShown() const;
  void ShowExportError();

  // Playback steps. One read of the playback thread, under the frame lock:
  // the next record, or with VideoLoop on at the end of the file the header
  // and the first record again. Shows nothing and closes nothing (the GUI
  // thread does that once the thread has ended).
  TPlaybackRead ReadForPlayback();
  // The GUI thread's part when the playback thread has ended.
  void ForgetPlayer();

  IViewerView& view_;
  TRenderPipeline pipeline_;
  // Per-channel tables of the wide samples (red, green, blue), one set per
  // depth, applied while RAW correction is on.
  TDepthTables<std::uint16_t, RAWChannels> rawTables_;
  bool rawCorrectionOn_ = false;
  std::int32_t bmpCounter_ = 0;
  std::int32_t aviCounter_ = 0;
  QString fileName_;
  TRAWFile file_;
  alignas(8) RAWVideoHeader header_{};
  std::uint32_t frameBytes_ = 0;
  std::int32_t frameCounter_ = 0;
  QString workDir_;  // always ends with "/"
  bool videoLoop_ = true;
  std::unique_ptr<VideoThread> player_;
  IViewerSettings* settings_ = nullptr;
  IViewerHistogram* histogramView_ = nullptr;

  TRecordRead lastRecordRead_ = TRecordRead::EndOfFile;
  TRenderResult lastRender_ = TRenderResult::NoFile;
  // Held by the playback thread around each read and by every render and
  // header look-up of the GUI thread (recursive: a render may start another
  // one through the settings dialog).
  mutable std::recursive_mutex frameLock_;
  bool converting_ = false;
  // A BMP that could not be written, reported once the render is over.
  QString exportError_;
  bool closed_ = false;
  // The GUI thread's receiver of the playback thread's hand-overs; they are
  // dropped once the session is gone.
  QObject guiReceiver_;
};

#endif
