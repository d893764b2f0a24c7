// The demosaicing methods as both programs show them, one table indexed by
// the display method (the imaging library's DebayerFamily, DEBAYER_MONO = 0
// .. DEBAYER_PREVIEW = 7): the hidden menu item's object name and caption
// (item i takes the shortcut Alt+i; each form attaches its own handlers) and
// the caption of the method's choice in the settings dialog.
#ifndef COMMON_DEBAYERMODES_H
#define COMMON_DEBAYERMODES_H

#include <QStringList>

#include <cstddef>
#include <iterator>

#include "imaging/debayer.h"

struct TDebayerModeItem {
  DebayerFamily mode;
  const char* name;
  const char* caption;
  const char* setting;
};

inline constexpr TDebayerModeItem DebayerModeItems[] = {
    {DEBAYER_MONO, "mDebayerMono", "Debayer:Mono", "Mono"},
    {DEBAYER_BAYER, "mDebayerBayer", "Debayer:Bayer", "Bayer"},
    {DEBAYER_NEAREST, "mDebayerNearest", "Debayer:Nearest", "Nearest"},
    {DEBAYER_BIN2X2, "mDebayerBin2x2", "Debayer:Bin2x2", "Bin 2x2"},
    {DEBAYER_BILINEAR, "mDebayerBilinear", "Debayer:Bilinear", "Bilinear"},
    {DEBAYER_ADAPTIVE, "mDebayerAdaptive", "Debayer:Adaptive", "Adaptive bilinear"},
    {DEBAYER_LAPLACIAN, "mDebayerLaplacian", "Debayer:Laplacian", "Laplacian"},
    {DEBAYER_PREVIEW, "mDebayerPreview", "Debayer:Preview", "Preview"},
};

constexpr bool DebayerModeItemsIndexedByMode() {
  for (std::size_t i = 0; i < std::size(DebayerModeItems); ++i)
    if (DebayerModeItems[i].mode != static_cast<int>(i)) return false;
  return true;
}
static_assert(std::size(DebayerModeItems) == DEBAYER_PREVIEW + 1 &&
              DebayerModeItemsIndexedByMode());

// The settings dialog's choices, one per method in mode order: the choice's
// index is the mode.
inline QStringList DebayerSettingCaptions() {
  QStringList captions;
  for (const TDebayerModeItem& item : DebayerModeItems)
    captions.append(QString::fromLatin1(item.setting));
  return captions;
}

#endif
