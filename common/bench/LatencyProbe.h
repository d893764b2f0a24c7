// How long the GUI thread could not answer: an event that posts itself again
// each time it is delivered notes every gap between two deliveries, a time
// in which the event loop served no event. (A zero timer would undercount:
// while posted events keep coming, as the live video's and the playback's
// hand-overs do, the event loop runs timers only now and then.)
//
// The machine adds gaps of its own: a virtual machine's processor is taken
// away now and then. BM_MachineStall measures them in the same run, with the
// same probe over steps of pure computation, so that a program's figures can
// be told from the machine's.
#ifndef COMMON_BENCH_LATENCYPROBE_H
#define COMMON_BENCH_LATENCYPROBE_H

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

class TLatencyProbe : public QObject {
 public:
  using Clock = std::chrono::steady_clock;

  // Probes from now until destroyed.
  TLatencyProbe() : last_(Clock::now()) { Post(); }
  ~TLatencyProbe() override { QCoreApplication::removePostedEvents(this); }
  TLatencyProbe(const TLatencyProbe&) = delete;
  TLatencyProbe& operator=(const TLatencyProbe&) = delete;

  // Notes the gap up to now; a step that ends a measurement calls it so that
  // the time since the last delivery counts.
  // Gaps under a millisecond are not kept: an idle event loop passes
  // millions of times a second, and a user meets no such gap.
  void Tick() {
    const Clock::time_point now = Clock::now();
    if (now - last_ >= std::chrono::milliseconds(1)) gaps_.push_back({last_, now});
    last_ = now;
  }
  // The longest gap that overlaps [from, to], in milliseconds.
  double Longest(Clock::time_point from, Clock::time_point to) const {
    double longest = 0;
    for (const auto& [begin, end] : gaps_)
      if (end >= from && begin <= to) longest = std::max(longest, Milliseconds(begin, end));
    return longest;
  }
  double Longest() const { return Longest(Clock::time_point::min(), Clock::time_point::max()); }
  // How many gaps were longer than `limit` milliseconds.
  int GapsOver(double limit) const {
    return static_cast<int>(std::count_if(gaps_.begin(), gaps_.end(), [limit](const auto& gap) {
      return Milliseconds(gap.first, gap.second) > limit;
    }));
  }
  // The longest gap and the gaps over 50 ms (the most a window may keep a
  // user waiting), as counters.
  void Report(benchmark::State& state) const {
    state.counters["longest_ms"] = Longest();
    state.counters["over_50ms"] = GapsOver(50);
  }

  static double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    Tick();
    Post();
    return true;
  }

 private:
  void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

  Clock::time_point last_;
  std::vector<std::pair<Clock::time_point, Clock::time_point>> gaps_;
};

// args: the step in milliseconds, and its work: 0 pure computation, 1 copies
// of a frame-sized block (8 MB, as a 1080p picture's steps move; such steps
// suffer most when the machine's memory is shared). The event loop runs
// between steps of a fixed amount of work (as much as the first step did in
// that time) for two seconds: a gap well beyond the step is the machine's.
inline void BM_MachineStall(benchmark::State& state) {
  using Clock = TLatencyProbe::Clock;
  std::uint64_t sum = 0;
  std::vector<char> from(std::size_t{8} << 20, 1), to(from.size());
  const auto work = [&, copies = state.range(1) == 1] {
    if (copies) {
      std::copy(from.begin(), from.end(), to.begin());
      benchmark::ClobberMemory();
    } else {
      for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(sum += static_cast<std::uint64_t>(i));
    }
  };
  std::int64_t chunks = 0;
  for (const Clock::time_point end = Clock::now() + std::chrono::milliseconds(state.range(0));
       Clock::now() < end; ++chunks)
    work();
  for (auto _ : state) {
    TLatencyProbe probe;
    for (const Clock::time_point end = Clock::now() + std::chrono::seconds(2);
         Clock::now() < end;) {
      for (std::int64_t k = 0; k < chunks; ++k) work();
      QCoreApplication::processEvents();
    }
    probe.Tick();
    probe.Report(state);
  }
}

#endif
