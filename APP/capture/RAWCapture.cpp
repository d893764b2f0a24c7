#include "APP/capture/RAWCapture.h"

#include <QFile>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "APP/capture/CaptureMessages.h"
#include "APP/capture/CaptureSteps.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "common/RAWVideo.h"
#include "imaging/debayer.h"
#include "platform/handle.h"
#include "platform/newfile.h"

// --- Preview thread ----------------------------------------------------------------

TRAWThread::TRAWThread(TLiveRender& render) : TThread(true), render_(render) {
  SetPriority(TThreadPriority::Idle);
}

const std::uint8_t* TRAWThread::ShowFrame(const std::uint8_t* frame, std::uint32_t bytes) {
  frameBytes_ = bytes;
  ++framesShown_;
  return framePtr_.exchange(frame);
}

void TRAWThread::Execute() {
  while (!Terminated()) {
    if (!Synchronize([this] { RAWPreviewSync(); })) {
      // Ending, or the GUI no longer serves hand-overs (shut-down).
      if (Terminated() || GuiSynchronizationCancelled()) break;
      std::this_thread::yield();
    }
  }
}

void TRAWThread::RAWPreviewSync() {
  // Each frame is drawn once: the GUI thread serves this hand-over many
  // times while it waits for the camera's next frame.
  const std::uint8_t* frame = framePtr_.load();
  if (frame != nullptr && framesDrawn_ != framesShown_) {
    framesDrawn_ = framesShown_;
    render_.RenderFrame(streamCode_, frame, frameBytes_, static_cast<std::int32_t>(viewPort_.SizeX),
                        static_cast<std::int32_t>(viewPort_.SizeY), DEBAYER_PREVIEW);
  }
  std::this_thread::yield();
}

// --- Capture -------------------------------------------------------------------------

namespace {

TFileWriter& CaptureWriter() {
  static TFileWriter writer;
  return writer;
}

bool WriteCaptureData(int file, const void* data, std::uint64_t size) {
  return CaptureWriter() ? CaptureWriter()(file, data, size) : WriteRAWVideoData(file, data, size);
}

// One RAW capture from the open device to its file: the steps of
// CaptureRAWVideo, each a member, with what the capture owns.
class TRAWCapture {
 public:
  explicit TRAWCapture(const TCaptureContext& capture)
      : capture_(capture), render_(capture.render), device_(OpenCamera(0)) {}

  void Run() {
    if (!Prepare()) return;
    Start();
    if (WriteHeader() && NameFile()) Loop();
    Finish();
  }

 private:
  // Steps 1 to 5: device, preview thread, region and stream, file, pool.
  // Every failure is reported and leaves nothing behind.
  bool Prepare() {
    preview_ = std::make_unique<TRAWThread>(render_);
    ViewPortRecord viewPort{};
    DWORD streamCode = 0;
    if (!ReadCaptureStream(device_, viewPort, streamCode)) return false;
    preview_->SetStream(streamCode, viewPort);
    if (streamCode == QDV_STREAM_OFF) {
      ShowCaptureError(QStringLiteral("Cannot save video"));
      return false;
    }
    return CreateFile() && CreatePool();
  }

  // The file is made without a name in the capture folder and gets its name
  // (NameFile) once its whole header is in it: a capture ended before that
  // leaves no file, never one that looks like a recording and is not.
  bool CreateFile() {
    if (!ChooseFileName()) return false;
    if (!file_.Create(QFile::encodeName(fileName_).constData())) {
      ShowCaptureError(QStringLiteral("Cannot open file : ") + fileName_);
      return false;
    }
    return true;
  }

  // The next free name in the capture folder; false, with the reason shown,
  // where none can be had.
  bool ChooseFileName() {
    std::int32_t number = capture_.settings.RAWCounter();
    const bool chosen =
        ChooseVideoFileName(capture_.host, QStringLiteral(".RAW"), number, fileName_);
    capture_.settings.ContinueRAWFilesFrom(number);
    return chosen;
  }

  // The file with its whole header gets its name; a name taken meanwhile
  // moves on to the next free one. False when the file cannot be named:
  // reported as a failed write, or, where no free name is left, by the
  // search's own message alone.
  bool NameFile() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (file_.Name(QFile::encodeName(fileName_).constData())) return true;
      if (errno != EEXIST) break;
      if (!ChooseFileName()) return false;
    }
    writeFailed_ = true;
    return false;
  }

  bool CreatePool() {
    const std::uint64_t blockBytes =
        static_cast<std::uint64_t>(std::max(capture_.settings.PoolBlockSizeMB(), 0)) * 1048576;
    pool_ = std::make_unique<TFramePool>(file_.Fd(), capture_.settings.PoolBlockCount(), blockBytes,
                                         WriteCaptureData);
    if (pool_->IsValid()) return true;
    pool_.reset();
    file_.Remove();
    ShowCaptureError(QStringLiteral("Out of memory"));
    return false;
  }

  // Step 6: live video pauses, the settings dialog is disabled. The preview
  // thread begins, still paused.
  void Start() {
    exitAction_.emplace([this] { CompleteFileAtExit(); });
    preview_->ShowFrame(nullptr, 0);
    preview_->Start();
    pause_.emplace(capture_);
  }

  // Step 7: the header, written directly with one write.
  bool WriteHeader() {
    std::vector<std::uint8_t> header(RAWVideoHeaderSize);
    capture_.camera.FillRAWHeader(header.data());
    const bool written = WriteCaptureData(file_.Fd(), header.data(), header.size());
    writeFailed_ = !written;
    return written;
  }

  // Steps 8 and 9: one frame read per pass until Esc, Stop Video, the frame
  // limit or a failed block write.
  void Loop() {
    const ViewPortRecord& viewPort = preview_->ViewPort();
    // Every frame is read into room of this size: the driver is never
    // offered less, and never more than the buffer holds.
    const std::uint64_t bound =
        (std::uint64_t{viewPort.Height} + 4) * std::uint64_t{viewPort.Width} * 2;
    const auto reservation = static_cast<std::uint32_t>(std::min<std::uint64_t>(bound, UINT32_MAX));
    const auto spareBound = std::min(reservation, FrameBufferSize);
    preview_->Resume();
    RunCaptureLoop(capture_, [&] {
      if (pool_->WriteFailed()) return false;
      std::uint8_t* frame = pool_->Reserve(reservation);
      // The pages for the frame cannot be had: the capture ends as on a
      // full disk, with every frame before it kept.
      if (pool_->MemoryFailed()) return false;
      std::uint32_t room = reservation;
      if (frame == nullptr) {
        // No free block: the frame is read and previewed, but not stored.
        ++drops_;
        frame = render_.FrameBuffer();
        room = spareBound;
      }
      DWORD bytes = 0;
      // A dropped frame goes to the render's buffer, which the preview may
      // render while the next frame is read.
      const bool read = frame == render_.FrameBuffer() ? reader_.ReadVia(frame, room, bytes)
                                                       : reader_.ReadInto(frame, room, bytes);
      if (read && bytes <= room) {
        ++frames_;
        if (frame != render_.FrameBuffer()) {
          const bool stored = pool_->Commit(bytes);
          assert(stored);
          (void)stored;
        }
        preview_->ShowFrame(frame, bytes);
        capture_.host.ShowCaptureStatus(Counters(""));
      }
      return true;
    });
  }

  // Steps 10 to 13: final counters, the preview thread ended, the pool
  // flushed and freed, live video and the settings dialog back, the file
  // and the device closed.
  void Finish() {
    capture_.host.ShowCaptureStatus(Counters(" ..."));
    capture_.host.RepaintCaptureStatus();
    StopPreview();
    const bool memoryFailed = pool_ != nullptr && pool_->MemoryFailed();
    const std::uint64_t stored = EndPool();
    pause_.reset();
    const bool fileKept = file_.Named();
    CloseFile();
    if (writeFailed_) {
      ShowCaptureWriteError(fileName_, stored, fileKept);
    } else if (memoryFailed) {
      ShowCaptureMemoryError(stored);
    }
  }

  // The pool writes what it holds and is freed on a thread of its own, while
  // the window goes on answering (live video stays paused and the settings
  // dialog disabled until the file is closed). Returns the records stored.
  std::uint64_t EndPool() {
    if (pool_ == nullptr) return 0;
    std::uint64_t stored = 0;
    bool writeFailed = false;
    poolEnding_.store(true);
    RunServingEvents([&] {
      pool_->Flush();
      writeFailed = pool_->WriteFailed();
      stored = pool_->StoredRecords();
      pool_.reset();
      poolEnding_.store(false);
    });
    writeFailed_ = writeFailed_ || writeFailed;
    return stored;
  }

  // Closes the file. Without its whole header it holds nothing a reader
  // could use and never got its name, so it goes; a file with a header
  // keeps every whole record it got.
  void CloseFile() { file_.Close(); }

  // The process ends through exit() from inside the capture (the display
  // was lost): the stack never unwinds, so the records stored so far are
  // written here and the file is closed. The worker threads have ended.
  void CompleteFileAtExit() {
    // The pool may be ending on its own thread already.
    while (poolEnding_.load()) std::this_thread::yield();
    pool_.reset();  // flushes every block that holds records
    CloseFile();
  }

  // Takes the frame back, so that a preview step still pending renders
  // nothing, then ends the thread while serving its pending step (user input
  // waits: no command runs in between). Only then may the pool be freed.
  void StopPreview() {
    preview_->ShowFrame(nullptr, 0);
    preview_->Terminate();
    ServeEventsUntil([this] { return preview_->Finished(); }, QEventLoop::ExcludeUserInputEvents);
    preview_->WaitFor();
  }

  QString Counters(const char* suffix) const {
    return FormatText("%lld(%lld)%s", frames_, drops_, suffix);
  }

  const TCaptureContext& capture_;
  // The buffers a frame the pool has no room for is read into, and the
  // preview's render.
  TLiveRender& render_;
  platform::UniqueHandle device_;  // the driver device, open for the whole capture
  TFrameReader reader_{device_.get()};
  std::unique_ptr<TRAWThread> preview_;
  QString fileName_;
  platform::PendingFile file_;
  std::unique_ptr<TFramePool> pool_;
  long long frames_ = 0;
  long long drops_ = 0;
  bool writeFailed_ = false;
  std::optional<TCapturePause> pause_;     // live video paused from Start to Finish
  std::optional<TExitAction> exitAction_;  // from the start of the capture to its end
  std::atomic<bool> poolEnding_{false};    // the pool ends on a thread of its own
};

}  // namespace

TFileWriter SetRAWCaptureWriter(TFileWriter writer) {
  TFileWriter previous = std::move(CaptureWriter());
  CaptureWriter() = std::move(writer);
  return previous;
}

void CaptureRAWVideo(const TCaptureContext& capture) {
  // Refused while any capture owns the camera.
  const TCaptureClaim claim(capture.settings);
  if (claim) TRAWCapture(capture).Run();
}
