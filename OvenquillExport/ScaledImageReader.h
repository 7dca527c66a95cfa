#pragma once

// Reading a PNG file at a smaller size without ever holding it at its own:
// the rows are decoded one at a time and averaged into the smaller picture
// as they come, so a large picture drawn small costs memory for what is
// drawn. An interlaced file's passes each hold pixels spread over the whole
// picture: they are averaged into sums kept for every pixel of the smaller
// picture (four floats a pixel, interlacedSumBytes) until the last pass.
// A damaged file gives nothing.

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace ovenquill::scaledimage {

// Bytes an interlaced read holds besides the picture, for each of its pixels.
inline constexpr std::size_t interlacedSumBytes = 16;

// The picture of the PNG file at `size` (at most its own size along each
// side): each pixel the mean of the part of the picture it covers, as
// premultiplied ARGB. Nothing for a damaged file.
std::optional<QImage> readPng(const std::filesystem::path& file, QSize size);
// The same for the bytes of a PNG file.
std::optional<QImage> readPng(std::span<const std::uint8_t> bytes, QSize size);

// Whether the PNG file decodes to its end (every row of every pass, every
// check of the format), holding one row at a time.
bool pngDecodes(const std::filesystem::path& file);
bool pngDecodes(std::span<const std::uint8_t> bytes);

}  // namespace ovenquill::scaledimage
