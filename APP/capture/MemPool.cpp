/*
 * Works out how much memory the process may still take, and keeps a fixed table of blocks that is
 * checked against that amount. MemoryHeadroom starts from MemAvailable in /proc/meminfo. It then
 * lowers that figure to the room left under each memory cgroup named in /proc/self/cgroup, walking
 * from the process's own cgroup up to the hierarchy root. The file reader and the page preparer
 * behind SystemBlockAllocator sit in function-local statics, which tests swap. TMemPool allocates
 * only after Fits has passed its blocks, and it frees any blocks already allocated when one
 * allocation fails.
 */
#include "APP/capture/MemPool.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>

#include "imaging/pixelutil.h"

namespace {

// The line "MemAvailable:   123 kB" of /proc/meminfo, and its number.
constexpr std::string_view MemAvailableKey = "MemAvailable:";

// from_chars reads only the leading digits, so "123 kB" gives 123 and the callers check the rest.
// An empty text, a leading non-digit or a value past u64 gives nullopt.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || rest == text.data()) return std::nullopt;
  return value;
}

// Strips spaces, tabs and newlines from both ends, so " 42\n" becomes "42"; text that is all
// whitespace becomes empty.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\n");
  return text.substr(first, last - first + 1);
}

// Null until SetSystemFileReader installs a reader; SystemHeadroom falls back to ReadSystemFile
// while it is null.
TSystemFileReader& CurrentReader() {
  static TSystemFileReader reader;
  return reader;
}

// One cgroup hierarchy holding memory limits: where it is mounted below the
// cgroup root, the names of its limit and usage files, and the memory.stat
// entry of the file pages the kernel reclaims first.
struct TCgroupHierarchy {
  const char* mount;
  const char* limitFile;
  const char* usageFile;
  std::string_view reclaimableKey;
};

constexpr std::string_view MemoryStatFile = "memory.stat";
constexpr TCgroupHierarchy UnifiedHierarchy{"", "memory.max", "memory.current", "inactive_file"};
// The unified hierarchy beside v1 controllers (hybrid systems).
constexpr TCgroupHierarchy HybridUnifiedHierarchy{"/unified", "memory.max", "memory.current",
                                                  "inactive_file"};
// v1 counts the cgroup's own pages under "inactive_file" and those of the
// cgroups below it too under "total_inactive_file".
constexpr TCgroupHierarchy MemoryControllerHierarchy{
    "/memory", "memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file"};

// What the cgroup in folder uses, less the file pages the kernel would
// reclaim for it before it runs out.
std::uint64_t UnreclaimableUsage(const TSystemFileReader& read, const std::string& folder,
                                 const TCgroupHierarchy& hierarchy) {
  // A missing or unreadable usage counts as 0, and so does a missing reclaimable entry.
  const auto usageText = read(folder + hierarchy.usageFile);
  const std::uint64_t usage = usageText ? ParseCgroupBytes(*usageText).value_or(0) : 0;
  const auto stat = read(folder + std::string(MemoryStatFile));
  const std::uint64_t reclaimable =
      stat ? ParseMemoryStat(*stat, hierarchy.reclaimableKey).value_or(0) : 0;
  // The min keeps a reclaimable figure above usage from wrapping: usage 500 with 600 inactive
  // gives 0.
  return usage - std::min(usage, reclaimable);
}

// Bytes left under the limits of the cgroup at path and of every cgroup above
// it in one hierarchy; folders without a limit file are passed over.
std::uint64_t CgroupHeadroom(const TSystemFileReader& read, const std::string& root,
                             const TCgroupHierarchy& hierarchy, std::string_view path) {
  // UINT64_MAX stands for "no limit met"; each limit found can only lower it.
  std::uint64_t headroom = UINT64_MAX;
  // "/a/b", then "/a", then "" (the hierarchy's root).
  std::string_view level = path == "/" ? std::string_view() : path;
  for (;;) {
    std::string folder = root + hierarchy.mount;
    folder.append(level).append(1, '/');
    // Folders look like root + mount + level + "/", e.g. "/sys/fs/cgroup/memory/a/b/". A missing
    // or "max" limit file leaves the headroom unchanged.
    const auto limitText = read(folder + hierarchy.limitFile);
    const auto limit = limitText ? ParseCgroupBytes(*limitText) : std::nullopt;
    if (limit) {
      const std::uint64_t usage = UnreclaimableUsage(read, folder, hierarchy);
      // A usage at or above the limit gives 0 rather than wrapping.
      headroom = std::min(headroom, *limit > usage ? *limit - usage : 0);
    }
    if (level.empty()) return headroom;
    // rfind trims one level at a time: "/a/b" becomes "/a", and "/a" becomes "", which is the root
    // and the last level.
    level = level.substr(0, level.rfind('/'));
  }
}

// Whether the comma-separated list holds name.
bool Lists(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    const auto comma = list.find(',');
    // With no comma, substr(0, npos) takes the whole rest, so "cpu,memory" matches "memory" on the
    // second pass.
    if (list.substr(0, comma) == name) return true;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return false;
}

// The memory headroom of the cgroups that /proc/self/cgroup names: the
// unified line "0::path" and the v1 line whose controllers include "memory".
std::uint64_t CgroupsHeadroom(const TSystemFileReader& read, const std::string& root,
                              std::string_view membership) {
  std::uint64_t headroom = UINT64_MAX;
  while (!membership.empty()) {
    const auto end = membership.find('\n');
    const std::string_view line = membership.substr(0, end);
    membership = end == std::string_view::npos ? std::string_view() : membership.substr(end + 1);
    // Lines read "id:controllers:path". Lines without two colons, and paths not starting with '/',
    // are skipped.
    const auto first = line.find(':');
    const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (path.empty() || path.front() != '/') continue;
    if (controllers.empty()) {
      // Both unified mounts are tried; under the one that is absent, no limit file can be read, so
      // it adds no limit.
      for (const TCgroupHierarchy* h : {&UnifiedHierarchy, &HybridUnifiedHierarchy})
        headroom = std::min(headroom, CgroupHeadroom(read, root, *h, path));
    } else if (Lists(controllers, "memory")) {
      headroom = std::min(headroom, CgroupHeadroom(read, root, MemoryControllerHierarchy, path));
    }
  }
  return headroom;
}

TPagePreparer& CurrentPreparer() {
  static TPagePreparer preparer;
  return preparer;
}

bool PreparePages(void* block, std::size_t offset, std::size_t length) {
  const TPagePreparer& preparer = CurrentPreparer();
  // ImagePrepare's nonzero result counts as success.
  return preparer ? preparer(block, offset, length) : ImagePrepare(block, offset, length) != 0;
}

std::uint64_t SystemHeadroom() {
  const TSystemFileReader& reader = CurrentReader();
  return MemoryHeadroom(reader ? reader : TSystemFileReader(ReadSystemFile));
}

}  // namespace

std::optional<std::string> ReadSystemFile(const std::string& path) {
  std::ifstream in(path);
  // Only an unopenable file or a stream gone bad gives nullopt; an empty file gives an empty
  // string.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return in.bad() ? std::nullopt : std::optional<std::string>(text.str());
}

std::optional<std::uint64_t> ParseMemAvailable(std::string_view meminfo) {
  for (std::size_t at = meminfo.find(MemAvailableKey); at != std::string_view::npos;
       at = meminfo.find(MemAvailableKey, at + 1)) {
    // A key that does not start its line is passed over, and the search goes on from the next
    // byte.
    if (at != 0 && meminfo[at - 1] != '\n') continue;
    std::string_view rest = meminfo.substr(at + MemAvailableKey.size());
    rest = Trimmed(rest.substr(0, rest.find('\n')));
    const auto digits = rest.find_first_not_of("0123456789");
    const auto kilobytes = ParseNumber(rest);
    // A match must be digits then "kB". The first well-placed but malformed line ends the search
    // with nullopt, and the check against UINT64_MAX / 1024 keeps the multiply from overflowing.
    if (!kilobytes || digits == std::string_view::npos || Trimmed(rest.substr(digits)) != "kB" ||
        *kilobytes > UINT64_MAX / 1024)
      return std::nullopt;
    // "MemAvailable:   123 kB" gives 123 * 1024 = 125952 bytes.
    return *kilobytes * 1024;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> ParseCgroupBytes(std::string_view text) {
  text = Trimmed(text);
  const auto value = ParseNumber(text);
  // "max" fails ParseNumber, and "12abc" is refused by the digit check.
  if (!value || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> ParseMemoryStat(std::string_view stat, std::string_view key) {
  while (!stat.empty()) {
    const auto end = stat.find('\n');
    const std::string_view line = stat.substr(0, end);
    stat = end == std::string_view::npos ? std::string_view() : stat.substr(end + 1);
    // The key must be followed by exactly one space, so "inactive_file" does not match
    // "total_inactive_file 5". The first matching line wins.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ' ')
      return ParseCgroupBytes(line.substr(key.size() + 1));
  }
  return std::nullopt;
}

std::uint64_t MemoryHeadroom(const TSystemFileReader& read, const TSystemPaths& paths) {
  std::uint64_t headroom = UINT64_MAX;
  if (const auto meminfo = read(paths.MemInfo))
    headroom = ParseMemAvailable(*meminfo).value_or(UINT64_MAX);
  if (const auto membership = read(paths.Membership))
    headroom = std::min(headroom, CgroupsHeadroom(read, paths.CgroupRoot, *membership));
  return headroom;
}

TSystemFileReader SetSystemFileReader(TSystemFileReader reader) {
  // Returning the replaced reader lets a test put it back.
  TSystemFileReader previous = std::move(CurrentReader());
  CurrentReader() = std::move(reader);
  return previous;
}

TPagePreparer SetPagePreparer(TPagePreparer preparer) {
  TPagePreparer previous = std::move(CurrentPreparer());
  CurrentPreparer() = std::move(preparer);
  return previous;
}

TBlockAllocator SystemBlockAllocator() {
  // The captureless lambda converts to the plain function pointer that Free holds.
  return {ImageReserve, [](void* block) { ImageFree(block); }, SystemHeadroom, PreparePages};
}

TMemPool::TMemPool(TBlockAllocator allocator) : allocator_(allocator) {}

TMemPool::TMemPool(std::int32_t count, std::uint64_t size, TBlockAllocator allocator)
    : allocator_(allocator) {
  // Alloc may fail after some blocks exist; Clear frees them, so the pool is left empty.
  if (!Alloc(count, size)) Clear();
}

bool TMemPool::Alloc(std::int32_t count, std::uint64_t size) {
  // These checks come before Clear, so refused arguments leave any blocks already held as they
  // were.
  if (count <= 0 || count > MaxBlocks || size == 0 ||
      size > std::numeric_limits<std::size_t>::max())
    return false;
  Clear();
  if (!Fits(count, size)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    void* block = allocator_.Allocate(static_cast<std::size_t>(size));
    if (block == nullptr) return false;
    Blocks_[static_cast<std::size_t>(i)] = block;
    // Count_ grows after each block, so a later failure leaves Clear exactly the blocks that
    // exist.
    Count_ = i + 1;
  }
  return true;
}

bool TMemPool::Fits(std::int32_t count, std::uint64_t size) const {
  assert(count > 0);
  if (allocator_.Headroom == nullptr) return true;
  const std::uint64_t headroom = allocator_.Headroom();
  const std::uint64_t free = headroom > PoolMemoryReserve ? headroom - PoolMemoryReserve : 0;
  // Dividing avoids overflowing count * size. For example, a headroom of 1056 MiB leaves 1024 MiB,
  // so 4 blocks fit at up to 256 MiB each. A headroom at or below the reserve fits no block.
  return size <= free / static_cast<std::uint64_t>(count);
}

void TMemPool::Clear() {
  for (std::int32_t i = Count_ - 1; i >= 0; --i) {
    allocator_.Free(Blocks_[static_cast<std::size_t>(i)]);
    Blocks_[static_cast<std::size_t>(i)] = nullptr;
  }
  Count_ = 0;
}

bool TMemPool::Prepare(std::int32_t i, std::uint64_t offset, std::uint64_t length) const {
  void* block = GetBlock(i);
  if (block == nullptr) return false;
  // An index out of range gives false; an allocator without Prepare counts every range as ready.
  return allocator_.Prepare == nullptr ||
         allocator_.Prepare(block, static_cast<std::size_t>(offset),
                            static_cast<std::size_t>(length));
}

void* TMemPool::GetBlock(std::int32_t i) const {
  return i >= 0 && i < Count_ ? Blocks_[static_cast<std::size_t>(i)] : nullptr;
}
