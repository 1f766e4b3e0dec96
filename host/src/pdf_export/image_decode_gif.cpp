// GIF through giflib: the first frame, drawn on the logical screen, the rest of which stays transparent.
#include "pdf_export/image_decoders.hpp"

#include <gif_lib.h>

#include <cstring>
#include <memory>

namespace pennaro::pdf::decoders {
namespace {

// The span and read position that giflib's input callback draws from. DGifOpen keeps its address,
// so it is declared before the handle in decode_gif and is destroyed after the handle is closed.
struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

// Copies at most what is left and advances the position, so a request past the end returns a short
// count and never reads beyond the span.
int read_bytes(GifFileType* gif, GifByteType* into, int wanted) {
  Source& source = *static_cast<Source*>(gif->UserData);
  const std::size_t left = source.bytes.size() - source.at;
  const std::size_t count = static_cast<std::size_t>(wanted) < left ? static_cast<std::size_t>(wanted) : left;
  std::memcpy(into, source.bytes.data() + source.at, count);
  source.at += count;
  return static_cast<int>(count);
}

// Closes the handle on every path out of decode_gif, success included; the close's error code is
// ignored.
struct Closer {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

}  // namespace

std::optional<RgbImage> decode_gif(std::span<const std::uint8_t> bytes, std::size_t limit) {
  Source source{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, Closer> gif(DGifOpen(&source, read_bytes, &error));
  if (!gif) return std::nullopt;
  // These casts come before the sign check below, which refuses a non-positive screen size before
  // either value is used.
  const auto width = static_cast<std::uint32_t>(gif->SWidth);
  const auto height = static_cast<std::uint32_t>(gif->SHeight);
  // The RGBA canvas, then the RGB pixels and alpha made from it.
  if (gif->SWidth <= 0 || gif->SHeight <= 0 || !within_limit(width, height, 8, limit)) return std::nullopt;

  // -1 matches no pixel index, because giflib's pixel values are unsigned bytes.
  int transparent = -1;
  // Reads records until the first image descriptor. Any graphic control block met on the way sets
  // the transparent index, and the last one read wins.
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return std::nullopt;
    if (record == TERMINATE_RECORD_TYPE) return std::nullopt;  // no picture at all
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return std::nullopt;
      // The graphic control block: flags, delay, transparent index.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4 && (block[1] & 1) != 0) {
        // block[0] is the length of the block's data, so at least 4 means the transparent index in
        // block[4] is present; it counts only when the low flag bit is set.
        transparent = block[4];
      }
      // The remaining sub-blocks must be read out so the next record type is read from the right
      // place; block becomes null after the last one.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return std::nullopt;
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return std::nullopt;
    const GifImageDesc& frame = gif->Image;
    // The frame's own colour table is used before the screen's global one.
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0 ||
        !within_limit(static_cast<std::uint64_t>(frame.Width), static_cast<std::uint64_t>(frame.Height), 1, limit)) {
      return std::nullopt;
    }
    // Starting from zero leaves the screen transparent black wherever the frame draws nothing.
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(width) * height * 4, 0);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    // Interlaced rows come in four passes.
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    // For a frame 5 rows high and interlaced, pass 0 reads row 0, pass 1 row 4, pass 2 row 2 and
    // pass 3 rows 1 and 3.
    for (int pass = 0; pass < passes; ++pass) {
      const int start = frame.Interlace ? kStart[pass] : 0;
      const int step = frame.Interlace ? kStep[pass] : 1;
      for (int row = start; row < frame.Height; row += step) {
        // Every row is read, even one that falls off the screen, so the decoder stays in step with
        // the data.
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
        const long y = static_cast<long>(frame.Top) + row;
        if (y >= static_cast<long>(height)) continue;
        for (int column = 0; column < frame.Width; ++column) {
          const long x = static_cast<long>(frame.Left) + column;
          const int index = line[static_cast<std::size_t>(column)];
          // Transparent pixels keep alpha 0, and columns past the screen's right edge are clipped.
          if (x >= static_cast<long>(width) || index == transparent) continue;
          std::uint8_t* pixel = &canvas[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
          if (index < colours->ColorCount) {
            pixel[0] = colours->Colors[index].Red;
            pixel[1] = colours->Colors[index].Green;
            pixel[2] = colours->Colors[index].Blue;
          }
          pixel[3] = 255;  // an index past the palette is drawn black, as browsers do
        }
      }
    }
    // The function returns with the first frame, and any later frames are never read.
    return from_rgba(width, height, canvas.data());
  }
}

}  // namespace pennaro::pdf::decoders
