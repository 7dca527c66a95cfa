#pragma once

// Reading a PNG file at a smaller size without ever holding it at its own:
// the rows are decoded one at a time and averaged into the smaller picture
// as they come, so a large picture drawn small costs memory for what is
// drawn. Interlaced files cannot be read that way (each pass fills in rows
// of the whole picture); for them, and for any damaged file, these give
// nothing.

#include <QImage>
#include <QSize>

#include <filesystem>
#include <optional>

namespace ovenquill::scaledimage {

// The picture of the PNG file at `size` (at most its own size along each
// side): each pixel the mean of the part of the picture it covers, as
// premultiplied ARGB. Nothing for an interlaced or damaged file.
std::optional<QImage> readPng(const std::filesystem::path& file, QSize size);

// Whether the PNG file decodes to its end (every row, every check of the
// format), holding one row at a time. Interlaced files count as readable
// when their header is.
bool pngDecodes(const std::filesystem::path& file);

}  // namespace ovenquill::scaledimage
