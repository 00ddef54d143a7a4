/*
 * Keeps a packed copy of drawn 32-bit lines for line_runs to compare with; pitch counts pixels, so
 * any gap between source rows is left out.
 */
#include "host/common/changed_runs.h"

namespace host {

void ChangedRuns::keep_lines(const std::uint32_t* pixels, int width, int height, int pitch) {
  lines_w_ = width;
  lines_h_ = height;
  lines_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(&lines_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)],
                pixels + static_cast<std::ptrdiff_t>(y) * pitch, static_cast<std::size_t>(width) * 4);
  }
}

}  // namespace host
